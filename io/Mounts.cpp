#include "io/Mounts.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace belvane {

bool SomeFileSystemMountedTwice() {
  std::ifstream table("/proc/self/mountinfo");
  if (!table) return true;
  std::set<std::string> devices;
  for (std::string line; std::getline(table, line);) {
    // The mount's id, its parent's, then the device as major:minor.
    std::istringstream fields(line);
    std::string id;
    std::string parent;
    std::string device;
    if (!(fields >> id >> parent >> device)) return true;
    if (!devices.insert(device).second) return true;
  }
  return table.bad();
}

}  // namespace belvane
