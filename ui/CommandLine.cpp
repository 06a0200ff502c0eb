#include "ui/CommandLine.h"

#include <cstdio>
#include <optional>

#include "io/IoError.h"
#include "io/Paths.h"
#include "ui/DirectoryScan.h"
#include "ui/TimeLimit.h"

namespace belvane::ui {
namespace {

constexpr int kUsageError = 2;

CommandLine UsageError(std::string problem) {
  return {CommandLine::Kind::UsageError, {}, std::move(problem)};
}

bool IsOption(const std::string& argument) { return argument.size() > 1 && argument.front() == '-'; }

// The folder list reads the folder only once the window shows; one it could not read would
// leave the window empty rather than on the working folder.
std::string ReadableDirectory(const std::string& path, FileSystem& fileSystem) {
  std::string directory = CanonicalDirectory(path, fileSystem);
  fileSystem.List(directory);
  return directory;
}

StartPlace StartPlaceOf(const std::string& path, FileSystem& fileSystem) {
  std::optional<FileStatus> target;
  try {
    target = fileSystem.LinkStatus(fileSystem.Resolve(path));
  } catch (const Error&) {
    // Whatever stops the look stops the folder too, with the message the folder list gives.
  }
  if (target && target->Type != FileStatus::Kind::Directory)
    return {ReadableDirectory(DirectoryOf(path), fileSystem), BaseNameOf(path)};
  return {ReadableDirectory(path, fileSystem), {}};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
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
      return std::fputs(UsageText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case CommandLine::Kind::Version:
      return std::fputs(VersionText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case CommandLine::Kind::UsageError:
      std::fprintf(stderr, "belvane: %s\nTry 'belvane --help'.\n", line.Problem.c_str());
      return kUsageError;
    case CommandLine::Kind::Open:
      break;
  }
  return 0;
}

StartPlace ResolveStartPlace(Application& application, const std::string& path, FileSystem& fileSystem) {
  if (path.empty()) return {};
  StartPlace place;
  const bool opened = application.Guarded([&] {
    place = WithinTimeLimit<StartPlace>(kAnswerLimit,
                                        [path, &fileSystem] { return StartPlaceOf(path, fileSystem); });
  });
  return opened ? place : StartPlace{};
}

std::unique_ptr<TForm1> ShowMainWindow(Application& application, const std::string& path) {
  const StartPlace start = ResolveStartPlace(application, path, RealFileSystem());
  auto form = std::make_unique<TForm1>(application, start.Directory);
  form->show();
  form->ShowFile(start.File);
  return form;
}

}  // namespace belvane::ui
