#include "layout/column_finder.h"

#include <algorithm>
#include <cctype>


namespace harvel::layout {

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

bool LineColumns::holdsSeparator(long start, long length) const {
  for (long i = start; i < start + length && i < width_; ++i) {
    if (marks_.holdsSeparator(i)) return true;
  }
  return false;
}

bool LineColumns::labelAt(long position) const {
  return marks_.same(position) && marks_.byte(position) != ' ';
}

std::string LineColumns::sameText(long start, long length) const {
  std::string text;
  for (long i = start; i < start + length; ++i) text.push_back(marks_.byte(i));
  return text;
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
        isWordLabel(sameText(i, stretchEnd - i))) {
      takeField(i);
      runs->push_back(Run{i, stretchEnd - i, true, sameText(i, stretchEnd - i)});
      fieldStart = stretchEnd;
    }
    i = stretchEnd;
  }
  takeField(end);
}

std::vector<Run> LineColumns::runs() const {
  std::vector<Run> runs;
  const long width = width_;
  for (long i = 0; i < width;) {
    if (!marks_.filled(i)) {
      ++i;
      continue;
    }
    Run run;
    run.start = i;
    bool constant = records_ >= 2;
    // Where a position has one mark in every record not blank there, the
    // byte is that mark; anywhere else no rule is.
    const char mark = marks_.byte(i);
    bool rule = records_ >= 2 && std::ispunct(static_cast<unsigned char>(mark));
    bool inEveryRecord = false;
    for (; i < width && marks_.filled(i); ++i) {
      if (!marks_.same(i)) constant = false;
      if (!marks_.markSame(i) || marks_.byte(i) != mark) rule = false;
      inEveryRecord = inEveryRecord || marks_.always(i);
    }
    run.length = i - run.start;
    constant = constant && isWordLabel(sameText(run.start, run.length));
    // A mark that some records leave out is a value (a sign, a flag), not a rule.
    rule = rule && inEveryRecord;
    run.constant = constant || rule;
    if (run.constant) {
      run.text = rule ? std::string(run.length, mark) : sameText(run.start, run.length);
      runs.push_back(std::move(run));
    } else {
      splitLabels(run, &runs);
    }
  }
  return runs;
}

}  // namespace harvel::layout
