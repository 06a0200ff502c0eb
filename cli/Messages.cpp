#include "cli/Messages.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "cli/Output.h"
#include "cli/TextDisplay.h"

namespace belvane::cli {
namespace {

// How the core words a failure the system reported by a number it has no message for.
constexpr std::string_view kNumberedError = "I/O error ";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string WithSystemDescriptions(std::string_view message) {
  std::string described;
  for (std::size_t found; (found = message.find(kNumberedError)) != std::string_view::npos;) {
    const std::size_t digits = found + kNumberedError.size();
    std::size_t end = digits;
    while (end < message.size() && IsDigit(message[end])) ++end;
    described.append(message.substr(0, end));
    int number = 0;
    const std::errc failure = std::from_chars(message.data() + digits, message.data() + end, number).ec;
    // Described once, so a message passed on twice does not say it twice.
    const bool describedAlready = message.substr(end, 2) == " (";
    if (end > digits && failure == std::errc() && !describedAlready) {
      described += " (";
      described += std::strerror(number);
      described += ')';
    }
    message.remove_prefix(end);
  }
  described.append(message);
  return described;
}

std::string MessageAbout(std::string_view subject, std::string_view message) {
  std::string text = "belvane-cli: ";
  text += ShownPath(std::string(subject));
  text += ": ";
  text += WithSystemDescriptions(message);
  return text;
}

void ReportAbout(std::string_view subject, std::string_view message) {
  WriteError(MessageAbout(subject, message) + "\n");
}

}  // namespace belvane::cli
