/*
 * Decodes tag bytes for display through a table with one ready piece of text for each of the 256
 * byte values. The text functions join those pieces, and ShownAlike walks them in place to compare
 * two values without building either text.
 */
#include "cli/TextDisplay.h"

#include <array>
#include <cstdio>

#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

constexpr std::size_t kSlice = 64 * 1024;

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

// What each byte of the code page is shown as: \xNN for a control, else its character.
struct Shown {
  std::array<std::string, 256> Pieces;
  Shown() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (IsControl(CodePointOfByte(static_cast<unsigned char>(byte)))) {
        // Room for four characters and the ending zero: byte 10 becomes \x0A.
        char text[5];
        std::snprintf(text, sizeof text, "\\x%02X", byte);
        Pieces[byte] = text;
      } else {
        Pieces[byte] = DecodeCodePage(std::string(1, static_cast<char>(byte)));
      }
    }
  }
};

std::string DisplayCodePage(std::string_view bytes) {
  static const Shown table;
  std::string shown;
  shown.reserve(bytes.size());
  for (const char byte : bytes) shown += table.Pieces[static_cast<unsigned char>(byte)];
  return shown;
}

}  // namespace

std::string ShownText(const std::string& bytes) { return DisplayCodePage(CutAtZero(bytes)); }

std::string ShownWhole(std::string_view bytes) { return DisplayCodePage(bytes); }

std::vector<std::string> ShownLines(const std::string& bytes) {
  std::vector<std::string> lines;
  ForEachLine(bytes, [&](std::string_view line) { lines.push_back(DisplayCodePage(line)); });
  return lines;
}

// Different bytes can be shown alike: the four characters \x0A typed as text match the single byte
// 0x0A.
bool ShownAlike(std::string_view a, std::string_view b) {
  if (a == b) return true;
  static const Shown table;
  // Two walks over the pieces each byte is shown as, a character at a time.
  std::size_t byteA = 0, byteB = 0, inA = 0, inB = 0;
  while (byteA < a.size() && byteB < b.size()) {
    const std::string& pieceA = table.Pieces[static_cast<unsigned char>(a[byteA])];
    const std::string& pieceB = table.Pieces[static_cast<unsigned char>(b[byteB])];
    if (pieceA[inA] != pieceB[inB]) return false;
    // Each side moves to its next byte when its own piece is used up, so pieces of unequal length
    // can still match.
    if (++inA == pieceA.size()) ++byteA, inA = 0;
    if (++inB == pieceB.size()) ++byteB, inB = 0;
  }
  // A side with bytes left, or stopped inside a piece, has not reached its size, so the texts
  // differ.
  return byteA == a.size() && byteB == b.size();
}

// Each byte is decoded by itself, so a slice may end anywhere without splitting a character.
void WriteShown(Output& out, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kSlice)
    out.Write(DisplayCodePage(bytes.substr(at, kSlice)));
}

}  // namespace belvane::cli
