#include "cli/WriteProgress.h"

#include <algorithm>
#include <cstdio>

#include "cli/Output.h"
#include "cli/TextDisplay.h"

namespace belvane::cli {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

BatchCallbacks WriteProgress::Callbacks() {
  BatchCallbacks callbacks;
  callbacks.FileStarted = [this](const std::string& name) { Start(name); };
  callbacks.Progress = [this](int percent) { Draw(percent); };
  callbacks.FileFailed = [this](const std::string& name, const std::string& reason, FileAfterFailure) {
    Fail(name, reason);
  };
  callbacks.FileFinished = [this](const std::string&) { Finish(); };
  return callbacks;
}

void WriteProgress::ReportRefusal(const std::string& name, const std::string& reason) { Fail(name, reason); }

void WriteProgress::Start(const std::string& name) {
  shownName_ = ShownPath(name);
  failed_ = false;
  Draw(0);
}

// The rewrite may report more than 100 when the new header is longer; the bar shows it full.
void WriteProgress::Draw(int percent) {
  if (!showBar_) return;
  const int shown = std::clamp(percent, 0, 100);
  if (barOnLine_ && shown == lastShown_) return;
  lastShown_ = shown;
  const int filled = shown * kBarWidth / 100;
  char percentText[8];
  std::snprintf(percentText, sizeof percentText, "%3d%%", shown);
  WriteError("\r" + shownName_ + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') +
             "] " + percentText);
  barOnLine_ = true;
}

void WriteProgress::Fail(const std::string& name, const std::string& reason) {
  EndBarLine();
  failed_ = true;
  // The name's controls are spelled out on the terminal; the reason stands as the core gave it.
  WriteError(FailureMessage(ShownPath(name), reason) + "\n");
}

void WriteProgress::Finish() {
  if (!failed_) Draw(100);
  EndBarLine();
}

void WriteProgress::EndBarLine() {
  if (!barOnLine_) return;
  WriteError("\n");
  barOnLine_ = false;
}

}  // namespace belvane::cli
