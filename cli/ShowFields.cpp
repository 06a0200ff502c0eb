#include "cli/ShowFields.h"

#include <exception>

#include "cli/FileNaming.h"
#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

// Notes each key, for the list of them all.
struct KeyList {
  std::vector<std::string> Keys;
  void Path(const char* key, const std::string&) { Keys.emplace_back(key); }
  void PathBytes(const char* key, const std::string&, bool) { Keys.emplace_back(key); }
  void Text(const char* key, std::string_view) { Keys.emplace_back(key); }
  void HeldText(const char* key, const std::string*) { Keys.emplace_back(key); }
  void MaybeText(const char* key, std::optional<std::string_view>) { Keys.emplace_back(key); }
  void Flag(const char* key, bool) { Keys.emplace_back(key); }
  void Integer(const char* key, std::optional<std::int64_t>) { Keys.emplace_back(key); }
  void Seconds(const char* key, std::optional<double>) { Keys.emplace_back(key); }
  void Chunks(const char* key, const std::vector<ChunkEntry>&) { Keys.emplace_back(key); }
  void Message(const char* key, const std::optional<std::string>&) { Keys.emplace_back(key); }
};

}  // namespace

void Inspect(const std::string& path, Inspection& inspection) {
  inspection.File = path;
  inspection.FileIsUtf8 = IsUtf8(path);
  inspection.Summary = HeaderSummary();
  inspection.Error.reset();
  const TemporaryFileGuard guard(path);
  if (guard.HeldByAnotherWriter()) {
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
    VisitFields(Inspection(), list);
    return std::move(list.Keys);
  }();
  return keys;
}

}  // namespace belvane::cli
