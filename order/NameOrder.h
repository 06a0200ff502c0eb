#pragma once
// The order in which Belvane lists a folder's names, the window and the companion alike:
// alphabetical as a person reads them, in the user's language. Names are a directory's bytes
// and need not be UTF-8; what is sorted is always those bytes, never a text rebuilt from them.
#include <string>
#include <string_view>
#include <vector>

namespace belvane {

// Sorts `names` as a person reads them: case aside, "ü" with "u", by the collation of the
// locale in LC_ALL, LC_COLLATE or LANG (the first one set), the C and POSIX locales read as
// English. Names that read alike keep the order of their bytes, so the order is total and
// does not depend on the order they came in.
void SortNames(std::vector<std::string>& names);

// The text a name is read as: the name itself when it is UTF-8; otherwise its printable
// ASCII as it stands and every other byte as \xHH.
std::string ReadableName(std::string_view bytes);

}  // namespace belvane
