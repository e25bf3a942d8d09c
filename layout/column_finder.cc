#include "layout/column_finder.h"

#include <cctype>

namespace harvel::layout {
namespace {

// One record's bytes into what each position has seen. Without a branch a
// byte, on arrays that cannot overlap, so the loop is vectorized.
void takeBytes(const char* __restrict bytes, std::size_t size, std::uint8_t* __restrict filled,
               const char* __restrict first, std::uint8_t* __restrict same, char* __restrict mark,
               std::uint8_t* __restrict markSame) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    const std::uint8_t blank = c == ' ';
    filled[i] |= blank ^ 1;
    same[i] &= c == first[i];
    const std::uint8_t keep = static_cast<std::uint8_t>(-(mark[i] != ' '));  // all ones or none
    const char m = static_cast<char>((mark[i] & keep) | (c & ~keep));
    mark[i] = m;
    markSame[i] &= blank | (c == m);
  }
}

}  // namespace

void LineColumns::add(std::string_view text) {
  const std::size_t known = first_.size();
  if (text.size() > known) {
    // Every earlier record was blank here, past its end.
    filled_.resize(text.size(), 0);
    first_.resize(text.size(), ' ');
    same_.resize(text.size(), 1);
    mark_.resize(text.size(), ' ');
    markSame_.resize(text.size(), 1);
    if (records_ == 0) first_.replace(known, text.size() - known, text.substr(known));
  }
  takeBytes(text.data(), text.size(), filled_.data(), first_.data(), same_.data(), mark_.data(), markSame_.data());
  // Past this record's end it is blank.
  for (std::size_t i = text.size(); i < first_.size(); ++i) same_[i] &= first_[i] == ' ';
  ++records_;
}

bool LineColumns::labelAt(long position) const {
  return same_[position] != 0 && first_[position] != ' ';
}

// A run that is not constant as a whole may still hold a label that a long
// value in some record has run into: a stretch of two or more bytes, one of
// them a letter, that are the same in every record. Such a stretch is split
// off as a constant, and the rest stays a field.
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
    bool letter = false;
    for (; stretchEnd < end && labelAt(stretchEnd); ++stretchEnd) {
      letter = letter || std::isalpha(static_cast<unsigned char>(first_[stretchEnd]));
    }
    if (stretchEnd - i >= 2 && letter && records_ >= kRecordsToSplitLabels) {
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
    for (; i < width && filled_[i] != 0; ++i) {
      if (same_[i] == 0) constant = false;
      if (markSame_[i] == 0 || mark_[i] != mark) rule = false;
    }
    run.length = i - run.start;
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
