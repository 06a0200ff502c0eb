#pragma once
// The JSON `apply` reads: objects shaped like those `show --json` and `show --jsonl` print,
// in one array, several arrays one after another, or one object a line. It is read as it
// comes, each object straight from the parser's events into an ApplyObject, every key and
// value checked as it passes, so the time and memory of a reading grow with the input alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {

// A tag's key as given: its text, in the code page, or nothing for null, which removes the tag.
using TagValue = std::optional<std::string>;

// The keys show prints that apply cannot change, as given; each is compared with the file.
struct ReadOnlyKeys {
  std::optional<std::optional<std::string>> version;
  std::optional<std::optional<std::int64_t>> channels;
  std::optional<std::optional<std::int64_t>> bitrateKbps;
  std::optional<std::optional<std::int64_t>> kbpsPerChannel;
  std::optional<std::optional<std::int64_t>> sampleRate;
  std::optional<std::optional<double>> duration;
  std::optional<std::vector<ChunkEntry>> chunks;
  std::optional<bool> chunksCut;
  // Null (the file read cleanly) or the message its reading stopped with.
  std::optional<std::optional<std::string>> error;
};

// One object, read whole and sound.
struct ApplyObject {
  std::size_t index = 0;
  // The file's name as bytes: those of file_base64 when it is given, else file's text.
  std::string file;
  // The tags the object gives, in its order.
  std::vector<std::pair<TagIndex, TagValue>> tags;
  std::optional<bool> hasFileChunk;
  std::optional<std::string> headerPtr;
  ReadOnlyKeys readOnly;
};

// Where the input comes from: standard input for "-", else the file of that name.
struct ApplySource {
  std::string name;  // "-" or a path
  // How messages name it: "standard input" or the path.
  std::string Shown() const { return name == "-" ? "standard input" : name; }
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

// Reads the whole input, telling `sink` each object and each fault as it comes. Returns why
// the input could not be opened or read to its end, if it could not.
std::optional<std::string> ReadApplyInput(const ApplySource& source, ApplyInputSink& sink);

// "object 3 ("b.vqf")", or "object 3" while its file is unknown.
std::string ObjectLabel(std::size_t index, const std::string* file);

}  // namespace belvane::cli
