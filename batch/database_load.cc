/*
 * Loads the rows of data files into SQLite tables, either in a new file renamed to the target at
 * the end or, when appending to an existing database, in place. loadDatabase checks the target,
 * makes the tables and runs each job through one of two loaders. TableLoader binds rows into a
 * prepared insert and records values not of their type; TypeTables takes sorted records and hands
 * them to one TableLoader per table. A new database gets a transaction for each file, an appended
 * one a single transaction around them all. Statements are prepared after the tables exist and let
 * go before the database closes.
 */
#include "batch/database_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "batch/fixed_length_rows.h"
#include "batch/job_file_system.h"
#include "batch/long_rows.h"
#include "batch/progress_line.h"
#include "batch/record_type_job.h"
#include "batch/report.h"
#include "batch/row_values.h"
#include "batch/sqlite_database.h"
#include "batch/temporary_at_end_signal.h"
#include "batch/value_label_table.h"
#include "extractor/places.h"
#include "extractor/record_loop.h"
#include "record_types/data_lines.h"
#include "record_types/record_sorter.h"
#include "textio/files/end_signals.h"
#include "textio/files/failure_codes.h"
#include "textio/files/full_io.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "textio/files/words.h"
#include "types/number_copy.h"
#include "types/typed_value.h"

namespace harvel::batch {
namespace {

// Statuses rank by size: loadDatabase keeps the largest that its files give, so 2 outlasts 1. The
// 3 below stays inside this code and becomes 1 before it is returned.
constexpr int kCannotOpen = 1;
constexpr int kFailure = 2;
// A file of record types refused under --strict: failed, status 1.
constexpr int kRefusedUnderStrict = 3;

void say(const std::string& line) { writeToStandardError("harvel-batch: " + line + "\n"); }

// "2 values not of their type".
std::string notOfTheirType(long count) {
  return plural(count, "value", "values") + " not of " + (count == 1 ? "its" : "their") + " type";
}

// The values of a file not of their type and missing, over its tables.
struct ValueCounts {
  long invalid = 0;
  long missing = 0;
  std::string columns;  // "AGE 1, WHEN 1": the columns of the invalid ones

  // Starts with "; " so that it can follow the file's line directly, and is empty when nothing was
  // counted. With no invalid values and 3 missing it is "; 3 values missing".
  std::string inWords() const {
    std::string words;
    if (invalid > 0) {
      words += "; " + plural(invalid, "value", "values") + " not of " + (invalid == 1 ? "its" : "their") +
               " type, NULL and in " + kRejectsTable + " (" + columns + ")";
    }
    if (missing > 0) words += "; " + plural(missing, "value", "values") + " missing";
    return words;
  }
};

// The statements of one load, and what its values came to.
class TableLoader {
 public:
  // The insert takes the file name as parameter 1, the row number as 2 and, for a table with
  // _line, the line as 3. The values follow, so the column at index 2 is bound to slot 5 without
  // _line and to slot 6 with it. The database, table and plan are not copied and must outlive the
  // loader.
  TableLoader(Database& db, const DatabaseTable& table, const CsvPlan* plan, bool trim)
      : db_(db), table_(table), plan_(plan), trim_(trim), tallies_(table_.columns.size()),
        firstValueSlot_(table.withLine ? 4 : 3) {
    // One entry for each column, in column order, since bindAtOnce finds a copy by the column's
    // index.
    for (const types::FieldType& type : table_.types) copies_.push_back(types::planNumberCopy(type));
  }

  // SQLite looks up the tables a statement names while preparing it, so this must come after the
  // tables are made.
  bool prepare(std::string* error) {
    return db_.prepare(insertSql(table_), &insert_, error) && db_.prepare(insertRejectSql(), &reject_, error);
  }

  // Starts a data file's rows, numbered from 1.
  void startFile(const std::string& name) {
    // The binding below points into file_ without a copy (SQLITE_STATIC), so file_ must not change
    // until the next file binds it anew.
    file_ = name;
    row_ = 0;
    // Emptied so that a database error of an earlier file is not given as the reason for this
    // one's failure.
    error_.clear();
    for (Tally& tally : tallies_) tally = Tally();
    // Bound once for the file's rows: a statement keeps its values bound
    // from one row to the next.
    sqlite3_bind_text(insert_.get(), 1, file_.data(), static_cast<int>(file_.size()), SQLITE_STATIC);
  }

  // The data's line the next row's record starts on, for a table with _line.
  void setLine(long line) { line_ = line; }

  // The row's values, as texts or views of them.
  template <typename Text>
  Status addRow(const std::vector<Text>& values, std::size_t count) {
    sqlite3_stmt* insert = insert_.get();
    // Counted before the insert, so that a reject written on the way carries the same number as
    // its row.
    ++row_;
    sqlite3_bind_int64(insert, 2, row_);
    if (table_.withLine) sqlite3_bind_int64(insert, 3, line_);
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
      const int slot = static_cast<int>(i) + firstValueSlot_;
      // A row shorter than the table, say 3 values for 5 columns, gets NULL in the last two, and
      // these are not tallied as missing. They have to be bound all the same, or the slots would
      // keep the values of the row before.
      if (i >= count) {
        sqlite3_bind_null(insert, slot);
        continue;
      }
      const types::FieldType& type = table_.types[i];
      // This short way tallies and rejects nothing; what it declines is read in full below.
      if (bindAtOnce(i, values[i], slot)) continue;
      const types::Value value = types::readValue(type, values[i]);
      if (value.state != types::ValueState::kValue) {
        sqlite3_bind_null(insert, slot);
        if (value.state == types::ValueState::kMissing) {
          ++tallies_[i].missing;
        } else {
          ++tallies_[i].invalid;
          // An invalid value costs the row only that column: NULL goes into the row, the text into
          // the rejects table, and the row is still inserted.
          HARVEL_RETURN_IF_FAILED(addReject(i, value));
        }
        continue;
      }
      switch (type.kind) {
        case types::ValueKind::kInteger:
        case types::ValueKind::kBoolean:
          sqlite3_bind_int64(insert, slot, value.number);
          break;
        case types::ValueKind::kDecimal:
          sqlite3_bind_double(insert, slot, types::decimalAsDouble(value));
          break;
        case types::ValueKind::kText:
          // Bound without a copy, so `values` must stay unchanged until the step below. The same
          // holds for a text bound by bindAtOnce.
          sqlite3_bind_text(insert, slot, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
          break;
        case types::ValueKind::kDate:
        case types::ValueKind::kTime: {
          // The library takes its own copy: one buffer serves every column.
          scratch_.clear();
          types::appendValueText(type.kind, value, scratch_);
          sqlite3_bind_text(insert, slot, scratch_.data(), static_cast<int>(scratch_.size()), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    // The code says no more than that a device failed. The database's own words are in error_,
    // which loadFile looks at first when it names the cause.
    if (!db_.step(insert_, &error_)) return Status::failure(code::kDeviceFault);
    return Status();
  }

  // What failed in the database, when a Status says it did.
  const std::string& error() const { return error_; }

  // "2 values not of their type (AGE 1, WHEN 1), 3 missing" or nothing.
  std::string tallyInWords() const {
    ValueCounts counts;
    addCounts(&counts, "");
    return counts.inWords();
  }

  // What this file's values came to, added to `counts`, each column named
  // after `prefix`.
  void addCounts(ValueCounts* counts, const std::string& prefix) const {
    for (std::size_t i = 0; i < tallies_.size(); ++i) {
      counts->invalid += tallies_[i].invalid;
      counts->missing += tallies_[i].missing;
      if (tallies_[i].invalid > 0) {
        // Columns without invalid values are left out. With the prefix "PERSON." one bad AGE adds
        // "PERSON.AGE 1".
        counts->columns += (counts->columns.empty() ? "" : ", ") + prefix + table_.columns[i] + " " +
                           std::to_string(tallies_[i].invalid);
      }
    }
  }

  long rows() const { return row_; }
  const std::string& tableName() const { return table_.name; }

  // One data file's rows: 0 when loaded, else the status its failure
  // gives, with the file's line said either way.
  int loadFile(const BatchSettings& settings, const Job& job, RecordBuffer& buffer, const std::string& target,
               long* records);
  // Lets the statements go, before the database closes.
  void finish() {
    insert_.reset();
    reject_.reset();
  }

 private:
  struct Tally {
    long missing = 0;
    long invalid = 0;
  };

  // Binds the commonest values without the full reading: a text with no
  // missing codes as it is, a number the copy takes by its digits. False
  // leaves the value to the full reading.
  bool bindAtOnce(std::size_t column, std::string_view text, int slot) {
    const types::FieldType& type = table_.types[column];
    if (type.kind == types::ValueKind::kText) {
      // A text that is a missing code has to become NULL, and only the full reading compares it
      // with the codes.
      if (!type.missing.empty()) return false;
      sqlite3_bind_text(insert_.get(), slot, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      return true;
    }
    const types::NumberCopy& copy = copies_[column];
    std::int64_t number;
    // False is no error here: it sends the text through readValue, which tells a missing value
    // from an invalid one.
    if (!copy.usable || !types::readCopiedNumber(copy, text, &number)) return false;
    if (type.kind == types::ValueKind::kInteger) {
      sqlite3_bind_int64(insert_.get(), slot, number);
      return true;
    }
    // Built by hand so that a decimal taken this way goes through the same conversion as one read
    // in full: the digits as a whole number, with the places the copy knows.
    types::Value value;
    value.state = types::ValueState::kValue;
    value.number = number;
    value.places = copy.places;
    sqlite3_bind_double(insert_.get(), slot, types::decimalAsDouble(value));
    return true;
  }

  // Writes one invalid value with its table, file, row and column and what was wrong with it. All
  // the bindings point at memory that outlives the step, so none is copied. The text goes in as a
  // blob, which SQLite keeps byte for byte whatever its character set.
  Status addReject(std::size_t column, const types::Value& value) {
    sqlite3_stmt* reject = reject_.get();
    sqlite3_bind_text(reject, 1, table_.name.data(), static_cast<int>(table_.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(reject, 2, file_.data(), static_cast<int>(file_.size()), SQLITE_STATIC);
    sqlite3_bind_int64(reject, 3, row_);
    const std::string& name = table_.columns[column];
    sqlite3_bind_text(reject, 4, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(reject, 5, value.text.data(), static_cast<int>(value.text.size()), SQLITE_STATIC);
    sqlite3_bind_text(reject, 6, value.problem, -1, SQLITE_STATIC);
    if (!db_.step(reject_, &error_)) return Status::failure(code::kDeviceFault);
    return Status();
  }

  Database& db_;
  const DatabaseTable& table_;
  // Null in the loaders that TypeTables drives. TableLoader::loadFile dereferences it, so those
  // loaders are fed through addRow alone.
  const CsvPlan* plan_;
  bool trim_;
  Statement insert_;
  Statement reject_;
  std::string file_;
  long row_ = 0;
  std::vector<Tally> tallies_;
  std::vector<types::NumberCopy> copies_;  // of each column's numbers
  int firstValueSlot_;
  long line_ = 0;
  std::string scratch_;
  std::string error_;
};

// A data file read as the batch reads lines, with the file layer it is
// read through.
struct DataFile {
  // The order of these members matters: `files` points at `counters`, the line feed view is built
  // on `files`, and `data` reads through one of the two. Members are destroyed in reverse, so the
  // input goes while its file layer still exists.
  TransferCounters counters;
  JobFileSystem files{&counters};
  LineFeedView lineFeedsEndLines{files};
  std::unique_ptr<TextInput> data;

  // 0, or the status the failure to open `job`'s data gives, its line said.
  int open(const BatchSettings& settings, const Job& job);
};

int DataFile::open(const BatchSettings& settings, const Job& job) {
  const std::string shown = shownName(job);
  // A job refused beforehand is not opened at all, and it counts as failed (2) rather than as one
  // that could not be opened (1).
  if (!job.refusal.empty()) {
    say(shown + ": not run: " + job.refusal);
    return kFailure;
  }
  // Standard input is duplicated, so that closing the data leaves the process's own descriptor
  // open.
  const int fd = job.standardStreams ? ::dup(STDIN_FILENO) : openRetrying(job.data.c_str(), O_RDONLY);
  struct stat info;
  // Opening a directory for reading succeeds, so it is told by its mode and reported as EISDIR.
  // Its descriptor is closed here because no input has adopted it yet.
  if (fd < 0 || (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))) {
    say(shown + ": cannot be opened: " + std::strerror(fd < 0 ? errno : EISDIR));
    if (fd >= 0) ::close(fd);
    return kCannotOpen;
  }
  FileSystem& dataFiles = settings.loneLineFeedsEndLines ? static_cast<FileSystem&>(lineFeedsEndLines) : files;
  const Status done = adoptInputFile(dataFiles, fd, &data);
  if (!done.ok()) {
    say(shown + ": cannot be opened: " + failureInWords(done.code(), files.lastError()));
    return kCannotOpen;
  }
  return 0;
}

int TableLoader::loadFile(const BatchSettings& settings, const Job& job, RecordBuffer& buffer,
                          const std::string& target, long* recordsLoaded) {
  TableLoader& loader = *this;
  const std::string shown = shownName(job);
  DataFile in;
  if (const int failed = in.open(settings, job); failed != 0) return failed;
  TextInput& data = *in.data;
  loader.startFile(job.standardStreams ? "-" : job.data);
  // With fixed-length records the trimming is asked of forEachFixedLengthRow instead, so RowValues
  // is told to trim only when records end with lines.
  RowValues rows(*plan_, trim_ && settings.recordLength == 0);
  const auto addRow = [&loader](const std::vector<std::string>& values, std::size_t count) {
    return loader.addRow(values, count);
  };
  long records = 0;
  Status done;
  if (settings.recordLength > 0) {
    // `table` may refer to this local, so it has to stay in scope until the rows are read.
    const encoding::ByteTable cleaning = encoding::cleaningTable();
    const encoding::ByteTable& table = settings.encoding.table != nullptr ? *settings.encoding.table : cleaning;
    done = forEachFixedLengthRow(data, settings.recordLength, table, *settings.definitions, table_.types, trim_, rows,
                                 buffer, &records, addRow);
  } else {
    done = forEachRecord(data, *settings.definitions, buffer, &records,
                         [&](const RecordBuffer& record) { return rows.addRecord(record, addRow); });
  }
  // May still hand over a last row, so it can fail like any insert; after an earlier failure it is
  // not called.
  if (done.ok()) done = rows.finish(addRow);
  // The input is closed in either case, but a failure to close counts only when nothing failed
  // before, so the first cause is the one reported.
  const Status closed = data.close().at(place::kDataClose);
  if (done.ok()) done = closed;
  if (!done.ok()) {
    // Words left in the loader mean that the database failed. Without them the file layer's last
    // error has to explain the status.
    const std::string why = !loader.error().empty() ? "the database: " + loader.error()
                                                    : failureInWords(done.code(), in.files.lastError());
    say(shown + ": failed after " + plural(records, "record", "records") + ": " + why + "; none of its rows kept");
    return kFailure;
  }
  ValueCounts values;
  addCounts(&values, "");
  // Decided after the whole file is read, so that the count covers all its invalid values. The
  // rows have been inserted by then; the status returned here keeps loadDatabase from committing
  // them.
  if (settings.strict && values.invalid > 0) {
    say(shown + ": " + plural(records, "record", "records") + ", refused under --strict: " + notOfTheirType(values.invalid) +
        "; none of its rows kept");
    return kRefusedUnderStrict;
  }
  say(shown + ": " + plural(records, "record", "records") + ", " + plural(loader.rows(), "row", "rows") +
      ", finished -> " + target + " table " + loader.tableName() + loader.tallyInWords());
  *recordsLoaded = records;
  return 0;
}

// A table for each record type written, named for the type, and for each
// type the index of its table (-1 for a type not written).
std::vector<DatabaseTable> typeTables(const RecordTypeRun& run, std::vector<int>* tableOfType) {
  const record_types::FileLayout& layout = *run.layout;
  std::vector<DatabaseTable> tables;
  tableOfType->assign(layout.types.size(), -1);
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    // A type that is not written, or that continues another, gets no table and keeps its -1. With
    // three types of which the second is not written, tableOfType becomes 0, -1, 1.
    if (!run.written[i] || layout.types[i].continuesIndex >= 0) continue;
    DatabaseTable table;
    table.name = layout.types[i].name;
    table.withLine = true;
    for (const record_types::RowColumn& column : run.columnsOf(i)) {
      table.columns.push_back(column.name);
      table.types.push_back(column.type);
    }
    (*tableOfType)[i] = static_cast<int>(tables.size());
    tables.push_back(std::move(table));
  }
  return tables;
}

// The rows of a layout of record types, each into its type's table, and
// the lines no type takes into _unmatched.
class TypeTables final : public record_types::RecordSink {
 public:
  TypeTables(Database& db, const RecordTypeRun& run, const std::vector<DatabaseTable>& tables,
             std::vector<int> tableOfType, bool trim)
      : db_(db), run_(run), tables_(tables), tableOfType_(std::move(tableOfType)) {
    // Loaders stand at the same index as their tables, so one number from tableOfType_ finds both.
    // Each keeps a reference to its element of `tables`, which must therefore stay in place.
    for (const DatabaseTable& table : tables) loaders_.push_back(std::make_unique<TableLoader>(db, table, nullptr, trim));
  }

  bool prepare(std::string* error) {
    for (auto& loader : loaders_) {
      if (!loader->prepare(error)) return false;
    }
    return db_.prepare(insertUnmatchedSql(), &unmatched_, error);
  }

  Status row(int type, const std::vector<std::string_view>& values) override {
    // A record of a type without a table is passed over, which is no failure.
    const int table = tableOfType_[type];
    if (table < 0) return Status();
    TableLoader& loader = *loaders_[table];
    loader.setLine(sorter_->recordLine());
    if (type != run_.longType) return loader.addRow(values, values.size());
    // The type written long gives one row for each occurrence, numbered from 1: with `occurs` 12 a
    // single record becomes 12 rows, all with the same _line. longRow_ is filled again for each of
    // them, which is possible because addRow has stepped its insert before it returns.
    for (int k = 1; k <= run_.longGroup.occurs; ++k) {
      longRowValues(run_.longGroup, values, k, &longRow_);
      HARVEL_RETURN_IF_FAILED(loader.addRow(longRow_, longRow_.size()));
    }
    return Status();
  }

  Status reject(long lineNumber, std::string_view line) override {
    sqlite3_stmt* unmatched = unmatched_.get();
    sqlite3_bind_text(unmatched, 1, file_.data(), static_cast<int>(file_.size()), SQLITE_STATIC);
    sqlite3_bind_int64(unmatched, 2, lineNumber);
    // A line that no type takes may hold any bytes, so it is kept as a blob.
    sqlite3_bind_blob(unmatched, 3, line.data(), static_cast<int>(line.size()), SQLITE_STATIC);
    if (!db_.step(unmatched_, &error_)) return Status::failure(code::kDeviceFault);
    return Status();
  }

  // One data file's records: 0 when loaded, else the status its failure
  // gives, with the file's line said either way.
  int loadFile(const BatchSettings& settings, const Job& job, const std::string& target, long* records);

  // Covers the current file alone, since startFile sets the row number of each loader back to 0.
  long rows() const {
    long total = 0;
    for (const auto& loader : loaders_) total += loader->rows();
    return total;
  }

  void finish() {
    for (auto& loader : loaders_) loader->finish();
    unmatched_.reset();
  }

 private:
  // What failed in the database, when a Status says it did.
  const std::string& error() const {
    // The loaders are asked first; error_ holds only what the insert into the unmatched table
    // left.
    for (const auto& loader : loaders_) {
      if (!loader->error().empty()) return loader->error();
    }
    return error_;
  }

  Database& db_;
  const RecordTypeRun& run_;
  const std::vector<DatabaseTable>& tables_;
  std::vector<int> tableOfType_;
  std::vector<std::unique_ptr<TableLoader>> loaders_;
  Statement unmatched_;
  const record_types::RecordSorter* sorter_ = nullptr;
  std::string file_;
  std::string error_;
  std::vector<std::string_view> longRow_;  // a row of the type written long
};

int TypeTables::loadFile(const BatchSettings& settings, const Job& job, const std::string& target, long* loaded) {
  const std::string shown = shownName(job);
  DataFile in;
  if (const int failed = in.open(settings, job); failed != 0) return failed;
  TextInput& data = *in.data;
  file_ = job.standardStreams ? "-" : job.data;
  error_.clear();
  for (auto& loader : loaders_) loader->startFile(file_);
  // The sorter gets this object as its sink, and row() asks it back for the record's line through
  // sorter_. That points at a local, so it is set just for the time of sortLines, and row() must
  // not be called outside it.
  record_types::RecordSorter sorter(*run_.layout, *this);
  sorter_ = &sorter;
  Status done = record_types::sortLines(data, sorter);
  sorter_ = nullptr;
  const Status closed = data.close().at(place::kDataClose);
  if (done.ok()) done = closed;
  const record_types::SortCounts& counts = sorter.counts();
  long records = 0;
  // Types that continue another are left out of the sum: 50 records of one type with 50 of the
  // type continuing it count as 50, not 100.
  for (std::size_t i = 0; i < run_.layout->types.size(); ++i) {
    if (run_.layout->types[i].continuesIndex < 0) records += counts.records[i];
  }
  const std::string inWords = plural(records, "record", "records") + " (" + countsInWords(*run_.layout, counts) + ")";
  if (!done.ok()) {
    const std::string why = !error().empty() ? "the database: " + error() : failureInWords(done.code(), in.files.lastError());
    say(shown + ": failed after " + inWords + ": " + why + "; none of its rows kept");
    return kFailure;
  }
  ValueCounts values;
  // The table's name goes before each column, because two record types may have columns of the
  // same name.
  for (std::size_t i = 0; i < loaders_.size(); ++i) loaders_[i]->addCounts(&values, tables_[i].name + ".");
  // Either kind is enough to refuse the file, and both are named when both occur: "3 lines no
  // record type takes and 2 values not of their type".
  if (run_.strict && (counts.rejected > 0 || values.invalid > 0)) {
    std::string refused;
    if (counts.rejected > 0) refused = plural(counts.rejected, "line", "lines") + " no record type takes";
    if (values.invalid > 0) refused += (refused.empty() ? "" : " and ") + notOfTheirType(values.invalid);
    say(shown + ": " + inWords + ", refused under --strict: " + refused + "; none of its rows kept");
    return kRefusedUnderStrict;
  }
  std::string names;
  for (const DatabaseTable& table : tables_) names += (names.empty() ? "" : ", ") + table.name;
  say(shown + ": " + inWords + ", " + plural(rows(), "row", "rows") + ", finished -> " + target +
      (tables_.size() == 1 ? " table " : " tables ") + names +
      (counts.rejected > 0 ? ", unmatched lines in " + std::string(kUnmatchedTable) : "") + values.inWords());
  *loaded = records;
  return 0;
}

// The folder of `path` with its "/", or nothing for one in the current folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The part folderOf leaves: "data/a.db" splits into "data/" and "a.db", and a path without "/" is
// all name.
std::string nameIn(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One step that ends a row is enough, wherever it stands in the layout.
bool layoutEndsRows(const CsvPlan& plan) {
  for (const CsvStep& step : plan.steps) {
    if (step.after == CsvStep::After::kNextRow) return true;
  }
  return false;
}

// What the target is now: none, a database (or an empty file), or refused.
bool checkTarget(const std::string& target, bool* exists) {
  struct stat info;
  *exists = ::stat(target.c_str(), &info) == 0;
  // Only ENOENT means that the name is free. Any other failure of stat, such as a folder that may
  // not be searched, refuses the target instead of taking it for a new one.
  if (!*exists) {
    if (errno == ENOENT) return true;
    say("the database " + target + " cannot be used: " + std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    say("the database " + target + " is not a file: name a database file or a new one");
    return false;
  }
  const int fd = openRetrying(target.c_str(), O_RDONLY);
  if (fd < 0) {
    say("the database " + target + " cannot be opened: " + std::strerror(errno));
    return false;
  }
  // Judged from the open file and not from its name, so that another kind of file named by mistake
  // is not replaced.
  const bool database = holdsDatabase(fd);
  ::close(fd);
  if (!database) {
    say(target + " is not an SQLite database: --sqlite names a database or a new file, and writes over nothing else");
    return false;
  }
  return true;
}

// A database replaced by a new load must hold nothing but what a load makes.
bool replaceable(const std::string& target, const std::vector<DatabaseTable>& tables) {
  Database db;
  std::string error;
  std::vector<std::string> names;
  if (!db.open(target, &error) || !db.tables(&names, &error)) {
    say("the database " + target + " cannot be read: " + error);
    return false;
  }
  for (const std::string& name : names) {
    // A table passes when this load makes one of the same name or when it is one of the three
    // named here. The first other table refuses the replacement, because the rename would put the
    // new file in its place and the table would be lost.
    const bool made = std::any_of(tables.begin(), tables.end(), [&](const DatabaseTable& table) { return table.name == name; });
    if (!made && name != kRejectsTable && name != kUnmatchedTable && name != kLabelsTable) {
      say("the database " + target + " holds the table " + name +
          " of its own: give --append to add the rows to it, or name another file");
      return false;
    }
  }
  return true;
}

// An appended table must have the columns this load would make.
bool sameColumns(Database& db, const DatabaseTable& table, const std::string& target) {
  std::vector<std::string> have, want;
  std::string error;
  if (!db.columns(table.name, &have, &error)) {
    say("the database " + target + " cannot be read: " + error);
    return false;
  }
  want = declaredColumns(table);
  // The lists are compared in order, so the same columns in another order are refused too.
  if (have == want) return true;
  say("the table " + table.name + " of " + target +
      " has other columns than the layout makes: append to a table of the same layout, or name another file");
  return false;
}

}  // namespace

int loadDatabase(const BatchSettings& settings, const DatabaseSettings& database, const std::vector<Job>& jobs) {
  const std::string& target = database.path;
  std::vector<int> tableOfType;
  // The loaders refer to elements of this list, so it must not change once they are made. Without
  // record types it holds the one configured table, and tableOfType stays empty.
  const std::vector<DatabaseTable> tables = database.recordTypes != nullptr
                                                ? typeTables(*database.recordTypes, &tableOfType)
                                                : std::vector<DatabaseTable>{database.table};
  if (database.recordTypes == nullptr && !layoutEndsRows(*database.plan)) {
    say("the layout never ends a row, so a database table would get one row of every record: "
        "end the record's last field with separator code 1");
    return kFailure;
  }
  bool exists = false;
  if (!checkTarget(target, &exists)) return kCannotOpen;
  // With --append but no file there yet, the load runs as for a new database, through a temporary
  // file and a rename.
  const bool inPlace = database.append && exists;
  if (exists && !inPlace && !replaceable(target, tables)) return kCannotOpen;

  // A new database is made beside its target, where the rename is one step.
  std::string work = target;
  if (!inPlace) {
    // For "data/a.db" the pattern is "data/.a.db.tmp-XXXXXX", and mkstemp writes the characters it
    // chose over the X's. It leaves an empty file, which SQLite opens as a new database.
    std::string temporary = folderOf(target) + "." + nameIn(target) + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
      say("the database " + target + " cannot be made: " + std::strerror(errno));
      return kCannotOpen;
    }
    ::close(fd);
    work = temporary;
  }
  std::unique_ptr<TemporaryRemovedAtEndSignal> removedAtEnd;
  if (!inPlace) removedAtEnd = std::make_unique<TemporaryRemovedAtEndSignal>(work, target);
  // In place, `work` is the target itself and must not be removed, hence the test before the
  // unlink.
  const auto giveUp = [&](const std::string& why, int status) {
    say(why);
    if (!inPlace) ::unlink(work.c_str());
    return status;
  };

  // Declared before the loaders, so that an early return destroys them and their statements first
  // and the connection after them.
  Database db;
  std::string error;
  if (!db.open(work, &error)) return giveUp("the database " + target + " cannot be opened: " + error, kCannotOpen);
  // A new file has nothing to keep safe until it takes its name: no journal.
  // Large pages and a large cache: a load writes its table from one end to
  // the other, and fewer, larger pages cost it less.
  const char* settingUp = inPlace ? "PRAGMA cache_size = -65536; BEGIN IMMEDIATE"
                                  : "PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                                    "PRAGMA cache_size = -65536; PRAGMA locking_mode = EXCLUSIVE";
  // A negative cache_size counts in KiB, so this is 64 MiB. The page size takes hold only while
  // the database is still empty, which is why it is set before any table is made. In place, BEGIN
  // IMMEDIATE takes the write lock at once, so a database that another process is writing fails
  // here and not after rows have been read. It also opens the transaction that holds everything
  // that follows.
  if (!db.execute(settingUp, &error)) return giveUp("the database " + target + " cannot be used: " + error, kCannotOpen);
  std::string creating = createRejectsSql();
  if (database.recordTypes != nullptr) creating += "; " + createUnmatchedSql();
  std::string names;
  for (const DatabaseTable& table : tables) {
    creating += "; " + createTableSql(table);
    names += (names.empty() ? "" : ", ") + table.name;
  }
  if (!db.execute(creating, &error)) {
    return giveUp((tables.size() == 1 ? "the table " : "the tables ") + names + " cannot be made in " + target + ": " +
                      error,
                  kFailure);
  }
  // Asked after the creating statements, when each table of the load is there to be compared. The
  // ROLLBACK takes back tables just made as well, since SQLite keeps schema changes within the
  // transaction.
  for (const DatabaseTable& table : tables) {
    if (inPlace && !sameColumns(db, table, target)) {
      static_cast<void>(db.execute("ROLLBACK", &error));
      return kFailure;
    }
  }
  // Stored before the first file is read, so in place the labels share the transaction of the rows
  // and stand or fall with them.
  if (hasValueLabels(tables) && !storeValueLabels(db, tables, &error)) {
    return giveUp("the labels of the values cannot be kept in " + target + ": " + error, kFailure);
  }
  // Just one of the two is made, and `loader != nullptr` tells below which one it is.
  std::unique_ptr<TableLoader> loader;
  std::unique_ptr<TypeTables> typeLoader;
  if (database.recordTypes != nullptr) {
    typeLoader = std::make_unique<TypeTables>(db, *database.recordTypes, tables, tableOfType, database.trim);
  } else {
    loader = std::make_unique<TableLoader>(db, tables[0], database.plan, database.trim);
  }
  if (!(loader != nullptr ? loader->prepare(&error) : typeLoader->prepare(&error))) {
    return giveUp("the database " + target + " cannot be filled: " + error, kFailure);
  }

  int status = 0;
  Totals totals;
  long rows = 0;
  auto buffer = std::make_unique<RecordBuffer>();
  for (const Job& job : jobs) {
    ++totals.files;
    // In place the files share one transaction, so after the first failure nothing more could be
    // kept, and the remaining files are only counted as not done. For a new database the loop goes
    // on with the next file.
    if (inPlace && status != 0) {
      ++totals.notRun;
      continue;
    }
    // In place the transaction begun above is still open, and SQLite refuses a BEGIN inside
    // another.
    if (!inPlace && !db.execute("BEGIN", &error)) return giveUp("the database " + target + ": " + error, kFailure);
    long records = 0;
    const int ended = loader != nullptr ? loader->loadFile(settings, job, *buffer, target, &records)
                                        : typeLoader->loadFile(settings, job, target, &records);
    const bool loaded = ended == 0;
    if (loaded) {
      ++totals.finished;
      totals.records += records;
      // rows() knows just the file loaded last, so the total is added up here.
      rows += loader != nullptr ? loader->rows() : typeLoader->rows();
    } else {
      // A refused file is counted among the failed although it gives status 1. With one file
      // refused and another failed with 2, the load returns 2.
      ++(ended == kCannotOpen ? totals.cannotOpen : totals.failed);
      // A file refused under --strict is one that failed, status 1.
      status = std::max(status, ended == kRefusedUnderStrict ? kCannotOpen : ended);
    }
    if (!inPlace && !db.execute(loaded ? "COMMIT" : "ROLLBACK", &error)) {
      return giveUp("the database " + target + ": " + error, kFailure);
    }
  }
  if (inPlace) {
    if (!db.execute(status == 0 ? "COMMIT" : "ROLLBACK", &error)) {
      return giveUp("the database " + target + ": " + error, kFailure);
    }
    if (status != 0) say("the database " + target + " is left as it was: with --append the files go in together or not at all");
  }
  // SQLite does not close a connection that still has prepared statements, so they are let go
  // first.
  loader != nullptr ? loader->finish() : typeLoader->finish();
  if (!db.close(&error)) return giveUp("the database " + target + " cannot be closed: " + error, kFailure);
  if (!inPlace) {
    // Opened once more for what has to be done before the rename: bringing the bytes to disk when
    // `sync` asks for it, as SQLite was told not to, and setting the mode, as mkstemp makes a file
    // for its owner alone. errno is kept because the close may change it. A status other than 0
    // does not stop this: the new database takes its name even when some files failed.
    const int fd = openRetrying(work.c_str(), O_RDONLY);
    const bool settled = fd >= 0 && (!settings.sync || ::fsync(fd) == 0) && ::fchmod(fd, settings.fileMode) == 0;
    const int why = errno;
    if (fd >= 0) ::close(fd);
    // Not removed by a signal once it has its name.
    EndSignalsHeldBack held;
    if (!settled || ::rename(work.c_str(), target.c_str()) != 0) {
      return giveUp("the database " + target + " cannot take its name: " + std::strerror(settled ? errno : why),
                    kFailure);
    }
    removedAtEnd.reset();
  }
  std::string summary = plural(totals.files, "file", "files") + ": " + std::to_string(totals.finished) + " finished";
  if (totals.cannotOpen > 0) summary += ", " + std::to_string(totals.cannotOpen) + " not opened";
  if (totals.failed > 0) summary += ", " + std::to_string(totals.failed) + " failed";
  if (totals.notRun > 0) summary += ", " + std::to_string(totals.notRun) + " not done";
  // Records and rows are those of the files that finished. In place after a failure they were not
  // kept, as in "3 files: 1 finished, 1 failed, 1 not done; 40 records, 40 rows not kept".
  say(summary + "; " + plural(totals.records, "record", "records") + ", " + plural(rows, "row", "rows") +
      (inPlace && status != 0 ? " not kept" : " into " + target));
  return status;
}

}  // namespace harvel::batch
