#include "io/DiskWatch.h"

#include <time.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace belvane {
namespace {

// More threads than any front end runs; a thread beyond them goes unwatched.
constexpr std::size_t kSlots = 64;
constexpr auto kLookEvery = std::chrono::milliseconds(200);

// One thread's call in flight. `since` is 0 while none is, else the moment it began.
struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<std::int64_t> since{0};
  std::atomic<const char*> operation{""};
  std::mutex subjectMutex;
  std::string subject;
};

// Never destroyed, so the watcher may look at it while the process ends.
std::array<Slot, kSlots>& Slots() {
  static auto* slots = new std::array<Slot, kSlots>();
  return *slots;
}

// A coarse clock is enough to tell seconds apart, and costs next to nothing to read.
std::int64_t NowInNanoseconds() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // Never 0, which means no call.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec + 1;
}

// This thread's slot, claimed at its first call and given back when it ends.
class ThreadSlot {
 public:
  ThreadSlot() noexcept {
    for (Slot& slot : Slots()) {
      bool free = false;
      if (slot.claimed.compare_exchange_strong(free, true)) {
        slot_ = &slot;
        return;
      }
    }
  }
  ~ThreadSlot() {
    if (!slot_) return;
    slot_->since.store(0);
    {
      const std::lock_guard<std::mutex> lock(slot_->subjectMutex);
      slot_->subject.clear();
    }
    slot_->claimed.store(false);
  }
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  Slot* Get() const noexcept { return slot_; }
  int depth = 0;

 private:
  Slot* slot_ = nullptr;
};

ThreadSlot& ThisThread() noexcept {
  thread_local ThreadSlot slot;
  return slot;
}

std::chrono::milliseconds Since(std::int64_t since, std::int64_t now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now - since));
}

// Goes on after its one call: a front end may leave it the signals the other threads block.
void Watch(std::chrono::milliseconds after, const std::function<void(const DiskStall&)>& stalled) {
  bool told = false;
  for (;;) {
    std::this_thread::sleep_for(kLookEvery);
    if (told) continue;
    const std::optional<DiskStall> longest = LongestDiskCall();
    if (!longest || longest->Lasted < after) continue;
    told = true;
    stalled(*longest);
  }
}

}  // namespace

DiskCall::DiskCall(const char* operation) noexcept {
  ThreadSlot& thread = ThisThread();
  Slot* slot = thread.Get();
  if (!slot || thread.depth++ > 0) return;
  slot->operation.store(operation, std::memory_order_relaxed);
  slot->since.store(NowInNanoseconds(), std::memory_order_release);
}

DiskCall::~DiskCall() {
  ThreadSlot& thread = ThisThread();
  Slot* slot = thread.Get();
  if (!slot || --thread.depth > 0) return;
  slot->since.store(0, std::memory_order_release);
}

DiskSubject::DiskSubject(std::string subject) {
  Slot* slot = ThisThread().Get();
  if (!slot) return;
  const std::lock_guard<std::mutex> lock(slot->subjectMutex);
  before_ = std::exchange(slot->subject, std::move(subject));
}

DiskSubject::~DiskSubject() {
  Slot* slot = ThisThread().Get();
  if (!slot) return;
  const std::lock_guard<std::mutex> lock(slot->subjectMutex);
  slot->subject = std::move(before_);
}

std::optional<DiskStall> LongestDiskCall() {
  const std::int64_t now = NowInNanoseconds();
  std::optional<DiskStall> longest;
  for (Slot& slot : Slots()) {
    const std::int64_t since = slot.since.load(std::memory_order_acquire);
    if (since == 0 || (longest && Since(since, now) <= longest->Lasted)) continue;
    DiskStall stall;
    stall.Operation = slot.operation.load(std::memory_order_relaxed);
    stall.Lasted = Since(since, now);
    {
      const std::lock_guard<std::mutex> lock(slot.subjectMutex);
      stall.Subject = slot.subject;
    }
    longest = std::move(stall);
  }
  return longest;
}

bool DiskCallLasted(std::chrono::milliseconds atLeast) noexcept {
  const std::int64_t now = NowInNanoseconds();
  for (Slot& slot : Slots()) {
    const std::int64_t since = slot.since.load(std::memory_order_acquire);
    if (since != 0 && Since(since, now) >= atLeast) return true;
  }
  return false;
}

bool StartDiskWatcher(std::chrono::milliseconds after, std::function<void(const DiskStall&)> stalled) {
  try {
    std::thread(Watch, after, std::move(stalled)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace belvane
