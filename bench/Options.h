#pragma once
// The options every benchmark program takes, so bench/run can pass them to each.
#include <CLI/CLI.hpp>

#include <string>

namespace belvane::bench {

struct CommonOptions {
  std::string cli = BELVANE_CLI_PATH;
  std::string workRoot = BELVANE_BENCH_WORK_ROOT;
  int runs = 7;
  // Work that takes well under a second gets more rounds, so its median settles.
  int QuickRuns() const { return runs * 3; }
};

inline void AddCommonOptions(CLI::App& app, CommonOptions& options) {
  app.add_option("--cli", options.cli, "belvane-cli to run")->capture_default_str();
  app.add_option("--work-dir", options.workRoot, "where the scratch files go (a disk, not tmpfs)")
      ->capture_default_str();
  app.add_option("--runs", options.runs, "timed rounds of each side")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
}

}  // namespace belvane::bench
