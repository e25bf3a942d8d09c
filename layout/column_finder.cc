#include "layout/column_finder.h"

#include <algorithm>
#include <cctype>

namespace harvel::layout {
namespace {

// One record's bytes into what each position has seen. Without a branch a
// byte, on arrays that cannot overlap, so the loop is vectorized, 32 bytes
// at a time where the processor has AVX2.
#if defined(__x86_64__)
[[gnu::target_clones("avx2", "default")]]
#endif
void takeBytes(const char* __restrict bytes, std::size_t size, std::uint8_t* __restrict filled,
               std::uint8_t* __restrict always, const char* __restrict first, std::uint8_t* __restrict same,
               char* __restrict mark, std::uint8_t* __restrict markSame) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    const std::uint8_t blank = c == ' ';
    filled[i] |= blank ^ 1;
    always[i] &= blank ^ 1;
    same[i] &= c == first[i];
    const std::uint8_t keep = static_cast<std::uint8_t>(-(mark[i] != ' '));  // all ones or none
    const char m = static_cast<char>((mark[i] & keep) | (c & ~keep));
    mark[i] = m;
    markSame[i] &= blank | (c == m);
  }
}

}  // namespace

bool isWordLabel(std::string_view text) {
  const auto firstWordByte = std::find_if(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
  if (firstWordByte == text.end() || std::isdigit(static_cast<unsigned char>(*firstWordByte))) return false;
  std::size_t letters = 0, digits = 0;
  for (char c : text) {
    letters += std::isalpha(static_cast<unsigned char>(c)) != 0;
    digits += std::isdigit(static_cast<unsigned char>(c)) != 0;
  }
  const bool endsLabel = std::string_view(":=#.").find(text.back()) != std::string_view::npos;
  return letters > digits && (letters >= 2 || endsLabel);
}

void LineColumns::add(std::string_view text) {
  const std::size_t known = first_.size();
  if (text.size() > known) {
    // Every earlier record was blank here, past its end.
    filled_.resize(text.size(), 0);
    first_.resize(text.size(), ' ');
    same_.resize(text.size(), 1);
    always_.resize(text.size(), records_ == 0 ? 1 : 0);
    mark_.resize(text.size(), ' ');
    markSame_.resize(text.size(), 1);
    if (records_ == 0) first_.replace(known, text.size() - known, text.substr(known));
  }
  takeBytes(text.data(), text.size(), filled_.data(), always_.data(), first_.data(), same_.data(), mark_.data(),
            markSame_.data());
  // Past this record's end it is blank.
  for (std::size_t i = text.size(); i < first_.size(); ++i) {
    same_[i] &= first_[i] == ' ';
    always_[i] = 0;
  }
  ++records_;
}

bool LineColumns::labelAt(long position) const {
  return same_[position] != 0 && first_[position] != ' ';
}

// A run that is not constant as a whole may still end in a label that a long
// value in some record has run into: a stretch that is the same word label
// in every record and is followed by a blank in every record. Such a stretch
// is split off as a constant, and the rest stays a field. A stretch the
// same in every record with text after it ("ID00" of "ID0001", "ID0002")
// is part of the values.
void LineColumns::splitLabels(const Run& run, std::vector<Run>* runs) const {
  long fieldStart = run.start;
  const long end = run.start + run.length;
  auto takeField = [&](long upTo) {
    if (upTo > fieldStart) runs->push_back(Run{fieldStart, upTo - fieldStart, false, ""});
  };
  for (long i = run.start; i < end;) {
    if (!labelAt(i)) {
      ++i;
      continue;
    }
    long stretchEnd = i;
    while (stretchEnd < end && labelAt(stretchEnd)) ++stretchEnd;
    if (stretchEnd == end && records_ >= kRecordsToSplitLabels &&
        isWordLabel(std::string_view(first_).substr(i, stretchEnd - i))) {
      takeField(i);
      runs->push_back(Run{i, stretchEnd - i, true, first_.substr(i, stretchEnd - i)});
      fieldStart = stretchEnd;
    }
    i = stretchEnd;
  }
  takeField(end);
}

std::vector<Run> LineColumns::runs() const {
  std::vector<Run> runs;
  const long width = static_cast<long>(filled_.size());
  for (long i = 0; i < width;) {
    if (filled_[i] == 0) {
      ++i;
      continue;
    }
    Run run;
    run.start = i;
    bool constant = records_ >= 2;
    const char mark = mark_[i];
    bool rule = records_ >= 2 && std::ispunct(static_cast<unsigned char>(mark));
    bool inEveryRecord = false;
    for (; i < width && filled_[i] != 0; ++i) {
      if (same_[i] == 0) constant = false;
      if (markSame_[i] == 0 || mark_[i] != mark) rule = false;
      inEveryRecord = inEveryRecord || always_[i] != 0;
    }
    run.length = i - run.start;
    constant = constant && isWordLabel(std::string_view(first_).substr(run.start, run.length));
    // A mark that some records leave out is a value (a sign, a flag), not a rule.
    rule = rule && inEveryRecord;
    run.constant = constant || rule;
    if (run.constant) {
      run.text = rule ? std::string(run.length, mark) : first_.substr(run.start, run.length);
      runs.push_back(std::move(run));
    } else {
      splitLabels(run, &runs);
    }
  }
  return runs;
}

}  // namespace harvel::layout
