#pragma once
// JSON for `belvane-cli apply`, made from what `belvane-cli show --json` printed, so it has
// the keys and values show gives, however many keys that grows to.
#include <cstddef>
#include <string>

namespace belvane::bench {

// The two forms show prints: one array (--json), or an object a line (--jsonl).
enum class JsonForm { Array, Lines };

// An object whose title is not text, followed by `count` objects taken from `printed` in turn
// (one array, several one after another, or an object a line), each naming a file of its own
// ("p0000000.vqf" ...), all in `form`. apply looks at each object's file as the object is
// read, but at none once the input is refused; it still reads and checks the rest to name
// every fault. Running it on this times the reading alone. Written to `path` as it is made,
// since a million objects take most of a gigabyte.
void WriteObjectsAfterFault(const std::string& path, const std::string& printed, std::size_t count,
                            JsonForm form);

}  // namespace belvane::bench
