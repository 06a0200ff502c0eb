// apply's readings, JSON and CSV, in bounded memory: an input streamed to it, far larger
// than the address space it is given, holding millions of faults or one huge text, ends with
// its messages, not out of memory. The input is made by a shell pipe as it is read, never
// held by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;

#if defined(BELVANE_SANITIZE)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// Two threads' stacks and the allocator's arenas take about 200 MiB of address space before
// anything is read; a reading that kept what it refused would need gigabytes more.
constexpr long long kRoom = 256LL << 20;

struct Capped {
  int exitCode = -1;
  std::string lastLines;  // the last two of standard error
  std::string lines;      // how many standard error had, as wc -l counts them
};

// Runs `generator | belvane-cli apply OPTION... -` within `room` bytes of address space, in
// `dir`, its messages written to a file there.
Capped ApplyStreamed(const TempDir& dir, const std::string& generator, long long room,
                     const std::vector<std::string>& options = {}) {
  const std::string errors = dir.File("errors.txt");
  const std::string script =
      "room=$1 cli=$2 errors=$3; shift 3; " + generator +
      " | /usr/bin/prlimit --as=\"$room\" -- /usr/bin/timeout 120 \"$cli\" apply \"$@\" - "
      "2>\"$errors\"";
  std::vector<std::string> args{"-c", script, "sh", std::to_string(room), kCli, errors};
  args.insert(args.end(), options.begin(), options.end());
  ProcessOptions in;
  in.cwd = dir.Path();
  Capped capped;
  capped.exitCode = RunProcess("/bin/sh", args, in).exitCode;
  capped.lastLines = RunProcess("/usr/bin/tail", {"-n", "2", errors}).out;
  capped.lines = RunProcess("/usr/bin/wc", {"-l", "--", errors}).out;
  return capped;
}

class ApplyMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kUnderAddressSanitizer)
      GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  }
  TempDir dir_;
};

TEST_F(ApplyMemoryTest, TwoMillionFaultsAreToldWithoutPilingUp) {
  const Capped capped = ApplyStreamed(
      dir_,
      R"(awk 'BEGIN { for (i = 0; i < 2000000; i++) printf "{\"file\": \"f%d.vqf\", \"title\": 7}\n", i }')",
      kRoom);
  EXPECT_EQ(capped.exitCode, 2);
  EXPECT_EQ(
      capped.lastLines,
      "belvane-cli: standard input: object 1999999 (\"f1999999.vqf\"): title: must be a string or null\n"
      "belvane-cli: standard input: refused; nothing was written\n");
  EXPECT_EQ(capped.lines, "2000001 " + dir_.File("errors.txt") + "\n");
}

// 64 MiB of text in one value, read in pieces: held once, and let go of once the object ends.
TEST_F(ApplyMemoryTest, OneHugeTextIsHeldOnce) {
  const Capped capped = ApplyStreamed(dir_,
                                      "{ printf '{\"file\": \"a.vqf\", \"title\": \"'; "
                                      "head -c 67108864 /dev/zero | tr '\\0' x; "
                                      "printf '\", \"channels\": \"2\"}\\n'; }",
                                      kRoom + 3 * (64LL << 20));
  EXPECT_EQ(capped.exitCode, 2);
  EXPECT_EQ(capped.lastLines,
            "belvane-cli: standard input: object 0 (\"a.vqf\"): channels: must be a whole number or null\n"
            "belvane-cli: standard input: refused; nothing was written\n");
}

TEST_F(ApplyMemoryTest, AMillionFaultyRowsAreToldWithoutPilingUp) {
  const Capped capped = ApplyStreamed(
      dir_,
      R"(awk 'BEGIN { print "file,channels"; for (i = 0; i < 1000000; i++) printf "f%d.vqf,two\n", i }')",
      kRoom, {"--csv"});
  EXPECT_EQ(capped.exitCode, 2);
  EXPECT_EQ(
      capped.lastLines,
      "belvane-cli: standard input: object 999999 (\"f999999.vqf\"): channels: must be a whole number or "
      "null\nbelvane-cli: standard input: refused; nothing was written\n");
  EXPECT_EQ(capped.lines, "1000001 " + dir_.File("errors.txt") + "\n");
}

TEST_F(ApplyMemoryTest, OneHugeCellIsHeldOnce) {
  const Capped capped = ApplyStreamed(dir_,
                                      "{ printf 'file,comment,channels\\na.vqf,\"'; "
                                      "head -c 67108864 /dev/zero | tr '\\0' x; "
                                      "printf '\",two\\n'; }",
                                      kRoom + 3 * (64LL << 20), {"--csv"});
  EXPECT_EQ(capped.exitCode, 2);
  EXPECT_EQ(capped.lastLines,
            "belvane-cli: standard input: object 0 (\"a.vqf\"): channels: must be a whole number or null\n"
            "belvane-cli: standard input: refused; nothing was written\n");
}

}  // namespace
}  // namespace belvane::testing
