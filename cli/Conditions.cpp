/*
 * Turns each --if expression into a key's row, a test and a text, then tells for one file whether
 * they all hold. Parsing the command line fills the raw expressions, and Read must run after it
 * and before HoldFor, which looks only at what Read kept. A condition refers to its key by row, so
 * the values it is tested on must stand in the order of show's keys.
 */
#include "cli/Conditions.h"

#include <algorithm>

#include "cli/Glob.h"
#include "cli/Messages.h"
#include "cli/ShowOutput.h"
#include "vqf/Template.h"

namespace belvane::cli {
namespace {

constexpr const char* kIfOption = "--if";
constexpr const char* kNotACondition = "is no condition; give KEY=TEXT, KEY!=TEXT or KEY~GLOB";

}  // namespace

std::optional<Condition> ReadCondition(const std::string& expression, std::string& refusal) {
  // The first of the three characters splits the expression, so the text may hold more of them:
  // `title=a=b` compares title with `a=b`.
  const std::size_t at = expression.find_first_of("=!~");
  const bool differs = at != std::string::npos && expression[at] == '!';
  // A `!` counts only with `=` right after it, so `title!` and `title!x` are refused, as is an
  // expression with no key before the sign.
  if (at == std::string::npos || at == 0 || (differs && expression.compare(at, 2, "!=") != 0)) {
    refusal = kNotACondition;
    return std::nullopt;
  }
  const std::string key = expression.substr(0, at);
  const std::optional<std::size_t> row = ShowKeyRow(key);
  if (!row) {
    refusal = key + messages::kNamesNoKey + ShowKeyList();
    return std::nullopt;
  }
  Condition condition;
  condition.Row = *row;
  condition.What = expression[at] == '~' ? Condition::Test::Matches
                   : differs             ? Condition::Test::Differs
                                         : Condition::Test::Equals;
  // In `title!=x` the sign stands at 5, so the text starts at 7. It may be empty.
  condition.Text = expression.substr(at + (differs ? 2 : 1));
  return condition;
}

bool Holds(const Condition& condition, const std::vector<std::string>& cells) {
  // The row is not checked here: `cells` must hold a value for each of show's keys.
  const std::string& value = cells[condition.Row];
  switch (condition.What) {
    case Condition::Test::Equals:
      return value == condition.Text;
    case Condition::Test::Differs:
      return value != condition.Text;
    case Condition::Test::Matches:
      return GlobMatches(condition.Text, value);
  }
  return false;
}

void Conditions::AddOption(CLI::App& command) {
  // Each --if takes exactly one value, so a FILE after it is not read as a second expression, and
  // repeated ones are all kept.
  command
      .add_option(kIfOption, given_, "Take only the files where EXPR holds: KEY=TEXT, KEY!=TEXT or KEY~GLOB")
      ->type_name("EXPR")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

bool Conditions::Read() {
  bool valid = true;
  // Reading again starts afresh instead of doubling the conditions.
  conditions_.clear();
  for (const std::string& expression : given_) {
    std::string refusal;
    if (std::optional<Condition> condition = ReadCondition(expression, refusal)) {
      conditions_.push_back(std::move(*condition));
    } else {
      ReportAbout(std::string(kIfOption) + "=" + expression, refusal);
      valid = false;
    }
  }
  return valid;
}

bool Conditions::HoldFor(const ShownFile& file) const {
  // With no condition the file's values are not even worked out.
  if (conditions_.empty()) return true;
  // Kept from file to file on each thread, so their room is made once and files looked at
  // together each have their own.
  thread_local std::vector<std::string> cells;
  ValueTexts(file, cells);
  return std::all_of(conditions_.begin(), conditions_.end(),
                     [&](const Condition& condition) { return Holds(condition, cells); });
}

}  // namespace belvane::cli
