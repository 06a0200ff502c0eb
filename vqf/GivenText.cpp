/*
 * Turns UTF-8 into tag bytes, or into a message naming the first character at fault. ASCII passes
 * through unchanged; other text is encoded, and only when that fails is it walked again to find
 * the fault.
 */
#include "vqf/GivenText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "vqf/CodePage.h"
#include "vqf/LineBreaks.h"

namespace belvane {
namespace {

constexpr const char* kNotUtf8 = "the text is not valid UTF-8 at its byte ";
constexpr const char* kNotInCodePage = "the text has a character that Windows-1252 cannot hold";

std::string Refusal(const std::string& utf8, const EncodeFault& fault) {
  char text[32];
  if (fault.NotUtf8) {
    // The cast stops a signed char from being sign-extended: byte 0xE9 prints as \xE9, not
    // \xFFFFFFE9.
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(utf8[fault.Offset]));
    return kNotUtf8 + std::string(text);
  }
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(fault.CodePoint));
  return std::string(kNotInCodePage) + ": \"" + utf8.substr(fault.Offset, fault.Length) + "\" (" + text + ")";
}

// Most texts are ASCII, which the code page holds as it stands.
bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// `refusal` is written only on failure, so a caller must look at the result first.
std::optional<std::string> ToCodePage(const std::string& utf8, std::string& refusal) {
  if (IsAscii(utf8)) return utf8;
  std::optional<std::string> bytes = EncodeCodePage(utf8);
  if (bytes) return bytes;
  const std::optional<EncodeFault> fault = FirstEncodeFault(utf8);
  refusal = fault ? Refusal(utf8, *fault) : kNotInCodePage;
  return std::nullopt;
}

std::optional<std::string> ToCodePage(std::string&& utf8, std::string& refusal) {
  if (IsAscii(utf8)) return std::move(utf8);
  // Text that is not ASCII needs a new string anyway, so the copying overload does the work.
  return ToCodePage(static_cast<const std::string&>(utf8), refusal);
}

std::optional<std::string> StoredText(TagIndex tag, const std::string& utf8, std::string& refusal) {
  const bool comment = kTagTable[tag].Kind == TagKind::Comment;
  return ToCodePage(comment ? WithLineBreaks(utf8, "\r\n") : utf8, refusal);
}

}  // namespace belvane
