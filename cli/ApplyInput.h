#pragma once
// The JSON `apply` reads: objects shaped like those `show --json` and `show --jsonl` print,
// in one array, several arrays one after another, or one object a line. It is read as it
// comes, a block at a time through Boost.JSON's streaming parser, each object straight from
// the parser's events into an ApplyObject, every key and value checked as it passes against
// the key's row in kShowKeys, so a reading's time grows with the input alone and its memory
// with the object it is reading.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/InputFile.h"
#include "vqf/TagTable.h"

namespace belvane::cli {

// A tag's key as given: its text, in the code page, or nothing for null, which removes the tag.
using TagValue = std::optional<std::string>;

// A key apply compares with the file, as given: null, a text (UTF-8), a whole number, a
// number or a flag.
using GivenValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;

// One object, read whole and sound.
struct ApplyObject {
  std::size_t Index = 0;
  // The file's name as bytes: those of file_base64 when it is given, else file's text.
  std::string File;
  // file's text, where file_base64 gave the name too: the two must agree (NamesDisagree).
  std::optional<std::string> FileText;
  // The tags the object gives, in its order.
  std::vector<std::pair<TagIndex, TagValue>> Tags;
  std::optional<bool> HasFileChunk;
  std::optional<std::string> HeaderPtr;
  // The keys compared with the file (ApplyUse::Compared), by their row in kShowKeys.
  std::vector<std::pair<std::size_t, GivenValue>> Compared;
  // Read from a form that cannot tell an empty tag from a missing one (CSV): an empty text
  // then asks for either, so a file that lacks the tag keeps lacking it.
  bool EmptyMayBeMissing = false;
};

// What a reading finds, told in the input's order.
class ApplyInputSink {
 public:
  virtual ~ApplyInputSink() = default;
  // An object as soon as it is read and sound (its keys and values are; the file may still
  // be refused).
  virtual void Object(ApplyObject&& object) = 0;
  // A fault of the input, naming the object (index and file) and the key.
  virtual void Problem(std::string&& problem) = 0;
};

// Reads the whole input, telling `sink` each object and each fault as it comes. Raises the
// IoError that reading `input` raised, after telling what came before it.
void ReadApplyInput(ByteSource& input, ApplyInputSink& sink);

// "object 3 ("b.vqf")", or "object 3" while its file is unknown.
std::string ObjectLabel(std::size_t index, const std::string* file);

}  // namespace belvane::cli
