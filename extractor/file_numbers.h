// The file numbers under which the extractor opens its three files.
#ifndef HARVEL_EXTRACTOR_FILE_NUMBERS_H_
#define HARVEL_EXTRACTOR_FILE_NUMBERS_H_

namespace harvel {

inline constexpr int kDataFileNumber = 10;
inline constexpr int kOutputFileNumber = 11;
inline constexpr int kDefinitionFileNumber = 12;

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_FILE_NUMBERS_H_
