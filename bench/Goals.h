#pragma once
// The limits and goals shared by more than one benchmark program, each held in one place.
namespace belvane::bench {

// show --json of many files against the first 4 KiB of each, read by plain C.
constexpr const char* kHeadsLimit = "first 4 KiB of each";
constexpr double kHeadsInspectionGoal = 2.0;
// show --json of many files against show_limit, the same system calls and bytes in plain C.
constexpr const char* kShowLimit = "C, same system calls and bytes";
constexpr double kInspectionGoal = 1.3;

}  // namespace belvane::bench
