/*
 * Runs one job whose layout has record types, from opening its outputs to closing them, and fills
 * in its result. The sorter pushes each record into the outputs, which ask the sorter for line
 * numbers, so the two refer to each other while the lines are read. The outputs stay with the
 * caller, as nothing here gives them their final names.
 */
#include "batch/record_type_job.h"

#include <optional>

#include "batch/typed_columns.h"
#include "record_types/data_lines.h"

namespace harvel::batch {

std::string countsInWords(const record_types::FileLayout& layout, const record_types::SortCounts& counts) {
  std::string words;
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    words += (i > 0 ? ", " : "") + layout.types[i].name + " " + std::to_string(counts.records[i]);
  }
  // The first rule brings "; skipped: " with it, so a layout without skip rules shows no such
  // part.
  for (std::size_t i = 0; i < layout.skips.size(); ++i) {
    words += (i > 0 ? ", " : "; skipped: ") + layout.skips[i].name + " " + std::to_string(counts.skipped[i]);
  }
  words += "; " + std::to_string(counts.rejected) + " rejected";
  if (counts.cutShort > 0) words += "; the data ended inside a record of several lines";
  return words;
}

Status writeRecordTypes(const BatchSettings& settings, const Job& job, TextInput& data, TextOutput& rejects,
                        JobTrack& track, FileSystem& files, std::unique_ptr<RecordTypeOutputs>* outputs,
                        JobResult* result) {
  const RecordTypeRun& run = *settings.recordTypes;
  *outputs = std::make_unique<RecordTypeOutputs>(run, rejects);
  HARVEL_RETURN_IF_FAILED((*outputs)->open(job, track, files, &result->osError));
  record_types::RecordSorter sorter(*run.layout, **outputs);
  (*outputs)->takeLinesFrom(&sorter);
  ValueTally& values = (*outputs)->values();
  std::optional<TallyOnThisThread> counting;
  // The tally needs the value names open has gathered, and is ended before its totals are read
  // below.
  if (run.typed) counting.emplace(&values, (*outputs)->valueNames().size(), &(*outputs)->valueNames());
  Status done = record_types::sortLines(data, sorter);
  counting.reset();
  const record_types::SortCounts& counts = sorter.counts();
  result->records = 0;
  for (std::size_t i = 0; i < run.layout->types.size(); ++i) {
    // A type that continues another adds lines, not records: 5 entries with 5 continuations count
    // as 5.
    if (run.layout->types[i].continuesIndex < 0) result->records += counts.records[i];
  }
  result->rejected = counts.rejected;
  if (run.typed) {
    result->invalidValues = values.invalidValues();
    result->valueNote = values.inWords((*outputs)->valueNames());
  }
  result->strictRefused = run.strict && (counts.rejected > 0 || result->invalidValues > 0);
  result->typeCounts = countsInWords(*run.layout, counts);
  result->typeFormat = run.format;
  // Closing goes ahead after a failed read too, but the read's failure is the one returned.
  Status closed = (*outputs)->close();
  return done.ok() ? closed : done;
}

}  // namespace harvel::batch
