// What a writer shows on a terminal: one line that rewrites itself, "n/N NAME percent", moved
// aside for a message and gone at the end; -q shows none. The companion runs under script(1),
// which gives it a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

constexpr const char* kScript = "/usr/bin/script";

// What the terminal received, its line breaks as the terminal gets them (CR LF).
ProcessResult OnATerminal(const TempDir& dir, const std::string& arguments) {
  ProcessOptions options;
  options.cwd = dir.Path();
  return RunProcess(kScript, {"-qec", std::string(BELVANE_CLI_PATH) + " " + arguments, "/dev/null"}, options);
}

TEST(ProgressTest, OneLineRewritesItselfForEveryFile) {
  if (::access(kScript, X_OK) != 0) GTEST_SKIP() << "script(1) from bsdutils is missing";
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  dir.Write("cut.vqf", FileWith({}).substr(0, 50));
  dir.Write("b.vqf", FileWith({}));

  const ProcessResult result = OnATerminal(dir, "write --title=New a.vqf cut.vqf b.vqf");

  EXPECT_EQ(result.exitCode, 1) << result.out;
  const std::string& shown = result.out;
  const std::size_t first = shown.find("\r1/3 a.vqf ");
  const std::string said = "belvane-cli: cut.vqf: Read beyond end of file\r\n";
  const std::size_t message = shown.find(said);
  const std::size_t last = shown.find("\r3/3 b.vqf ");
  ASSERT_NE(first, std::string::npos) << shown;
  ASSERT_NE(message, std::string::npos) << shown;
  ASSERT_NE(last, std::string::npos) << shown;
  // The folder is synced once after b.vqf, and what is told of its files follows.
  EXPECT_LT(first, last);
  EXPECT_LT(last, message);
  // Nothing but the message starts a new line, and the line is cleared before it.
  EXPECT_EQ(shown.substr(0, message).find('\n'), std::string::npos) << shown;
  EXPECT_EQ(shown[message - 1], '\r') << shown;
  EXPECT_EQ(shown.find('\n', message), message + said.size() - 1) << shown;
  // The line is gone when the message comes, and nothing follows it.
  EXPECT_EQ(shown.size(), message + said.size()) << shown;
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), FileWith(With([](Tags& tags) { tags.title = "New"; })));

  const ProcessResult quiet = OnATerminal(dir, "write -q --title=New a.vqf b.vqf");
  EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
  EXPECT_EQ(quiet.out, "");
}

}  // namespace
}  // namespace belvane::testing
