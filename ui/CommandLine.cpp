/*
 * Turns the program's arguments into a decision to open, print or refuse, and carries it out.
 * Parsing touches neither screen nor disk, so start-up can run it once on arguments stripped of
 * toolkit options, before Qt exists, and again on what Qt leaves. Printing and refusing end in an
 * exit status. Opening first resolves the path to a folder, its listing and perhaps a file name,
 * under a time limit, and then hands these to the main window.
 */
#include "ui/CommandLine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "io/IoError.h"
#include "io/Paths.h"
#include "ui/DirectoryScan.h"
#include "ui/TimeLimit.h"

namespace belvane::ui {
namespace {

// Exit status for a wrong command line, distinct from the 1 that Answer returns when its output
// fails.
constexpr int kUsageError = 2;

CommandLine UsageError(std::string problem) {
  return {CommandLine::Kind::UsageError, {}, std::move(problem)};
}

// A lone "-" is too short to be an option and counts as a path, as does an empty argument.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument.front() == '-'; }

// The options Qt takes out of the command line when the application object is made, by the
// name Qt gives them: those that take the next argument as their value, and those that stand
// alone. Qt also takes them with two dashes, and "-name=value" for the last three.
constexpr std::array<std::string_view, 19> kToolkitOptionsWithValue{"platform",
                                                                    "platformpluginpath",
                                                                    "platformtheme",
                                                                    "plugin",
                                                                    "qwindowgeometry",
                                                                    "qwindowicon",
                                                                    "qwindowtitle",
                                                                    "session",
                                                                    "display",
                                                                    "geometry",
                                                                    "title",
                                                                    "icon",
                                                                    "name",
                                                                    "visual",
                                                                    "style",
                                                                    "stylesheet",
                                                                    "qmljsdebugger",
                                                                    "fn",
                                                                    "font"};
// These take no value, so the argument after them is kept.
constexpr std::array<std::string_view, 6> kToolkitFlags{"reverse", "widgetcount", "testability",
                                                        "nograb",  "dograb",      "sync"};
// Matched as prefixes, "=" included: "-style=fusion" is dropped, while "-platform=xcb" is kept and
// later refused as an unknown option.
constexpr std::array<std::string_view, 3> kToolkitJoined{"style=", "stylesheet=", "qmljsdebugger="};

// The option's name without its dashes; empty when `argument` is no option of the toolkit's form.
std::string_view ToolkitName(const std::string& argument) {
  // The view points into `argument` and is valid only as long as that string. "--style" and
  // "-style" both give "style"; "--" gives an empty name, which is in none of the lists, so the
  // end-of-options mark reaches ParseCommandLine.
  std::string_view name = argument;
  if (name.size() < 2 || name.front() != '-') return {};
  name.remove_prefix(name.starts_with("--") ? 2 : 1);
  return name;
}

bool Among(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A folder that could not be read would leave the window empty rather than on the working
// folder, so it is read now, and the window takes this reading instead of reading it again.
EarlierListing ReadableDirectory(const std::string& path, FileSystem& fileSystem) {
  // The listing is read from the canonical path, and the two are returned as a pair, so the name
  // matches what was read. An error from either step goes to the caller.
  std::string directory = CanonicalDirectory(path, fileSystem);
  auto listing = std::make_shared<FolderListing>(ReadListing(directory, fileSystem));
  return {std::move(directory), std::move(listing)};
}

// Splits a path into the folder to open and the file to show in it. The file name stays empty when
// the path is a folder.
StartPlace StartPlaceOf(const std::string& path, FileSystem& fileSystem) {
  std::optional<FileStatus> target;
  try {
    target = fileSystem.LinkStatus(fileSystem.Resolve(path));
  } catch (const Error&) {
    // Whatever stops the look stops the folder too, with the message the folder list gives.
  }
  // Anything found that is not a directory counts as a file. If the look failed, target is empty
  // and the path itself is read as a folder, which is where the error the user sees comes from.
  const bool onFile = target && target->Type != FileStatus::Kind::Directory;
  EarlierListing listing = ReadableDirectory(onFile ? DirectoryOf(path) : path, fileSystem);
  // Copied out before the listing is moved, since the result holds the folder both on its own and
  // inside the listing.
  std::string directory = listing.Directory;
  return {std::move(directory), onFile ? BaseNameOf(path) : std::string(), std::move(listing)};
}

}  // namespace

// Goes from left to right, and the first deciding argument wins: "--help --bogus" gives help,
// "--bogus --help" a usage error. After "--" everything is a path, so "-- --help" opens something
// named "--help".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  // Kept apart from line.Path because an empty path alone cannot tell "no argument" from an empty
  // argument.
  bool pathGiven = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--help") {
      return {CommandLine::Kind::Help, {}, {}};
    } else if (!optionsEnded && argument == "--version") {
      return {CommandLine::Kind::Version, {}, {}};
    } else if (!optionsEnded && IsOption(argument)) {
      return UsageError("unknown option " + argument);
    } else if (pathGiven) {
      return UsageError("only one folder or file can be opened");
    } else {
      line.Path = argument;
      pathGiven = true;
    }
  }
  // An empty argument names no folder; it is not taken for the working folder.
  if (pathGiven && line.Path.empty()) return UsageError("the path is empty");
  return line;
}

// For the parse that runs before Qt has removed its own options. {"-platform", "xcb",
// "-style=fusion", "/music"} becomes {"/music"}.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view name = ToolkitName(arguments[i]);
    if (Among(kToolkitOptionsWithValue, name)) {
      // Skips the option's value as well. When the option comes last there is no value, and the
      // loop simply ends.
      ++i;
    } else if (!Among(kToolkitFlags, name) &&
               std::none_of(kToolkitJoined.begin(), kToolkitJoined.end(),
                            [&](std::string_view joined) { return name.starts_with(joined); })) {
      kept.push_back(arguments[i]);
    }
  }
  return kept;
}

// Leaves out the program name in argv[0]. Called again after QApplication is constructed, it sees
// the argc and argv that Qt has shortened.
std::vector<std::string> ArgumentsOf(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::string UsageText() {
  return "Usage: belvane [FOLDER | FILE]\n"
         "Shows and writes the tags of VQF audio files.\n"
         "\n"
         "Opens on FOLDER, or on the folder of FILE with that file shown;\n"
         "without an argument, on the working folder.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n";
}

std::string VersionText() { return std::string(kApplicationTitle) + "\n"; }

int Answer(const CommandLine& line) {
  switch (line.Action) {
    case CommandLine::Kind::Help:
      // The output is buffered, so a full disk or closed pipe may show only at the flush; both
      // results decide the exit status.
      return std::fputs(UsageText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case CommandLine::Kind::Version:
      return std::fputs(VersionText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case CommandLine::Kind::UsageError:
      std::fprintf(stderr, "belvane: %s\nTry 'belvane --help'.\n", line.Problem.c_str());
      return kUsageError;
    // Nothing to print. The caller opens the window for this kind instead of calling Answer.
    case CommandLine::Kind::Open:
      break;
  }
  return 0;
}

// An empty path gives an empty place without touching the disk. A failure is shown in the error
// box and gives an empty place too, so the program still starts.
StartPlace ResolveStartPlace(Application& application, const std::string& path, FileSystem& fileSystem) {
  if (path.empty()) return {};
  StartPlace place;
  const bool opened = application.Guarded([&] {
    // The work holds its own copy of the path but only a reference to the file system, which
    // therefore has to outlive it.
    place = WithinTimeLimit<StartPlace>(kAnswerLimit,
                                        [path, &fileSystem] { return StartPlaceOf(path, fileSystem); });
  });
  return opened ? place : StartPlace{};
}

// An error box for the path appears before the window exists. The window gets the listing already
// read before it is shown, and the file name after; that name is empty when a folder was opened.
// The caller owns the window and has to keep it for as long as the event loop runs.
std::unique_ptr<TForm1> ShowMainWindow(Application& application, const std::string& path) {
  StartPlace start = ResolveStartPlace(application, path, RealFileSystem());
  auto form = std::make_unique<TForm1>(application, start.Directory);
  form->DirectoryListBox1->TakeEarlierListing(start.Listing);
  form->show();
  form->ShowFile(start.File);
  return form;
}

}  // namespace belvane::ui
