#pragma once
// Which tags the companion prints for a file, in show's text and JSON, and so which values
// apply and the dry runs compare with.
#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {

// The window's five always, empty or not, as the window shows them; any other tag only when
// the file holds a chunk of it, so that a key left out says the file has none.
inline bool PrintsTag(const HeaderSummary& summary, TagIndex tag) {
  return ShownInWindow(tag) || summary.Holds(tag);
}

}  // namespace belvane::cli
