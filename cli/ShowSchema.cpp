/*
 * Looks names up by walking the constexpr kShowKeys on each call, so a new row needs no change
 * here.
 */
#include "cli/ShowSchema.h"

#include "vqf/JoinedList.h"

namespace belvane::cli {

std::vector<std::string_view> ShowKeyNames() {
  std::vector<std::string_view> names;
  for (const ShowKey& key : kShowKeys) names.push_back(key.Name);
  return names;
}

std::optional<std::size_t> ShowKeyRow(std::string_view name) {
  // Matches exactly, case included; EveryNameOnce makes the first match the only one, and "file"
  // gives row 0.
  for (std::size_t row = 0; row < kShowKeyCount; ++row)
    if (kShowKeys[row].Name == name) return row;
  return std::nullopt;
}

std::string ShowKeyList() { return JoinedList(ShowKeyNames()); }

}  // namespace belvane::cli
