// harvel-batch: the layout of one field-definition file applied to many
// data files, each a job of its own, with the extractor's own definition
// loader, record reader and field output (or CSV on the same reading).
// It never reads the keyboard and never touches the terminal except for its
// progress line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "batch/database_load.h"
#include "batch/database_table.h"
#include "batch/value_label_table.h"
#include "batch/row_output.h"
#include "batch/job.h"
#include "batch/job_file_system.h"
#include "batch/job_plan.h"
#include "batch/long_rows.h"
#include "batch/options.h"
#include "batch/progress_line.h"
#include "batch/published_layout.h"
#include "batch/record_type_outputs.h"
#include "batch/report.h"
#include "batch/side_file.h"
#include "batch/stored_columns.h"
#include "batch/table_schema.h"
#include "batch/typed_columns.h"
#include "batch/scheduler.h"
#include "encoding/data_encoding.h"
#include "encoding/output_encoding.h"
#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "job/job_names.h"
#include "layout_table/copybook_types.h"
#include "layout_table/layout_checks.h"
#include "layout_table/layout_file.h"
#include "layout_table/layout_form.h"
#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"
#include "record_types/file_layout.h"
#include "record_types/layout_file_reader.h"
#include "textio/files/full_io.h"
#include "textio/files/text_input.h"
#include "textio/program/help_and_version.h"
#include "textio/program/out_of_memory.h"
#include "textio/program/standard_output.h"
#include "types/field_type.h"

#ifndef HARVEL_AUTO_QUOTED
#error "HARVEL_AUTO_QUOTED chooses the edition: 0 FlagQuoted, 1 AutoQuoted"
#endif

namespace harvel::batch {
namespace {

constexpr Edition kEdition = HARVEL_AUTO_QUOTED ? Edition::kAutoQuoted : Edition::kFlagQuoted;

// Exit statuses of the batch as a whole, as for a job.
constexpr int kCannotOpen = 1;
constexpr int kFailure = 2;

[[noreturn]] void fail(int status, const std::string& message) {
  writeToStandardError("harvel-batch: " + message + "\n");
  _exit(status);
}

int openForReading(const std::string& path, const char* what) {
  int fd = openRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) fail(kCannotOpen, std::string(what) + " " + path + " cannot be opened: " + std::strerror(errno));
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    fail(kCannotOpen, std::string(what) + " " + path + " cannot be opened: it is a folder");
  }
  return fd;
}

std::string wholeFile(const std::string& path, const char* what) {
  const int fd = openForReading(path, what);
  std::string text;
  // `what` reads "the layout ...": the reader's messages put their own "the".
  const std::string named = std::string(what).rfind("the ", 0) == 0 ? std::string(what).substr(4) : what;
  const layout::Outcome read = layout::readLayoutText(fd, named, path, &text);
  ::close(fd);
  if (!read.ok()) fail(kCannotOpen, read.message());
  return text;
}

// The layout, read by the extractor's own loader: a definition file, or one
// made of a layout in another form. A definition file's header extensions
// replace the defaults; only the output extension is used here.
void loadLayout(const std::string& path, layout::PositionBase base, bool recordsByLength, FieldDefinitions* definitions,
                std::string* outputExt, std::vector<std::string>* names, std::vector<types::FieldType>* types,
                std::vector<record_types::RepeatedGroup>* groups) {
  PreparedLayout prepared;
  const layout::Outcome ready = prepareLayout(path, wholeFile(path, "the layout"), base, &prepared, recordsByLength);
  // As for harvel-fld: a layout at fault is status 1, before anything is written.
  if (!ready.ok()) fail(kCannotOpen, ready.message());
  for (const std::string& note : prepared.notes) writeToStandardError("harvel-batch: note: " + note + "\n");
  const int descriptor = descriptorReading(prepared.definitionText);
  if (descriptor < 0) fail(kFailure, "the layout " + path + " cannot be read: " + std::strerror(errno));
  TransferCounters unused;
  JobFileSystem files(&unused);
  std::unique_ptr<TextInput> layout;
  Status loaded = adoptInputFile(files, descriptor, &layout);
  if (!loaded.ok()) {
    fail(kCannotOpen, "the layout " + path + " cannot be read: " + failureInWords(loaded.code(), files.lastError()));
  }
  JobNames jobNames;
  setDefaultExtensions(jobNames);
  loaded = loadFieldDefinitions(*layout, jobNames, definitions);
  if (!loaded.ok()) {
    fail(kFailure, "the layout " + path + " cannot be read: " + failureInWords(loaded.code(), files.lastError()));
  }
  *outputExt = prepared.definitionFile ? jobNames.outputExt : kConvertedOutputExt;
  *names = prepared.names;
  *types = prepared.types;
  *groups = prepared.groups;
}

// A layout file of several record types, or of rules for its lines, runs
// as record types, and so does a copybook of several records; one of a
// single type without rules is a layout like any other. False when the
// layout is none of those.
bool readRecordTypes(const Options& options, record_types::FileLayout* layout) {
  const std::string text = wholeFile(options.layout, "the layout");
  const layout::LayoutForm form = layout::findLayoutForm(text, options.layout);
  if (form == layout::LayoutForm::kCopybook) {
    // A copybook of several records is their record types.
    std::vector<std::string> notes;
    bool several = false;
    const layout::Outcome read = layout::readCopybookTypes(options.layout, text, layout, &notes, &several);
    if (!read.ok()) fail(kCannotOpen, read.message());
    if (several) {
      for (const std::string& note : notes) writeToStandardError("harvel-batch: note: " + note + "\n");
    }
    return several;
  }
  if (form != layout::LayoutForm::kLayoutFile) return false;
  std::string error;
  if (!record_types::readLayoutFile(options.layout, text, layout, &error)) fail(kCannotOpen, error);
  return !layout->singleRecord();
}

// --long with record types: the type whose group --long names (or that
// has the layout's only group) is written one row an occurrence.
void chooseLongType(const Options& options, const record_types::FileLayout& layout, RecordTypeRun* run) {
  std::vector<record_types::RepeatedGroup> groups;
  std::vector<std::size_t> typeOf;
  for (std::size_t t = 0; t < layout.types.size(); ++t) {
    for (const record_types::RepeatedGroup& group : layout.types[t].groups) {
      groups.push_back(group);
      typeOf.push_back(t);
    }
  }
  std::string error;
  const record_types::RepeatedGroup* chosen = chooseGroup(groups, options.longGroup, options.layout, &error);
  if (chosen == nullptr) fail(kFailure, error);
  const std::size_t t = typeOf[static_cast<std::size_t>(chosen - groups.data())];
  const record_types::RecordType& type = layout.types[t];
  std::string at = options.layout;
  if (chosen->sourceLine > 0) (at += ":") += std::to_string(chosen->sourceLine);
  if (type.continuesIndex >= 0) {
    fail(kFailure, at + ": the group " + chosen->name + " is of the continuation type " + type.name +
                       ", whose fields join the rows of " + type.continues + "; --long writes a group of a type's own rows");
  }
  // Among the type's columns the carried ones come first.
  record_types::RepeatedGroup group = *chosen;
  group.first += type.carry.size();
  std::vector<std::string> names;
  std::vector<types::FieldType> columnTypes;
  for (const record_types::RowColumn& column : type.columns) {
    names.push_back(column.name);
    columnTypes.push_back(column.type);
  }
  if (!record_types::checkLongNames(group, names, &error)) fail(kFailure, at + ": " + error);
  std::vector<std::string> longNames;
  std::vector<types::FieldType> longTypes;
  planLongColumns(group, names, columnTypes, &longNames, &longTypes);
  for (std::size_t c = 0; c < longNames.size(); ++c) run->longColumns.push_back({longNames[c], -1, longTypes[c]});
  run->longType = static_cast<int>(t);
  run->longGroup = std::move(group);
}

// Which types are written: those --type names, or all.
RecordTypeRun recordTypeRun(const Options& options, const record_types::FileLayout& layout) {
  RecordTypeRun run;
  run.layout = &layout;
  run.strict = options.strict;
  run.trim = options.trim;
  run.header = options.header;
  run.format = options.jsonl ? RowFormat::kJsonLines : RowFormat::kCsv;
  run.typed = options.typed;
  run.written.assign(layout.types.size(), options.types.empty());
  for (const std::string& name : options.types) {
    const int type = record_types::findType(layout, name);
    if (type < 0 || layout.types[type].continuesIndex >= 0) {
      std::string names;
      for (const record_types::RecordType& each : layout.types) {
        if (each.continuesIndex < 0) names += (names.empty() ? "" : ", ") + each.name;
      }
      fail(kFailure, "--type " + name + ": the layout " + options.layout + " has no such record type; its types are " + names);
    }
    run.written[type] = true;
  }
  for (const std::string& data : options.data) {
    if (data == "-" && options.sqlite.empty()) {
      fail(kFailure, "a layout of record types writes a file for each type: name the data files, not '-'");
    }
  }
  if (options.longForm) chooseLongType(options, layout, &run);
  return run;
}

// Record types are read from lines, whose reading makes blanks of the
// bytes a packed or binary number is kept in: such a field would be a
// reject on every line, so it is refused before any is read.
void refuseStoredFields(const Options& options, const record_types::FileLayout& layout) {
  for (const record_types::RecordType& type : layout.types) {
    for (const record_types::FieldAttributes& field : type.fields) {
      if (field.valueType.storage == types::Storage::kDigits) continue;
      std::string place = options.layout;
      if (field.sourceLine > 0) (place += ":") += std::to_string(field.sourceLine);
      fail(kCannotOpen, place + ": " + layout::storedInLinesWords(type.name + "." + field.name, field.valueType.storage));
    }
  }
}

// Packed and binary columns, whose bytes only records read by their length
// keep (the layout was refused otherwise), are numbers only as their types
// read them, and bytes only where a code page (or ASCII) reads the record.
void checkStoredColumns(const Options& options, const std::vector<std::string>& names,
                        const std::vector<types::FieldType>& types, const encoding::DataEncoding& encoding) {
  const int stored = firstStoredColumn(types);
  if (stored < 0) return;
  const std::string what = "the column " +
                           (static_cast<std::size_t>(stored) < names.size() ? names[stored] : std::to_string(stored + 1)) +
                           " of " + options.layout + " is " + storageInWords(types[stored].storage);
  if (options.sqlite.empty() && (!options.typed || (!options.csv && !options.jsonl))) {
    fail(kFailure, what + ", a number only as its type reads its bytes: add --csv --typed, --jsonl --typed or --sqlite");
  }
  if (encoding.reading == encoding::Reading::kAuto || encoding.reading == encoding::Reading::kUtf8) {
    fail(kFailure, what + ", whose bytes are no characters: name the code page of the records' text with "
                          "--encoding (cp037 for EBCDIC, ascii for ASCII)");
  }
}

// The names of the header line, one for each value of a row, in order,
// from a layout (the layout harvel-fld makes a definition file from).
std::vector<std::string> checkedNames(const std::string& path, std::vector<std::string> names, std::size_t columns) {
  if (names.size() != columns) {
    fail(kFailure, "the layout " + path + " names " + std::to_string(names.size()) +
                       " columns, and the layout writes " + std::to_string(columns) + " values a row");
  }
  return names;
}

std::vector<std::string> namesFromLayout(const std::string& path, std::size_t columns) {
  std::vector<std::string> names;
  const layout::Outcome read = layoutNames(path, wholeFile(path, "the layout table"), &names);
  if (!read.ok()) fail(kFailure, "the layout table " + read.message());
  return checkedNames(path, names, columns);
}

// The header line's names in the output's character set.
std::vector<std::string> encodedNames(const std::vector<std::string>& names, encoding::OutputEncoder& encoder) {
  std::vector<std::string> encoded;
  for (const std::string& name : names) {
    std::string text;
    std::size_t failedAt = 0;
    std::string refusal;
    if (!encoder.append(name, &text, &failedAt, &refusal)) fail(kFailure, "the column name " + name + ": " + refusal);
    encoded.push_back(text);
  }
  return encoded;
}

// The type of each value of a row: the layout's columns', or text for a
// layout that gives none (a .fld) or whose rows hold other values.
std::vector<types::FieldType> columnTypes(const std::vector<types::FieldType>& layoutTypes, std::size_t columns) {
  return layoutTypes.size() == columns ? layoutTypes : std::vector<types::FieldType>(columns);
}

// The Table Schema beside each output that goes to a file of its own.
void writeSchemas(const std::vector<Job>& jobs, const std::vector<std::string>& names,
                  const std::vector<types::FieldType>& types, unsigned fileMode) {
  const std::string schema = tableSchemaJson(names, types);
  for (const Job& job : jobs) {
    if (job.standardStreams || !job.refusal.empty()) continue;
    const std::string path = besideOutput(job.output, ".schema.json");
    int osError = 0;
    if (!putSideFile(path, schema, fileMode, &osError).ok()) {
      fail(kCannotOpen, "the schema " + path + " cannot be written: " + std::strerror(osError));
    }
  }
}

// The Table Schema beside each type's CSV, DIR/BASE.TYPE.schema.json.
void writeTypeSchemas(const std::vector<Job>& jobs, const RecordTypeRun& run, unsigned fileMode) {
  const record_types::FileLayout& layout = *run.layout;
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    if (!run.written[i] || layout.types[i].continuesIndex >= 0) continue;
    std::vector<std::string> names;
    std::vector<types::FieldType> types;
    for (const record_types::RowColumn& column : run.columnsOf(i)) {
      names.push_back(column.name);
      types.push_back(column.type);
    }
    const std::string schema = tableSchemaJson(names, types);
    for (const Job& job : jobs) {
      if (!job.refusal.empty()) continue;
      const std::string path = besideOutput(typeOutputName(job.output, layout.types[i].name, run.format), ".schema.json");
      int osError = 0;
      if (!putSideFile(path, schema, fileMode, &osError).ok()) {
        fail(kCannotOpen, "the schema " + path + " cannot be written: " + std::strerror(osError));
      }
    }
  }
}

// The table --sqlite fills: named for the layout, with the rows' columns.
DatabaseSettings databaseSettings(const Options& options, const CsvPlan& plan, std::vector<std::string> names,
                                  std::vector<types::FieldType> types) {
  DatabaseSettings database;
  database.path = options.sqlite;
  database.append = options.append;
  database.plan = &plan;
  database.trim = options.trim;
  database.table.name = tableNameOf(options.layout);
  database.table.columns = std::move(names);
  database.table.types = std::move(types);
  return database;
}

// Every data file read into the one database: no output file of its own.
std::vector<Job> databaseJobs(const Options& options) {
  std::vector<Job> jobs;
  for (const std::string& data : options.data) {
    Job job;
    job.data = data;
    job.standardStreams = data == "-";
    jobs.push_back(job);
  }
  return jobs;
}

// The mode an ordinary new file gets: what the umask leaves of rw-rw-rw-.
mode_t ordinaryFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int run(int argc, char** argv) {
  // A reader of the report that goes away (`2>&1 | head -1`) must not end
  // the batch midway, its jobs orphaned and the rest never run: a write to
  // a pipe without a reader fails with EPIPE instead, which ends only what
  // wrote it (a job writing to standard output fails; a report line is
  // lost), and every job still runs to its end.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a job whose output passes the file size limit (ulimit -f)
  // fails alone, its write failing with EFBIG, and keeps what fitted as its
  // partial output, as a full disk does, rather than the signal ending the
  // whole batch with its temporary files left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  closeStandardOutputAtExit("harvel-batch", kFailure);
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) {
    fail(kFailure, error + "\nTry 'harvel-batch --help' for more.");
  }
  if (options.help || options.version) {
    const ProgramFacts facts{"harvel-batch", HARVEL_VERSION,
                             HARVEL_AUTO_QUOTED ? "AutoQuoted edition" : "FlagQuoted edition", kUsageText};
    options.help ? printHelp(facts) : printVersion(facts);
    return 0;
  }
  if (!options.outputFolder.empty()) {
    struct stat info;
    if (::stat(options.outputFolder.c_str(), &info) != 0) {
      fail(kCannotOpen, "the output folder " + options.outputFolder + " cannot be used: " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) fail(kCannotOpen, "the output folder " + options.outputFolder + " is not a folder");
  }

  record_types::FileLayout fileLayout;
  if (readRecordTypes(options, &fileLayout)) {
    if (!options.headerFrom.empty()) fail(kFailure, "--header-from: the layout " + options.layout + " names its columns itself");
    refuseStoredFields(options, fileLayout);
    if (options.recordLength > 0 || !options.outputEncoding.empty() ||
        (options.encoding != "auto" && options.encoding != "ascii")) {
      fail(kFailure, "--encoding, --output-encoding and --record-length go with a layout of one record; " +
                         options.layout + " has record types, read from lines byte by byte");
    }
    const RecordTypeRun run = recordTypeRun(options, fileLayout);
    if (!options.sqlite.empty()) {
      for (const record_types::RecordType& type : fileLayout.types) {
        if (type.name == kRejectsTable || type.name == kUnmatchedTable || type.name == kLabelsTable) {
          fail(kFailure, "--sqlite: the record type " + type.name + " would take the name of a table of the load's own; "
                         "name the type otherwise");
        }
      }
      BatchSettings settings;
      settings.loneLineFeedsEndLines = options.loneLineFeedsEndLines;
      settings.sync = options.sync;
      settings.fileMode = ordinaryFileMode();
      DatabaseSettings database;
      database.path = options.sqlite;
      database.append = options.append;
      database.trim = options.trim;
      database.recordTypes = &run;
      return loadDatabase(settings, database, databaseJobs(options));
    }
    const std::vector<Job> jobs = planJobs(options.data, options.outputFolder, ".rejects", options.layout);
    if (options.schema) writeTypeSchemas(jobs, run, ordinaryFileMode());
    BatchSettings settings;
    settings.edition = kEdition;
    settings.recordTypes = &run;
    // Tests and fields see bytes as harvel reads them: nothing to scan for.
    settings.encoding.reading = encoding::Reading::kAscii;
    settings.sync = options.sync;
    settings.loneLineFeedsEndLines = options.loneLineFeedsEndLines;
    settings.fileMode = ordinaryFileMode();
    const int jobsAtOnce = options.jobsAtOnce > 0 ? options.jobsAtOnce : usableCpus();
    return runJobs(settings, jobs, jobsAtOnce);
  }
  if (!options.types.empty()) {
    fail(kFailure, "--type goes with a layout file of record types; " + options.layout + " has one record");
  }
  if (options.strict && !options.typed && options.sqlite.empty()) {
    fail(kFailure, "--strict fails a job on a line no record type takes, or on a value not of its type: it goes with "
                   "a layout file of record types, --typed or --sqlite; " + options.layout + " has one record");
  }
  auto definitions = std::make_unique<FieldDefinitions>();
  std::string outputExt;
  std::vector<std::string> layoutNames;
  std::vector<types::FieldType> layoutTypes;
  std::vector<record_types::RepeatedGroup> groups;
  loadLayout(options.layout, options.base, options.recordLength > 0, definitions.get(), &outputExt, &layoutNames,
             &layoutTypes, &groups);
  if (!layoutNames.empty() && !options.headerFrom.empty()) {
    fail(kFailure, "--header-from names the columns of a layout that has no names; " + options.layout +
                       " names its own");
  }
  if (definitions->linesPerRecord <= 0) {
    writeToStandardError("harvel-batch: the layout " + options.layout +
                         " takes no line of a record: every output will be empty\n");
  }

  BatchSettings settings;
  if (!encoding::chooseDataEncoding(options.encoding, &settings.encoding, &error)) {
    fail(kFailure, "--encoding " + options.encoding + ": " + error);
  }
  checkStoredColumns(options, layoutNames, layoutTypes, settings.encoding);
  settings.recordLength = static_cast<std::size_t>(options.recordLength);
  std::unique_ptr<encoding::OutputEncoder> outputEncoder;
  if (!options.outputEncoding.empty() && !encoding::namesUtf8(options.outputEncoding)) {
    outputEncoder = encoding::OutputEncoder::open(options.outputEncoding, &error);
    if (outputEncoder == nullptr) fail(kFailure, "--output-encoding " + options.outputEncoding + ": " + error);
    settings.outputEncoding = options.outputEncoding;
  }
  settings.edition = kEdition;
  settings.strict = options.strict;
  settings.definitions = definitions.get();
  settings.sync = options.sync;
  // Records of a fixed length have no line ends: an LF in them is data.
  settings.loneLineFeedsEndLines = options.loneLineFeedsEndLines && options.recordLength == 0;
  settings.fileMode = ordinaryFileMode();
  const RecordLoopPlan loopPlan = planRecordLoop(kEdition, *definitions);
  settings.loopPlan = &loopPlan;
  // The rows' values, names and types: the layout's own, or under --long
  // one row for each occurrence of its repeated group.
  CsvPlan values;
  std::vector<std::string> rowNames;
  std::vector<types::FieldType> rowTypes;
  if (options.csv || options.jsonl || !options.sqlite.empty()) {
    values = planCsv(kEdition, *definitions);
    rowNames = !layoutNames.empty()          ? checkedNames(options.layout, layoutNames, values.columns)
               : !options.headerFrom.empty() ? namesFromLayout(options.headerFrom, values.columns)
                                             : defaultColumnNames(values);
    rowTypes = columnTypes(layoutTypes, values.columns);
  }
  if (options.longForm) {
    const record_types::RepeatedGroup* group = chooseGroup(groups, options.longGroup, options.layout, &error);
    LongRows reshaped;
    if (group == nullptr) fail(kFailure, error);
    if (!planLongRows(values, *group, rowNames, rowTypes, &reshaped, &error)) {
      // "LAYOUT:LINE: what", the group's line where it is known.
      std::string line;
      if (group->sourceLine > 0) (line = ":") += std::to_string(group->sourceLine);
      fail(kFailure, options.layout + line + ": " + error);
    }
    values = std::move(reshaped.values);
    rowNames = std::move(reshaped.names);
    rowTypes = std::move(reshaped.types);
  }
  keepStoredBytes(rowTypes, &values);
  RowOutput rows;
  TypedColumns typedColumns;
  if (options.csv || options.jsonl) {
    std::vector<std::string> names = rowNames;
    if (outputEncoder != nullptr) names = encodedNames(names, *outputEncoder);
    if (options.typed) {
      typedColumns = makeTypedColumns(rowTypes, options.jsonl);
      settings.typed = true;
    }
    rows = planRowOutput(values, definitions->linesPerRecord, options.jsonl ? RowFormat::kJsonLines : RowFormat::kCsv,
                         std::move(names), options.trim, options.header, typedColumns.byColumn);
    settings.rows = &rows;
  }

  if (!options.sqlite.empty()) {
    return loadDatabase(settings, databaseSettings(options, values, rowNames, rowTypes), databaseJobs(options));
  }

  // A converted layout names its outputs by the form they are in.
  if (options.jsonl && outputExt == kConvertedOutputExt) outputExt = kConvertedJsonLinesExt;
  const std::vector<Job> jobs = planJobs(options.data, options.outputFolder, outputExt, options.layout);
  if (options.schema) writeSchemas(jobs, rows.names, rowTypes, settings.fileMode);
  const int jobsAtOnce = options.jobsAtOnce > 0 ? options.jobsAtOnce : usableCpus();
  return runJobs(settings, jobs, jobsAtOnce);
}

}  // namespace
}  // namespace harvel::batch

int main(int argc, char** argv) {
  // A job that runs out of memory fails alone (its worker catches it); the
  // batch itself ends in words, with its temporaries removed as it unwinds.
  harvel::endOnOutOfMemory("harvel-batch", 2);
  try {
    return harvel::batch::run(argc, argv);
  } catch (const std::bad_alloc&) {
    harvel::endForWantOfMemory();
  }
}
