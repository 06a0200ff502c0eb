#pragma once
// Reads items on up to N threads and hands the results out strictly in the order the items
// were added, on the thread that adds them. A disk that answers many requests at once (an
// SSD, a network share) is kept busy while everything printed keeps its order. At most twice
// N items are held at once, so memory is bounded by the pool, not by how many items there
// are. With one reader no thread is started: each item is read and handed out as it is
// added, exactly as a plain loop would.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace belvane {

template <typename Item, typename Result>
class ReadPool {
 public:
  // `read` fills a result for an item on a reader thread; it may get a result used before,
  // so room made for one item serves the next. `handOut` is given each item with its result,
  // in order, on the adding thread. An exception from `read` is raised again by the hand-out
  // of that item, in its turn.
  using Read = std::function<void(const Item&, Result&)>;
  using HandOut = std::function<void(const Item&, Result&)>;

  ReadPool(std::size_t readers, Read read, HandOut handOut)
      : readers_(readers < 1 ? 1 : readers), read_(std::move(read)), handOut_(std::move(handOut)) {}
  ReadPool(const ReadPool&) = delete;
  ReadPool& operator=(const ReadPool&) = delete;
  ~ReadPool() { Stop(); }

  // Adds an item; hands out the oldest first while the pool holds its bound.
  void Add(Item item) {
    if (readers_ == 1) return ReadAndHandOut(item);
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slots_.push_back(std::make_unique<Slot>(std::move(item), TakeSpare()));
      ++untaken_;
      if (untaken_ > 1 && idle_ == 0 && threads_.size() < readers_) StartReader();
      // An idle reader is woken only once a few items wait, and then takes them one after
      // another: a wake for every item cost more than a read from the page cache, and the
      // oldest is read here anyway when its turn comes first.
      wake = idle_ > 0 && untaken_ >= std::min(kWakeAt, readers_);
    }
    if (wake) wake_.notify_one();
    while (Held() > 2 * readers_) HandOutOldest();
  }

  // Hands out every item added so far, in order: before a message that must follow them.
  // Asked during a hand-out it does nothing, since that item's turn is now.
  void HandOutAll() {
    if (handingOut_) return;
    while (Held() > 0) HandOutOldest();
  }

  // How many items are held now, read or not: at most 2N whenever Add has returned.
  std::size_t Held() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
  }

 private:
  struct Slot {
    Slot(Item item, std::unique_ptr<Result> result) : Given(std::move(item)), Got(std::move(result)) {}
    Item Given;
    std::unique_ptr<Result> Got;
    std::exception_ptr Failure;
    bool Taken = false;  // by a reader
    bool Done = false;
  };

  void ReadAndHandOut(const Item& item) {
    if (!single_) single_ = std::make_unique<Result>();
    read_(item, *single_);
    HandOutNow(item, *single_);
  }

  void HandOutNow(const Item& item, Result& result) {
    handingOut_ = true;
    struct Over {
      bool& Flag;
      ~Over() { Flag = false; }
    } over{handingOut_};
    handOut_(item, result);
  }

  std::unique_ptr<Result> TakeSpare() {
    if (spare_.empty()) return std::make_unique<Result>();
    std::unique_ptr<Result> result = std::move(spare_.back());
    spare_.pop_back();
    return result;
  }

  // A reader is started only when a second item waits and every reader there is busy, so a
  // single file costs no thread at all (the adding thread reads it) and a few cost a few.
  void StartReader() {
    threads_.emplace_back([this] { ReadWhileWanted(); });
  }

  // A reader takes the oldest item no reader has taken yet.
  void ReadWhileWanted() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Slot* slot = nullptr;
      ++idle_;
      wake_.wait(lock, [&] {
        slot = FirstUntaken();
        return stopping_ || slot != nullptr;
      });
      --idle_;
      if (stopping_) return;
      ReadIn(*slot, lock);
    }
  }

  // Reads the slot's item with the lock let go meanwhile.
  void ReadIn(Slot& slot, std::unique_lock<std::mutex>& lock) {
    slot.Taken = true;
    --untaken_;
    lock.unlock();
    try {
      read_(slot.Given, *slot.Got);
    } catch (...) {
      slot.Failure = std::current_exception();
    }
    lock.lock();
    slot.Done = true;
    if (waitingForDone_) done_.notify_all();
  }

  Slot* FirstUntaken() {
    for (const std::unique_ptr<Slot>& slot : slots_)
      if (!slot->Taken) return slot.get();
    return nullptr;
  }

  void HandOutOldest() {
    std::unique_ptr<Slot> slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The oldest is read here rather than waited for when no reader has taken it yet.
      if (!slots_.front()->Taken) ReadIn(*slots_.front(), lock);
      waitingForDone_ = true;
      done_.wait(lock, [&] { return slots_.front()->Done; });
      waitingForDone_ = false;
      slot = std::move(slots_.front());
      slots_.pop_front();
    }
    // Given back even when the hand-out raises, so the next item finds its room made.
    struct GiveBack {
      ReadPool& Pool;
      std::unique_ptr<Slot>& Of;
      ~GiveBack() {
        const std::lock_guard<std::mutex> lock(Pool.mutex_);
        Pool.spare_.push_back(std::move(Of->Got));
      }
    } giveBack{*this, slot};
    if (slot->Failure) std::rethrow_exception(slot->Failure);
    HandOutNow(slot->Given, *slot->Got);
  }

  // Readers finish the item they are on; the others are dropped unread.
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  static constexpr std::size_t kWakeAt = 8;

  const std::size_t readers_;
  const Read read_;
  const HandOut handOut_;
  std::unique_ptr<Result> single_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::unique_ptr<Slot>> slots_;
  std::vector<std::unique_ptr<Result>> spare_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;  // readers waiting for an item
  std::size_t untaken_ = 0;
  bool waitingForDone_ = false;  // the adding thread waits for the oldest
  bool stopping_ = false;
  bool handingOut_ = false;  // touched by the adding thread alone
};

// Calls `look` for each index below `count` on up to `readers` threads at once, and returns
// once every call has ended; the first exception one raised is raised again then, in order.
inline void LookAtEach(std::size_t count, std::size_t readers, const std::function<void(std::size_t)>& look) {
  struct Nothing {};
  ReadPool<std::size_t, Nothing> pool(
      readers, [&](const std::size_t& index, Nothing&) { look(index); }, [](const std::size_t&, Nothing&) {});
  for (std::size_t index = 0; index < count; ++index) pool.Add(index);
  pool.HandOutAll();
}

}  // namespace belvane
