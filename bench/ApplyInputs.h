#pragma once
// JSON for `belvane-cli apply`, made from what `belvane-cli show --json` printed, so it has
// the keys and values show gives, however many keys that grows to.
#include <cstddef>
#include <string>

namespace belvane::bench {

// An array of `count` objects taken from `printed` in turn (one array, several one after
// another, or an object a line), each naming a file of its own that does not exist
// ("p0000000.vqf" ...), and last an object whose title is not text. apply refuses such
// input once it has read and checked all of it, before it looks at a single file, so
// running it times the parse alone.
std::string ObjectsEndingInFault(const std::string& printed, std::size_t count);

}  // namespace belvane::bench
