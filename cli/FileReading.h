#pragma once
// One file read for `show`: what it holds, and why its reading stopped.
#include <optional>
#include <string>

#include "cli/FileNaming.h"
#include "cli/ShowSchema.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {

struct FileReading {
  std::string File;  // the path as named: bytes, not necessarily UTF-8
  bool FileIsUtf8 = true;
  HeaderSummary Summary;
  std::optional<std::string> Error;  // the message the reading stopped with

  ShownFile Shown() const { return {File, FileIsUtf8, Summary, Error}; }
};

// Reads the file's header where `file` is reached; a failure is kept in Error with what was
// read before it.
void ReadForShow(const NamedFile& file, FileReading& reading);

// What is left of a reading whose tags there is no room to show: its name and why, its
// tags' memory given back.
void KeepOnlyWhyNotShown(FileReading& reading);

}  // namespace belvane::cli
