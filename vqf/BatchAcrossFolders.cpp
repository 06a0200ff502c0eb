#include "vqf/BatchAcrossFolders.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "io/DiskWatch.h"

namespace belvane {
namespace {

// One run: its entries, the folders they reach, and what it has told and not yet been handed on.
struct Run {
  std::size_t Begin = 0;
  std::size_t End = 0;
  std::set<Place> Folders;
  std::deque<std::function<void()>> Told;
  bool Ended = false;
  bool Cancelled = false;
  std::exception_ptr Failure;
  int NotWritten = 0;
  std::thread Thread;
};

// Each run's folder as its places give it: looking further, through links, would ask the disk
// of every file before the first is written, and a folder reached under two names is kept
// to one writer at a time all the same by its turn.
std::vector<std::unique_ptr<Run>> RunsOf(const std::vector<Place>& places) {
  std::vector<std::unique_ptr<Run>> runs;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i == 0 || !(FolderOf(places[i]) == FolderOf(places[i - 1]))) {
      runs.push_back(std::make_unique<Run>());
      runs.back()->Begin = i;
    }
    Run& run = *runs.back();
    run.End = i + 1;
    run.Folders.insert(FolderOf(places[i]));
  }
  return runs;
}

bool ShareAFolder(const Run& a, const Run& b) {
  for (const Place& folder : a.Folders)
    if (b.Folders.count(folder) > 0) return true;
  return false;
}

class AcrossFolders {
 public:
  AcrossFolders(std::vector<std::unique_ptr<Run>> runs, const BatchOptions& options,
                const BatchCallbacks& callbacks, const RunWriter& writeRun)
      : runs_(std::move(runs)), options_(options), callbacks_(callbacks), writeRun_(writeRun) {}
  AcrossFolders(const AcrossFolders&) = delete;
  AcrossFolders& operator=(const AcrossFolders&) = delete;

  // Every run started ends before the batch does, whatever was raised.
  ~AcrossFolders() {
    for (const std::unique_ptr<Run>& run : runs_)
      if (run->Thread.joinable()) run->Thread.join();
  }

  int Write() {
    int notWritten = 0;
    bool cancelled = false;
    for (std::size_t oldest = 0; oldest < runs_.size(); ++oldest) {
      StartWhatMay(oldest);
      // Stopped before its start: nothing of it is written or told.
      if (oldest >= next_) break;
      Run& run = *runs_[oldest];
      HandOn(run, oldest);
      run.Thread.join();
      if (run.Failure) std::rethrow_exception(run.Failure);
      notWritten += run.NotWritten;
      cancelled = cancelled || run.Cancelled;
      if (run.Cancelled) stopping_ = true;
    }
    if (cancelled) throw Cancelled();
    return notWritten;
  }

 private:
  bool CancelAsked() const { return options_.Waiting.Cancelled && options_.Waiting.Cancelled(); }

  // Starts the runs after those started while fewer than the bound are held and none before
  // each, still held, reaches a folder of its.
  void StartWhatMay(std::size_t oldest) {
    // The oldest never waits for another: every run before it has ended.
    if (next_ == oldest && !stopping_) Start(next_++);
    while (!stopping_ && next_ < runs_.size() && next_ - oldest < options_.FoldersAtOnce) {
      if (CancelAsked()) {
        stopping_ = true;
        return;
      }
      for (std::size_t held = oldest; held < next_; ++held)
        if (ShareAFolder(*runs_[held], *runs_[next_])) return;
      Start(next_++);
    }
  }

  void Start(std::size_t index) {
    Run& run = *runs_[index];
    run.Thread = std::thread([this, &run] { WriteOne(run); });
  }

  // Hands on what `run` tells, as it comes, until it has ended; starts later runs meanwhile
  // as earlier ones end.
  void HandOn(Run& run, std::size_t oldest) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !run.Told.empty() || run.Ended || startable_; });
      if (startable_) {
        startable_ = false;
        lock.unlock();
        StartWhatMay(oldest);
        lock.lock();
      }
      while (!run.Told.empty()) {
        std::function<void()> tell = std::move(run.Told.front());
        run.Told.pop_front();
        lock.unlock();
        tell();
        lock.lock();
      }
      if (run.Ended && run.Told.empty()) return;
    }
  }

  void Tell(Run& run, std::function<void()> tell) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      run.Told.push_back(std::move(tell));
    }
    changed_.notify_all();
  }

  template <typename... Args>
  std::function<void(Args...)> Recorded(Run& run, const std::function<void(Args...)>& callback) {
    if (!callback) return {};
    return [this, &run, &callback](Args... args) { Tell(run, [&callback, args...] { callback(args...); }); };
  }

  // On the run's own thread.
  void WriteOne(Run& run) {
    // The disk's watch names the file this thread is on.
    std::optional<DiskSubject> subject;
    BatchCallbacks told;
    told.FileStarted = [&](const std::string& name) {
      subject.reset();
      subject.emplace(name);
      if (callbacks_.FileStarted) Tell(run, [this, name] { callbacks_.FileStarted(name); });
    };
    told.Progress = Recorded(run, callbacks_.Progress);
    told.FileFailed = Recorded(run, callbacks_.FileFailed);
    told.FileUnchanged = Recorded(run, callbacks_.FileUnchanged);
    told.FileRefused = Recorded(run, callbacks_.FileRefused);
    told.FilePassedOver = Recorded(run, callbacks_.FilePassedOver);
    told.FileReplaced = Recorded(run, callbacks_.FileReplaced);
    told.FileFinished = Recorded(run, callbacks_.FileFinished);
    TurnWaiting waiting = options_.Waiting;
    waiting.Notice = Recorded(run, options_.Waiting.Notice);
    int notWritten = 0;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
      notWritten = writeRun_(run.Begin, run.End, told, waiting);
    } catch (const Cancelled&) {
      cancelled = true;
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      run.NotWritten = notWritten;
      run.Cancelled = cancelled;
      run.Failure = failure;
      run.Ended = true;
      startable_ = true;
    }
    changed_.notify_all();
  }

  std::vector<std::unique_ptr<Run>> runs_;
  const BatchOptions& options_;
  const BatchCallbacks& callbacks_;
  const RunWriter& writeRun_;
  std::size_t next_ = 0;  // the first run not started
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool startable_ = false;  // a run has ended, so another may start
};

}  // namespace

int WriteAcrossFolders(const std::vector<Place>& places, const BatchOptions& options,
                       const BatchCallbacks& callbacks, const RunWriter& writeRun) {
  if (places.empty()) return 0;
  AcrossFolders batch(RunsOf(places), options, callbacks, writeRun);
  return batch.Write();
}

}  // namespace belvane
