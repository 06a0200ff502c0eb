#pragma once
// A folder held open by its descriptor, so that whatever is reached through it stays in it: a
// folder swapped for a symbolic link, or for another folder, once it has been opened
// redirects nothing. A walk holds the folders of its current depth open and lets the others
// go; one let go, or closed to stay within the open-file limit, is opened again relative to
// its parent, never through a link, and refused unless it is still the same folder. Only a
// folder the user named (the walk's start) is opened again by the path it was named by,
// checked the same way.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "io/DiskFile.h"

namespace belvane {

namespace messages {
inline constexpr const char* kFolderMoved = "The folder is no longer where it was found";
}  // namespace messages

// An open descriptor, closed when the last holder lets go of it.
class FolderDescriptor {
 public:
  explicit FolderDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FolderDescriptor();
  FolderDescriptor(const FolderDescriptor&) = delete;
  FolderDescriptor& operator=(const FolderDescriptor&) = delete;

  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

using HeldDescriptor = std::shared_ptr<const FolderDescriptor>;

class Folder;
using FolderPtr = std::shared_ptr<Folder>;

class Folder {
 public:
  // The folder at `path` as the user named it, symbolic links followed.
  static FolderPtr OpenNamed(const std::string& path);
  // The entry `name` (a bare name, or "..") of `parent`, never through a symbolic link: a link
  // raises a SystemError of ELOOP, anything but a folder one of ENOTDIR.
  static FolderPtr OpenWithin(const FolderPtr& parent, const std::string& name);

  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // How the folder was reached, for messages: the named path, with each name walked joined.
  const std::string& Path() const { return path_; }
  const FileIdentity& Identity() const { return identity_; }

  // The folder's descriptor, open for as long as the holder keeps it. Opened again where it
  // was let go: relative to the parent (itself opened again where needed, up to the nearest
  // one still open) without following a link, and refused with kFolderMoved unless it is
  // still this folder.
  HeldDescriptor Descriptor();
  // Lets go of the descriptor until it is next needed; while a holder keeps it (a file read
  // ahead), it stays the folder's, so the folder is not opened again meanwhile.
  void Close();

 private:
  Folder(FolderPtr parent, std::string name, std::string path);

  // Opens the folder for the first time; `parent` is empty for one named by its path.
  void OpenFirst(const HeldDescriptor& parent);
  HeldDescriptor HeldNow();
  HeldDescriptor Reopen(const HeldDescriptor& parent);
  int OpenDescriptor(const HeldDescriptor& parent);
  HeldDescriptor Adopt(HeldDescriptor descriptor);
  // Under the lock of the open folders: lets go of the least recently used one's descriptor
  // into `released`. False where none is held.
  static bool LetGoOfLeastUsed(std::vector<HeldDescriptor>& released);

  FolderPtr parent_;
  // In the parent, or the path as named where there is none.
  const std::string name_;
  const std::string path_;
  FileIdentity identity_;
  HeldDescriptor descriptor_;
  // Where it stands among the open folders, the most recently used first.
  std::list<Folder*>::iterator used_;
  bool listed_ = false;
};

// How many folders are held open at most, beside those their holders keep: a quarter of the
// open-file limit, up to 128. Tests lower it.
std::size_t OpenFolderBudget();
void SetOpenFolderBudget(std::size_t budget);

}  // namespace belvane
