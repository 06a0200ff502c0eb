#pragma once
// A file-system image made with mkfs and mounted in a temporary folder until destruction,
// by the kernel through a loop device where it can, else through a FUSE driver. Only root
// may mount one; where neither way works, WhyNot says why.
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace belvane::testing {

// A FUSE driver that mounts the image where the kernel cannot.
struct FuseDriver {
  const char* program = nullptr;
  // Arguments, then options put before the mount's own.
  std::vector<std::string> arguments;
  const char* options = "";
  // Whether the driver reads a loop device rather than the image itself.
  bool onLoopDevice = false;
};

struct ImageKind {
  const char* name;
  const char* mkfs;
  std::vector<std::string> mkfsOptions;
  const char* kernelType;
  FuseDriver fuse;
};

void PrintTo(const ImageKind& kind, std::ostream* out);

// Plain ext4, as most Linux disks are.
extern const ImageKind kExt4Image;

class MountedImage {
 public:
  MountedImage(const ImageKind& kind, const std::string& mountOptions);
  ~MountedImage();
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_; }
  std::string Path() const { return scratch_.File("mount"); }
  // How it was mounted, for a failure's message.
  const std::string& How() const { return how_; }

 private:
  void Mount(const ImageKind& kind, const std::string& mountOptions);
  void MountThroughFuse(const FuseDriver& fuse, const std::string& mountOptions);
  void Release();

  // In /tmp, which every user may enter, wherever $TMPDIR points.
  TempDir scratch_{"/tmp"};
  std::string image_;
  std::string loopDevice_;
  bool mounted_ = false;
  std::string why_;
  std::string how_;
};

}  // namespace belvane::testing
