#include "textio/files/mapped_window.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace harvel {

// A window as the SIGBUS handler finds it: the addresses it covers (begin 0
// for a free slot) and the first address whose page was replaced by zeros
// (0 while none was). A slot is taken by a compare-and-swap of `begin`, so
// threads reading files at once each have their own.
struct WindowSlot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<std::uintptr_t> cutAt{0};
};

namespace {

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);

// As many windows as threads read mapped files at once; with all of them
// taken a file is read into its block instead.
constexpr int kSlots = 256;
constexpr std::uintptr_t kTaken = 1;  // `begin` of a slot being filled in
WindowSlot slots[kSlots];

struct sigaction previousAction;

// Only system calls and atomic loads and stores: mmap and sigaction are
// bare system calls, safe in a handler though POSIX does not list
// mmap among them.
void onBusError(int signalNumber, siginfo_t* info, void* context) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (WindowSlot& slot : slots) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (begin <= kTaken || address < begin || address >= end) continue;
    const std::uintptr_t from = address - address % page;
    void* zeros = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    const std::uintptr_t cut = slot.cutAt.load(std::memory_order_relaxed);
    if (cut == 0 || from < cut) slot.cutAt.store(from, std::memory_order_release);
    return;
  }
  // Not a window's: the fault is the program's own, and the action it had
  // before (the default, or a sanitizer's report) takes it.
  if (previousAction.sa_flags & SA_SIGINFO) {
    previousAction.sa_sigaction(signalNumber, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signalNumber);
    return;
  }
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigaction(signalNumber, &fallback, nullptr);
  // Returning runs the faulting access again, which now ends the process.
}

void installHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousAction);
}

WindowSlot* takeSlot() {
  for (WindowSlot& slot : slots) {
    std::uintptr_t free = 0;
    if (slot.begin.compare_exchange_strong(free, kTaken, std::memory_order_acq_rel)) return &slot;
  }
  return nullptr;
}

}  // namespace

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

bool mapWindow(int descriptor, std::uint64_t start, std::size_t size, MappedWindow* window) {
  static std::once_flag installed;
  std::call_once(installed, installHandler);
  WindowSlot* slot = takeSlot();
  if (slot == nullptr) return false;
  void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(start));
  if (at == MAP_FAILED) {
    slot->begin.store(0, std::memory_order_release);
    return false;
  }
  // Pages mapped a huge page at a time would hold far more of the file in
  // the program's memory than the piece it reads.
  (void)::madvise(at, size, MADV_NOHUGEPAGE);
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(at);
  slot->cutAt.store(0, std::memory_order_relaxed);
  slot->end.store(begin + size, std::memory_order_release);
  slot->begin.store(begin, std::memory_order_release);
  *window = MappedWindow{static_cast<const char*>(at), start, size, slot};
  return true;
}

void holdWindowPiece(const MappedWindow& window, std::uint64_t behind, std::uint64_t from, std::size_t size) {
  const std::size_t page = pageSize();
  char* const base = const_cast<char*>(window.at);
  std::uint64_t first = (from - window.start) / page * page;
  std::uint64_t last = std::min<std::uint64_t>((from - window.start + size + page - 1) / page * page, window.size);
  if (last > first) (void)::madvise(base + first, last - first, MADV_POPULATE_READ);
  const std::uint64_t gone = (behind - window.start) / page * page;
  if (first > gone) (void)::madvise(base + gone, first - gone, MADV_DONTNEED);
}

void unmapWindow(MappedWindow* window) {
  if (window->at == nullptr) return;
  // The slot is let go only once the addresses are no longer the window's.
  window->slot->begin.store(kTaken, std::memory_order_release);
  ::munmap(const_cast<char*>(window->at), window->size);
  window->slot->end.store(0, std::memory_order_relaxed);
  window->slot->begin.store(0, std::memory_order_release);
  *window = MappedWindow();
}

bool windowCutAt(const MappedWindow& window, std::uint64_t* offset) {
  if (window.at == nullptr) return false;
  const std::uintptr_t cut = window.slot->cutAt.load(std::memory_order_acquire);
  if (cut == 0) return false;
  *offset = window.start + (cut - reinterpret_cast<std::uintptr_t>(window.at));
  return true;
}

}  // namespace harvel
