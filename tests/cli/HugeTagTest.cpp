// A sparse file of a few kilobytes on disk can hold a tag of gigabytes. Under an address
// space a few times the size of the largest tag a command must hold, nothing aborts: show in
// every form, the dry runs and the writes go through, a file whose tag there is no room for
// is said to be one, and the other files are still shown or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/LargeFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

#if defined(BELVANE_SANITIZE)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

constexpr const char* kPrlimit = "/usr/bin/prlimit";
constexpr std::int64_t kMiB = std::int64_t{1} << 20;
// big.vqf's note: zero bytes, whose escapes in JSON are six times as long.
constexpr std::int64_t kBigTag = 64 * kMiB;
// What the program needs without a tag, and room for six times the largest tag: the JSON of
// show took nineteen times its tag before.
constexpr std::int64_t kAddressSpace = 64 * kMiB + 6 * kBigTag;
// huge.vqf's title, which that space cannot hold.
constexpr std::int64_t kHugeTag = 2047 * kMiB;
constexpr const char* kNoRoom = "Not enough memory to hold a tag of this file";

// A song titled `title` with a tag `id` of `length` zero bytes, a hole in the file.
void WriteSparseSong(const std::string& path, const std::string& title, const std::string& id,
                     std::int64_t length) {
  VqfBuilder builder;
  builder.Comm(1, 96, 44).Add("NAME", title).AddWithLength(id, "", static_cast<std::uint32_t>(length));
  // The header size designates "DATA", past the tag's payload.
  const std::int64_t dataAt = static_cast<std::int64_t>(builder.Build().size()) + length;
  const std::string head = builder.HeaderSize(static_cast<std::uint32_t>(dataAt - 16)).Build();
  const std::string data = "DATA" + BigEndian32(8) + PatternBytes(8);
  WriteSparseFile(path, head, dataAt + static_cast<std::int64_t>(data.size()), {{dataAt, data}});
}

struct HugeCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int exitCode;
  std::string err;
  // What standard output must hold; nothing asked of an output sent nowhere.
  std::vector<std::string> out;
  bool outputNowhere = false;
};

void PrintTo(const HugeCase& huge, std::ostream* out) { *out << huge.name; }

class HugeTagTest : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeTagTest, NothingAbortsAndTheOtherFilesAreTaken) {
  if (kUnderAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  if (::access(kPrlimit, X_OK) != 0) GTEST_SKIP() << "prlimit from util-linux is missing";
  const HugeCase& c = GetParam();
  TempDir dir;
  WriteSparseSong(dir.File("big.vqf"), "Old", "NOTE", kBigTag);
  WriteSparseSong(dir.File("huge.vqf"), "Old", "ALBM", kHugeTag);
  dir.Write("small.vqf", VqfBuilder().Comm(1, 96, 44).Add("NAME", "Old").Data(PatternBytes(8), 8).Build());
  std::vector<std::string> args{"--as=" + std::to_string(kAddressSpace), "--", BELVANE_CLI_PATH};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = c.input;

  ProcessResult result;
  if (c.outputNowhere) {
    options.outputFile = "/dev/null";
    options.errorFile = dir.File("err");
    result.exitCode = WaitForProcess(StartProcess(kPrlimit, args, options));
    result.err = ReadWholeFile(dir.File("err"));
  } else {
    result = RunProcess(kPrlimit, args, options);
  }

  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(result.err, c.err);
  for (const std::string& part : c.out) EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

const std::string kSaidOfHuge = "belvane-cli: huge.vqf: " + std::string(kNoRoom) + "\n";
const std::string kTitled = R"([{"file": "big.vqf", "title": "New"}, {"file": "small.vqf", "title": "New"}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, HugeTagTest,
    ::testing::Values(
        HugeCase{"ShowsText",
                 {"show", "big.vqf", "huge.vqf", "small.vqf"},
                 "",
                 1,
                 kSaidOfHuge,
                 {"big.vqf\n", "huge.vqf\n", "small.vqf\n  ch:"}},
        HugeCase{"ShowsJsonLines",
                 {"show", "--jsonl", "huge.vqf", "small.vqf"},
                 "",
                 1,
                 kSaidOfHuge,
                 {std::string("\"error\": \"") + kNoRoom + "\"}\n",
                  "{\"file\": \"small.vqf\", \"title\": \"Old\""}},
        HugeCase{"ShowsJsonOfABigTag", {"show", "--json", "big.vqf"}, "", 0, "", {}, true},
        HugeCase{"ShowsCsvOfABigTag", {"show", "--csv", "big.vqf"}, "", 0, "", {}, true},
        // The write copies the tag it does not change, so the dry run says it would write.
        HugeCase{
            "PreviewsAWrite",
            {"write", "--dry-run", "--title=New", "big.vqf", "huge.vqf", "small.vqf"},
            "",
            0,
            "",
            {"would write big.vqf\n  title: \"Old\" -> \"New\"\nwould write huge.vqf\n  title: \"Old\" -> "
             "\"New\"\nwould write small.vqf\n"}},
        HugeCase{"PreviewsAnApply",
                 {"apply", "--dry-run"},
                 R"([{"file": "big.vqf", "title": "New"}, {"file": "huge.vqf", "title": "New"}])",
                 1,
                 kSaidOfHuge,
                 {"would write big.vqf\n  title: \"Old\" -> \"New\"\nrefused huge.vqf\n"}},
        HugeCase{"Writes", {"write", "--title=New", "big.vqf", "small.vqf"}, "", 0, "", {}},
        HugeCase{"Applies", {"apply"}, kTitled, 0, "", {"written big.vqf\nwritten small.vqf\n"}},
        HugeCase{
            "RenamesByABigTag",
            {"rename", "--to=%{note}", "big.vqf", "small.vqf"},
            "",
            1,
            "belvane-cli: big.vqf: I/O error 36 (File name too long)\nbelvane-cli: small.vqf: note is empty; "
            "the name is kept\n",
            {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
