/*
 * Recognises the writers' shared temporary name whatever the case of its letters, and refuses a
 * file found there that must not be written into.
 */
#include "io/TemporaryName.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "io/IoError.h"

namespace belvane {

bool FoldsToTemporaryName(const std::string& name) {
  const std::string_view temporary = kTemporaryName;
  // Sizes are compared first because std::equal reads as many characters of the second text as the
  // first one has.
  return name.size() == temporary.size() &&
         std::equal(name.begin(), name.end(), temporary.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

void RequireUsableTemporary(const FileStatus& status) {
  if (status.Type == FileStatus::Kind::SymbolicLink) throw IoError(messages::kTemporaryIsLink);
  if (status.Type != FileStatus::Kind::Regular) throw IoError(messages::kTemporaryNotRegular);
  if (status.Links > 1) throw IoError(messages::kTemporaryHardLinked);
}

}  // namespace belvane
