#pragma once
// Looking at a folder with a time limit. A mount that does not answer (a stale network mount,
// a stuck FUSE daemon) holds whoever asks it in the kernel, beyond the reach of any signal but
// the one that ends the program, so the window never asks it itself: a thread of its own does,
// and the window waits for that thread only so long.
#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "io/IoError.h"

namespace belvane::ui {

// Long enough for a sleeping disk or a slow server to wake, short enough that a person does
// not take the window for hung.
inline constexpr std::chrono::milliseconds kAnswerLimit = std::chrono::seconds(5);

// The time was up: the I/O error of ETIMEDOUT, "I/O error 110".
class NoAnswer : public SystemError {
 public:
  NoAnswer() : SystemError(ETIMEDOUT, MessageForErrno(ETIMEDOUT)) {}
};

// Runs `job` on a thread of its own and gives what it returns, or raises what it raised. A job
// that has not ended within `limit` is left to end when it can, and NoAnswer is raised. `job`
// must own what it uses, or use only what outlives it, such as RealFileSystem().
template <class Result>
Result WithinTimeLimit(std::chrono::milliseconds limit, std::function<Result()> job) {
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> outcome = promise->get_future();
  std::thread([promise, job = std::move(job)] {
    try {
      promise->set_value(job());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  }).detach();
  if (outcome.wait_for(limit) != std::future_status::ready) throw NoAnswer();
  return outcome.get();
}

}  // namespace belvane::ui
