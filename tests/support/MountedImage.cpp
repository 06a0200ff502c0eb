/*
 * Creates an image file, formats it and tries to mount it, noting an expected refusal in why_
 * rather than throwing. The constructor runs Mount, which turns to MountThroughFuse when the
 * kernel is not to be asked or refuses. Success sets mounted_ and how_, and Release reads mounted_
 * and loopDevice_ to undo what was done.
 */
#include "tests/support/MountedImage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "tests/support/RunProcess.h"

namespace belvane::testing {
namespace {

constexpr const char* kMount = "/usr/bin/mount";
constexpr const char* kUmount = "/usr/bin/umount";
constexpr const char* kLosetup = "/usr/sbin/losetup";

// Cuts whitespace at the end only: "/dev/loop0\n" becomes "/dev/loop0". The cast matters because
// isspace is undefined for negative char values.
std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

const ImageKind kExt4Image{"Ext4", "/usr/sbin/mkfs.ext4", {"-q"}, "ext4", {}};

void PrintTo(const ImageKind& kind, std::ostream* out) { *out << kind.name; }

MountedImage::MountedImage(const ImageKind& kind, const std::string& mountOptions) {
  try {
    Mount(kind, mountOptions);
  } catch (...) {
    // A constructor that throws never has its destructor run, so a mount or loop device already
    // made is undone here.
    Release();
    throw;
  }
}

MountedImage::~MountedImage() { Release(); }

void MountedImage::Mount(const ImageKind& kind, const std::string& mountOptions) {
  if (::geteuid() != 0) {
    why_ = "only root may mount an image";
    return;
  }
  if (::access(kind.mkfs, X_OK) != 0) {
    why_ = std::string(kind.mkfs) + " is not installed";
    return;
  }
  // Another user reaches the mount through the scratch folder.
  if (::chmod(scratch_.Path().c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
  image_ = scratch_.File("image");
  std::filesystem::create_directory(Path());
  WriteWholeFile(image_, "");
  // Grows the empty file to 64 * 1,048,576 = 67,108,864 bytes for mkfs to format.
  std::filesystem::resize_file(image_, std::uintmax_t{64} << 20);
  std::vector<std::string> args = kind.mkfsOptions;
  args.push_back(image_);
  const ProcessResult made = RunProcess(kind.mkfs, args);
  if (made.exitCode != 0) {
    why_ = std::string(kind.mkfs) + " failed: " + made.err;
    return;
  }
  if (!kind.kernelType) {
    why_ = "asked for through FUSE";
    if (::access(kind.fuse.program, X_OK) != 0) {
      why_ += ", and " + std::string(kind.fuse.program) + " is not installed";
      return;
    }
    MountThroughFuse(kind.fuse, mountOptions);
    return;
  }
  // -i: the kernel's own driver, never a mount helper that might be FUSE in disguise.
  const ProcessResult kernel =
      RunProcess(kMount, {"-i", "-t", kind.kernelType, "-o", "loop," + mountOptions, image_, Path()});
  if (kernel.exitCode == 0) {
    mounted_ = true;
    how_ = std::string("the kernel's ") + kind.kernelType;
    return;
  }
  // This text stays even if FUSE then succeeds, so Mounted(), not an empty WhyNot(), tells the
  // outcome.
  why_ = "the kernel cannot mount the image: " + Trimmed(kernel.err);
  if (!kind.fuse.program) return;
  if (::access(kind.fuse.program, X_OK) != 0) {
    why_ += "; and " + std::string(kind.fuse.program) + " is not installed";
    return;
  }
  MountThroughFuse(kind.fuse, mountOptions);
}

void MountedImage::MountThroughFuse(const FuseDriver& fuse, const std::string& mountOptions) {
  std::string device = image_;
  if (fuse.onLoopDevice) {
    const ProcessResult attached = RunProcess(kLosetup, {"-f", "--show", image_});
    if (attached.exitCode != 0) {
      why_ += "; and no loop device: " + Trimmed(attached.err);
      return;
    }
    // Kept before the driver runs, so Release detaches the device even when the mount fails.
    loopDevice_ = Trimmed(attached.out);
    device = loopDevice_;
  }
  std::vector<std::string> args = fuse.arguments;
  // The option strings are joined as they are, so a non-empty fuse.options must end in a comma:
  // "allow_other," and "ro" give "allow_other,ro".
  args.insert(args.end(), {"-o", fuse.options + mountOptions, device, Path()});
  const ProcessResult mounted = RunProcess(fuse.program, args);
  if (mounted.exitCode != 0) {
    why_ += "; and " + std::string(fuse.program) + " failed: " + Trimmed(mounted.err);
    return;
  }
  mounted_ = true;
  how_ = fuse.program;
}

// Unmounts before detaching, since a mounted device is in use; scratch_ is destroyed only after
// the destructor's body. Resetting both fields makes a second call do nothing.
void MountedImage::Release() {
  if (mounted_) {
    // A lazy unmount still takes the mount away when something holds it open.
    if (RunProcess(kUmount, {Path()}).exitCode != 0) RunProcess(kUmount, {"-l", Path()});
    mounted_ = false;
  }
  if (!loopDevice_.empty()) {
    // A device the driver still holds is detached as soon as it lets go.
    RunProcess(kLosetup, {"-d", loopDevice_});
    loopDevice_.clear();
  }
}

}  // namespace belvane::testing
