// Headers built to hurt: lying lengths, extreme header sizes, arithmetic traps and files
// too short to hold a header. Each must end with its message, at once, without sizing
// anything by what the file declares.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
constexpr std::uint32_t kTwoGiB = 0x7FFFFFFFu;

#if defined(BELVANE_SANITIZE)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// A hang ends as exit 124 instead of stalling the suite.
ProcessResult RunCli(const std::vector<std::string>& args) {
  std::vector<std::string> bounded{"--kill-after=5", "60", kCli};
  bounded.insert(bounded.end(), args.begin(), args.end());
  return RunProcess("/usr/bin/timeout", bounded);
}

std::string Stream() { return PatternBytes(100); }

struct HostileCase {
  const char* name;
  std::string bytes;
  int exitCode;
  const char* message;  // empty for a clean inspection
  const char* shown;    // a line the output must hold
  bool writable;        // the rewrite reads no stream parameters, so it may succeed
};

constexpr const char* kBeyondEnd = "Read beyond end of file";

std::vector<HostileCase> HostileCases() {
  const std::string s = Stream();
  return {
      {"TitleDeclaringTwoGiB", VqfBuilder().AddWithLength("NAME", "abc", kTwoGiB).Data(s).Build(), 1,
       kBeyondEnd, "HeaderPtr:", false},
      {"OpaqueChunkDeclaringTwoGiB", VqfBuilder().AddWithLength("XTRA", "abc", kTwoGiB).Data(s).Build(), 1,
       kBeyondEnd, "HeaderPtr:", false},
      {"CommDeclaringTwoGiB",
       VqfBuilder().AddWithLength("COMM", CommPayload(1, 96, 44), kTwoGiB).Data(s).Build(), 1, kBeyondEnd,
       "Stereo (2) ", false},
      {"OpaqueLengthWithTopBit", VqfBuilder().AddWithLength("XTRA", "", 0x80000000u).Data(s).Build(), 1,
       kBeyondEnd, "HeaderPtr:", false},
      {"OpaqueLengthAllOnes", VqfBuilder().AddWithLength("XTRA", "", 0xFFFFFFFFu).Data(s).Build(), 1,
       kBeyondEnd, "HeaderPtr:", false},
      // A negative text length reads nothing: the walk goes on right behind the length, and
      // the rewrite skips no payload either when it replaces that title.
      {"TitleLengthAllOnes",
       VqfBuilder().AddWithLength("NAME", "", 0xFFFFFFFFu).Add("AUTH", "after").Data(s).Build(), 0, "",
       "after", true},
      {"DataLengthWithTopBit", VqfBuilder().Comm(1, 96, 44).Data(s, 0x80000000u).Build(), 0, "",
       "Stereo (2) ", true},
      {"HeaderSizeAllOnes", VqfBuilder().Comm(1, 96, 44).Data(s).HeaderSize(0xFFFFFFFFu).Build(), 0, "",
       "HeaderPtr:\n", true},
      {"HeaderSizeLargestPositive", VqfBuilder().Comm(1, 96, 44).Data(s).HeaderSize(kTwoGiB).Build(), 0, "",
       "HeaderPtr:\n", true},
      {"ChannelModeMinusOne", VqfBuilder().Comm(-1, 96, 44).Add("NAME", "unread").Data(s).Build(), 1,
       "Division by zero", "Multi (0) ", true},
      {"ChannelModeMinusTwoOverSmallestRate",
       VqfBuilder().Comm(-2, INT32_MIN, 44).Add("NAME", "unread").Data(s).Build(), 1, "Integer overflow",
       "Multi (-1) ", true},
  };
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileShow : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileShow, EndsWithItsMessage) {
  const HostileCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Write("hostile.vqf", c.bytes);

  const ProcessResult result = RunCli({"show", path});

  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  const std::string expectedErr = *c.message ? "belvane-cli: " + path + ": " + c.message + "\n" : "";
  EXPECT_EQ(result.err, expectedErr);
  EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("unread"), std::string::npos) << "the walk went on after its failure";
  EXPECT_EQ(ReadWholeFile(path), c.bytes);
}

class HostileWrite : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileWrite, RewritesOrLeavesTheFileAsItWas) {
  const HostileCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Write("hostile.vqf", c.bytes);

  const ProcessResult result = RunCli({"write", "--title", "Replaced", path});

  if (c.writable) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Read as bytes: the inspection of the arithmetic traps stops before the tags.
    EXPECT_NE(ReadWholeFile(path).find("NAME" + BigEndian32(8) + "Replaced"), std::string::npos);
  } else {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "belvane-cli: " + path + ": " + kBeyondEnd + "\n");
    EXPECT_EQ(ReadWholeFile(path), c.bytes);
  }
}

const auto kCaseName = [](const auto& testInfo) { return std::string(testInfo.param.name); };
INSTANTIATE_TEST_SUITE_P(Headers, HostileShow, ::testing::ValuesIn(HostileCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Headers, HostileWrite, ::testing::ValuesIn(HostileCases()), kCaseName);

TEST(HostileFiles, TooShortForAHeaderFailAsReadBeyondEnd) {
  const std::string whole = SampleVqf();
  TempDir dir;
  for (std::size_t size = 0; size <= 16; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string bytes = whole.substr(0, size);
    const std::string path = dir.Write("short-" + std::to_string(size) + ".vqf", bytes);

    const ProcessResult shown = RunCli({"show", path});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.err, "belvane-cli: " + path + ": " + kBeyondEnd + "\n");

    const ProcessResult written = RunCli({"write", "--title", "Replaced", path});
    EXPECT_EQ(written.exitCode, 1);
    EXPECT_EQ(written.err, "belvane-cli: " + path + ": " + kBeyondEnd + "\n");
    EXPECT_EQ(ReadWholeFile(path), bytes);
  }
}

TEST(HostileFiles, ShowRefusesWhatIsNotARegularFileAtOnce) {
  TempDir dir;
  const std::string pipe = dir.File("pipe.vqf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string folder = dir.File("folder.vqf");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  for (const std::string& path : {std::string("/dev/zero"), pipe, folder}) {
    SCOPED_TRACE(path);
    const ProcessResult shown = RunCli({"show", path});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.err, "belvane-cli: " + path + ": Not a regular file\n");
    EXPECT_NE(shown.out.find("  HeaderPtr:\n"), std::string::npos) << shown.out;
  }
}

// Texts whose length has the top bit set, one kept and one replaced, before the chunk the
// header size designates: what show reads cleanly, write writes cleanly, and show reads back.
TEST(HostileFiles, TextsWithTheTopBitSetAreShownWrittenAndShownAgain) {
  TempDir dir;
  const std::string stream = Stream();
  const auto build = [&](const std::string& title) {
    VqfBuilder builder;
    if (title.empty()) {
      builder.AddWithLength("NAME", "", 0x80000000u);
    } else {
      builder.Add("NAME", title);
    }
    return builder.AddWithLength("COMT", "", 0xFFFFFFFFu)
        .Comm(1, 96, 44)
        .Add("AUTH", "kept")
        .Data(stream)
        .HeaderPointsAt(3)
        .Build();
  };
  const std::string path = dir.Write("top-bit.vqf", build(""));

  const ProcessResult before = RunCli({"show", path});
  EXPECT_EQ(before.exitCode, 0) << before.err;
  EXPECT_NE(before.out.find("  Author:             kept\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("  HeaderPtr:          AUTH\n"), std::string::npos) << before.out;

  const ProcessResult written = RunCli({"write", "--title", "Replaced", path});
  EXPECT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(ReadWholeFile(path), build("Replaced"));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"top-bit.vqf"});

  const ProcessResult after = RunCli({"show", path});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(after.err, "");
  EXPECT_NE(after.out.find("  Title:              Replaced\n"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("  HeaderPtr:          AUTH\n"), std::string::npos) << after.out;
}

// With the address space capped far below the 2 GiB the file declares, any allocation
// sized by that length would fail and change the message.
ProcessResult RunCliIn256MiB(const std::vector<std::string>& args) {
  std::vector<std::string> capped{"--as=268435456", "--", "/usr/bin/timeout", "60", kCli};
  capped.insert(capped.end(), args.begin(), args.end());
  return RunProcess("/usr/bin/prlimit", capped);
}

TEST(HostileFiles, NeverAllocateFromADeclaredLength) {
  if (kUnderAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  TempDir dir;
  const std::string bytes =
      VqfBuilder().AddWithLength("COMT", "", kTwoGiB).Add("XTRA", "x").Data(Stream()).Build();
  const std::string path = dir.Write("hostile.vqf", bytes);

  const ProcessResult shown = RunCliIn256MiB({"show", path});
  EXPECT_EQ(shown.exitCode, 1) << shown.err;
  EXPECT_EQ(shown.err, "belvane-cli: " + path + ": " + kBeyondEnd + "\n");

  // The comment chunk is copied as it is when the comment is not changed.
  const ProcessResult written = RunCliIn256MiB({"write", "--title", "Replaced", path});
  EXPECT_EQ(written.exitCode, 1) << written.err;
  EXPECT_EQ(written.err, "belvane-cli: " + path + ": " + kBeyondEnd + "\n");
  EXPECT_EQ(ReadWholeFile(path), bytes);
}

}  // namespace
}  // namespace belvane::testing
