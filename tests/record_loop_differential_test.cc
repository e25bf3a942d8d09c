// The record loop against a plain reading of the same job: random, seeded
// definitions and data, biased toward the edges (CR and LF in every mix, LF CR
// inside lines, byte 26, lines over 255 bytes, short last records, fields
// beyond the line, code 2 runs, failing fields), in both editions.
//
// The model below takes the data one byte at a time (by the line model the
// reader's fuzz targets use) and follows the record and field rules
// directly, with no buffering and no plan worked out in advance; the
// extractor's pieces run through the real file layer, and for some jobs the
// harvel programs themselves run. Any difference fails.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "extractor/field_definitions.h"
#include "extractor/places.h"
#include "extractor/record_loop.h"
#include "fuzz/reading_model.h"
#include "support/definition_file.h"
#include "support/job_files.h"
#include "textio/files/item_reader.h"
#include "textio/files/mapped_window.h"
#include "textio/files/text_file.h"

namespace harvel {
namespace {

using testing::ScratchFolder;

// ------------------------------------------------------------------ the model

struct Row {
  float lineNo = 0, startCol = 0, width = 0, sepCode = 0, quoteFlag = 0;
};

struct Outcome {
  std::string output;
  int failureCode = 0;  // 0: the run finished
  Place failurePlace = Place::kNone;
  int linesPerRecord = 0;
  int firstUsedLine = 0;
};

// Nearest integer, halves to the even one; nothing outside 16 bits.
std::optional<int> roundToInt16(float value) {
  double whole = std::floor(value);
  double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1;
  if (whole < -32768 || whole > 32767) return std::nullopt;
  return static_cast<int>(whole);
}

struct ModelDefinitions {
  std::vector<Row> rows{Row{}};  // row 0 stays all zero
  int linesPerRecord = 0;
  int firstUsedLine = 300;
};

ModelDefinitions modelDefinitions(const std::vector<Row>& written) {
  ModelDefinitions d;
  int lastMarked = 0, lastUsed = 0;
  for (const Row& row : written) {
    if (d.rows.size() > 800) break;
    d.rows.push_back(row);  // counted and stored before the geometry
    std::optional<int> line;
    if (row.sepCode == 4 && lastMarked < row.lineNo) {
      if (!(line = roundToInt16(row.lineNo))) break;
      lastMarked = *line;
    }
    if (row.lineNo > lastUsed) {
      if (!(line = roundToInt16(row.lineNo))) break;
      lastUsed = *line;
    }
    if (row.lineNo < d.firstUsedLine) {
      if (!(line = roundToInt16(row.lineNo))) break;
      d.firstUsedLine = *line;
    }
  }
  d.linesPerRecord = lastMarked != 0 ? lastMarked : lastUsed;
  return d;
}

const char* modelSeparator(float code, bool autoQuoted) {
  if (code == 0) return autoQuoted ? "," : " ";
  if (code == 1 || code == 4) return "\r\n";
  if (code == 3) return ",";
  if (code == 6) return ".";
  if (code == 7) return "/";
  if (code == 8) return ":";
  return "";
}

// Writes one record; false at a failing field.
bool modelWriteRecord(const ModelDefinitions& d, const std::vector<std::string>& buffer,
                      bool autoQuoted, Outcome& out) {
  for (std::size_t i = 1; i < d.rows.size(); ++i) {
    const Row& row = d.rows[i];
    std::optional<int> startCol = roundToInt16(row.startCol);
    std::optional<int> lineNo = startCol ? roundToInt16(row.lineNo) : std::nullopt;
    std::optional<int> width = lineNo ? roundToInt16(row.width) : std::nullopt;
    if (!width) {
      out.failureCode = 6;
      out.failurePlace = !startCol ? place::kFieldStartCol
                         : !lineNo ? place::kFieldLineNo
                                   : place::kFieldWidth;
      return false;
    }
    if (row.sepCode != 4 && *lineNo > 0) {
      bool opening = autoQuoted ? d.rows[i - 1].sepCode != 2 : row.quoteFlag == 1;
      bool closing = autoQuoted ? row.sepCode != 2 : row.quoteFlag == 1;
      if (opening) out.output += '"';
      if (*startCol < 1 || *width < 0) {
        out.failureCode = 5;
        out.failurePlace = place::kFieldText;
        return false;
      }
      if (*lineNo <= 300) {
        const std::string& line = buffer[*lineNo];
        for (int col = *startCol; col < *startCol + *width && col <= static_cast<int>(line.size()); ++col) {
          out.output += line[col - 1];
        }
      }
      if (closing) out.output += '"';
    }
    out.output += modelSeparator(row.sepCode, autoQuoted);
  }
  return true;
}

Outcome modelRun(const std::vector<Row>& rows, const std::string& data, bool autoQuoted) {
  const ModelDefinitions d = modelDefinitions(rows);
  Outcome out;
  out.linesPerRecord = d.linesPerRecord;
  out.firstUsedLine = d.firstUsedLine;
  if (d.linesPerRecord <= 0) return out;
  fuzz::ModelFile file(data);
  std::vector<std::string> buffer(301);
  for (;;) {
    int linesRead = 0;
    bool ended = false;
    for (int j = 1; j <= d.linesPerRecord; ++j) {
      std::string line;
      if (!file.readLine(&line)) {
        ended = true;
        break;
      }
      ++linesRead;
      for (char& c : line) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
      }
      if (j <= 300) buffer[j] = line;
    }
    if (ended && !(linesRead > 0 && d.firstUsedLine <= linesRead)) return out;
    if (!modelWriteRecord(d, buffer, autoQuoted, out)) return out;
    if (ended) return out;
  }
}

// ------------------------------------------------------------------ the extractor

std::string definitionFile(const std::vector<Row>& rows) {
  std::string text = std::to_string(rows.size()) + ",.dat,.xtr\r\n";
  char row[200];
  for (const Row& r : rows) {
    std::snprintf(row, sizeof row, "%.1f,%.1f,%.1f,0,%.1f,0,%.1f\r\n", r.lineNo, r.startCol, r.width,
                  r.sepCode, r.quoteFlag);
    text += row;
  }
  return text;
}

// The extractor's definition loader and record loop through the real file
// layer, the records that lie whole in a block going the fast path `path`.
Outcome extractorRun(const ScratchFolder& folder, Edition edition, KernelPath path) {
  Outcome out;
  JobNames names{".dat", ".xtr", ".fld", folder.file("JOB")};
  auto definitions = std::make_unique<FieldDefinitions>();
  FileSystem& files = systemFileSystem();
  std::unique_ptr<TextInput> data;
  std::unique_ptr<TextOutput> output;
  Status loaded = testing::loadDefinitionFile(files, names, definitions.get());
  EXPECT_TRUE(loaded.ok()) << loaded.code();
  out.linesPerRecord = definitions->linesPerRecord;
  out.firstUsedLine = definitions->firstUsedLine;
  EXPECT_TRUE(openInputFile(files, folder.file("JOB.dat"), &data).ok());
  EXPECT_TRUE(openOutputFile(files, folder.file("JOB.xtr"), &output).ok());
  if (!data || !output) return out;
  long recordsWritten = 0;
  Status extracted = writeAllRecords(*data, *output, *definitions, edition, &recordsWritten, path);
  out.failureCode = extracted.code();
  out.failurePlace = extracted.place();
  EXPECT_TRUE(output->close().ok());
  out.output = folder.read("JOB.xtr");
  return out;
}

// The harvel program of the edition, built beside this test, run on the job
// as the launcher would hand it over, in a session of its own with nothing on
// its standard input. Returns the output file.
std::string programRun(const ScratchFolder& folder, Edition edition, std::string* console, int* exitStatus) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string program =
      (self.parent_path().parent_path() / (edition == Edition::kAutoQuoted ? "AutoQuoted" : "FlagQuoted") /
       "harvel")
          .string();
  EXPECT_TRUE(std::filesystem::exists(program)) << program;
  const std::string consoleFile = folder.file("console");
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int in = open("/dev/null", O_RDONLY);
    int out = open(consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(folder.path().c_str()) != 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(program.c_str(), program.c_str(), ".dat", ".xtr", ".fld", "JOB", static_cast<char*>(nullptr));
    _exit(126);
  }
  // A run of these jobs takes milliseconds; one that hangs is a failure.
  int status = 0;
  for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 10000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << program << " did not end within 10 seconds";
      break;
    }
    usleep(1000);
  }
  EXPECT_TRUE(WIFEXITED(status)) << status;
  *exitStatus = WEXITSTATUS(status);
  *console = folder.read("console");
  return folder.exists("JOB.xtr") ? folder.read("JOB.xtr") : "";
}

// Each test runs once for each fast path; on a processor without AVX2 the
// vector path's runs are skipped, and say so.
class RecordLoopDifferentialTest : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!runsKernelPath(GetParam())) GTEST_SKIP() << "this processor has no AVX2";
  }
};

std::string pathName(KernelPath path) {
  return path == KernelPath::kVector ? ", vector path" : ", portable path";
}

// ------------------------------------------------------------------ random jobs

class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  int upTo(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n + 1)); }
  int between(int low, int high) { return low + upTo(high - low); }
  bool chance(int percent) { return upTo(99) < percent; }
  template <typename T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[upTo(static_cast<int>(choices.size()) - 1)];
  }

 private:
  std::mt19937 engine_;
};

std::string randomLineContent(Dice& dice) {
  std::string text;
  const int pieces = dice.upTo(4);
  for (int p = 0; p < pieces; ++p) {
    switch (dice.upTo(9)) {
      case 0:  // a line over 255 bytes
        text.append(static_cast<std::size_t>(dice.between(200, 600)), static_cast<char>(dice.between(33, 126)));
        break;
      case 1:  // bytes that are cleaned to blanks, 26 left out
        for (int n = dice.between(1, 4); n > 0; --n) {
          char byte = static_cast<char>(dice.pick({0, 9, 12, 27, 31, 127, 128, 200, 255}));
          text += byte;
        }
        break;
      case 2:
        text += '\n';  // an LF is part of the line
        break;
      case 3:
        text += "\n\r";  // so is a CR right after it
        break;
      case 4:
        text += "\n\r\n\r";
        break;
      default:
        for (int n = dice.between(1, 40); n > 0; --n) text += static_cast<char>(dice.between(32, 126));
    }
  }
  return text;
}

std::string randomData(Dice& dice, int lines) {
  std::string data;
  for (int i = 0; i < lines; ++i) {
    data += randomLineContent(dice);
    const bool last = i == lines - 1;
    if (last && dice.chance(30)) break;  // no line end at the end of the file
    switch (dice.upTo(9)) {
      case 0: data += '\r'; break;
      case 1: data += "\r\n\n\n"; break;
      case 2: data += "\r\r\n"; break;  // an empty line between
      default: data += "\r\n";
    }
  }
  if (dice.chance(10)) {
    // The data ends at the first byte 26, wherever it is.
    const std::size_t at = data.empty() ? 0 : static_cast<std::size_t>(dice.upTo(static_cast<int>(data.size())));
    data.insert(at, "\x1a" "after the end\r\n");
  }
  return data;
}

float randomPosition(Dice& dice, int low, int high) {
  float value = static_cast<float>(dice.between(low, high));
  return dice.chance(10) ? value + 0.5f : value;  // halves go to the even neighbour
}

std::vector<Row> randomDefinitions(Dice& dice, int* lines) {
  *lines = dice.chance(3) ? dice.between(299, 302) : dice.pick({1, 1, 2, 3, 3, 4, 7});
  const int fieldCount = dice.chance(3) ? 800 : dice.between(1, 24);
  const bool failing = dice.chance(12);
  std::vector<Row> rows;
  for (int i = 0; i < fieldCount; ++i) {
    Row r;
    r.lineNo = dice.chance(6) ? dice.pick({-1.0f, 0.0f, static_cast<float>(*lines + 1), 301.0f})
                              : randomPosition(dice, 1, *lines);
    r.startCol = dice.chance(15) ? randomPosition(dice, 200, 300) : randomPosition(dice, 1, 60);
    // Widths of one chunk of the copies, of two, and beyond the line.
    r.width = dice.chance(10)   ? randomPosition(dice, 250, 400)
              : dice.chance(15) ? randomPosition(dice, 31, 70)
                                : randomPosition(dice, 0, 30);
    r.sepCode = dice.pick({0.0f, 1.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f,
                           2.5f, 9.0f, -1.0f});
    r.quoteFlag = dice.pick({0.0f, 1.0f, 1.0f, 1.5f});
    rows.push_back(r);
  }
  // Mostly a record's output ends in a line end.
  if (dice.chance(70)) rows.back().sepCode = 1;
  if (dice.chance(30)) rows.push_back(Row{static_cast<float>(*lines), 1, 1, 4, 0});
  if (failing) {
    Row& r = rows[static_cast<std::size_t>(dice.upTo(static_cast<int>(rows.size()) - 1))];
    switch (dice.upTo(4)) {
      case 0: r.startCol = 0; r.lineNo = 1; break;
      case 1: r.width = -1; r.lineNo = 1; break;
      case 2: r.startCol = 40000; break;
      case 3: r.width = 1e9f; break;
      case 4: r.lineNo = 40000; break;  // also ends the reading of the definitions
    }
  }
  return rows;
}

std::string visible(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < bytes.size() && i < from + count; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  return text;
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "outputs differ at byte " + std::to_string(at) + " (lengths " + std::to_string(expected.size()) +
         " and " + std::to_string(actual.size()) + ")\n  model:     " + visible(expected, from, 80) +
         "\n  extractor: " + visible(actual, from, 80);
}

void expectSame(const Outcome& model, const Outcome& real, const std::string& what) {
  EXPECT_EQ(model.linesPerRecord, real.linesPerRecord) << what;
  EXPECT_EQ(model.firstUsedLine, real.firstUsedLine) << what;
  EXPECT_EQ(model.failureCode, real.failureCode) << what;
  EXPECT_EQ(model.failurePlace, real.failurePlace) << what;
  EXPECT_TRUE(model.output == real.output) << what << ": " << firstDifference(model.output, real.output);
}

TEST_P(RecordLoopDifferentialTest, RandomJobsMatchAPlainReadingInBothEditions) {
  constexpr int kJobs = 400;
  int withOutput = 0, failing = 0, multiBlock = 0;
  for (int job = 0; job < kJobs; ++job) {
    const std::uint32_t seed = 0x5eed0000u + static_cast<std::uint32_t>(job);
    Dice dice(seed);
    int lines = 0;
    const std::vector<Row> rows = randomDefinitions(dice, &lines);
    // Some jobs are long enough to cross the file layer's input block and
    // output buffer several times.
    const int dataLines = job % 25 == 0 ? dice.between(3000, 6000) : dice.between(0, 3 * lines + 4);
    const std::string data = randomData(dice, dataLines);
    ScratchFolder folder;
    folder.write("JOB.fld", definitionFile(rows));
    folder.write("JOB.dat", data);
    multiBlock += data.size() > 200 * 1024;
    for (Edition edition : {Edition::kFlagQuoted, Edition::kAutoQuoted}) {
      const bool autoQuoted = edition == Edition::kAutoQuoted;
      const std::string what = "job seed " + std::to_string(seed) + (autoQuoted ? " AutoQuoted" : " FlagQuoted");
      const Outcome model = modelRun(rows, data, autoQuoted);
      expectSame(model, extractorRun(folder, edition, GetParam()), what + pathName(GetParam()));
      withOutput += !model.output.empty();
      failing += model.failureCode != 0;
      // The program takes the fastest path: it is run beside that path's jobs.
      if (job % 20 == 0 && GetParam() == fastestKernelPath()) {
        std::string console;
        int exitStatus = -1;
        const std::string programOutput = programRun(folder, edition, &console, &exitStatus);
        EXPECT_TRUE(model.output == programOutput)
            << what << " (harvel program): " << firstDifference(model.output, programOutput);
        const bool finished = console.find("FINISHED...") != std::string::npos;
        EXPECT_EQ(finished, model.failureCode == 0) << what << ": " << console;
        // 0 after the finish message, 2 after the failure report.
        EXPECT_EQ(exitStatus, model.failureCode == 0 ? 0 : 2) << what << ": " << console;
        if (model.failureCode != 0) {
          EXPECT_NE(console.find("Error " + std::to_string(model.failureCode) + " "), std::string::npos)
              << what << ": " << console;
        }
      }
      if (::testing::Test::HasFailure()) return;  // the first job that differs is enough
    }
  }
  // The jobs reach what they are meant to: output, failures, long data.
  EXPECT_GT(withOutput, kJobs);
  EXPECT_GT(failing, kJobs / 20);
  EXPECT_GE(multiBlock, kJobs / 25 / 2);
}

// Regular records, as most data files hold them: every line of a record of
// the same length, so the lines hold every field and the records take the
// fixed layout's copies. The lengths and the fields' edges sit around the
// copies' chunk edges; fields are often contiguous and sometimes wider than
// a chunk; now and then a line is dirty (a byte to clean, at a chunk edge
// or anywhere), short or long, ends in an LF right before its CR, or runs to
// the 255-byte cut with no CR at all.
std::vector<Row> regularDefinitions(Dice& dice, const std::vector<int>& lengths) {
  std::vector<Row> rows;
  const int fieldCount = dice.between(1, 14);
  const bool contiguous = dice.chance(40);
  int line = 1, start = 1;
  for (int i = 0; i < fieldCount; ++i) {
    if (!contiguous || start > lengths[static_cast<std::size_t>(line - 1)]) {
      line = dice.between(1, static_cast<int>(lengths.size()));
      start = dice.between(1, lengths[static_cast<std::size_t>(line - 1)]);
    }
    const int room = lengths[static_cast<std::size_t>(line - 1)] - start + 1;
    // Up to the line's end, often wider than a chunk or two.
    int width = dice.chance(30) ? room : dice.chance(30) ? dice.between(30, 70) : dice.between(0, 12);
    if (width > room) width = room;
    Row r{static_cast<float>(line), static_cast<float>(start), static_cast<float>(width), 0, 0};
    r.sepCode = dice.pick({0.0f, 1.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 5.0f, 6.0f, 7.0f, 8.0f});
    r.quoteFlag = dice.pick({0.0f, 1.0f, 1.0f});
    rows.push_back(r);
    start += width;
  }
  if (dice.chance(70)) rows.back().sepCode = 1;
  if (dice.chance(20)) rows.push_back(Row{static_cast<float>(lengths.size()), 1, 0, 4, 0});
  return rows;
}

std::string regularData(Dice& dice, const std::vector<int>& lengths, int records) {
  std::string data;
  for (int record = 0; record < records; ++record) {
    for (int length : lengths) {
      std::string line;
      const int change = dice.upTo(99);
      if (change < 2) length = dice.upTo(length);     // a short line
      else if (change < 4) length += dice.between(1, 40);  // a long one, perhaps past the cut
      for (int n = 0; n < length; ++n) line += static_cast<char>(dice.between(32, 126));
      if (!line.empty() && dice.chance(4)) {
        // A byte to clean, often where a chunk of the line ends or begins.
        const int edge = dice.pick({0, 31, 32, 63, 64, 95, 96, 97, 127, 128, 191, 192});
        const int at = edge < length && dice.chance(60) ? edge : dice.upTo(length - 1);
        line[static_cast<std::size_t>(at)] = dice.pick({'\t', '\n', '\x7f', '\x80', '\xff', '\x1f', '\0'});
      }
      if (dice.chance(1)) line += '\n';  // the CR then belongs to the line
      data += line;
      if (length >= 255 && dice.chance(30)) continue;  // the cut ends the line, no CR
      const int ending = dice.upTo(19);
      data += ending == 0 ? "\r" : ending == 1 ? "\r\n\n" : "\r\n";
    }
  }
  if (dice.chance(30)) data.resize(data.size() - static_cast<std::size_t>(dice.upTo(static_cast<int>(data.size()) / 8)));
  return data;
}

TEST_P(RecordLoopDifferentialTest, RegularRecordsMatchAPlainReading) {
  constexpr int kJobs = 150;
  for (int job = 0; job < kJobs; ++job) {
    const std::uint32_t seed = 0x7e60000u + static_cast<std::uint32_t>(job);
    Dice dice(seed);
    std::vector<int> lengths(static_cast<std::size_t>(dice.pick({1, 1, 1, 2, 3})));
    for (int& length : lengths) {
      length = dice.chance(70) ? dice.pick({1, 6, 31, 32, 33, 63, 64, 65, 95, 96, 97, 98, 127, 128, 129, 191, 192, 223, 224, 254, 255})
                               : dice.between(1, 255);
    }
    const std::vector<Row> rows = regularDefinitions(dice, lengths);
    const std::string data = regularData(dice, lengths, job % 10 == 0 ? dice.between(400, 900) : dice.between(1, 60));
    ScratchFolder folder;
    folder.write("JOB.fld", definitionFile(rows));
    folder.write("JOB.dat", data);
    for (Edition edition : {Edition::kFlagQuoted, Edition::kAutoQuoted}) {
      const bool autoQuoted = edition == Edition::kAutoQuoted;
      const Outcome model = modelRun(rows, data, autoQuoted);
      expectSame(model, extractorRun(folder, edition, GetParam()),
                 "regular job seed " + std::to_string(seed) + (autoQuoted ? " AutoQuoted" : " FlagQuoted") +
                     pathName(GetParam()));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Line ends placed at every offset around the edge of the file layer's input
// block, where a line and its ending are split between two blocks.
TEST_P(RecordLoopDifferentialTest, LineEndsAcrossTheInputBlock) {
  // Records of two lines and of one, so that the line at the edge is now the
  // last of its record and now not.
  const std::vector<Row> twoLines{{1, 1, 255, 3, 1}, {2, 1, 12, 1, 1}};
  const std::vector<Row> oneLine{{1, 1, 90, 3, 1}, {1, 91, 12, 1, 1}};
  const std::size_t edge = kInputBlockSize;
  for (const char* ending :
       {"\r\n", "\r\n\n\n", "\r", "\n\r\r\n", "\r\r\n", "\n\n\r\n", "\r\n\x1a", "\x1a", "\t\r\n"}) {
    for (std::size_t before = 0; before <= 8; ++before) {
      // Lines up to a few hundred bytes before the edge, then one line that
      // ends `before` bytes before it (or runs over 255 bytes into it).
      std::string data;
      while (edge - before - data.size() > 300) data += std::string(200, 'p') + "\r\n";
      data += std::string(edge - before - data.size(), 'q');
      data += ending;
      data += "after the edge\r\n";
      data += std::string(20, 'r');  // a last line without its end
      for (const std::vector<Row>* rows : {&twoLines, &oneLine}) {
        ScratchFolder folder;
        folder.write("JOB.fld", definitionFile(*rows));
        folder.write("JOB.dat", data);
        for (Edition edition : {Edition::kFlagQuoted, Edition::kAutoQuoted}) {
          const bool autoQuoted = edition == Edition::kAutoQuoted;
          expectSame(modelRun(*rows, data, autoQuoted), extractorRun(folder, edition, GetParam()),
                     std::to_string(before) + " bytes before the edge, " + visible(ending, 0, 10) +
                         (rows == &oneLine ? ", one-line records" : ", two-line records") + pathName(GetParam()));
        }
      }
    }
  }
}

// The fast path looks for the byte 26 that ends the data in its own pass
// over the records: one placed in every part of a record and of its line
// ends, and where the bytes in memory end, in a file read block by block
// and in one read through mapped windows (whose piece and window edges fall
// together at 4 MiB).
TEST_P(RecordLoopDifferentialTest, ByteTwentySixEndsTheDataWhereverItFalls) {
  // Records of two lines, 40 and 30 bytes, each ended by CR LF.
  constexpr std::size_t kRecord = 40 + 2 + 30 + 2;
  const std::vector<Row> rows{{1, 1, 40, 3, 1}, {2, 1, 30, 1, 1}};
  struct Spot {
    const char* what;
    long fromEdge;  // from the edge, or from a record's start before it when `inRecord`
    bool inRecord;
    std::string bytes;  // put over the data there
  };
  const std::string z = "\x1a";
  const Spot spots[] = {
      {"a record's first byte", 0, true, z},
      {"inside a record's first line", 17, true, z},
      {"inside its second line", 42 + 5, true, z},
      {"after a byte to clean", 10, true, "\t" + z},
      {"after an LF inside a line", 10, true, "\n" + z},
      {"between a CR and its LF", 40, true, "\r" + z},
      {"in the line feeds after a CR", 40, true, "\r\n\n" + z},
      {"after a line of 255 bytes", 0, true, std::string(255, 'x') + z},
      {"as the 255th byte of a line", 0, true, std::string(254, 'x') + z},
      {"the last byte before the edge", -1, false, z},
      {"the first byte after the edge", 0, false, z},
      {"after a CR that ends the bytes before the edge", -1, false, "\r" + z},
      {"after a CR LF split by the edge", -1, false, "\r\n" + z},
      {"in the last bytes of the file", 1 << 30, false, z},
  };
  // A file read into blocks, and one mapped (from 4 MiB on).
  for (const std::size_t edge : {kInputBlockSize, kWindowSize}) {
    std::string clean;
    const std::string record = std::string(40, 'a') + "\r\n" + std::string(30, 'b') + "\r\n";
    while (clean.size() < edge + edge / 2) clean += record;
    for (const Spot& spot : spots) {
      std::size_t at = spot.inRecord ? (edge / kRecord - 5) * kRecord : edge;
      at = spot.fromEdge == 1 << 30 ? clean.size() - 3 : at + static_cast<std::size_t>(spot.fromEdge);
      std::string data = clean;
      data.replace(at, spot.bytes.size(), spot.bytes);
      // A second byte 26 after the first changes nothing.
      data.insert(std::max(at + spot.bytes.size(), data.size() - 2 * kRecord), z);
      ScratchFolder folder;
      folder.write("JOB.fld", definitionFile(rows));
      folder.write("JOB.dat", data);
      expectSame(modelRun(rows, data, true), extractorRun(folder, Edition::kAutoQuoted, GetParam()),
                 std::string(spot.what) + (edge == kWindowSize ? ", mapped" : ", read") + pathName(GetParam()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RecordLoopDifferentialTest,
                         ::testing::Values(KernelPath::kPortable, KernelPath::kVector),
                         [](const ::testing::TestParamInfo<KernelPath>& info) {
                           return std::string(info.param == KernelPath::kVector ? "Vector" : "Portable");
                         });

}  // namespace
}  // namespace harvel
