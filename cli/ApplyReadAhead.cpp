#include "cli/ApplyReadAhead.h"

#include <utility>

namespace belvane::cli {
namespace {

// Large enough that handing over costs next to nothing per object, small enough that the
// files are looked at soon after the input starts. A batch is handed over once it holds
// kBatchBytes of texts too, so objects with long texts cannot pile up in memory either.
constexpr std::size_t kBatchSize = 256;
constexpr std::size_t kBatchBytes = 1 << 20;
// With 256 finds a batch, at most 1024 wait in ready_, beside the batch being filled and the one
// being handed over.
constexpr std::size_t kWaitingBatches = 4;

// The bytes of texts an object or a fault holds.
std::size_t TextBytes(const std::string& problem) { return problem.size(); }
std::size_t TextBytes(const ApplyObject& object) {
  std::size_t bytes = object.File.size() + (object.HeaderPtr ? object.HeaderPtr->size() : 0);
  for (const auto& [tag, value] : object.Tags) bytes += value ? value->size() : 0;
  for (const auto& [row, value] : object.Compared)
    if (const auto* text = std::get_if<std::string>(&value)) bytes += text->size();
  return bytes;
}

// Raised into the reading when nobody takes what it finds any more.
struct Stopped {};

}  // namespace

// Gathers what the reading finds into batches.
class ApplyReadAhead::Gatherer final : public ApplyInputSink {
 public:
  explicit Gatherer(ApplyReadAhead& owner) : owner_(owner) { batch_.reserve(kBatchSize); }

  void Object(ApplyObject&& object) override { Add(std::move(object)); }
  void Problem(std::string&& problem) override { Add(std::move(problem)); }

  void Finish() {
    // The last batch is seldom full: 300 finds give one batch of 256 from Add and 44 here.
    if (!batch_.empty()) owner_.Queue(std::move(batch_));
  }

 private:
  template <class Value>
  void Add(Value&& value) {
    bytes_ += TextBytes(value);
    batch_.emplace_back(std::in_place_type<std::decay_t<Value>>, std::forward<Value>(value));
    if (batch_.size() < kBatchSize && bytes_ < kBatchBytes) return;
    batch_ = owner_.Queue(std::move(batch_));
    bytes_ = 0;
  }

  ApplyReadAhead& owner_;
  Batch batch_;
  std::size_t bytes_ = 0;
};

ApplyReadAhead::ApplyReadAhead(ByteSource& input, Reading reading)
    : input_(input), reading_(reading), thread_([this] { Read(); }) {}

ApplyReadAhead::~ApplyReadAhead() {
  {
    // Set under the lock, so that Queue cannot test stopping_ and then miss the wake-up before it
    // sleeps.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ApplyReadAhead::Read() {
  std::exception_ptr failure;
  try {
    Gatherer gatherer(*this);
    reading_(input_, gatherer);
    gatherer.Finish();
  } catch (const Stopped&) {
  } catch (...) {
    failure = std::current_exception();
  }
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    failure_ = failure;
  }
  changed_.notify_all();
}

ApplyReadAhead::Batch ApplyReadAhead::Queue(Batch&& batch) {
  std::vector<Batch> spent;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || ready_.size() < kWaitingBatches; });
    if (stopping_) throw Stopped();
    ready_.push_back(std::move(batch));
    spent.swap(spent_);
  }
  changed_.notify_all();
  // Outside the lock, the first spent batch with storage is kept for refilling; the others are
  // freed when spent goes out of scope.
  Batch next;
  for (Batch& done : spent) {
    done.clear();
    if (next.capacity() == 0) next.swap(done);
  }
  if (next.capacity() == 0) next.reserve(kBatchSize);
  return next;
}

void ApplyReadAhead::HandOver(ApplyInputSink& sink) {
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ended_ || !ready_.empty(); });
      if (ready_.empty()) {
        if (failure_) std::rethrow_exception(failure_);
        return;
      }
      batch = std::move(ready_.front());
      ready_.pop_front();
    }
    changed_.notify_all();
    for (Found& found : batch) {
      if (auto* object = std::get_if<ApplyObject>(&found)) {
        sink.Object(std::move(*object));
      } else {
        sink.Problem(std::move(std::get<std::string>(found)));
      }
    }
    const std::lock_guard lock(mutex_);
    spent_.push_back(std::move(batch));
  }
}

}  // namespace belvane::cli
