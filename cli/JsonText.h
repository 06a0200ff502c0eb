#pragma once
// JSON text for show's output, written key by key: a document of ten thousand files spends
// most of its time in building and dumping library objects otherwise.
#include <cstring>
#include <string>
#include <string_view>

#include "vqf/Layout.h"

namespace belvane::cli {

class Output;

// JSON text built in memory of its own, a piece at a time with an inline check of the room
// left: a string's own appends are calls, and cost more than the copying of show's many
// small pieces. The room is kept when the text is cleared, for the next object.
class JsonOut {
 public:
  // Most pieces are a few bytes long: copied inline, two overlapping words at most, rather
  // than by a call.
  static void CopyTo(char* to, std::string_view bytes) {
    const char* from = bytes.data();
    const std::size_t size = bytes.size();
    if (size >= 8 && size <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size < 4) {
      for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, size);
    }
  }

  JsonOut() = default;
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  void Clear() { at_ = room_.data(); }
  // Where the text may go early when it grows past a block: a value of any length then costs
  // a block of room, not its whole text (a huge tag's escapes are six times its bytes).
  void SpillTo(Output* out) { spill_ = out; }
  std::string_view Text() const { return {room_.data(), Written()}; }

  // Makes room for `count` more bytes at once, where a value knows its longest form.
  void Reserve(std::size_t count) {
    if (Left() < count) Grow(count);
  }
  void Put(char c) {
    Reserve(1);
    *at_++ = c;
  }
  void Put(std::string_view bytes) {
    Reserve(bytes.size());
    CopyTo(at_, bytes);
    at_ += bytes.size();
  }
  // Room for `count` bytes, written in place and then passed by Advance (at most `count`).
  char* Room(std::size_t count) {
    Reserve(count);
    return at_;
  }
  void Advance(std::size_t count) { at_ += count; }
  // Writes the first `size` of the `Width` bytes at `bytes`: a copy of a fixed width is a
  // few instructions.
  template <std::size_t Width>
  void PutUpTo(const char (&bytes)[Width], std::size_t size) {
    Reserve(Width);
    std::memcpy(at_, bytes, Width);
    at_ += size < Width ? size : Width;
  }

 private:
  std::size_t Written() const { return static_cast<std::size_t>(at_ - room_.data()); }
  std::size_t Left() const { return room_.size() - Written(); }
  void Grow(std::size_t count);

  std::string room_;
  char* at_ = room_.data();
  Output* spill_ = nullptr;
};

// Appends `utf8` (valid UTF-8) as a JSON string, escaped as the JSON library escapes it.
void AppendJsonString(JsonOut& out, std::string_view utf8);

// Appends any bytes as a JSON string; sequences that are not UTF-8 become U+FFFD.
void AppendJsonBytes(JsonOut& out, const std::string& bytes);

// The text AppendJsonBytes gives for `bytes`, unquoted and unescaped.
std::string LossyText(const std::string& bytes);

// Appends bytes of the tags' code page as a JSON string, decoded and escaped in one pass, as
// AppendJsonString would append their decoded text.
void AppendJsonCodePage(JsonOut& out, std::string_view bytes);
// The same for a chunk's four-byte ID: a plain one, as most are, goes in as one piece.
void AppendJsonChunkId(JsonOut& out, const ChunkId& id);

// Appends `bytes` in Base64 (cli/Base64.h).
void AppendBase64(JsonOut& out, std::string_view bytes);

}  // namespace belvane::cli
