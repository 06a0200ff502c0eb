#pragma once
// The tags a file's name gives through a reading name pattern (`write --from-name` and the
// window's "Tags from names"), so both read a name by one rule and refuse it in one wording.
#include <optional>
#include <string>

#include "vqf/NamePattern.h"
#include "vqf/TagEdits.h"

namespace belvane {

namespace messages {
// Before the pattern as it was given.
inline constexpr const char* kNameDoesNotMatch = "the name does not match ";
}  // namespace messages

// The tags the name of the file at `path` gives, read through `pattern` (given as
// `patternText`), added to `edits`; why not, when it gives none: the name does not match, or a
// text cannot be stored ("%{title}: the text has a character that Windows-1252 cannot hold").
std::optional<std::string> AddTagsFromName(const NamePattern& pattern, const std::string& patternText,
                                           const std::string& path, TagEdits& edits);

}  // namespace belvane
