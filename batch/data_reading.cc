/*
 * Decides how a job's data is to be read and words what the report says about that reading.
 * scanRegularFile may scan a whole file first; chooseReading turns the setting, or what the scan
 * or a stream's first bytes suggest, into a DataReading; after the records are read, readingNote
 * combines it with the findings. The three must be called in that order, with the same `scan` and
 * `scanned` passed from the first to the second.
 */
#include "batch/data_reading.h"

#include "extractor/places.h"
#include "textio/files/item_reader.h"
#include "textio/files/words.h"

namespace harvel::batch {
namespace {

using encoding::Found;
using encoding::Reading;

// Made once and kept for the whole run, because each DataReading holds just a pointer to it.
const encoding::ByteTable& theCleaningTable() {
  static const encoding::ByteTable table = encoding::cleaningTable();
  return table;
}

std::string joined(const std::vector<std::string>& places) {
  std::string text;
  for (const std::string& place : places) text += (text.empty() ? "" : ", ") + place;
  return text;
}

}  // namespace

bool scanRegularFile(const BatchSettings& settings, int descriptor, encoding::EncodingScan* scan, bool* scanned) {
  *scanned = false;
  // True comes back here with *scanned still false, so a caller must look at `scanned`, not the
  // result, to know whether `scan` was filled.
  if (settings.encoding.reading != Reading::kAuto) return true;
  if (!encoding::scanDescriptor(descriptor, scan)) return false;
  *scanned = true;
  return true;
}

Status chooseReading(const BatchSettings& settings, TextInput& data, encoding::EncodingScan& scan, bool scanned,
                     DataReading* reading) {
  CharacterReading& characters = reading->characters;
  characters.recordLength = settings.recordLength;
  // Records without line ends never go the fast path, which finds lines.
  const bool fixed = settings.recordLength > 0;
  switch (settings.encoding.reading) {
    case Reading::kAscii:
      reading->byCharacters = fixed;
      characters.table = &theCleaningTable();
      return Status();
    case Reading::kUtf8:
      reading->byCharacters = true;
      return Status();
    case Reading::kCodePage:
      reading->byCharacters = true;
      // The table stays owned by the settings, which must outlive the reading.
      characters.table = settings.encoding.table.get();
      return Status();
    case Reading::kAuto:
      break;
  }
  if (!scanned) {
    // A stream: what arrived first decides.
    InputReader reader(data);
    std::string_view first;
    bool toDataEnd = false;
    HARVEL_RETURN_IF_FAILED(reader.peek(&first, &toDataEnd).at(place::kDataRead));
    scan.add(first);
    if (toDataEnd) scan.finish();
  }
  reading->judged = true;
  reading->found = scan.guess();
  if (scanned) reading->highBytes = scan.bytesAbove127();
  if (reading->found.found == Found::kUtf8) {
    reading->byCharacters = true;
    return Status();
  }
  // Other bytes above 127 are read as the run reads them: a regular
  // file's, which its scan has counted, on the fast path, a stream's by the
  // table of the run's cleaning, which counts them.
  characters.table = &theCleaningTable();
  // A fixed length goes by characters whatever was found. Otherwise only an unscanned stream
  // judged neither ASCII nor UTF-8 does.
  reading->byCharacters = fixed || (reading->found.found != Found::kAscii && !scanned);
  return Status();
}

std::string readingNote(const BatchSettings& settings, const DataReading& reading, const CharacterFindings& findings) {
  std::string note;
  const auto add = [&note](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
  // A code page has a table too, so it is excluded by name; UTF-8 leaves the table null.
  const bool cleaned = reading.characters.table != nullptr && settings.encoding.reading != Reading::kCodePage;
  if (reading.judged && reading.found.found == Found::kUtf8) add("read as UTF-8");
  // A regular file's bytes above 127 were all counted by its scan; a
  // stream's, as the fields written met them.
  const long highBytes = reading.highBytes > 0 ? static_cast<long>(reading.highBytes) : findings.unknown;
  // With --encoding ascii the blanks were asked for, so the advice is given for auto alone.
  if (cleaned && highBytes > 0 && settings.encoding.reading == Reading::kAuto) {
    std::string fix = std::string("--encoding ") + reading.found.option;
    if (reading.found.found == Found::kEbcdic) {
      fix += " with --record-length N";
    } else {
      // Offers a second choice beside the guess: cp1252 when cp850 was found, cp850 for anything
      // else.
      fix += std::string(" (or --encoding ") + (std::string(reading.found.option) == "cp850" ? "cp1252" : "cp850") + ")";
    }
    add(plural(highBytes, "byte", "bytes") + " above 127 read as blanks; they look like " +
        reading.found.name + ": " + fix + " keeps their letters");
  }
  if (!cleaned && findings.unknown > 0) {
    const std::string name = settings.encoding.reading == Reading::kCodePage ? settings.encoding.name : "UTF-8";
    // The places listed may be fewer than the characters counted: 5 unknown with 3 places kept
    // ends in ", ...".
    add(plural(findings.unknown, "character", "characters") + " not valid in " + name + " read as U+FFFD, at " +
        joined(findings.firstUnknownAt) + (findings.unknown > static_cast<long>(findings.firstUnknownAt.size()) ? ", ..." : ""));
  }
  if (findings.shortRecordBytes > 0) {
    add("the last record holds only " + plural(static_cast<long long>(findings.shortRecordBytes), "byte", "bytes") +
        " of " + std::to_string(settings.recordLength));
  }
  return note;
}

}  // namespace harvel::batch
