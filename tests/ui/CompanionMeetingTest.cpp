// The window's Write and a `belvane-cli write` on the same folder at once: the two writers
// take turns, so every file ends whole with both changes.
#include <thread>

#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::Names;
using belvane::testing::PatternBytes;
using belvane::testing::ProcessOptions;
using belvane::testing::ProcessResult;
using belvane::testing::ReadWholeFile;
using belvane::testing::RunProcess;
using belvane::testing::VqfBuilder;

// Large enough that the two writers' files overlap in time.
constexpr std::size_t kStream = std::size_t{8} << 20;
const std::vector<std::string> kSongs{"s1.vqf", "s2.vqf", "s3.vqf", "s4.vqf"};

std::string Song(const std::string& title, const std::string& author, std::uint32_t seed) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", author)
      .Data(PatternBytes(kStream, seed), 0)
      .Build();
}

class CompanionMeetingTest : public WindowTest {};

TEST_F(CompanionMeetingTest, TheWindowAndTheCompanionWriteTheSameFolderInTurn) {
  for (std::size_t i = 0; i < kSongs.size(); ++i)
    WriteVqf(kSongs[i], Song("Old", "Old", static_cast<std::uint32_t>(i + 1)));
  OpenWindow();
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  for (QCheckBox* box : {form->CheckBox_Author, form->CheckBox_Copyright, form->CheckBox_Comment})
    box->click();
  form->Edit_Title->setText("Window");

  ProcessResult companion;
  std::thread script([&] {
    std::vector<std::string> args{"write", "--author=Script"};
    // Last to first, so the two writers cross in the middle of the folder.
    args.insert(args.end(), kSongs.rbegin(), kSongs.rend());
    ProcessOptions options;
    options.cwd = folder.Path();
    companion = RunProcess(BELVANE_CLI_PATH, args, options);
  });
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  script.join();

  EXPECT_EQ(companion.exitCode, 0) << companion.err;
  EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
  for (std::size_t i = 0; i < kSongs.size(); ++i)
    EXPECT_TRUE(ReadWholeFile(folder.File(kSongs[i])) ==
                Song("Window", "Script", static_cast<std::uint32_t>(i + 1)))
        << kSongs[i] << " lost a change or its stream";
  EXPECT_EQ(Names(folder.Path()), kSongs);
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
