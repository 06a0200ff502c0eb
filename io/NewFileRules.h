#pragma once
// What a file this process creates in a folder would be: whether it may be created there,
// which owner it would show, and whether it may be given another (the system's rule). The
// replacement asks the rule of the file it created; a dry run, which creates nothing, asks it
// of the file it would create.
#include <string>

#include "io/DiskFile.h"
#include "io/Place.h"

namespace belvane {

// Whether the system's rule lets this process give a file that shows `shown`'s owner and
// group the owner `owner` and group `group`: nothing to change, the privilege to give files
// away (CAP_CHOWN), or, for a group alone, a file of its own and membership of that group.
bool MayGiveFile(const FileStatus& shown, unsigned owner, unsigned group);

// The owner and group a file this process creates in `directory` would show, for a file
// there that shows `like`: the process's effective user, and the folder's group where the
// folder is set-group-ID, else the process's effective group. Where every file shows the
// mount's owner (vfat, exfat) or a FUSE daemon decides, `like`'s own, since the file there
// shows what every other one does. Raises what looking at the folder raises.
FileStatus NewFileOwnership(const Place& directory, const FileStatus& like);

// Raises the error creating a file in `directory` would meet for want of the right to write
// there ("File access denied"), as the system judges this process's effective user, groups
// and the folder's access list.
void RequireFolderWritable(const Place& directory);

}  // namespace belvane
