#include "cli/Messages.h"

#include "cli/Output.h"
#include "io/Paths.h"

namespace belvane::cli {

std::string MessageAbout(std::string_view subject, std::string_view message) {
  std::string text = "belvane-cli: ";
  text += ShownPath(subject);
  text += ": ";
  text += WithControlsSpelled(message);
  return text;
}

void ReportAbout(std::string_view subject, std::string_view message) {
  WriteError(MessageAbout(subject, message) + "\n");
}

}  // namespace belvane::cli
