#pragma once
// Whether the window has a display to open on, known before Qt is asked: without one Qt ends
// the program with SIGABRT and a message about reinstalling it.
#include <optional>
#include <string>
#include <vector>

namespace belvane::ui {

// What is missing, for a person to read ("DISPLAY and WAYLAND_DISPLAY are unset"), or nothing
// when the platform Qt will take has what it needs: the one `arguments` give by -platform, else
// QT_QPA_PLATFORM, else X11 or Wayland as the session offers. Platforms that need no display
// (offscreen, minimal, vnc, eglfs, linuxfb) always have one.
std::optional<std::string> MissingDisplay(const std::vector<std::string>& arguments);

}  // namespace belvane::ui
