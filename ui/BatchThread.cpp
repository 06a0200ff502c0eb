#include "ui/BatchThread.h"

#include <QEventLoop>

#include <thread>

namespace belvane::ui {

void BatchThread::Run(const std::function<void()>& job) {
  std::exception_ptr failure;
  bool finished = false;
  std::thread worker([&] {
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued behind every call the job made, so all of them have run when the wait ends.
    QMetaObject::invokeMethod(
        &context_, [&finished] { finished = true; }, Qt::QueuedConnection);
  });
  // Not QEventLoop::exec: a quit of the application would end that early, with the worker
  // still writing.
  QEventLoop loop;
  while (!finished) loop.processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (postFailure_) std::rethrow_exception(std::exchange(postFailure_, nullptr));
}

void BatchThread::Call(const std::function<void()>& call) {
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      &context_,
      [&] {
        try {
          call();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void BatchThread::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(
      &context_,
      [this, call = std::move(call)] {
        try {
          call();
        } catch (...) {
          if (!postFailure_) postFailure_ = std::current_exception();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace belvane::ui
