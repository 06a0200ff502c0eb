/*
 * Splits and joins path strings, and spells control bytes visibly for messages. Both public
 * spellings run through Spelled, which walks the bytes one UTF-8 sequence at a time and differs
 * between them only in doubling backslashes.
 */
#include "io/Paths.h"

#include <cstdio>

namespace belvane {

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  // Without a '/', npos + 1 wraps to 0 and the whole path is returned; "a/" gives an empty name.
  return path == "/" ? path : path.substr(path.find_last_of('/') + 1);
}

namespace {

void AppendEscaped(std::string& shown, unsigned char byte) {
  // Room for the backslash, the x, two hex digits and the closing null.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  shown += escaped;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `bytes` (no overlong form, no
// surrogate, nothing past U+10FFFF); 0 where none starts there.
std::size_t SequenceLength(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  // Bounds for the second byte, narrowed for some leads: E0 80 would be overlong, ED A0 a
  // surrogate, and F4 90 past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  }
  // The size is checked before the second byte is read.
  if (length == 0 || bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!IsContinuation(at(i))) return 0;
  return length;
}

std::string Spelled(std::string_view bytes, bool backslashes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto value = static_cast<unsigned char>(bytes[i]);
    if (value == '\\' && backslashes) {
      shown += "\\\\";
      ++i;
    } else if (value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F)) {
      // Only a lone byte from 0x80 to 0x9F gets here, because whole sequences are stepped over
      // below: in C3 80 the 80 is not escaped.
      AppendEscaped(shown, value);
      ++i;
    } else if (value < 0x80) {
      shown += bytes[i++];
    } else if (const std::size_t length = SequenceLength(bytes.substr(i))) {
      // U+0080 to U+009F: the lead 0xC2 and a second byte below 0xA0.
      const bool control = value == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
      for (std::size_t end = i + length; i < end; ++i) {
        if (control) {
          AppendEscaped(shown, static_cast<unsigned char>(bytes[i]));
        } else {
          shown += bytes[i];
        }
      }
    } else {
      // A byte of 0xA0 or above that starts no valid sequence is no control and stays as given.
      shown += bytes[i++];
    }
  }
  return shown;
}

}  // namespace

std::string ShownPath(std::string_view bytes) { return Spelled(bytes, true); }

std::string WithControlsSpelled(std::string_view text) { return Spelled(text, false); }

}  // namespace belvane
