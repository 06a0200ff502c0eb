#pragma once
// The one form every message of the companion takes on standard error:
// "belvane-cli: SUBJECT: message", where SUBJECT is the file the message is about, the
// option as the user wrote it, or the input `apply` read. A message about nothing in
// particular is "belvane-cli: message" (ReportProblem).
#include <exception>
#include <string>
#include <string_view>

namespace belvane::cli {

// "belvane-cli: SUBJECT: MESSAGE", without a line break. The subject is shown as a name is
// (ShownPath), and the message's controls are spelled out too (WithControlsSpelled), so no
// text of a file, a tag or an argument within it can drive the terminal.
std::string MessageAbout(std::string_view subject, std::string_view message);

// What a failure says: its message, or, for memory that could not be had, which only a tag of
// a size a file may declare costs, the core's words for a tag there is no room for.
std::string ReasonOf(const std::exception& error);

// MessageAbout and a line break, on standard error.
void ReportAbout(std::string_view subject, std::string_view message);

}  // namespace belvane::cli
