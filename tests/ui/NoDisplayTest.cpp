// Started where there is no display, the window says so plainly, points to belvane-cli and
// exits with 1, instead of Qt's abort.
#include <gtest/gtest.h>

#include "tests/support/RunProcess.h"

namespace belvane::testing {
namespace {

constexpr const char* kSaid =
    "the window needs a display, and none is given (DISPLAY and WAYLAND_DISPLAY are unset).\n"
    "belvane-cli shows and writes the same tags without one";

TEST(NoDisplayTest, WithoutADisplayTheWindowSaysSoAndExitsWithOne) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    // Looked for anywhere in the error output. The opening parenthesis matters: "(DISPLAY is
    // unset)" is not found inside "(WAYLAND_DISPLAY is unset)".
    const char* said;
  };
  const Case cases[] = {
      {"no display at all", {}, {"."}, kSaid},
      {"X11 asked for", {{"QT_QPA_PLATFORM", "xcb"}}, {"."}, "(DISPLAY is unset)"},
      {"Wayland asked for on the command line",
       {},
       {"-platform", "wayland", "."},
       "(WAYLAND_DISPLAY is unset)"},
  };
  for (const Case& c : cases) {
    ProcessOptions options;
    // Values inherited from the desktop or shell running the tests would give the window a display
    // or another platform. The xcb case has QT_QPA_PLATFORM here and in env, so it needs env to
    // win.
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.env = c.env;
    const ProcessResult result = RunProcess(BELVANE_PATH, c.args, options);
    EXPECT_EQ(result.exitCode, 1) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << c.what << ": " << result.err;
    // The word comes from Qt's own fatal message about platform plugins, which must not appear
    // beside ours.
    EXPECT_EQ(result.err.find("Reinstalling"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace belvane::testing

// No QApplication is made here: the window runs in a child process.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
