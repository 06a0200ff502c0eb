/*
 * Checks a command line against the program's CLI11 definitions and builds the vector CLI11 is to
 * parse. One Scan walks argv from left to right: the first plain argument switches it from the
 * program's options to those of a subcommand, and the walk ends at the first fault. Rules between
 * options are checked after the walk, once the given ones are known. A fault is returned in the
 * result, not raised, and RefuseUsage turns it into a message and an exit status.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <string_view>

#include "cli/Messages.h"
#include "cli/Output.h"
#include "vqf/JoinedList.h"

namespace belvane::cli {
namespace {

// Option groups are subcommands without a name in CLI11; leaving them out keeps blanks out of the
// lists shown to the user.
std::vector<const CLI::App*> Subcommands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App* subcommand) {
    return !subcommand->get_disabled() && !subcommand->get_name().empty();
  });
}

// "--name" or "-n"; a positional's name matches no argument.
const CLI::Option* OptionNamed(const CLI::App& app, const std::string& name) {
  const bool longName = name.size() > 2 && name.rfind("--", 0) == 0;
  const bool shortName = name.size() == 2 && name[0] == '-' && name[1] != '-';
  if (!longName && !shortName) return nullptr;
  const CLI::Option* option = app.get_option_no_throw(name);
  return option != nullptr && option->nonpositional() ? option : nullptr;
}

// How many plain arguments the subcommand takes at most.
std::size_t PositionalRoom(const CLI::App& scope) {
  // Summed as std::size_t because CLI11 gives a positional of unlimited length a very large
  // maximum, and a few of those would overflow an int.
  std::size_t room = 0;
  for (const CLI::Option* option : scope.get_options()) {
    if (option->nonpositional()) continue;
    room += static_cast<std::size_t>(std::max(option->get_items_expected_max(), 0));
  }
  return room;
}

bool IsTopLevel(const CLI::App& scope) { return scope.get_parent() == nullptr; }

std::string HelpPointer(const CLI::App& scope) {
  return IsTopLevel(scope) ? "belvane-cli help lists the subcommands"
                           : "belvane-cli help " + scope.get_name() + " lists its options";
}

std::string NotAnOption(const CLI::App& scope) {
  return "not an option of " + (IsTopLevel(scope) ? std::string("belvane-cli itself") : scope.get_name());
}

// Scans one command line. Each fault found ends the scan; the first is the one reported.
class Scan {
 public:
  Scan(const CLI::App& app, int argc, const char* const* argv) : app_(app), argc_(argc), argv_(argv) {}

  ParserInput Run() {
    for (index_ = 1; index_ < argc_ && !input_.Problem; ++index_) Take(argv_[index_]);
    // Help and the version come first, whatever else is wrong, as the parser gives them.
    if (input_.Problem && AsksForHelp()) {
      // The walk stopped at the fault, so the vector is incomplete. It is rebuilt from argv as
      // typed, already last first, which is why this path skips the reversal below.
      input_.Problem.reset();
      input_.Arguments.clear();
      for (int i = argc_ - 1; i >= 1; --i) input_.Arguments.emplace_back(argv_[i]);
      return std::move(input_);
    }
    if (!input_.Problem && scope_ == &app_ && !asksForHelp_)
      Refuse("", "no subcommand given; the subcommands are " + SubcommandList(app_));
    // Waits for the whole line, since an option may come before the one it needs.
    if (!input_.Problem) CheckPairs();
    std::reverse(input_.Arguments.begin(), input_.Arguments.end());
    return std::move(input_);
  }

 private:
  void Take(const std::string& argument) {
    // A pending value is taken before its look is considered: in "--title -- x" the "--" is the
    // title and does not end the options. After a real "--", plain arguments still count towards
    // the subcommand's room.
    if (valueNext_ || optionsEnded_) {
      valueNext_ = false;
      if (optionsEnded_) Positional(argument);
      input_.Arguments.push_back(argument);
      return;
    }
    if (argument == "--") {
      optionsEnded_ = true;
    } else if (argument.rfind("--", 0) == 0) {
      // Returns because LongOption adds to the vector itself, sometimes two entries for one
      // argument; the other branches share the push below.
      return LongOption(argument);
    } else if (argument.size() > 1 && argument[0] == '-') {
      ShortOptions(argument);
    } else {
      Positional(argument);
    }
    input_.Arguments.push_back(argument);
  }

  void LongOption(const std::string& argument) {
    // Only the first "=" separates: "--title=a=b" is --title with the value "a=b". Without one,
    // substr takes the whole argument as the name.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const CLI::Option* option = OptionNamed(*scope_, name);
    if (option == nullptr) return Refuse(name, NotAnOption(*scope_) + "; " + HelpPointer(*scope_));
    Note(*option, name);
    const bool valueGiven = equals != std::string::npos;
    if (!TakesValue(*option)) {
      // An empty value is let through, so for an option without values "--name=" passes and
      // "--name=1" is refused.
      if (valueGiven && equals + 1 < argument.size()) return Refuse(argument, name + " takes no value");
      input_.Arguments.push_back(argument);
      return;
    }
    if (valueGiven && equals + 1 == argument.size()) {
      input_.Arguments.push_back(name);
      input_.Arguments.emplace_back();
      return;
    }
    if (!valueGiven) NeedValue(name);
    input_.Arguments.push_back(argument);
  }

  // "-qr" is -q and -r; the first letter that takes a value takes the rest, or the next
  // argument.
  void ShortOptions(const std::string& argument) {
    // If only -t takes a value, "-qtx" passes over q and stops at t with "x" as its value, while
    // "-qt" ends at t and so claims the next argument.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const std::string name{'-', argument[at]};
      const CLI::Option* option = OptionNamed(*scope_, name);
      if (option == nullptr) {
        return Refuse(argument, NotAnOption(*scope_) +
                                    " (a file whose name begins with - goes after --, or as ./" + argument +
                                    ")");
      }
      Note(*option, name);
      if (!TakesValue(*option)) continue;
      if (at + 1 == argument.size()) NeedValue(name);
      return;
    }
  }

  // The subcommand's own name is not counted: with room for one argument, the second plain one
  // after it makes positionals_ 2 and is refused.
  void Positional(const std::string& argument) {
    if (scope_ == &app_) {
      const CLI::App* subcommand = SubcommandNamed(app_, argument);
      if (subcommand == nullptr)
        return Refuse(argument, "no such subcommand; the subcommands are " + SubcommandList(app_));
      scope_ = subcommand;
      positionalRoom_ = PositionalRoom(*subcommand);
      return;
    }
    if (++positionals_ > positionalRoom_)
      Refuse(argument, "one argument more than " + scope_->get_name() + " takes; " + HelpPointer(*scope_));
  }

  // Reads argv afresh, because the request may stand after the fault that stopped the walk.
  bool AsksForHelp() const {
    for (int i = 1; i < argc_; ++i) {
      const std::string_view argument = argv_[i];
      if (argument == "--") return false;
      if (argument == "--help" || argument == "-h" || argument == "--version") return true;
    }
    return false;
  }

  // Relies on index_ still being at the option's argument. Only the presence of a next argument is
  // checked, not what it looks like.
  void NeedValue(const std::string& name) {
    if (index_ + 1 >= argc_) return Refuse(name, "needs a value (" + name + "=VALUE)");
    valueNext_ = true;
  }

  // Keeps the spelling the user chose, so that a later message about the pair names -t or --title
  // as typed.
  void Note(const CLI::Option& option, const std::string& spelled) {
    if (option.check_name("--help") || option.check_name("--version")) asksForHelp_ = true;
    seen_.emplace_back(&option, spelled);
  }

  // An option given without another it needs, or with one it excludes.
  void CheckPairs() {
    // Compares option objects, not names, so a short and a long spelling count as the same option.
    const auto given = [&](const CLI::Option* wanted) {
      return std::any_of(seen_.begin(), seen_.end(), [&](const auto& seen) { return seen.first == wanted; });
    };
    for (const auto& [option, spelled] : seen_) {
      for (const CLI::Option* needed : option->get_needs())
        if (!given(needed)) return Refuse(spelled, "is for use with " + needed->get_name());
      for (const CLI::Option* excluded : option->get_excludes())
        if (given(excluded)) return Refuse(spelled, "cannot be given with " + excluded->get_name());
    }
  }

  // Does not leave the caller, which has to return by itself; a set Problem is what ends the loop
  // in Run.
  void Refuse(const std::string& subject, std::string message) {
    input_.Problem = UsageProblem{subject, std::move(message)};
  }

  const CLI::App& app_;
  const int argc_;
  const char* const* argv_;
  int index_ = 1;
  // Whose options an argument may name: the program's until a subcommand is named.
  const CLI::App* scope_ = &app_;
  // Set by NeedValue and cleared by Take on the very next argument.
  bool valueNext_ = false;
  bool optionsEnded_ = false;
  bool asksForHelp_ = false;
  std::size_t positionals_ = 0;
  // The subcommand's, counted once: a show of many files has as many plain arguments.
  std::size_t positionalRoom_ = 0;
  // In command-line order, repeats included, so CheckPairs reports the earliest option at fault.
  std::vector<std::pair<const CLI::Option*, std::string>> seen_;
  ParserInput input_;
};

}  // namespace

// A flag has type size 0, and an option whose value may be left out expects at least 0 items; the
// smaller minimum makes both count as taking none.
bool TakesValue(const CLI::Option& option) {
  return std::min(option.get_type_size_min(), option.get_items_expected_min()) > 0;
}

// check_name also accepts a subcommand's aliases, which a comparison with get_name would miss.
const CLI::App* SubcommandNamed(const CLI::App& app, const std::string& name) {
  for (const CLI::App* subcommand : Subcommands(app))
    if (subcommand->check_name(name)) return subcommand;
  return nullptr;
}

ParserInput ParserArguments(const CLI::App& app, int argc, const char* const* argv) {
  return Scan(app, argc, argv).Run();
}

int RefuseUsage(const UsageProblem& problem) {
  if (problem.Subject.empty()) {
    ReportProblem(problem.Message);
  } else {
    ReportAbout(problem.Subject, problem.Message);
  }
  return kUsageError;
}

std::string SubcommandList(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* subcommand : Subcommands(app)) names.push_back(subcommand->get_name());
  return JoinedList(names);
}

}  // namespace belvane::cli
