/*
 * Builds the lines for standard error: subject and message are each made showable before they are
 * joined, and the line goes to WriteError whole.
 */
#include "cli/Messages.h"

#include <new>

#include "cli/Output.h"
#include "io/Paths.h"
#include "vqf/ChunkWalk.h"

namespace belvane::cli {

std::string MessageAbout(std::string_view subject, std::string_view message) {
  std::string text = "belvane-cli: ";
  text += ShownPath(subject);
  text += ": ";
  text += WithControlsSpelled(message);
  return text;
}

std::string ReasonOf(const std::exception& error) {
  // Told apart by type, since the what() of a bad_alloc says nothing of the tag.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return messages::kTagTooLargeToHold;
  return error.what();
}

void ReportAbout(std::string_view subject, std::string_view message) {
  WriteError(MessageAbout(subject, message) + "\n");
}

}  // namespace belvane::cli
