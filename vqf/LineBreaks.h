#pragma once
// A comment's lines may end in CR LF, a lone CR or a lone LF; the window shows each as one
// line break and writes each back as CR LF.
#include <string>
#include <string_view>

namespace belvane {

// `text` with every CR LF, lone CR and lone LF replaced by `lineBreak`.
std::string WithLineBreaks(const std::string& text, std::string_view lineBreak);

}  // namespace belvane
