#pragma once
// The companion's word when the disk stops answering, said once on standard error by a
// thread of its own that never waits on the disk, and the route Ctrl+C takes meanwhile: that
// thread alone takes SIGINT and SIGTERM, so they are seen while the main thread is stuck in
// a call the kernel will not interrupt for a signal that is handled.
#include <chrono>

namespace belvane::cli {

// How long a call may wait on the disk before the companion says so.
inline constexpr std::chrono::seconds kNoAnswerAfter{10};
// How long a call has waited when Ctrl+C no longer waits for it to come back, but ends the
// program at once, as the kernel then ends a process stuck on a disk: as a kill would, the
// file being written as it was. The same as the notice, so a slow stick's long flush is still
// stopped cleanly before its rename; a second Ctrl+C ends the program at once anyway.
inline constexpr std::chrono::seconds kStuckAfter = kNoAnswerAfter;

// Starts the watch, once, before any work; from then on threads this one starts leave Ctrl+C
// to the watch's thread as well.
void StartDiskNotice();

}  // namespace belvane::cli
