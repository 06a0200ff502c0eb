#pragma once
// A broken promise found while fuzzing: say which, then stop so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

namespace belvane::fuzz {

inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "Broken: %s\n", promise);
  std::abort();
}

}  // namespace belvane::fuzz
