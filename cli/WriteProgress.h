#pragma once
// What `write` tells a person about each file on standard error: a bar on a terminal,
// the failures always.
#include <string>

#include "vqf/Batch.h"

namespace belvane::cli {

class WriteProgress {
 public:
  // `showBar`: draw a progress bar per file (only sensible on a terminal).
  explicit WriteProgress(bool showBar) : showBar_(showBar) {}

  BatchCallbacks Callbacks();
  // A file refused before the batch ran, reported as the batch reports a failure.
  void ReportRefusal(const std::string& name, const std::string& reason);

 private:
  void Start(const std::string& name);
  void Draw(int percent);
  void Fail(const std::string& name, const std::string& reason);
  void Finish();
  void EndBarLine();

  bool showBar_;
  std::string shownName_;
  bool barOnLine_ = false;
  int lastShown_ = -1;
  bool failed_ = false;
};

}  // namespace belvane::cli
