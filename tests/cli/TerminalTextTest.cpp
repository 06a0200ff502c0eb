// Nothing a file, a tag or an argument holds reaches a terminal as a control: every path the
// companion's text takes to a person (show's text and --format, the status lines, the dry
// runs' lines, the messages and the progress line) spells C0, DEL and C1 controls out as
// \xNN, in UTF-8 (U+009B, CSI) and as lone bytes (0x9B) alike, and a backslash in a name as
// \\, so a name shown is never ambiguous.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kScript = "/usr/bin/script";

// CSI in UTF-8 and as a lone byte, BEL, ESC and a backslash.
const std::string kName =
    "x\xc2\x9b"
    "1m\x9b\x07\x1b]0;t\\.vqf";
const std::string kShownName = "x\\xC2\\x9B1m\\x9B\\x07\\x1B]0;t\\\\.vqf";
// Bytes of the code page that stand for C1 controls, and ESC; and the same as UTF-8.
const std::string kTitle = "T\x81\x9d\x1b";
const std::string kTitleText = "T\xc2\x81\xc2\x9d\x1b";

std::string Song(const std::string& title) {
  return VqfBuilder().Comm(1, 96, 44).Add("NAME", title).Data(PatternBytes(64), 64).Build();
}

// The length of the UTF-8 sequence starting at `at`; 0 for a byte that starts none.
std::size_t SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const std::size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
  if (byte > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return length;
}

// The first control in `text` other than the line ends and the progress line's own moves,
// with where it is; empty when there is none.
std::string FirstControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte >= 0x80 ? SequenceAt(text, i) : 1;
    const bool own = byte == '\n' || byte == '\r' || byte == '\b';
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    const bool lone = length == 0 && byte <= 0x9F;
    if ((byte < 0x20 && !own) || byte == 0x7F || c1 || lone)
      return "byte " + std::to_string(byte) + " at " + std::to_string(i) + " of " + text;
    i += length == 0 ? 1 : length;
  }
  return {};
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  // What the output must show, spelled out.
  std::string shows;
  bool onATerminal = false;
};

void PrintTo(const TerminalCase& terminal, std::ostream* out) { *out << terminal.name; }

class TerminalTextTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTextTest, SpellsEveryControlOut) {
  const TerminalCase& c = GetParam();
  if (c.onATerminal && ::access(kScript, X_OK) != 0) GTEST_SKIP() << "script(1) from bsdutils is missing";
  TempDir dir;
  dir.Write(kName, Song(kTitle));
  dir.Write("list", kName + "\n");
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = c.input;
  std::string command = BELVANE_CLI_PATH;
  for (const std::string& arg : c.args) command += " " + arg;
  const ProcessResult result = c.onATerminal ? RunProcess(kScript, {"-qec", command, "/dev/null"}, options)
                                             : RunProcess(BELVANE_CLI_PATH, c.args, options);

  EXPECT_EQ(FirstControl(result.out), "");
  EXPECT_EQ(FirstControl(result.err), "");
  EXPECT_NE((result.out + result.err).find(c.shows), std::string::npos) << result.out << result.err;
}

const std::string kObject = R"({"file_base64": "eMKbMW2bBxtdMDt0XC52cWY=", "title": "New"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextTest,
    ::testing::Values(
        TerminalCase{"ShowsText", {"show", "--files-from=list"}, "", kShownName + "\n  ch:"},
        TerminalCase{"ShowsATagsControls", {"show", "--files-from=list"}, "", "T\\x81\\x9D\\x1B"},
        TerminalCase{"FormatsATemplate",
                     {"show", "--format=%{file} %{title}\\n", "--files-from=list"},
                     "",
                     kShownName + " T\\x81\\x9D\\x1B\n"},
        TerminalCase{"SaysAFileIsUnchanged",
                     {"write", "--title=" + kTitleText, "--files-from=list"},
                     "",
                     "unchanged " + kShownName + "\n"},
        TerminalCase{"PreviewsAWrite",
                     {"write", "--dry-run", "--title=New", "--files-from=list"},
                     "",
                     "would write " + kShownName + "\n  title: \"T\\x81\\x9D\\x1B\" -> \"New\"\n"},
        TerminalCase{"SaysAFileIsWritten", {"apply"}, kObject, "written " + kShownName + "\n"},
        TerminalCase{"SaysAFileIsRenamed",
                     {"rename", "--to=%{title}", "--files-from=list"},
                     "",
                     "renamed " + kShownName + " -> T\\xC2\\x81\\xC2\\x9D\\x1B.vqf\n"},
        TerminalCase{"NamesAFileInAMessage",
                     {"show", "y\xc2\x9b.vqf"},
                     "",
                     "belvane-cli: y\\xC2\\x9B.vqf: File not found\n"},
        TerminalCase{"SpellsAnArgumentInAMessage",
                     {"write", "--header-ptr=\xc2\x9b", "a.vqf"},
                     "",
                     "belvane-cli: --header-ptr: \"\\xC2\\x9B\" is not one of"},
        TerminalCase{"SpellsTheInputInAMessage",
                     {"apply"},
                     "[{\"file\": \"a\"}, \x9b]",
                     "belvane-cli: standard input: "},
        TerminalCase{"DrawsTheProgressLine",
                     {"write", "--title=New", "--files-from=list"},
                     "",
                     "1/1 " + kShownName,
                     true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
