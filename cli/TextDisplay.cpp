#include "cli/TextDisplay.h"

#include <cstdio>

#include "vqf/CodePage.h"
#include "vqf/LineBreaks.h"

namespace belvane::cli {
namespace {

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

std::string Escaped(unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

std::string DisplayCodePage(const std::string& bytes) {
  std::string shown;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    shown += IsControl(CodePointOfByte(value)) ? Escaped(value) : DecodeCodePage(std::string(1, byte));
  }
  return shown;
}

}  // namespace

std::string ShownText(const std::string& bytes) { return DisplayCodePage(CutAtZero(bytes)); }

std::string ShownWhole(const std::string& bytes) { return DisplayCodePage(bytes); }

std::vector<std::string> ShownLines(const std::string& bytes) {
  const std::string text = WithLineBreaks(CutAtZero(bytes), "\n");
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(DisplayCodePage(text.substr(start, end - start)));
  lines.push_back(DisplayCodePage(text.substr(start)));
  return lines;
}

}  // namespace belvane::cli
