/*
 * Builds the names writers use for their own files in a folder, recognizes them again, and judges
 * whether a file found at the temporary name can be used. Builders and recognizers share one
 * prefix and the same endings, so a name built from a positive number is recognized later. Exact
 * matching and matching regardless of case are separate questions, since a name differing only in
 * case may belong to someone's own file.
 */
#include "io/TemporaryName.h"

#include <algorithm>
#include <cctype>

#include "io/IoError.h"

namespace belvane {
namespace {

constexpr std::string_view kFreshStart = "~temporary-";
constexpr std::string_view kFreshEnd = ".vqf";
constexpr std::string_view kRecordEnd = ".rename";

// "~temporary-N" followed by `end`, numbered as FreshTemporaryName numbers them: 1, 2, ...
// with no sign and no leading zero.
bool IsNumbered(std::string_view name, std::string_view end) {
  // With "<=", at least one character must remain for the number: "~temporary-.vqf" stops here,
  // and front() below never meets an empty view.
  if (name.size() <= kFreshStart.size() + end.size() || !name.starts_with(kFreshStart) ||
      !name.ends_with(end))
    return false;
  const std::string_view number =
      name.substr(kFreshStart.size(), name.size() - kFreshStart.size() - end.size());
  // "~temporary-12.vqf" leaves "12" and passes; "07", "0" and "-1" fail. The digits are never
  // converted, so a long number cannot overflow.
  return number.front() != '0' &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool FoldsToTemporaryName(const std::string& name) {
  const std::string_view temporary = kTemporaryName;
  // Sizes are compared first because std::equal reads as many characters from the second name as
  // the first one has.
  return name.size() == temporary.size() &&
         std::equal(name.begin(), name.end(), temporary.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values, which a non-ASCII byte can be where
           // char is signed.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string FreshTemporaryName(int number) {
  return std::string(kFreshStart) + std::to_string(number) + std::string(kFreshEnd);
}

std::string RenameRecordName(int number) {
  return std::string(kFreshStart) + std::to_string(number) + std::string(kRecordEnd);
}

bool IsFreshTemporaryName(std::string_view name) { return IsNumbered(name, kFreshEnd); }

bool IsRenameRecordName(std::string_view name) { return IsNumbered(name, kRecordEnd); }

bool IsWritersTemporaryName(std::string_view name) {
  return name == kTemporaryName || IsFreshTemporaryName(name) || IsRenameRecordName(name);
}

bool FoldsToWritersName(std::string_view name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return IsWritersTemporaryName(folded);
}

namespace {

// Why a file found at the temporary name is no file to write through; nothing when it is one.
const char* WhyUnusable(const FileStatus& status) {
  // Links come first to get their own message, as they are not regular files either.
  if (status.Type == FileStatus::Kind::SymbolicLink) return messages::kTemporaryIsLink;
  if (status.Type != FileStatus::Kind::Regular) return messages::kTemporaryNotRegular;
  if (status.Links > 1) return messages::kTemporaryHardLinked;
  return nullptr;
}

}  // namespace

void RequireUsableTemporary(const FileStatus& status) {
  if (const char* why = WhyUnusable(status)) throw IoError(why);
}

bool RemovableTemporary(const FileStatus& status) { return WhyUnusable(status) == nullptr; }

}  // namespace belvane
