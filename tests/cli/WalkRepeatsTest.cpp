// A folder a walk comes to twice is walked once, though the walk remembers only the folders on
// its way down unless a second visit can happen: folders named twice, one inside the other,
// and, in a mount namespace of the test's own, a folder mounted inside itself or at a second
// place in the tree.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/HungMount.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

struct RepeatCase {
  const char* name;
  std::vector<std::string> folders;
  // Made first, in a mount namespace of the test's own: "mount --bind FROM TO".
  std::string bind;
  std::string shown;
};

void PrintTo(const RepeatCase& repeat, std::ostream* out) { *out << repeat.name; }

class WalkRepeatsTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(WalkRepeatsTest, EachFileIsTakenOnce) {
  const RepeatCase& c = GetParam();
  if (!c.bind.empty()) {
    if (const auto why = WhyNoPrivateMounts())
      GTEST_SKIP() << "no mount namespace to bind folders in: " << *why;
  }
  TempDir dir;
  for (const char* folder : {"tree", "tree/again", "tree/sub", "tree/sub/loop"})
    ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0755), 0);
  dir.Write("tree/top.vqf", SampleVqf("top"));
  dir.Write("tree/sub/inner.vqf", SampleVqf("inner"));
  std::vector<std::string> args{"show", "-r", "--format=%{file}\\n"};
  args.insert(args.end(), c.folders.begin(), c.folders.end());
  ProcessOptions options;
  options.cwd = dir.Path();

  const ProcessResult result = c.bind.empty() ? RunProcess(BELVANE_CLI_PATH, args, options)
                                              : RunAfterMounting(c.bind, BELVANE_CLI_PATH, args, options);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkRepeatsTest,
                         ::testing::Values(RepeatCase{"AFolderNamedInsideOneNamedBefore",
                                                      {"tree", "tree/sub"},
                                                      {},
                                                      "tree/top.vqf\ntree/sub/inner.vqf\n"},
                                           RepeatCase{"AFolderNamedAroundOneNamedBefore",
                                                      {"tree/sub", "tree"},
                                                      {},
                                                      "tree/sub/inner.vqf\ntree/top.vqf\n"},
                                           RepeatCase{"AFolderMountedInsideItself",
                                                      {"tree"},
                                                      "mount --bind tree tree/sub/loop",
                                                      "tree/top.vqf\ntree/sub/inner.vqf\n"},
                                           RepeatCase{"AFolderMountedAtASecondPlace",
                                                      {"tree"},
                                                      "mount --bind tree/sub tree/again",
                                                      "tree/top.vqf\ntree/again/inner.vqf\n"}),
                         [](const ::testing::TestParamInfo<RepeatCase>& param) { return param.param.name; });

}  // namespace
}  // namespace belvane::testing
