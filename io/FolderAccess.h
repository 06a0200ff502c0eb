#pragma once
// Whether a process's user may change what a folder holds (make, rename and remove its
// entries), judged as the kernel judges it: from the folder's owner, group and mode, and its
// access ACL where it has one.
#include <optional>
#include <string>

#include "io/DiskFile.h"
#include "io/LockTable.h"

namespace belvane {

// The extended attribute that holds a POSIX access ACL.
inline constexpr const char* kAccessAclAttribute = "system.posix_acl_access";

// Whether `who` may write in and search the folder of `status`, whose access ACL is
// `accessList` as the attribute stores it (nothing without one; one that cannot be read
// leaves the mode to judge).
bool MayWriteFolder(const FileStatus& status, const std::optional<std::string>& accessList,
                    const ProcessCredentials& who);

}  // namespace belvane
