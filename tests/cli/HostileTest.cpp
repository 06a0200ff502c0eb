// Headers built to hurt: lying lengths, extreme header sizes, arithmetic traps and files
// too short to hold a header. Each must end with its message, at once, without sizing
// anything by what the file declares.
#include <gtest/gtest.h>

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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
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
};

std::vector<HostileCase> ShowCases() {
  return {
      {"TitleDeclaringTwoGiB", VqfBuilder().AddWithLength("NAME", "abc", kTwoGiB).Data(Stream()).Build(), 1,
       "Read beyond end of file", "HeaderPtr:"},
      {"OpaqueChunkDeclaringTwoGiB", VqfBuilder().AddWithLength("XTRA", "abc", kTwoGiB).Data(Stream()).Build(),
       1, "Read beyond end of file", "HeaderPtr:"},
      {"CommDeclaringTwoGiB",
       VqfBuilder().AddWithLength("COMM", CommPayload(1, 96, 44), kTwoGiB).Data(Stream()).Build(), 1,
       "Read beyond end of file", "Stereo (2) "},
      {"OpaqueLengthWithTopBit", VqfBuilder().AddWithLength("XTRA", "", 0x80000000u).Data(Stream()).Build(), 1,
       "Read beyond end of file", "HeaderPtr:"},
      {"OpaqueLengthAllOnes", VqfBuilder().AddWithLength("XTRA", "", 0xFFFFFFFFu).Data(Stream()).Build(), 1,
       "Read beyond end of file", "HeaderPtr:"},
      // A negative text length reads nothing; the walk goes on right behind the length.
      {"TitleLengthAllOnes",
       VqfBuilder().AddWithLength("NAME", "", 0xFFFFFFFFu).Add("AUTH", "after").Data(Stream()).Build(), 0, "",
       "after"},
      {"DataLengthWithTopBit", VqfBuilder().Comm(1, 96, 44).Data(Stream(), 0x80000000u).Build(), 0, "",
       "Stereo (2) "},
      {"HeaderSizeAllOnes", VqfBuilder().Comm(1, 96, 44).Data(Stream()).HeaderSize(0xFFFFFFFFu).Build(), 0, "",
       "HeaderPtr:\n"},
      {"HeaderSizeLargestPositive", VqfBuilder().Comm(1, 96, 44).Data(Stream()).HeaderSize(kTwoGiB).Build(), 0,
       "", "HeaderPtr:\n"},
      {"ChannelModeMinusOne", VqfBuilder().Comm(-1, 96, 44).Add("NAME", "unread").Data(Stream()).Build(), 1,
       "Division by zero", "Multi (0) "},
      {"ChannelModeMinusTwoOverSmallestRate",
       VqfBuilder().Comm(-2, INT32_MIN, 44).Add("NAME", "unread").Data(Stream()).Build(), 1, "Integer overflow",
       "Multi (-1) "},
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
  const std::string expectedErr = *c.message ? path + ": " + c.message + "\n" : "";
  EXPECT_EQ(result.err, expectedErr);
  EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("unread"), std::string::npos) << "the walk went on after its failure";
  EXPECT_EQ(ReadWholeFile(path), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Headers, HostileShow, ::testing::ValuesIn(ShowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileShow, FilesTooShortForAHeaderFailAsReadBeyondEnd) {
  const std::string whole = SampleVqf();
  TempDir dir;
  for (std::size_t size = 0; size <= 16; ++size) {
    const std::string path = dir.Write("short-" + std::to_string(size) + ".vqf", whole.substr(0, size));
    const ProcessResult result = RunCli({"show", path});
    EXPECT_EQ(result.exitCode, 1) << "size " << size;
    EXPECT_EQ(result.err, path + ": Read beyond end of file\n") << "size " << size;
  }
}

// With the address space capped far below the 2 GiB the file declares, any allocation
// sized by that length would fail and change the message.
TEST(HostileShow, NeverAllocatesFromADeclaredLength) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  TempDir dir;
  const std::string path =
      dir.Write("hostile.vqf", VqfBuilder().AddWithLength("COMT", "", kTwoGiB).Data(Stream()).Build());

  const ProcessResult result =
      RunProcess("/usr/bin/prlimit", {"--as=268435456", "--", "/usr/bin/timeout", "60", kCli, "show", path});

  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err, path + ": Read beyond end of file\n");
}

}  // namespace
}  // namespace belvane::testing
