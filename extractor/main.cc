// harvel, the extractor. Started by the launcher it gets the job's four names
// as its four arguments: data extension, output extension, definition
// extension, base name. Started in any other way it asks for the name.
#include "extractor/edition.h"
#include "extractor/extraction_run.h"
#include "job/job_names.h"
#include "textio/console/console.h"

#ifndef HARVEL_AUTO_QUOTED
#error "HARVEL_AUTO_QUOTED chooses the edition: 0 FlagQuoted, 1 AutoQuoted"
#endif

namespace {
constexpr harvel::Edition kEdition =
    HARVEL_AUTO_QUOTED ? harvel::Edition::kAutoQuoted : harvel::Edition::kFlagQuoted;
}

int main(int argc, char** argv) {
  const bool handedOver = argc == 5;
  harvel::startConsole(handedOver);
  harvel::JobNames names;
  if (handedOver) names = {argv[1], argv[2], argv[3], argv[4]};
  harvel::runExtraction(names, kEdition);
}
