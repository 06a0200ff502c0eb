/*
 * Looks up header pointer choices by scanning kHeaderPtrEntries, and builds the lists of names
 * from the same table, so a new entry there reaches both.
 */
#include "vqf/HeaderPtrChoice.h"

#include <vector>

#include "vqf/JoinedList.h"

namespace belvane {

std::string ChoiceTargetText(HeaderPtrChoice choice) {
  const std::optional<ChunkId> target = ChoiceTarget(choice);
  return target ? ToString(*target) : std::string();
}

// The match is exact, case included: "comm" finds nothing.
std::optional<HeaderPtrChoice> HeaderPtrChoiceNamed(std::string_view optionName) {
  for (const HeaderPtrEntry& entry : kHeaderPtrEntries)
    if (optionName == entry.OptionName) return entry.Choice;
  return std::nullopt;
}

std::string HeaderPtrOptionNames() {
  std::vector<const char*> names;
  for (const HeaderPtrEntry& entry : kHeaderPtrEntries) names.push_back(entry.OptionName);
  return JoinedList(names);
}

// The default has no target and is skipped, so "(default)" finds nothing. Comparing all four ID
// bytes lets "(c) " match with its space.
std::optional<HeaderPtrChoice> ChoiceDesignating(std::string_view shown) {
  for (const HeaderPtrEntry& entry : kHeaderPtrEntries)
    if (entry.Target && (shown == entry.Text || shown == std::string_view(entry.Target->data(), 4)))
      return entry.Choice;
  return std::nullopt;
}

std::string DesignatingChoiceNames() {
  std::vector<const char*> names;
  for (const HeaderPtrEntry& entry : kHeaderPtrEntries)
    if (entry.Target) names.push_back(entry.Text);
  return JoinedList(names);
}

}  // namespace belvane
