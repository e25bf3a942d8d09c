#include "layout/draft_types.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "layout/draft_names.h"
#include "layout/line_shape.h"
#include "textio/files/words.h"

namespace harvel::layout {
namespace {

// At most eight lengths of code are tried, and most give up early (too
// many codes): far fewer groupings than the periods of a record, so three
// spreads above chance are enough.
constexpr double kChanceSpreads = 3.0;

// On average, at least this many lines of each code.
constexpr std::size_t kLinesATypeAtLeast = 4;

bool isBlankLine(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// The line's code, or empty when its first `length` bytes are not all there
// and not blank.
std::string codeOf(std::string_view line, std::size_t length) {
  if (line.size() < length) return "";
  std::string code(line.substr(0, length));
  return code.find(' ') == std::string::npos ? code : "";
}

// The codes of the lines (blank lines left out) as indexes, in the order
// they first come; false when some line has no code or there are more than
// kMaxTypes.
bool codeIndexes(const std::vector<std::string>& lines, std::size_t length, std::vector<int>* indexes,
                 std::vector<std::string>* codes) {
  indexes->assign(lines.size(), -1);
  codes->clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isBlankLine(lines[i])) continue;
    const std::string code = codeOf(lines[i], length);
    if (code.empty()) return false;
    auto known = std::find(codes->begin(), codes->end(), code);
    if (known == codes->end()) {
      if (codes->size() == kMaxTypes) return false;
      known = codes->insert(codes->end(), code);
    }
    (*indexes)[i] = static_cast<int>(known - codes->begin());
  }
  return true;
}

// The first position blank in every line of a code: where the run of
// text that starts with the code ends.
std::size_t leadingRunEnd(const std::array<std::uint64_t, kShapeWords>& ever) {
  for (std::size_t i = 0; i < kShapeWidth; ++i) {
    if ((ever[i / 64] >> (i % 64) & 1) == 0) return i;
  }
  return kShapeWidth;
}

// Past the run of text each line starts with, some position holds text in
// every line of one code (of three lines or more) and in no line of another
// (of two or more: a code of one line, a file's header, shows nothing by
// itself):
// the codes' columns differ. Within the leading run they say nothing, since
// a value that starts with the code (a name, a key) takes its length and
// its blanks from it: "LEE" and "SMITH" are not types of their own.
bool codesDifferInColumns(const std::vector<LineShape>& shapes, const std::vector<int>& indexes, std::size_t codes) {
  std::vector<std::array<std::uint64_t, kShapeWords>> always(codes), ever(codes);
  std::vector<long> count(codes, 0);
  for (auto& words : always) words.fill(~std::uint64_t{0});
  for (auto& words : ever) words.fill(0);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (indexes[i] < 0) continue;
    ++count[indexes[i]];
    for (std::size_t w = 0; w < kShapeWords; ++w) {
      always[indexes[i]][w] &= shapes[i].filled[w];
      ever[indexes[i]][w] |= shapes[i].filled[w];
    }
  }
  std::vector<std::size_t> lead(codes);
  for (std::size_t c = 0; c < codes; ++c) lead[c] = leadingRunEnd(ever[c]);
  for (std::size_t a = 0; a < codes; ++a) {
    for (std::size_t b = 0; b < codes && count[a] >= 3; ++b) {
      if (a == b || count[b] < 2) continue;
      for (std::size_t i = std::max(lead[a], lead[b]); i < kShapeWidth; ++i) {
        if ((always[a][i / 64] & ~ever[b][i / 64]) >> (i % 64) & 1) return true;
      }
    }
  }
  return false;
}

// A type's name is part of its output's file name: the code itself when it
// is letters and digits, else its number.
std::string typeName(const std::string& code, std::size_t number) {
  const bool plain = std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  return "type_" + (plain ? code : std::to_string(number));
}

}  // namespace

TypeFinding findRecordTypes(const std::vector<std::string>& lines) {
  // Shaped only once some length of code passes the counts: most data has
  // lines without a code (a blank first byte) and is let go at once.
  std::vector<LineShape> shapes;
  for (std::size_t length = 1; length <= kMaxCodeLength; ++length) {
    std::vector<int> indexes;
    std::vector<std::string> codes;
    if (!codeIndexes(lines, length, &indexes, &codes)) break;  // a longer code has as many
    // Types are few beside their lines; a first byte of many values in few
    // lines is a value.
    if (codes.size() < 2) continue;
    if (codes.size() * kLinesATypeAtLeast > lines.size()) break;
    if (shapes.empty()) {
      shapes.reserve(lines.size());
      for (const std::string& line : lines) shapes.push_back(shapeOf(line));
    }
    // Each line against the last line of its own code, and against the last
    // line of any other code.
    Alikeness within, between;
    std::vector<long> last(codes.size(), -1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int code = indexes[i];
      if (code < 0) continue;
      long other = -1;
      for (std::size_t c = 0; c < codes.size(); ++c) {
        if (static_cast<int>(c) != code) other = std::max(other, last[c]);
      }
      if (last[code] >= 0) within.add(alike(shapes[i], shapes[last[code]]));
      if (other >= 0) between.add(alike(shapes[i], shapes[other]));
      last[code] = static_cast<long>(i);
    }
    if (within.comparisons() < 2 || within.mean() - between.mean() < kGainThatStandsOut ||
        !gainsBeyondChance(between, within, kChanceSpreads) || !codesDifferInColumns(shapes, indexes, codes.size())) {
      continue;
    }
    TypeFinding found;
    found.codeLength = length;
    found.alikeWithin = within.mean();
    found.alikeBetween = between.mean();
    return found;
  }
  return TypeFinding();
}

bool codesKeepTheirPlaces(const std::vector<std::string>& lines, std::size_t codeLength, int period) {
  std::vector<std::string> codeAt(period);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isBlankLine(lines[i])) continue;
    std::string& code = codeAt[i % period];
    const std::string mine = codeOf(lines[i], codeLength);
    if (code.empty()) code = mine;
    else if (code != mine) return false;
  }
  return true;
}

Outcome TypedLines::take(const std::string& dataName, long number, std::string_view text) {
  if (isBlankLine(text)) {
    ++blankLines_;
    return Outcome();
  }
  const std::string code = codeOf(text, codeLength_);
  if (code.empty()) {
    return Outcome::failure("line " + std::to_string(number) + " of the data file " + dataName +
                            " has no code in bytes 1 to " + std::to_string(codeLength_) +
                            " as the lines before it have; give --lines N to draft one record layout instead");
  }
  auto type = std::find_if(types_.begin(), types_.end(), [&](const TypeLines& t) { return t.code == code; });
  if (type == types_.end()) {
    if (types_.size() == kMaxTypes) {
      return Outcome::failure("line " + std::to_string(number) + " of the data file " + dataName + " has a " +
                              std::to_string(kMaxTypes + 1) + "th code, " + quoted(code) +
                              ", more record types than a draft tells apart; give --lines N to draft one " +
                              "record layout instead");
    }
    types_.push_back(TypeLines{code, 0, 0, LineColumns()});
    type = types_.end() - 1;
  }
  ++type->lines;
  type->longest = std::max<long>(type->longest, static_cast<long>(text.size()));
  type->columns.add(text);
  return Outcome();
}

std::vector<Run> runsAfterCode(const TypeLines& type, std::size_t codeLength) {
  std::vector<Run> runs;
  const long cut = static_cast<long>(codeLength);
  for (Run run : type.columns.runs()) {
    if (run.start + run.length <= cut) continue;
    if (run.start < cut) {
      if (run.constant) run.text.erase(0, cut - run.start);
      run.length -= cut - run.start;
      run.start = cut;
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

Outcome typesLayout(const TypedLines& lines, const std::vector<std::vector<Run>>& runs,
                    record_types::FileLayout* layout) {
  *layout = record_types::FileLayout();
  const std::vector<TypeLines>& types = lines.types();
  for (std::size_t t = 0; t < types.size(); ++t) {
    record_types::LineTest test;
    test.kind = record_types::LineTest::Kind::kEquals;
    test.start = 0;
    test.values = {types[t].code};
    const std::string name = typeName(types[t].code, t + 1);
    TakenNames taken;
    const std::vector<std::string> names = fieldNames(runs[t], 1, taken);
    if (names.empty()) {
      record_types::SkipRule rule;
      rule.kind = record_types::SkipRule::Kind::kLine;
      rule.name = name;
      rule.when = {test};
      layout->skips.push_back(std::move(rule));
      continue;
    }
    record_types::RecordType type;
    type.name = name;
    type.tests = {test};
    type.lines = 1;
    std::size_t field = 0;
    for (const Run& run : runs[t]) {
      if (run.constant) continue;
      record_types::FieldAttributes attributes;
      attributes.name = names[field++];
      attributes.start = run.start;
      attributes.length = run.length;
      type.fields.push_back(std::move(attributes));
    }
    layout->types.push_back(std::move(type));
  }
  if (lines.blankLines() > 0) {
    record_types::SkipRule rule;
    rule.kind = record_types::SkipRule::Kind::kLine;
    rule.name = "blank";
    record_types::LineTest blank;
    blank.kind = record_types::LineTest::Kind::kBlank;
    rule.when = {blank};
    layout->skips.push_back(std::move(rule));
  }
  std::string error;
  if (!record_types::finishFileLayout(layout, &error)) {
    return Outcome::failure("the record types drafted do not make a layout file: " + error);
  }
  return Outcome();
}

}  // namespace harvel::layout
