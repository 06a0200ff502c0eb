/*
 * Splits a path's last part by the ending's length, so "Song.VQF" gives "Song" and ".VQF", its
 * case kept.
 */
#include "vqf/Mask.h"

#include "io/Paths.h"

namespace belvane {

std::string StemOf(const std::string& path) {
  const std::string name = BaseNameOf(path);
  return MatchesVqfMask(name) ? name.substr(0, name.size() - kVqfEnding.size()) : name;
}

std::string VqfEndingOf(const std::string& path) {
  const std::string name = BaseNameOf(path);
  return MatchesVqfMask(name) ? name.substr(name.size() - kVqfEnding.size()) : std::string(kVqfEnding);
}

}  // namespace belvane
