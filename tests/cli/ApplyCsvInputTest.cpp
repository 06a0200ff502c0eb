// apply's CSV reader in process: a spreadsheet's ways of saving what show --csv printed read
// as the same objects, each fault named as the user would look for it, the same whatever
// pieces the input arrives in.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/ApplyCsvInput.h"
#include "cli/ShowSchema.h"
#include "io/IoError.h"
#include "tests/support/PieceSource.h"

namespace belvane::cli {
namespace {

using testing::PieceSource;

// What a reading told: each object as "OBJECT n FILE", then each fault as it stands.
class Told final : public ApplyInputSink {
 public:
  // Objects and faults share one list, so a test compares their order as well as their text.
  void Object(ApplyObject&& object) override {
    lines.push_back("OBJECT " + std::to_string(object.Index) + " " + object.File);
    // Moved only once the line above has been built from Index and File, since a moved-from object
    // need not still hold its name.
    objects.push_back(std::move(object));
  }
  void Problem(std::string&& problem) override { lines.push_back(std::move(problem)); }

  std::vector<std::string> lines;
  std::vector<ApplyObject> objects;
};

// What was told is lost if the reading throws, so the test of a failing read calls ReadApplyCsv
// itself with a Told of its own.
Told Read(const std::string& input, std::size_t piece = 0) {
  PieceSource source(input, piece);
  Told told;
  ReadApplyCsv(source, told);
  return told;
}

// Compared holds rows of the key table, not names; looking them up here spares the expectations
// fixed numbers. The name must be a key the table has, as the result is dereferenced unchecked.
std::size_t Row(std::string_view name) { return *ShowKeyRow(name); }

struct CsvCase {
  // Ends up in the test's name, so it must be unique in the suite and made of letters, digits or
  // underscores.
  const char* name;
  std::string input;
  // The lines in full and in order; an empty list means that nothing at all is told, as for a
  // header alone.
  std::vector<std::string> told;
};

// GoogleTest finds this through the namespace of CsvCase; without it a failure would print the
// struct as raw bytes.
void PrintTo(const CsvCase& csv, std::ostream* out) { *out << csv.name; }

class ApplyCsvInputCaseTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ApplyCsvInputCaseTest, TellsTheObjectsAndFaults) {
  // Single bytes part CR from LF, a doubled quote, and the bytes of one character. With three, the
  // byte order mark just fills the first piece.
  for (const std::size_t piece : {0, 1, 3}) {
    EXPECT_EQ(Read(GetParam().input, piece).lines, GetParam().told) << "read " << piece << " bytes at a time";
  }
}

// Columns count from 1. In `b.vqf,say "hi"` the comma is column 6 and the quote column 11; an
// unclosed quote is reported where it opens, column 7, not where the input ends. A broken row
// still tells its object if its file cell was complete, as with `a.vqf,x` before a lone carriage
// return, but `"a.vqf"x` breaks within that cell and tells only the fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCsvInputCaseTest,
    ::testing::Values(
        CsvCase{"AsShowPrintsIt",
                "file,file_base64,title\na.vqf,,A\nb.vqf,,B\n",
                {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}},
        CsvCase{"EveryFieldQuotedWithCrLfAndAByteOrderMark",
                "\xEF\xBB\xBF\"title\",\"file\"\r\n\"A, \"\"quoted\"\"\",\"a.vqf\"\r\n\"B\",\"b.vqf\"\r\n",
                {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}},
        CsvCase{"NoLineEndAfterTheLastRowAndEmptyLinesBetween",
                "file\n\na.vqf\n\r\n\nb.vqf",
                {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}},
        CsvCase{"AHeaderAlone", "file,title\n", {}},
        CsvCase{"TheNameInBase64IsPreferred",
                "file,file_base64\ncaf\xef\xbf\xbd.vqf,Y2Fm6S52cWY=\n,YS52cWY=\n",
                {"OBJECT 0 caf\xe9.vqf", "OBJECT 1 a.vqf"}},
        CsvCase{"NoFileInARow", "file,file_base64,title\n,,x\n", {"object 0: file: missing"}},
        CsvCase{"UnknownAndTwiceGivenColumns",
                "file,titel,title,title\na.vqf,x,y,z\n",
                {"the header row: titel: unknown key", "the header row: title: given twice"}},
        CsvCase{"NoColumnNamesTheFile", "title,author\nx,y\n", {"the header row: file: missing"}},
        CsvCase{"NothingAtAll", "", {"holds no CSV, where show --csv output was expected"}},
        CsvCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {"holds no CSV, where show --csv output was expected"}},
        CsvCase{"ARowOfAnotherWidth",
                "file,title\na.vqf\nb.vqf,x,y\nc.vqf,z\n",
                {"object 0 (\"a.vqf\"): has 1 fields, where the header row has 2",
                 "object 1 (\"b.vqf\"): has 3 fields, where the header row has 2", "OBJECT 2 c.vqf"}},
        CsvCase{"EachKindOfValueWrong",
                "file,has_file_chunk,channels,duration,title\na.vqf,yes,2.5,long,\xe6\x97\xa5\n",
                {"object 0 (\"a.vqf\"): has_file_chunk: must be true or false",
                 "object 0 (\"a.vqf\"): channels: must be a whole number or null",
                 "object 0 (\"a.vqf\"): duration: must be a number or null",
                 "object 0 (\"a.vqf\"): title: the text has a character that Windows-1252 cannot hold: "
                 "\"\xe6\x97\xa5\" (U+65E5)"}},
        CsvCase{"ATextThatIsNotUtf8",
                "file,title\na.vqf,caf\xe9\n",
                {"object 0 (\"a.vqf\"): title: the text is not valid UTF-8 at its byte \\xE9"}},
        CsvCase{"AQuoteInsideAField",
                "file,title\na.vqf,x\nb.vqf,say \"hi\"\n",
                {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf",
                 "line 3, column 11: not valid CSV: a quote inside a field that does not begin with one"}},
        CsvCase{"TextAfterAClosingQuote",
                "file,title\n\"a.vqf\"x,y\n",
                {"line 2, column 8: not valid CSV: unexpected 'x' after a quoted field's closing quote"}},
        CsvCase{"AQuoteNeverClosed",
                "file,comment\na.vqf,\"one\ntwo,\n",
                {"OBJECT 0 a.vqf", "line 2, column 7: not valid CSV: a quoted field is never closed"}},
        CsvCase{
            "ACarriageReturnAlone",
            "file,title\na.vqf,x\ry\n",
            {"OBJECT 0 a.vqf",
             "line 2, column 8: not valid CSV: a carriage return outside quotes that does not end a line"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each cell read as show --csv printed its key: empty is an empty text, null where the key may
// be null, and no name in the name's columns.
TEST(ApplyCsvInputTest, ReadsEachCellAsItsKeyPrintsIt) {
  // Sixteen columns in an order of their own, with a line break inside the first cell. The cells
  // of chunks and chunks_cut hold what would be wrong for a checked key, and must still raise no
  // fault.
  const Told told = Read(
      "comment,file,file_base64,title,album,filename,has_file_chunk,header_ptr,version,channels,kbps_per_"
      "channel,"
      "sample_rate,duration,chunks,chunks_cut,error\n"
      "\"a\r\nb\",a.vqf,,,,Song,TRUE,(c) ,97012000,2,,4.41e4,4,\"[{\"\"id\"\": 5}]\",maybe,Disk full\n");
  // An assertion that stops the test, because front() below needs an object to be there.
  ASSERT_EQ(told.lines, std::vector<std::string>{"OBJECT 0 a.vqf"});
  const ApplyObject& object = told.objects.front();
  EXPECT_TRUE(object.EmptyMayBeMissing);
  // Tags keep the order of the columns, not of their indexes: comment (3) comes before title (0).
  // The empty title and album are given as empty texts, not left out.
  EXPECT_EQ(object.Tags, (std::vector<std::pair<TagIndex, TagValue>>{
                             {3, "a\r\nb"}, {0, ""}, {*TagIndexNamed("album"), ""}, {4, "Song"}}));
  // Spreadsheets save booleans in capitals, so TRUE has to read like true.
  EXPECT_EQ(object.HasFileChunk, true);
  // The space at the end belongs to the ID; trimming cells would lose it.
  EXPECT_EQ(object.HeaderPtr, "(c) ");
  // The type is checked along with the value: version stays text though it is all digits, 4.41e4
  // becomes the integer 44100, and duration 4 becomes a double. The empty kbps_per_channel is
  // null.
  EXPECT_EQ(object.Compared,
            (std::vector<std::pair<std::size_t, GivenValue>>{{Row("version"), std::string("97012000")},
                                                             {Row("channels"), std::int64_t{2}},
                                                             {Row("kbps_per_channel"), std::monostate()},
                                                             {Row("sample_rate"), std::int64_t{44100}},
                                                             {Row("duration"), 4.0},
                                                             {Row("error"), std::string("Disk full")}}));
}

TEST(ApplyCsvInputTest, EmptyCellsOfKeysThatMayBeNullAreNull) {
  const Told told = Read("file,version,duration,error\na.vqf,,,\n");
  ASSERT_EQ(told.objects.size(), 1u);
  // An empty version or error is null although both are texts when filled; an empty title, by
  // contrast, is an empty text.
  EXPECT_EQ(told.objects[0].Compared,
            (std::vector<std::pair<std::size_t, GivenValue>>{{Row("version"), std::monostate()},
                                                             {Row("duration"), std::monostate()},
                                                             {Row("error"), std::monostate()}}));
}

// A read that fails part way raises its error after what came before it was told.
TEST(ApplyCsvInputTest, ARefusedReadRaisesAfterWhatCameBefore) {
  // The row of a.vqf is complete at byte 11 of 13; the error then comes in place of an end of
  // input.
  PieceSource source("file\na.vqf\nb.", 4, messages::kAccessDenied);
  Told told;
  try {
    ReadApplyCsv(source, told);
    ADD_FAILURE() << "the reading did not raise";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), messages::kAccessDenied);
  }
  // The unfinished "b." must not be told. Where the input really ends, a last row without a line
  // end does count as an object.
  EXPECT_EQ(told.lines, std::vector<std::string>{"OBJECT 0 a.vqf"});
}

}  // namespace
}  // namespace belvane::cli
