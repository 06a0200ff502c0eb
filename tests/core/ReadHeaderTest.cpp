// Walking a header into its summary: the fields found, where the walk stops, and why.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <optional>
#include <ostream>

#include "io/PosixFileSystem.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/HeaderSummary.h"

namespace belvane {

// Stands in the named namespace, next to PrintTo, because GoogleTest finds both by the namespace
// of HeaderSummary; inside the unnamed namespace that lookup would miss them.
bool operator==(const HeaderSummary& a, const HeaderSummary& b) {
  auto fields = [](const HeaderSummary& s) {
    // A field left out of this list is not compared at all, so a new field of the summary has to
    // be added here and in PrintTo.
    return std::tie(s.Title, s.Author, s.Copyright, s.Comment, s.FileName, s.HasFileChunk, s.HeaderPtr,
                    s.Channels, s.KbpsPerChannel, s.SampleRate);
  };
  return fields(a) == fields(b);
}

// Texts go through PrintToString, which quotes and escapes them: a missing trailing blank in "48 "
// or a zero byte inside a title then shows in the failure message.
void PrintTo(const HeaderSummary& s, std::ostream* out) {
  *out << "{Title=" << ::testing::PrintToString(s.Title) << " Author=" << ::testing::PrintToString(s.Author)
       << " Copyright=" << ::testing::PrintToString(s.Copyright)
       << " Comment=" << ::testing::PrintToString(s.Comment)
       << " FileName=" << ::testing::PrintToString(s.FileName) << " HasFileChunk=" << s.HasFileChunk
       << " HeaderPtr=" << ::testing::PrintToString(s.HeaderPtr)
       << " Channels=" << ::testing::PrintToString(s.Channels)
       << " Kbps=" << ::testing::PrintToString(s.KbpsPerChannel)
       << " SampleRate=" << ::testing::PrintToString(s.SampleRate) << "}";
}

namespace {

using testing::BigEndian32;
using testing::CommPayload;
using testing::VqfBuilder;

// The summary an inspection yields, and the message it raised, if any.
struct Outcome {
  HeaderSummary summary;
  std::optional<std::string> error;
};

// The summary is filled through a reference, so the fields set before an error survive the throw
// and can be checked along with the message. An exception that is not an Error passes through and
// fails the test.
Outcome InspectBytes(const std::string& bytes) {
  Outcome outcome;
  MemoryFile file(bytes);
  try {
    InspectHeader(file, outcome.summary);
  } catch (const Error& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// The texts are compared as they stand, with their trailing blank. The pointer defaults to "DATA"
// because the builder's header size designates that chunk unless a case sets another.
HeaderSummary Params(std::string channels, std::string kbps, std::string sampleRate,
                     std::string headerPtr = "DATA") {
  HeaderSummary s;
  s.Channels = std::move(channels);
  s.KbpsPerChannel = std::move(kbps);
  s.SampleRate = std::move(sampleRate);
  s.HeaderPtr = std::move(headerPtr);
  return s;
}

HeaderSummary Pointer(std::string headerPtr) {
  HeaderSummary s;
  s.HeaderPtr = std::move(headerPtr);
  return s;
}

HeaderSummary Titled(std::string title, std::string headerPtr = "DATA") {
  HeaderSummary s = Pointer(std::move(headerPtr));
  s.Title = std::move(title);
  return s;
}

// `error` is empty when the walk must end without throwing. `name` becomes part of the test's
// name, so it has to be unique and made of letters, digits or underscores.
struct WalkCase {
  std::string name;
  std::string bytes;
  HeaderSummary expected;
  std::optional<std::string> error;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class WalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, YieldsTheSummaryAndTheError) {
  const Outcome outcome = InspectBytes(GetParam().bytes);
  // The summary is checked for failing walks too: it must hold what was read up to the error and
  // nothing more.
  EXPECT_EQ(outcome.summary, GetParam().expected);
  EXPECT_EQ(outcome.error, GetParam().error);
}

const char* const kBeyondEnd = "Read beyond end of file";

// What SampleVqf() must yield. Its COMM holds mode 1, bit rate 96 and sample rate 44, which gives
// 1 + 1 = 2 channels and 96 / 2 = 48 per channel.
HeaderSummary FullSample() {
  HeaderSummary s = Params("Stereo (2) ", "48 ", "44 ");
  s.Title = "Title";
  s.Author = "Author";
  s.Copyright = "Copyright";
  s.Comment = "Line one\r\nLine two";
  s.FileName = "song.vqf";
  s.HasFileChunk = true;
  return s;
}

// The flag is set apart from the name, since a FILE chunk with an empty text must still differ
// from having no FILE chunk.
HeaderSummary WithFile(HeaderSummary s, std::string name) {
  s.FileName = std::move(name);
  s.HasFileChunk = true;
  return s;
}

HeaderSummary WithTitle(HeaderSummary s, std::string title) {
  s.Title = std::move(title);
  return s;
}

HeaderSummary WithAuthor(HeaderSummary s, std::string author) {
  s.Author = std::move(author);
  return s;
}

// The channel count is mode + 1 and the rate shown is bitRate divided by it, cut toward zero: mode
// 2 with 100 gives 3 channels and 33, mode 1 with -7 gives -3. INT_MAX + 1 wraps to -2147483648,
// and 96 divided by that is 0.
std::string Comm(std::int32_t mode, std::int32_t bitRate, std::int32_t sampleRate) {
  return VqfBuilder().Comm(mode, bitRate, sampleRate).Data("").Build();
}

// After a failing COMM nothing more is read: the title behind it stays empty.
std::string CommThenTitle(std::int32_t mode, std::int32_t bitRate) {
  // Mode -1 makes the divisor 0, and mode -2 makes it -1, which overflows for INT_MIN. The channel
  // text is set before the division, so it stays in the summary while the two rates remain empty.
  return VqfBuilder().Comm(mode, bitRate, 44).Add("NAME", "unseen").Data("").Build();
}

// The header size counts from the first chunk, at byte 16, and HeaderPtr is the ID of the chunk
// starting exactly there. With NAME "title" (13 bytes) ahead of DATA, 0 designates NAME, 13
// designates DATA and 10 designates nothing. The ID is noted before the length is read, so a file
// ending right after "DATA" still shows it. The COMM case cut at byte 28 has 16 bytes of preamble,
// an 8-byte head and one field; the three fields are read before the first is shown, so no channel
// text appears.
const WalkCase kWalkCases[] = {
    {"Sample", testing::SampleVqf(), FullSample(), std::nullopt},
    {"NoCommLeavesParametersEmpty", VqfBuilder().Add("NAME", "t").Data("").Build(), Titled("t"),
     std::nullopt},
    {"Stereo", Comm(1, 96, 44), Params("Stereo (2) ", "48 ", "44 "), std::nullopt},
    {"Mono", Comm(0, 20, 22), Params("Mono (1) ", "20 ", "22 "), std::nullopt},
    {"MultiTruncatesTheQuotient", Comm(2, 100, 32), Params("Multi (3) ", "33 ", "32 "), std::nullopt},
    {"NegativeQuotientTruncatesTowardZero", Comm(1, -7, -1), Params("Stereo (2) ", "-3 ", "-1 "),
     std::nullopt},
    {"NegativeChannelCount", Comm(-3, 7, 8), Params("Multi (-2) ", "-3 ", "8 "), std::nullopt},
    {"ChannelCountWraps", Comm(INT_MAX, 96, 44), Params("Multi (-2147483648) ", "0 ", "44 "), std::nullopt},
    {"DivisionByZero", CommThenTitle(-1, 96), Params("Multi (0) ", "", "", ""), "Division by zero"},
    {"QuotientOverflow", CommThenTitle(-2, INT_MIN), Params("Multi (-1) ", "", "", ""), "Integer overflow"},
    {"LastCommWins", VqfBuilder().Comm(0, 20, 22).Comm(1, 96, 44).Data("").Build(),
     Params("Stereo (2) ", "48 ", "44 "), std::nullopt},
    // The three fields run into the next chunk; the walk then resumes after the declared 4 bytes.
    {"ShortCommReadsPastItsEnd",
     VqfBuilder().Add("COMM", BigEndian32(1)).Add("NAME", "abcd").Data("").Build(),
     WithTitle(Params("Stereo (2) ", std::to_string(0x4E414D45 / 2) + " ", "4 "), "abcd"), std::nullopt},
    {"CommAtTheEndOfTheFile", VqfBuilder().Add("COMM", BigEndian32(1)).Build().substr(0, 28), Pointer(""),
     kBeyondEnd},
    {"LastTagWins", VqfBuilder().Add("NAME", "first").Add("NAME", "second").Data("").Build(),
     Titled("second"), std::nullopt},
    {"EmptyFileChunkStillGrantsPermission", VqfBuilder().Add("FILE", "").Data("").Build(),
     WithFile(Pointer("DATA"), ""), std::nullopt},
    {"ZeroByteKeptInTheText", VqfBuilder().Add("NAME", std::string("ab\0cd", 5)).Data("").Build(),
     Titled(std::string("ab\0cd", 5)), std::nullopt},
    {"IdsAreExactBytes",
     VqfBuilder().Add(std::string("(c)\0", 4), "x").Add("name", "y").Add("AUTH", "z").Data("").Build(),
     WithAuthor(Pointer("DATA"), "z"), std::nullopt},
    {"UnknownChunksAreSkipped",
     VqfBuilder().Add("XTRA", std::string("NAME\0\0\0\1q", 9)).Add("NAME", "t").Data("").Build(), Titled("t"),
     std::nullopt},
    {"NothingAfterDataIsRead",
     VqfBuilder().Add("NAME", "t").Data("NAME" + BigEndian32(1) + "x" + CommPayload(-1, 0, 0)).Build(),
     Titled("t"), std::nullopt},
    {"HeaderSizeZeroDesignatesTheFirstChunk", VqfBuilder().Add("NAME", "t").Data("").HeaderSize(0).Build(),
     Titled("t", "NAME"), std::nullopt},
    {"HeaderSizeInsideAChunkDesignatesNothing",
     VqfBuilder().Add("NAME", "title").Data("").HeaderSize(10).Build(), Titled("title", ""), std::nullopt},
    {"HeaderSizeBeyondTheChunksDesignatesNothing",
     VqfBuilder().Add("NAME", "t").Data("").HeaderSize(1000).Build(), Titled("t", ""), std::nullopt},
    {"NegativeHeaderSizeDesignatesNothing",
     VqfBuilder().Add("NAME", "t").Data("").HeaderSize(0xFFFFFFF0u).Build(), Titled("t", ""), std::nullopt},
    {"HeaderPtrIsCutAtItsZeroByte",
     VqfBuilder().Add(std::string("X\0YZ", 4), "").Data("").HeaderSize(0).Build(), Pointer("X"),
     std::nullopt},
    {"NoDataRunsPastTheEnd", VqfBuilder().Add("NAME", "kept").Build(), Titled("kept", ""), kBeyondEnd},
    {"EndingRightAfterTheDataId", VqfBuilder().Add("NAME", "kept").Build() + "DATA", Titled("kept", "DATA"),
     kBeyondEnd},
    {"TextLongerThanTheFile",
     VqfBuilder().Add("NAME", "kept").AddWithLength("AUTH", "abc", 0x7FFFFFFF).Build(), Titled("kept", ""),
     kBeyondEnd},
    {"EmptyFile", "", Pointer(""), kBeyondEnd},
    {"ShorterThanThePreamble", "TWIN9701", Pointer(""), kBeyondEnd},
    // A length with the top bit set skips forward by the bytes it spells, here far past the end.
    {"NegativeLengthNeverLoopsBack",
     VqfBuilder().Add("NAME", "kept").AddWithLength("XTRA", "", 0xFFFFFFF8u).Data("").Build(),
     Titled("kept", ""), kBeyondEnd},
    {"NegativeTagLengthReadsNothingAndGoesOn",
     VqfBuilder().AddWithLength("NAME", "", 0x80000000u).Add("AUTH", "a").Data("").Build(),
     WithAuthor(Pointer("DATA"), "a"), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(ReadHeader, WalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& testInfo) { return testInfo.param.name; });

// The count includes ".", ".." and the descriptor opendir itself uses. These are the same in each
// call, so the number means something only when compared with an earlier one. It is 0 if the
// folder cannot be opened.
int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

TEST(ReadHeaderFromPath, ReadsTheFileAndClosesItOnEveryPath) {
  testing::TempDir dir;
  const std::string good = dir.Write("good.vqf", testing::SampleVqf());
  // COMM ends at byte 16 + 8 + 12 = 36, so a cut at 40 leaves it whole and keeps just the ID of
  // the next chunk, whose length then cannot be read.
  const std::string truncated = dir.Write("truncated.vqf", testing::SampleVqf().substr(0, 40));
  // Taken after the files are written, so that a difference can come only from the inspections
  // below.
  const int before = OpenDescriptors();

  HeaderSummary summary;
  InspectHeader(good, summary);
  EXPECT_EQ(summary, FullSample());

  HeaderSummary partial;
  try {
    InspectHeader(truncated, partial);
    ADD_FAILURE() << "a truncated file inspected cleanly";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), kBeyondEnd);
  }
  // The overload taking a path keeps what was read before the failure, as the one taking an open
  // file does.
  EXPECT_EQ(partial.Channels, "Stereo (2) ");
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ReadHeaderFromPath, MissingFileAndDirectory) {
  testing::TempDir dir;
  // A missing name in an existing folder and a missing folder on the way to the name give
  // different messages.
  for (const auto& [name, message] :
       {std::pair{"gone.vqf", "File not found"}, std::pair{"gone/x.vqf", "Invalid filename"}}) {
    HeaderSummary summary;
    try {
      InspectHeader(dir.File(name), summary);
      ADD_FAILURE() << name << " inspected cleanly";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

// The window and `belvane-cli show` both inspect by path: neither may hang on a device or a
// pipe, and neither keeps the refused descriptor.
TEST(ReadHeaderFromPath, RefusesWhatIsNotARegularFile) {
  testing::TempDir dir;
  const std::string pipe = dir.File("pipe.vqf");
  // A plain blocking open of a pipe for reading waits until someone opens it for writing. Nobody
  // does so here, which means that such an open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string folder = dir.File("folder.vqf");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const int before = OpenDescriptors();
  // Each path is refused for its kind and not for its content: /dev/zero would deliver bytes
  // without end.
  for (const std::string& path : {pipe, folder, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    HeaderSummary summary;
    try {
      InspectHeader(path, summary);
      ADD_FAILURE() << "inspected cleanly";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), messages::kNotRegularFile);
    }
    // The refusal must come before the first field is filled.
    EXPECT_EQ(summary, HeaderSummary{});
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace belvane
