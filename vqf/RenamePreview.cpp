/*
 * Plays renames through one at a time without changing any name on disk. Each look tests the
 * chosen name against the disk and against what earlier looks took and freed, then records its own
 * effect. One object must therefore see the files in renaming order; a refused look records
 * nothing.
 */
#include "vqf/RenamePreview.h"

#include <cctype>

#include "io/IoError.h"
#include "io/Paths.h"

namespace belvane {

std::string WithName(const std::string& path, const std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

std::string NameGivenBy(const NamePattern& pattern, const HeaderSummary& held, const std::string& path) {
  NameOfTags named = NameFromTags(pattern, held, path);
  if (named.Name.empty()) throw Error(named.Refusal);
  return std::move(named.Name);
}

PreviewedRename RenamePreview::Look(const std::string& path, const Place& at, const NameChooser& choose) {
  const DiskFilePtr file = fileSystem_.OpenReadOnly(at);
  const std::optional<std::string> name = choose(*file);
  file->Close();
  if (!name) return {};
  const std::string renamed = WithName(path, *name);
  const bool foldsCase = FoldsCase(path, at);
  const std::string folded = Folded(renamed, foldsCase);
  if (!MayTake(EntryIn(FolderOf(at), *name), folded)) return {renamed, messages::kNameTaken};
  if (std::optional<std::string> why = WhyRenameRefused(fileSystem_, at)) return {renamed, std::move(why)};
  const std::string left = Folded(path, foldsCase);
  // After a.vqf becomes b.vqf, a later file may take a.vqf, though the disk still holds it, but
  // not b.vqf.
  taken_.insert(folded);
  freed_.erase(folded);
  freed_.insert(left);
  taken_.erase(left);
  return {renamed, std::nullopt};
}

bool RenamePreview::MayTake(const Place& renamedAt, const std::string& folded) {
  if (taken_.count(folded) > 0) return false;
  return freed_.count(folded) > 0 || !fileSystem_.LinkStatus(renamedAt);
}

bool RenamePreview::FoldsCase(const std::string& path, const Place& at) {
  const std::string folder = DirectoryOf(path);
  if (const auto known = foldsCase_.find(folder); known != foldsCase_.end()) return known->second;
  // A song's name has letters to turn, in its ".vqf" at least.
  std::string turned = BaseNameOf(path);
  for (char& c : turned) {
    const auto letter = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(letter) ? std::tolower(letter) : std::toupper(letter));
  }
  const std::optional<FileStatus> as = fileSystem_.LinkStatus(at);
  const std::optional<FileStatus> turnedAs = fileSystem_.LinkStatus(EntryIn(FolderOf(at), turned));
  // Finding the turned name is not enough: a folder that tells case apart may hold both "a.vqf"
  // and "A.VQF", so the identities must match.
  const bool folds = as && turnedAs && as->Identity == turnedAs->Identity;
  foldsCase_.emplace(folder, folds);
  return folds;
}

// The folder part is lowered too, so the result serves only as a key for comparing, not as a path
// to open or show.
std::string RenamePreview::Folded(const std::string& path, bool foldsCase) {
  if (!foldsCase) return path;
  std::string folded = path;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace belvane
