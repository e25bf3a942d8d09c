// The output in a character set other than UTF-8, for a reader that wants
// a code page: each field's text converted with iconv, and a character the
// set cannot hold refused, never replaced by '?'. Only sets that keep ASCII
// as it is are taken, so quotes, separators and line ends need no
// conversion and ASCII data reads the same into any of them.
#ifndef HARVEL_ENCODING_OUTPUT_ENCODING_H_
#define HARVEL_ENCODING_OUTPUT_ENCODING_H_

#include <iconv.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace harvel::encoding {

class OutputEncoder {
 public:
  // The converter into `name`; null, with the reason in words, for a set
  // iconv does not know or one that does not keep ASCII as it is.
  static std::unique_ptr<OutputEncoder> open(const std::string& name, std::string* error);
  ~OutputEncoder();
  OutputEncoder(const OutputEncoder&) = delete;
  OutputEncoder& operator=(const OutputEncoder&) = delete;

  // Appends `utf8` to `out` in the set. False when a character cannot be
  // written in it: `failedAt` is its position in characters and `refusal`
  // says which it is (for instance 'Ж' (U+0416) cannot be written in cp1252).
  bool append(std::string_view utf8, std::string* out, std::size_t* failedAt, std::string* refusal);

  const std::string& name() const { return name_; }

 private:
  OutputEncoder(iconv_t converter, std::string name) : converter_(converter), name_(std::move(name)) {}

  iconv_t converter_;
  std::string name_;
};

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_OUTPUT_ENCODING_H_
