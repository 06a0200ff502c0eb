#pragma once
// The window's command line: one folder or file to open on, --help and --version. It is read
// before any window exists, so --help, --version and a wrong command line are answered
// without a display.
#include <memory>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "ui/Application.h"
#include "ui/FolderListing.h"
#include "ui/Unit1.h"

namespace belvane::ui {

struct CommandLine {
  enum class Kind { Open, Help, Version, UsageError };
  Kind Action = Kind::Open;
  // For Open: the folder or file as given, empty for the working folder.
  std::string Path;
  // For UsageError: what is wrong, for a person to read.
  std::string Problem;
};

// `arguments` are those after the program name. After "--" everything is a path.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// `arguments` without the options Qt takes for itself (-platform offscreen, -style fusion and
// the like), as Qt would leave them, also after "--": what the command line says once the
// application object is made, known before that, without a display.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments);
std::vector<std::string> ArgumentsOf(int argc, const char* const* argv);

std::string UsageText();
std::string VersionText();
// Prints what Help, Version or UsageError asks for and returns the exit status.
int Answer(const CommandLine& line);

// Where the window opens: a folder, and the name of a file in it to show.
struct StartPlace {
  std::string Directory;  // empty: the working folder
  std::string File;       // empty: none
  // The folder's reading, made to know it can be read, for the window's first look at it.
  EarlierListing Listing;
};

// A folder opens as itself, anything else on its folder with its name to show. A path that
// cannot be opened, or whose file system does not answer within the time limit, goes to the
// standard error box, as a folder that cannot be entered does, and the window opens on the
// working folder.
StartPlace ResolveStartPlace(Application& application, const std::string& path,
                             FileSystem& fileSystem = RealFileSystem());

// The main window on the start place of `path`, shown, with the file it names shown as if
// clicked.
std::unique_ptr<TForm1> ShowMainWindow(Application& application, const std::string& path);

}  // namespace belvane::ui
