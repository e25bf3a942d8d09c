// The two editions of the extractor. They differ only in how fields are put
// in double quotes and in what separator code 0 writes. An executable is
// built as exactly one of them (HARVEL_AUTO_QUOTED); nothing chooses between
// them while it runs.
#ifndef HARVEL_EXTRACTOR_EDITION_H_
#define HARVEL_EXTRACTOR_EDITION_H_

namespace harvel {

enum class Edition {
  kFlagQuoted,  // a field is quoted when its quoteFlag is 1; code 0 writes a blank
  kAutoQuoted,  // every field is quoted, code 2 joins fields; code 0 writes a comma
};

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_EDITION_H_
