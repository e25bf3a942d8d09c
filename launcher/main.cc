// launcher: takes the job's name from its command tail, or asks for it when
// there is none, and hands the job over to the extractor beside it.
#include "job/job_names.h"
#include "launcher/hand_over.h"
#include "textio/console/console.h"

int main(int argc, char** argv) {
  harvel::startConsole(false);
  harvel::JobNames names;
  harvel::setDefaultExtensions(names);
  names.baseName = harvel::commandTail(argc, argv);
  if (harvel::isUnnamed(names)) harvel::askBaseName(names);
  harvel::splitDataExtension(names);
  harvel::handOver(names);
}
