#pragma once
// A list as every message of Belvane spells one: "a, b, c".
#include <string>

namespace belvane {

// Every item in its order, ", " between; the items are anything a string can be appended.
template <class Items>
std::string JoinedList(const Items& items) {
  std::string list;
  for (const auto& item : items) {
    if (!list.empty()) list += ", ";
    list += item;
  }
  return list;
}

}  // namespace belvane
