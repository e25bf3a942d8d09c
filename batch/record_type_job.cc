#include "batch/record_type_job.h"

#include "extractor/places.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_length.h"

namespace harvel::batch {
namespace {

// Every line of the data, a long line joined from its pieces of 255 bytes:
// a piece of 255 bytes always has a further piece, empty when the line
// ends there.
Status sortLines(TextInput& data, record_types::RecordSorter& sorter) {
  InputReader reader(data);
  std::string scratch, joined;
  for (;;) {
    std::string_view piece;
    Status read = reader.readLine(&scratch, &piece);
    if (read.is(code::kEndOfData)) break;
    if (!read.ok()) return read.at(place::kDataRead);
    if (piece.size() < kMaxTextLength) {
      HARVEL_RETURN_IF_FAILED(sorter.feed(piece));
      continue;
    }
    joined.assign(piece);
    for (;;) {
      read = reader.readLine(&scratch, &piece);
      if (read.is(code::kEndOfData)) break;
      if (!read.ok()) return read.at(place::kDataRead);
      joined += piece;
      if (piece.size() < kMaxTextLength) break;
    }
    HARVEL_RETURN_IF_FAILED(sorter.feed(joined));
  }
  return sorter.finish();
}

}  // namespace

std::string countsInWords(const record_types::FileLayout& layout, const record_types::SortCounts& counts) {
  std::string words;
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    words += (i > 0 ? ", " : "") + layout.types[i].name + " " + std::to_string(counts.records[i]);
  }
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
  Status done = sortLines(data, sorter);
  const record_types::SortCounts& counts = sorter.counts();
  result->records = 0;
  for (std::size_t i = 0; i < run.layout->types.size(); ++i) {
    if (run.layout->types[i].continuesIndex < 0) result->records += counts.records[i];
  }
  result->rejected = counts.rejected;
  result->strictRefused = run.strict && counts.rejected > 0;
  result->typeCounts = countsInWords(*run.layout, counts);
  result->typeFormat = run.format;
  Status closed = (*outputs)->close();
  return done.ok() ? closed : done;
}

}  // namespace harvel::batch
