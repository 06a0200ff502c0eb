/*
 * Splits a list at its commas in one pass, without trimming or checking the names.
 */
#include "cli/KeyList.h"

namespace belvane::cli {

std::vector<std::string> KeyNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
    names.push_back(list.substr(start, comma - start));
  // An empty list gives one empty name, and "a," gives two.
  names.push_back(list.substr(start));
  return names;
}

}  // namespace belvane::cli
