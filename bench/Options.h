#pragma once
// The options every benchmark program takes, so bench/run can pass them to each.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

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

// An option giving a size or a count of at least 1, its default shown in the help.
inline CLI::Option* AddSizeOption(CLI::App& app, const std::string& name, int& value,
                                  const std::string& description) {
  return app.add_option(name, value, description)->capture_default_str()->check(CLI::PositiveNumber);
}

// Whether benchmark `number` is to run, given the numbers asked for (none: all of them).
inline bool Chosen(const std::vector<int>& only, int number) {
  return only.empty() || std::find(only.begin(), only.end(), number) != only.end();
}

}  // namespace belvane::bench
