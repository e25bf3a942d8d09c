// A request for memory that fails throws std::bad_alloc; one that nothing
// catches reaches std::terminate, and so does one thrown where no exception
// may pass, or one for which not even the exception could be made (then
// there is no current exception). The terminate handler takes those as a
// want of memory and gives the failure report; any other exception ends
// the standard way (abort).
//
// The report itself needs a little memory (its text, the console's
// buffer), so a reserve is set aside at the start and handed back to the
// allocator just before the report.
#include "textio/console/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "textio/console/console.h"
#include "textio/console/console_output.h"
#include "textio/files/failure_codes.h"
#include "textio/files/failure_report.h"
#include "textio/files/full_io.h"
#include "textio/files/text_file.h"
#include "textio/program/out_of_memory.h"

namespace harvel {
namespace {

constexpr std::size_t kReserveSize = 64 * 1024;  // below the allocator's own mapping size

void* reserve = nullptr;
Place memoryPlace = Place::kNone;
bool onConsole = false;
bool reporting = false;
std::terminate_handler previousHandler = nullptr;

// The report made without memory, a line of its own straight to standard
// error, where the streams' console puts its reports: before the console
// has started (no file is open then, nothing has been shown), or when the
// console's own report found no memory either.
[[noreturn]] void reportWithoutMemory() {
  char report[kFailureReportSize + 1];
  std::size_t length =
      writeFailureReport(code::kOutOfMemory, placeNumber(memoryPlace), report, kFailureReportSize);
  report[length++] = '\n';
  (void)writeAll(STDERR_FILENO, report, length);
  _exit(static_cast<int>(ExitStatus::kFailure));
}

[[noreturn]] void onTerminate() {
  if (reporting) {
    // The console's report ran out of memory too.
    writeOutAllFilesFromSignal();
    activeConsole().closeFromSignal();
    reportWithoutMemory();
  }
  if (endsForWantOfMemory()) {
    reporting = true;
    std::free(reserve);
    reserve = nullptr;
    if (!onConsole) reportWithoutMemory();
    reportFailure(Status::failure(code::kOutOfMemory).at(memoryPlace));
  }
  if (previousHandler != nullptr) previousHandler();
  std::abort();
}

}  // namespace

void endOnOutOfMemory(Place place) {
  memoryPlace = place;
  reserve = std::malloc(kReserveSize);
  previousHandler = std::set_terminate(onTerminate);
}

void reportOutOfMemoryOnConsole() { onConsole = true; }

}  // namespace harvel
