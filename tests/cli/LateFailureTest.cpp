// A write whose last step, the folder's sync, fails once the new version has taken the file's
// place: `write` and `apply` say that the file holds its new version, not that it failed. The
// companion runs with every fsync of a directory failing, which only that sync asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;

const std::string kOld = SampleVqf("Title");
const std::string kNew = SampleVqf("New");

struct LateCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  // What a.vqf and b.vqf hold afterwards.
  std::string a;
  std::string b;
};

void PrintTo(const LateCase& lateCase, std::ostream* out) { *out << lateCase.name; }

class LateFailureTest : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateFailureTest, SaysTheNewVersionTookTheFilesPlace) {
  if (!CanFailDirectorySyncs()) GTEST_SKIP() << "no seccomp supervisor for this machine's system calls";
  const LateCase& lateCase = GetParam();
  TempDir dir;
  dir.Write("a.vqf", kOld);
  dir.Write("b.vqf", kOld);
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = lateCase.input;
  options.failDirectorySyncs = true;

  const ProcessResult result = RunProcess(kCli, lateCase.args, options);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, lateCase.out);
  EXPECT_EQ(result.err, lateCase.err);
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), lateCase.a);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), lateCase.b);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

const std::string kLate = ": I/O error 5 (Input/output error) after the new version took the file's place\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFailureTest,
    ::testing::Values(LateCase{"Write",
                               {"write", "--title=New", "a.vqf", "b.vqf"},
                               "",
                               "",
                               "belvane-cli: a.vqf" + kLate + "belvane-cli: b.vqf" + kLate,
                               kNew,
                               kNew},
                      LateCase{"Apply",
                               {"apply", "-"},
                               R"([{"file": "a.vqf", "title": "New"}, {"file": "b.vqf"}])",
                               "written? a.vqf\nunchanged b.vqf\n",
                               "belvane-cli: a.vqf" + kLate,
                               kNew,
                               kOld}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
