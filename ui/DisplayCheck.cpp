/*
 * Works out from the arguments and the environment which platform will be used, then whether the
 * variable that platform connects through is set. Nothing is connected to, so a display that is
 * named but does not answer still passes.
 */
#include "ui/DisplayCheck.h"

#include <cstdlib>
#include <string_view>

namespace belvane::ui {
namespace {

// A variable set to nothing counts as unset.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The platform asked for: -platform NAME (one dash or two, or =NAME), else QT_QPA_PLATFORM.
// Qt takes the first of a list such as "wayland;xcb".
std::string AskedPlatform(const std::vector<std::string>& arguments) {
  std::string asked;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") break;
    for (std::string_view option : {"--platform", "-platform"}) {
      // A later option replaces an earlier one: "-platform xcb --platform=wayland" gives
      // "wayland".
      if (argument == option && i + 1 < arguments.size()) asked = arguments[i + 1];
      if (argument.starts_with(std::string(option) + "=")) asked = argument.substr(option.size() + 1);
    }
  }
  if (asked.empty() && IsSet("QT_QPA_PLATFORM")) asked = std::getenv("QT_QPA_PLATFORM");
  // Without a semicolon find gives npos and the whole name stays.
  return asked.substr(0, asked.find(';'));
}

bool GivesDisplay(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "-display" || argument == "--display") return true;
  return false;
}

}  // namespace

std::optional<std::string> MissingDisplay(const std::vector<std::string>& arguments) {
  const std::string platform = AskedPlatform(arguments);
  const bool x11 = IsSet("DISPLAY") || GivesDisplay(arguments);
  const bool wayland = IsSet("WAYLAND_DISPLAY");
  // With no platform named, either kind of display will do.
  if (platform.empty()) {
    if (x11 || wayland) return std::nullopt;
    return "DISPLAY and WAYLAND_DISPLAY are unset";
  }
  // Matched by prefix, so variants such as "wayland-egl" and names with parameters after a colon
  // are covered too.
  if (platform.starts_with("xcb") && !x11) return "DISPLAY is unset";
  if (platform.starts_with("wayland") && !wayland) return "WAYLAND_DISPLAY is unset";
  return std::nullopt;
}

}  // namespace belvane::ui
