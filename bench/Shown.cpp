/*
 * Runs the command once and keeps its output together with the folder, names and arguments behind
 * it, so that LimitArguments can later name the same files in the same order.
 */
#include "bench/Shown.h"

#include "bench/Fixtures.h"
#include "bench/Spawn.h"

namespace belvane::bench {

Shown ShowOnce(const std::string& cli, const std::string& folder, std::vector<std::string> names,
               const std::string& printed) {
  Shown shown;
  shown.folder = folder;
  shown.names = std::move(names);
  // Built from shown.names, as `names` has been moved from by now.
  shown.show = Prefixed({"show", "--json"}, shown.names);
  shown.printed = printed;
  WriteText(shown.printed, OutputOf(cli, shown.show, shown.folder));
  return shown;
}

std::vector<std::string> LimitArguments(const Shown& shown) { return Prefixed({shown.printed}, shown.names); }

}  // namespace belvane::bench
