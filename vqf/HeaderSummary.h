#pragma once
// Reading one file's header into what the window and `belvane-cli show` display.
#include <string>

#include "io/File.h"
#include "io/FileSystem.h"
#include "io/IoError.h"

namespace belvane {

// Every text is the file's bytes as they stand (code page, zero bytes and all).
struct HeaderSummary {
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string FileName;
  bool HasFileChunk = false;
  std::string HeaderPtr;
  std::string Channels;
  std::string KbpsPerChannel;
  std::string SampleRate;
};

// Fills `summary` field by field as the walk finds each value; on failure raises and keeps
// what was filled: an IoError, or an Error for a bit rate per channel that cannot be worked
// out (a channel count of 0, or a quotient that does not fit). Opens `path` read-only and closes it on every
// path.
void InspectHeader(const std::string& path, HeaderSummary& summary,
                   FileSystem& fileSystem = RealFileSystem());
// The walk itself over a file already open at any position.
void InspectHeader(File& file, HeaderSummary& summary);

}  // namespace belvane
