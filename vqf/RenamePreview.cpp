#include "vqf/RenamePreview.h"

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

PreviewedRename RenamePreview::Look(const std::string& path, const NameChooser& choose) {
  const DiskFilePtr file = fileSystem_.OpenReadOnly(path);
  const std::optional<std::string> name = choose(*file);
  file->Close();
  if (!name) return {};
  const std::string renamed = WithName(path, *name);
  if (!MayTake(renamed)) return {renamed, messages::kNameTaken};
  if (std::optional<std::string> why = WhyRenameRefused(fileSystem_, path)) return {renamed, std::move(why)};
  taken_.insert(renamed);
  freed_.erase(renamed);
  freed_.insert(path);
  taken_.erase(path);
  return {renamed, std::nullopt};
}

bool RenamePreview::MayTake(const std::string& renamed) {
  if (taken_.count(renamed) > 0) return false;
  return freed_.count(renamed) > 0 || !fileSystem_.LinkStatus(renamed);
}

}  // namespace belvane
