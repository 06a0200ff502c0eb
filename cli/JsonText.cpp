#include "cli/JsonText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/Base64.h"
#include "cli/Output.h"
#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

const char* ShortEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

constexpr char kHex[] = "0123456789abcdef";

// The most bytes one byte of a text becomes in a JSON string: "\u001f".
constexpr std::size_t kLongestEscape = 6;
// A text is escaped a slice at a time, so the room it needs at once stays small.
constexpr std::size_t kSlice = 64 * 1024;
// Text gathered past this goes to the output it spills to (JsonOut::SpillTo).
constexpr std::size_t kSpillBlock = 1024 * 1024;

// A byte that stands for itself inside a JSON string.
constexpr bool Plain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// Whether all eight bytes of `word` are Plain: none at 0x80 or above, none below 0x20, no
// quote and no backslash. Each test leaves a byte's top bit set where it fails.
constexpr bool AllPlain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  const auto zeroByte = [](std::uint64_t w) { return (w - kOnes) & ~w & kTops; };
  const std::uint64_t belowSpace = (word - 0x20 * kOnes) & ~word & kTops;
  return ((word & kTops) | belowSpace | zeroByte(word ^ ('"' * kOnes)) | zeroByte(word ^ ('\\' * kOnes))) ==
         0;
}

// Where the run of Plain bytes from `at` ends: eight at a time, then one by one.
const char* PlainRunEnd(const char* at, const char* end) {
  for (; end - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if (!AllPlain(word)) break;
  }
  while (at != end && Plain(static_cast<unsigned char>(*at))) ++at;
  return at;
}

// What each byte of the code page becomes inside a JSON string: its escape, or its
// character in UTF-8.
struct CodePageJson {
  struct Piece {
    char Bytes[6];
    unsigned char Size;
  };
  std::array<Piece, 256> Pieces{};

  CodePageJson() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      Piece& piece = Pieces[byte];
      const auto set = [&piece](std::string_view text) {
        std::copy(text.begin(), text.end(), piece.Bytes);
        piece.Size = static_cast<unsigned char>(text.size());
      };
      const char c = static_cast<char>(byte);
      if (const char* escape = ShortEscape(c)) {
        set(escape);
      } else if (byte < 0x20) {
        const char unicode[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
        set({unicode, sizeof unicode});
      } else {
        set(DecodeCodePage(std::string(1, c)));
      }
    }
  }
};

}  // namespace

void JsonOut::Grow(std::size_t count) {
  if (spill_ != nullptr && Written() >= kSpillBlock) {
    spill_->Write(Text());
    Clear();
    if (Left() >= count) return;
  }
  const std::size_t written = Written();
  room_.resize(std::max(written + count, 2 * room_.size()));
  at_ = room_.data() + written;
}

void AppendJsonString(JsonOut& out, std::string_view utf8) {
  out.Reserve(kLongestEscape * utf8.size() + 2);
  out.Put('"');
  for (const char c : utf8) {
    if (const char* escape = ShortEscape(c)) {
      out.Put(std::string_view(escape, 2));
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out.Put(std::string_view("\\u00", 4));
      out.Put(kHex[(c >> 4) & 0xF]);
      out.Put(kHex[c & 0xF]);
    } else {
      out.Put(c);
    }
  }
  out.Put('"');
}

void AppendJsonBytes(JsonOut& out, const std::string& bytes) {
  if (IsUtf8(bytes)) return AppendJsonString(out, bytes);
  const std::string text =
      nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out.Put(text);
}

std::string LossyText(const std::string& bytes) {
  if (IsUtf8(bytes)) return bytes;
  JsonOut json;
  AppendJsonBytes(json, bytes);
  return nlohmann::json::parse(json.Text()).get<std::string>();
}

namespace {

// The slice's bytes decoded and escaped, without quotes.
void AppendJsonSlice(JsonOut& out, std::string_view bytes) {
  static const CodePageJson table;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  out.Reserve(kLongestEscape * bytes.size());
  for (const char* run = PlainRunEnd(at, end);; run = PlainRunEnd(at, end)) {
    out.Put(std::string_view(at, static_cast<std::size_t>(run - at)));
    if (run == end) break;
    const CodePageJson::Piece& piece = table.Pieces[static_cast<unsigned char>(*run)];
    out.PutUpTo(piece.Bytes, piece.Size);
    at = run + 1;
  }
}

}  // namespace

void AppendJsonCodePage(JsonOut& out, std::string_view bytes) {
  // Most texts and IDs are plain ASCII throughout, and go in as one piece.
  if (bytes.size() <= kSlice &&
      PlainRunEnd(bytes.data(), bytes.data() + bytes.size()) == bytes.data() + bytes.size()) {
    char* room = out.Room(bytes.size() + 2);
    room[0] = '"';
    JsonOut::CopyTo(room + 1, bytes);
    room[bytes.size() + 1] = '"';
    return out.Advance(bytes.size() + 2);
  }
  out.Put('"');
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) AppendJsonSlice(out, bytes.substr(at, kSlice));
  out.Put('"');
}

void AppendJsonChunkId(JsonOut& out, const ChunkId& id) {
  // The four bytes beside four plain ones ("AAAA") make one word to test.
  std::uint32_t bytes;
  std::memcpy(&bytes, id.data(), sizeof bytes);
  if (!AllPlain(std::uint64_t{bytes} | std::uint64_t{0x41414141} << 32))
    return AppendJsonCodePage(out, {id.data(), id.size()});
  char* room = out.Room(6);
  room[0] = '"';
  std::memcpy(room + 1, id.data(), 4);
  room[5] = '"';
  out.Advance(6);
}

void AppendBase64(JsonOut& out, std::string_view bytes) {
  out.Reserve((bytes.size() + 2) / 3 * 4);
  EncodeBase64(bytes, [&out](char c) { out.Put(c); });
}

}  // namespace belvane::cli
