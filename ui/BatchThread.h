#pragma once
// A batch on a worker thread while the window's thread keeps handling its events, so the
// window repaints throughout, also while a writer waits long for another. The worker's calls
// into the window run on the window's thread.
#include <QObject>

#include <exception>
#include <functional>

namespace belvane::ui {

class BatchThread {
 public:
  // Runs `job` on a worker and returns once it has ended, rethrowing what it raised. The wait
  // has no time limit.
  void Run(const std::function<void()>& job);

  // From the worker: runs `call` on the window's thread and waits for it to return; what it
  // raises is rethrown on the worker.
  void Call(const std::function<void()>& call);
  // From the worker: queues `call` for the window's thread, after every earlier call.
  void Post(std::function<void()> call);

 private:
  QObject context_;
  std::exception_ptr postFailure_;
};

}  // namespace belvane::ui
