#pragma once
// --if=EXPR of show, write, rename and apply: which files a command takes. EXPR is KEY=TEXT,
// KEY!=TEXT or KEY~GLOB (cli/Glob.h) over the keys of show --json, each compared with the
// key's value as ValueTexts gives it, so a tag the file lacks, and null, equal the empty text.
// Every --if given must hold; a file for which one does not is passed over without a word.
#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/ShowSchema.h"

namespace belvane::cli {

struct Condition {
  enum class Test { Equals, Differs, Matches };
  std::size_t Row = 0;  // of kShowKeys
  Test What = Test::Equals;
  std::string Text;
};

// One --if's EXPR; nothing, with `refusal` saying why, when it is no condition.
std::optional<Condition> ReadCondition(const std::string& expression, std::string& refusal);

// Whether `condition` holds for a file whose values are `cells`, as ValueTexts gives them.
bool Holds(const Condition& condition, const std::vector<std::string>& cells);

class Conditions {
 public:
  // Registers --if=EXPR, which may be given any number of times.
  void AddOption(CLI::App& command);
  // Reads every --if given; false, after saying on standard error what is wrong with each
  // that is no condition.
  bool Read();
  bool Any() const { return !conditions_.empty(); }
  // Whether every condition holds for `file` as show reads it.
  bool HoldFor(const ShownFile& file) const;

 private:
  std::vector<std::string> given_;
  std::vector<Condition> conditions_;
};

}  // namespace belvane::cli
