#pragma once
// apply's input read on a thread of its own while the files it names are looked at: the
// reading hands what it finds over in batches, in the input's order, so neither side waits
// for the other, and at most a few batches wait at a time, so memory stays small whatever
// the input's length.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli/ApplyInput.h"

namespace belvane::cli {

class ApplyReadAhead {
 public:
  // How the input is read: ReadApplyInput, or ReadApplyCsv.
  using Reading = void (*)(ByteSource& input, ApplyInputSink& sink);

  // Starts reading `input`, which must outlive the reading.
  ApplyReadAhead(ByteSource& input, Reading reading);
  // Stops the reading, if it is still on, and waits for its thread.
  ~ApplyReadAhead();
  ApplyReadAhead(const ApplyReadAhead&) = delete;
  ApplyReadAhead& operator=(const ApplyReadAhead&) = delete;

  // Tells `sink` everything the reading finds, in order, as it comes, until the input's end.
  // Raises what the reading raised.
  void HandOver(ApplyInputSink& sink);

 private:
  using Found = std::variant<ApplyObject, std::string>;
  using Batch = std::vector<Found>;
  class Gatherer;

  void Read();
  // Waits for room, then queues `batch`; raises when the reading is to stop. Returns an empty
  // batch to gather into next.
  Batch Queue(Batch&& batch);

  ByteSource& input_;
  const Reading reading_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> ready_;
  // Batches handed over, given back so that the reading frees their objects: memory is
  // then freed by the thread that took it, which keeps the allocator's fast path for both.
  std::vector<Batch> spent_;
  bool ended_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace belvane::cli
