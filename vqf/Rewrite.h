#pragma once
// Writing a new version of one file's header, tags changed, into a fresh file.
#include <functional>
#include <string>

#include "io/File.h"
#include "vqf/HeaderPtrChoice.h"

namespace belvane {

struct TagEdit {
  bool Change = false;
  std::string Text;  // bytes as written, in the code page
};

struct FileNameEdit {
  bool Change = false;
  bool Keep = false;  // "Permission to save": write a FILE chunk, or drop every one
  std::string Text;
};

struct TagEdits {
  TagEdit Title;
  TagEdit Author;
  TagEdit Copyright;
  TagEdit Comment;
  FileNameEdit FileName;
  HeaderPtrChoice HeaderPtr = kPtrDefault;
};

// Receives the percentage of the stream copy before each block; may exceed 100.
using ProgressSink = std::function<void(int)>;

// `source` open at position 0 and only read; `temp` newly created and empty. Both stay open.
void RewriteHeader(File& source, File& temp, const TagEdits& edits, const ProgressSink& progress);

}  // namespace belvane
