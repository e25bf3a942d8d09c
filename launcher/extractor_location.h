// Where the launcher finds the extractor: the file "harvel" in the folder of
// the launcher's own executable. Never the current directory and never a
// search along PATH: those would start whatever program of that name lies in
// the folder of the data or early on the PATH, which others may control.
#ifndef HARVEL_LAUNCHER_EXTRACTOR_LOCATION_H_
#define HARVEL_LAUNCHER_EXTRACTOR_LOCATION_H_

#include <string>
#include <string_view>

#include "textio/files/status.h"

namespace harvel {

inline constexpr char kExtractorFileName[] = "harvel";

// The extractor's path beside the given executable path (an absolute path of
// a file, as the kernel reports it).
std::string extractorBeside(std::string_view executablePath);

// The extractor beside the executable this process runs, resolved through
// /proc/self/exe, so a symbolic link to the launcher elsewhere finds the
// extractor beside the real launcher. Fails with a code of the file layer
// when the kernel cannot tell the executable's path.
Status locateExtractor(std::string* path);

}  // namespace harvel

#endif  // HARVEL_LAUNCHER_EXTRACTOR_LOCATION_H_
