/*
 * Fills an Inspection from a file and lists the keys its values go by. Inspect clears what the
 * last file left, then turns a failure into a message instead of letting it out. ShowKeys takes
 * its list from the same VisitFields walk that the output forms use, so the two cannot drift
 * apart.
 */
#include "cli/ShowFields.h"

#include <exception>

#include "cli/FileNaming.h"
#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

// Notes each key, for the list of them all.
struct KeyList {
  std::vector<std::string> Keys;
  void Path(std::string_view key, const std::string&) { Keys.emplace_back(key); }
  // Noted even when there is no value, so the list does not depend on any file.
  void PathBytes(std::string_view key, const std::string&, bool) { Keys.emplace_back(key); }
  void Text(std::string_view key, std::string_view) { Keys.emplace_back(key); }
  void HeldText(std::string_view key, const std::string*) { Keys.emplace_back(key); }
  void MaybeText(std::string_view key, std::optional<std::string_view>) { Keys.emplace_back(key); }
  void Flag(std::string_view key, bool) { Keys.emplace_back(key); }
  void Integer(std::string_view key, std::optional<std::int64_t>) { Keys.emplace_back(key); }
  void Seconds(std::string_view key, std::optional<double>) { Keys.emplace_back(key); }
  void Chunks(std::string_view key, const std::vector<ChunkEntry>&) { Keys.emplace_back(key); }
  void Message(std::string_view key, const std::optional<std::string>&) { Keys.emplace_back(key); }
};

}  // namespace

void Inspect(const std::string& path, Inspection& inspection) {
  inspection.File = path;
  inspection.FileIsUtf8 = IsUtf8(path);
  inspection.Summary.Clear();
  inspection.Error.reset();
  const TemporaryFileGuard guard(path);
  if (guard.HeldByAnotherWriter()) {
    // The header is not read in this case, so the summary stays cleared.
    inspection.Error = std::string(kWrittenByAnotherWriter);
    return;
  }
  try {
    InspectHeader(path, inspection.Summary);
  } catch (const std::exception& error) {
    inspection.Error = error.what();
  }
}

const std::vector<std::string>& ShowKeys() {
  static const std::vector<std::string> keys = [] {
    KeyList list;
    // An empty Inspection is enough, as VisitFields visits the same keys whatever the values are.
    VisitFields(Inspection(), list);
    return std::move(list.Keys);
  }();
  return keys;
}

}  // namespace belvane::cli
