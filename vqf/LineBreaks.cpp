/*
 * Copies a text while turning each line end into one given break.
 */
#include "vqf/LineBreaks.h"

namespace belvane {

std::string WithLineBreaks(const std::string& text, std::string_view lineBreak) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out += text[i];
      continue;
    }
    out += lineBreak;
    // Steps over the LF of a pair: CR LF LF gives two breaks, not three.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace belvane
