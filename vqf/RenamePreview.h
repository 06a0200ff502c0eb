#pragma once
// What renaming files by their tags would do, told without renaming anything: the companion's
// `rename --dry-run` and the window's "Rename from tags" preview ask the same looks, so both
// find the same names and the same clashes.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "io/FileSystem.h"
#include "io/RenameWithoutReplacing.h"
#include "vqf/HeaderSummary.h"
#include "vqf/NamePattern.h"

namespace belvane {

// `path` with its last part replaced by `name`: the folder stays as the path gave it.
std::string WithName(const std::string& path, const std::string& name);

// The name `pattern` gives the file at `path` from the tags it holds (NameFromTags); raises
// Error with the refusal, which keeps the name.
std::string NameGivenBy(const NamePattern& pattern, const HeaderSummary& held, const std::string& path);

// What the rename of one file would do.
struct PreviewedRename {
  // The path it would take; nothing when it keeps its name (its chooser gave none).
  std::optional<std::string> Renamed;
  // Why the rename would be refused: a name taken ("A file of the new name exists"), or one
  // only a copy could give a link or a file of several names (WhyRenameRefused).
  std::optional<std::string> Refusal;
};

// The files looked at in the order they would be renamed. A rename looks only when its turn
// has come, so each look counts the names the renames before it would take and let go; on a
// folder that ignores case (its file found under its name in another case), in any case.
class RenamePreview {
 public:
  explicit RenamePreview(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

  // Opens the file shown as `path` where `at` leads (a walk's file through its folder) as the
  // rename would in its turn, asks `choose` for its new name with the file open, and says
  // what that rename would meet. It writes nothing, so it takes no turn. Raises what opening
  // and looking at the file and its folder, or `choose`, raise.
  PreviewedRename Look(const std::string& path, const Place& at, const NameChooser& choose);
  PreviewedRename Look(const std::string& path, const NameChooser& choose) {
    return Look(path, path, choose);
  }

 private:
  // Whether no file, nor a rename before this one, holds the name `renamed`; on a folder that
  // ignores case, the file system finds an existing name in any case, and the names the renames
  // before would take are compared in any case too.
  bool MayTake(const Place& renamedAt, const std::string& folded);
  // Whether the folder of the file shown as `path`, at `at`, ignores case: the file is found
  // under its name with each letter's case turned. Asked once a folder.
  bool FoldsCase(const std::string& path, const Place& at);
  // `path` as its folder tells names apart: its letters in one case where it ignores case.
  static std::string Folded(const std::string& path, bool foldsCase);

  FileSystem& fileSystem_;
  std::set<std::string> taken_;
  std::set<std::string> freed_;
  // Each folder looked at, and whether it ignores case.
  std::map<std::string, bool> foldsCase_;
};

}  // namespace belvane
