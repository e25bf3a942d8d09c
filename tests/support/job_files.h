// A scratch folder of files for one test, removed afterwards.
#ifndef HARVEL_TESTS_SUPPORT_JOB_FILES_H_
#define HARVEL_TESTS_SUPPORT_JOB_FILES_H_

#include <string>
#include <string_view>

namespace harvel::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The full name of `name` inside the folder.
  std::string file(std::string_view name) const;
  // Writes `bytes` as the whole content of `name`; returns its full name.
  std::string write(std::string_view name, std::string_view bytes) const;
  // The whole content of `name`.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// Lines ended by CR LF: crlf({"a", "b"}) is "a\r\nb\r\n".
std::string crlf(std::initializer_list<std::string_view> lines);

}  // namespace harvel::testing

#endif  // HARVEL_TESTS_SUPPORT_JOB_FILES_H_
