#include "check/record_pass.h"

#include <cstring>
#include <memory>

#include <algorithm>
#include <atomic>

#include "extractor/block_walk.h"
#include "extractor/field_output.h"
#include "extractor/record_kernel.h"
#include "extractor/record_loop.h"
#include "extractor/record_reader.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_file.h"

namespace harvel::checker {
namespace {

// The field's text as the field output cuts it.
std::string_view textOf(const RecordBuffer& buffer, const FieldSource& source) {
  const RecordLine& line = buffer.line[source.textLine];
  if (source.textStart >= line.length) return {};
  return line.view().substr(source.textStart, source.textWidth);
}

// Counts the fields whose text holds a double quote; a line without one
// costs a single search.
void findQuotes(const RecordBuffer& buffer, int lines, const std::vector<TextField>& fields,
                long record, RecordCensus& census) {
  for (int j = 1; j <= lines && j <= kMaxRecordLines; ++j) {
    const RecordLine& line = buffer.line[j];
    if (std::memchr(line.text, '"', line.length) == nullptr) continue;
    for (const TextField& field : fields) {
      if (field.source.textLine != j || textOf(buffer, field.source).find('"') == std::string_view::npos) {
        continue;
      }
      const std::size_t i = static_cast<std::size_t>(field.field);
      if (census.quotedTexts[i]++ == 0) census.firstQuotedRecord[i] = record;
    }
  }
}

PreviewRecord previewOf(const RecordBuffer& buffer, int lines, long number, int linesRead) {
  PreviewRecord preview;
  preview.number = number;
  preview.linesRead = linesRead;
  for (int j = 1; j <= lines && j <= kMaxRecordLines; ++j) {
    preview.lines.emplace_back(buffer.line[j].view());
  }
  return preview;
}

// The fields of each line of the record, for the look at a record whose
// lines lie in the block.
struct BlockQuotes {
  const std::vector<TextField>& fields;
  int lines;
  RecordCensus& census;
  std::uint16_t needs[kMaxRecordLines + 1] = {};
};

// The records that lie whole in a block, found by the block walk of the
// fast writers: nothing is written, each record's lines are looked over for
// quotes where they lie, a line without one at a single search.
template <typename Ops>
struct QuoteLook {
  const BlockQuotes& plan;
  long firstRecord;  // the number of the block's first record, less one
  long* records;     // of the block so far
  Ops ops;
  std::size_t mostBytes = 0;
  const std::uint16_t* needs() const { return plan.needs; }
  char* operator()(const block::BlockLines<Ops>& lines, bool, bool, char* out) const {
    const long record = firstRecord + ++*records;
    const int stored = std::min(plan.lines, kMaxRecordLines);
    for (int j = 1; j <= stored; ++j) {
      if (std::memchr(lines.at[j], '"', lines.size[j]) == nullptr) continue;
      for (const TextField& field : plan.fields) {
        if (field.source.textLine != j || field.source.textStart >= lines.size[j]) continue;
        const std::size_t width =
            std::min<std::size_t>(field.source.textWidth, lines.size[j] - field.source.textStart);
        if (std::memchr(lines.at[j] + field.source.textStart, '"', width) == nullptr) continue;
        const std::size_t i = static_cast<std::size_t>(field.field);
        if (plan.census.quotedTexts[i]++ == 0) plan.census.firstQuotedRecord[i] = record;
      }
    }
    return out;
  }
};

template <typename Ops>
BlockPass lookAtBlock(const BlockQuotes& plan, long firstRecord, const BlockBytes& bytes, RecordBuffer& buffer) {
  std::atomic<std::size_t> made{0};
  OutputRoom room;
  room.made = &made;
  long records = 0;
  const auto makeLook = [&] { return QuoteLook<Ops>{plan, firstRecord, &records, Ops(), 0}; };
  return plan.lines == 1 ? block::walkBlock<Ops, true>(makeLook, 1, bytes, room, buffer)
                         : block::walkBlock<Ops, false>(makeLook, plan.lines, bytes, room, buffer);
}

[[gnu::flatten]] BlockPass lookPortable(const BlockQuotes& plan, long firstRecord, const BlockBytes& bytes,
                                        RecordBuffer& buffer) {
  return lookAtBlock<block::PortableOps>(plan, firstRecord, bytes, buffer);
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] BlockPass lookVector(const BlockQuotes& plan, long firstRecord,
                                                           const BlockBytes& bytes, RecordBuffer& buffer) {
  return lookAtBlock<block::VectorOps>(plan, firstRecord, bytes, buffer);
}
#endif

BlockPass lookAtRecordsInBlock(const BlockQuotes& plan, long firstRecord, const BlockBytes& bytes,
                               RecordBuffer& buffer) {
#if defined(__x86_64__)
  static const bool vector = fastestKernelPath() == KernelPath::kVector;
  if (vector) return lookVector(plan, firstRecord, bytes, buffer);
#endif
  return lookPortable(plan, firstRecord, bytes, buffer);
}

}  // namespace

std::vector<TextField> textFields(const FieldDefinitions& definitions) {
  std::vector<TextField> fields;
  for (int i = 1; i <= definitions.fieldCount; ++i) {
    const FieldSource source = fieldSourceOf(definitions.table.row[i]);
    if (source.failure.ok() && source.textLine > 0) fields.push_back({i - 1, source});
  }
  return fields;
}

Status passRecords(const FieldDefinitions& definitions, Edition edition, const std::string& dataFile,
                   int previewCount, ReadOnlyFileSystem& files, RecordCensus* census, bool previewOnly) {
  *census = RecordCensus();
  census->quotedTexts.assign(static_cast<std::size_t>(definitions.fieldCount), 0);
  census->firstQuotedRecord.assign(static_cast<std::size_t>(definitions.fieldCount), 0);
  // The run reads nothing when a record has no lines.
  if (definitions.linesPerRecord <= 0) return Status();

  std::unique_ptr<TextInput> data;
  HARVEL_RETURN_IF_FAILED(openInputFile(files, dataFile, &data));
  // The output goes to the sink of the read-only file system: no file is
  // created, whatever the name.
  std::unique_ptr<TextOutput> output;
  HARVEL_RETURN_IF_FAILED(openOutputFile(files, "preview", &output));

  const OutputPlan plan = planOutput(edition, definitions);
  const std::vector<TextField> fields = textFields(definitions);
  const int lines = definitions.linesPerRecord;
  bool writing = previewCount > 0;
  // The records as the run's own reader takes them, so they are the run's:
  // record by record for the preview and wherever a record does not lie
  // whole in the bytes in memory, the others by the block walk, which finds
  // the same lines.
  long records = 0;
  auto look = [&](const RecordBuffer& buffer, std::int16_t linesRead) {
    ++records;
    census->records = records;
    census->linesRead += static_cast<std::uint64_t>(linesRead);
    if (linesRead < lines) {
      census->lastIsShort = true;
      census->shortLines = linesRead;
    }
    if (writing) {
      PreviewRecord preview = previewOf(buffer, lines, records, linesRead);
      preview.failure = writeRecord(*output, plan, buffer);
      (void)output->writeOut();
      preview.output = files.takeWritten();
      // The run ends at a failure: nothing after it is written.
      writing = preview.failure.ok() && static_cast<int>(census->preview.size()) + 1 < previewCount;
      census->preview.push_back(std::move(preview));
    }
    findQuotes(buffer, lines, fields, records, *census);
  };
  const BlockQuotes quotes{fields, lines, *census};
  auto buffer = std::make_unique<RecordBuffer>();
  InputReader reader(*data);
  for (;;) {
    if (!writing && previewOnly) return Status();
    if (!writing) {
      BlockBytes bytes;
      std::string_view inMemory;
      HARVEL_RETURN_IF_FAILED(reader.peek(&inMemory, &bytes.toDataEnd));
      bytes.at = inMemory.data();
      bytes.size = inMemory.size();
      const BlockPass pass = lookAtRecordsInBlock(quotes, records, bytes, *buffer);
      reader.take(pass.bytesTaken);
      records += pass.records;
      census->records = records;
      census->linesRead += static_cast<std::uint64_t>(pass.records) * static_cast<std::uint64_t>(lines);
    }
    std::int16_t linesRead = 0;
    RecordOutcome outcome;
    HARVEL_RETURN_IF_FAILED(readRecord(*data, definitions, *buffer, &linesRead, &outcome));
    if (outcome == RecordOutcome::kFinished) {
      // A last reading that took lines but wrote no record.
      if (linesRead > 0) {
        census->unwrittenLines = linesRead;
        census->linesRead += static_cast<std::uint64_t>(linesRead);
      }
      return Status();
    }
    look(*buffer, linesRead);
    if (outcome == RecordOutcome::kShort) return Status();
  }
}

}  // namespace harvel::checker
