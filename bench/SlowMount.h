#pragma once
// The slow FUSE file system (bench/slow_fs.c) mounted over a folder for as long as the object
// lives: every request answered 1 ms late, either many at once or one at a time.
#include <sys/types.h>

#include <optional>
#include <string>

namespace belvane::bench {

enum class Requests { Overlapping, OneAtATime };

// Why nothing can be mounted here (slow_fs not built for want of libfuse3's headers, no
// /dev/fuse); empty when it can.
std::optional<std::string> WhyNoSlowMount(const std::string& slowFs);

class SlowMount {
 public:
  // Mounts `folder` at `mountPoint` (an empty folder) through `slowFs`; raises
  // std::runtime_error when it is not mounted within a few seconds.
  SlowMount(const std::string& slowFs, const std::string& folder, const std::string& mountPoint,
            Requests requests);
  ~SlowMount();
  SlowMount(const SlowMount&) = delete;
  SlowMount& operator=(const SlowMount&) = delete;

 private:
  std::string mountPoint_;
  pid_t server_ = -1;
};

}  // namespace belvane::bench
