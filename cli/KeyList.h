#pragma once
// A --keys=LIST as show and write take it: key names separated by commas, such as
// "file,author,title".
#include <string>
#include <vector>

namespace belvane::cli {

// The names in `list`, in its order; an empty name (two commas in a row) is kept, for the
// caller to refuse as the key it is not.
std::vector<std::string> KeyNames(const std::string& list);

}  // namespace belvane::cli
