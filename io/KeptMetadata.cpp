#include "io/KeptMetadata.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "io/IoError.h"

namespace belvane {
namespace {

using Names = std::optional<std::vector<std::string>>;

bool Holds(const Names& names, const std::string& name) {
  return names && std::find(names->begin(), names->end(), name) != names->end();
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The POSIX ACL and its kin live under "system.".
bool IsAccessList(const std::string& name) { return StartsWith(name, "system."); }

// The access ACL a folder's default ACL gives every new file in it.
constexpr const char* kAccessListAttribute = "system.posix_acl_access";

// Attributes only a privileged process may set, such as a security label; an ordinary
// writer keeps what it may.
bool IsPrivileged(const std::string& name) {
  return StartsWith(name, "security.") || StartsWith(name, "trusted.");
}

bool RefusedForLackOfPrivilege(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

// How file systems that show one mode for every file (vfat, some FUSE ones) refuse a chmod.
bool CannotKeepMode(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool Widens(unsigned shown, unsigned source) { return (shown & ~source & 07777u) != 0; }

// Runs `step` on an attribute and lets a privileged one that may not be touched go.
template <typename Step>
void OnAttribute(const std::string& name, Step step) {
  try {
    step();
  } catch (const SystemError& error) {
    if (IsAccessList(name)) throw IoError(messages::kCannotKeepAccessList);
    if (IsPrivileged(name) && RefusedForLackOfPrivilege(error.Number())) return;
    throw;
  } catch (const IoError&) {
    if (IsAccessList(name)) throw IoError(messages::kCannotKeepAccessList);
    throw;
  }
}

// A new file may take a security label, or an ACL from the folder's default ACL; neither may
// reach the new version unless the old one had it.
void ClearOtherAttributes(DiskFile& temp, const Names& wanted) {
  const Names present = temp.AttributeNames();
  if (!present) return;
  for (const auto& name : *present) {
    if (!Holds(wanted, name)) OnAttribute(name, [&] { temp.RemoveAttribute(name); });
  }
}

void CopyAttributes(DiskFile& source, DiskFile& temp, const Names& wanted) {
  if (!wanted) return;
  for (const auto& name : *wanted) {
    const std::optional<std::string> value = source.Attribute(name);
    if (value) OnAttribute(name, [&] { temp.SetAttribute(name, *value); });
  }
}

// How the system refuses a change that only the owner or root may make (a time) or only root
// (an owner): not privileged, not a member of the group, or nothing of the kind to change.
bool MayNotChange(int error) { return RefusedForLackOfPrivilege(error) || error == ENOSYS; }

// Makes the change, or refuses the file with `refusal` where the system will not make it.
template <typename Change>
void KeepOrRefuse(const char* refusal, Change change) {
  try {
    change();
  } catch (const SystemError& error) {
    if (MayNotChange(error.Number())) throw IoError(refusal);
    throw;
  }
}

bool NeedsNewOwner(const FileStatus& shown, const FileStatus& like) {
  return shown.Owner != like.Owner || shown.Group != like.Group;
}

// What a refusal names: the owner, unless it stays and the group alone is to change.
const char* OwnerRefusal(const FileStatus& shown, const FileStatus& like) {
  return shown.Owner == like.Owner ? messages::kCannotKeepGroup : messages::kCannotKeepOwner;
}

// The file system may still refuse what the system's rule allowed.
void KeepOwner(DiskFile& temp, const FileStatus& shown, const FileStatus& like) {
  if (!NeedsNewOwner(shown, like)) return;
  KeepOrRefuse(OwnerRefusal(shown, like), [&] { temp.SetOwner(like.Owner, like.Group); });
}

// Where the file system will not set a time (vfat, for anyone but the mount's owner), the file
// is refused rather than given a time it did not have.
void KeepModificationTime(DiskFile& temp, const FileStatus& like) {
  KeepOrRefuse(messages::kCannotKeepModificationTime, [&] { temp.SetModificationTime(like.Modified); });
}

// After the owner, because a change of owner clears the set-id bits.
void KeepPermissions(DiskFile& temp, const FileStatus& like) {
  try {
    temp.SetPermissions(like.Permissions);
  } catch (const SystemError& error) {
    if (!CannotKeepMode(error.Number()) || Widens(temp.Status().Permissions, like.Permissions)) throw;
  }
}

}  // namespace

// A new version that belonged to its writer would lock the owner out of their own file, the
// more so as its ACL's owner entry would then mean the writer. Asked before anything is
// written, so a refusal costs no copy, and without giving the file away yet: it stays its
// creator's alone until it holds the new version. Where every file shows the mount's owner
// (vfat, exfat), the new one shows it too, and nothing has to change.
void RequireOwnerKeepable(const FileStatus& shown, const FileStatus& like,
                          const std::function<bool()>& mayGive) {
  if (NeedsNewOwner(shown, like) && !mayGive()) throw IoError(OwnerRefusal(shown, like));
}

void RequireOwnerKeepable(DiskFile& made, const FileStatus& shown, const FileStatus& like) {
  RequireOwnerKeepable(shown, like, [&] { return made.MaySetOwner(like.Owner, like.Group); });
}

void ClearInheritedAccessList(DiskFile& temp) {
  if (Holds(temp.AttributeNames(), kAccessListAttribute)) temp.RemoveAttribute(kAccessListAttribute);
}

void KeepMetadataOf(DiskFile& source, DiskFile& made, const FileStatus& shown, const FileStatus& like,
                    bool keepModificationTime) {
  const Names wanted = source.AttributeNames();
  ClearOtherAttributes(made, wanted);
  // The mode before the ACL, so the ACL's mask stands.
  KeepOwner(made, shown, like);
  KeepPermissions(made, like);
  CopyAttributes(source, made, wanted);
  // Last, since every write moves it.
  if (keepModificationTime) KeepModificationTime(made, like);
}

}  // namespace belvane
