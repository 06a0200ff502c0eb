#pragma once
// What an item of the file list's menu, or the dialog it opens, applies to: the one selected
// file by name, or how many are selected.
#include <QString>

#include <string>
#include <vector>

#include "ui/TagText.h"
#include "ui/WindowTexts.h"

namespace belvane::ui {

inline QString AppliesTo(const std::vector<std::string>& names) {
  if (names.empty()) return QString::fromUtf8(texts::kAppliesToNone);
  if (names.size() == 1) return QString::fromUtf8(texts::kAppliesToFile).arg(ReadableText(names.front()));
  return QString::fromUtf8(texts::kAppliesToFiles).arg(names.size());
}

}  // namespace belvane::ui
