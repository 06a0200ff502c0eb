// apply's readers of JSON and CSV in process: each fault of an input named as the user would
// look for it, the objects they read, the same whatever pieces the input arrives in, and a
// read that fails part way.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/ApplyCsvInput.h"
#include "cli/ApplyInput.h"
#include "cli/ShowSchema.h"
#include "io/IoError.h"
#include "tests/support/PieceSource.h"

namespace belvane::cli {
namespace {

using testing::PieceSource;

// What a reading told: each object as "OBJECT n FILE", then each fault as it stands.
class Told final : public ApplyInputSink {
 public:
  // Writes to the same list as Problem, so that the expected lines also fix where a fault falls
  // among the objects.
  void Object(ApplyObject&& object) override {
    lines.push_back("OBJECT " + std::to_string(object.Index) + " " + object.File);
    // Comes last because the line above still needs Index and File, which the move may leave
    // empty.
    objects.push_back(std::move(object));
  }
  void Problem(std::string&& problem) override { lines.push_back(std::move(problem)); }

  std::vector<std::string> lines;
  std::vector<ApplyObject> objects;
};

using Reading = void (*)(ByteSource& input, ApplyInputSink& sink);

// Reads JSON unless given another reading. Both readers share the signature named by Reading, so
// one helper can run either over the same kind of source.
Told Read(const std::string& input, std::size_t piece = 0, Reading reading = ReadApplyInput) {
  PieceSource source(input, piece);
  Told told;
  reading(source, told);
  return told;
}

// Spells out the piece size because the reading is the third parameter and cannot be given without
// it.
Told ReadCsv(const std::string& input, std::size_t piece = 0) { return Read(input, piece, ReadApplyCsv); }

// Turns a key's name into the row number that Compared uses, so the expectations stay readable and
// hold if the table's rows move. Only names the table has may be passed, as the result is
// dereferenced without a check.
std::size_t Row(std::string_view name) { return *ShowKeyRow(name); }

// Serves the JSON suite and the CSV suite alike; some of the CSV cases hold no fault and list only
// objects.
struct FaultCase {
  // GoogleTest takes this for the test's name, which allows no spaces or punctuation and no name
  // twice in one suite.
  const char* name;
  std::string input;
  // Compared whole, so a fault told twice, too early or with another position fails the case.
  std::vector<std::string> told;
};

// Has to stand in the namespace of FaultCase for GoogleTest to find it; otherwise a failing case
// is printed as the bytes of the struct.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

// Kept apart from the CSV fixture further down because an instantiation feeds every TEST_P of its
// fixture: with one fixture for both, the JSON inputs would also go to the CSV reader.
class ApplyInputFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ApplyInputFaultTest, NamesTheObjectAndTheKey) {
  // Pieces of one byte cut through every escape, number and multi-byte character of an input;
  // three puts the cuts elsewhere. The expected lines do not depend on the piece, so columns must
  // be counted over the whole input.
  for (const std::size_t piece : {0, 1, 3}) {
    EXPECT_EQ(Read(GetParam().input, piece).lines, GetParam().told) << "read " << piece << " bytes at a time";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyInputFaultTest,
    ::testing::Values(
        FaultCase{
            "UnknownKey", R"({"file": "a.vqf", "titel": "x"})", {"object 0 (\"a.vqf\"): titel: unknown key"}},
        FaultCase{"KeyGivenTwice",
                  R"({"file": "a.vqf", "title": "x", "title": "y"})",
                  {"object 0 (\"a.vqf\"): title: given twice"}},
        FaultCase{"NoFile", R"({"title": "x"})", {"object 0: file: missing"}},
        FaultCase{"EmptyFile", R"({"file": ""})", {"object 0: file: must not be empty"}},
        FaultCase{"ZeroByteInTheName", R"({"file": "a\u0000.vqf"})", {"object 0: file: holds a zero byte"}},
        FaultCase{"BadBase64",
                  R"({"file": "a.vqf", "file_base64": "YQ="})",
                  {"object 0 (\"a.vqf\"): file_base64: must be Base64 (RFC 4648, with = padding)"}},
        FaultCase{
            "EachKindOfValueWrong",
            R"({"file": "a.vqf", "title": 1, "has_file_chunk": "yes", "header_ptr": null, "version": 2, )"
            R"("channels": 2.5, "duration": "long", "error": false})",
            {"object 0 (\"a.vqf\"): title: must be a string or null",
             "object 0 (\"a.vqf\"): has_file_chunk: must be true or false",
             "object 0 (\"a.vqf\"): header_ptr: must be a string",
             "object 0 (\"a.vqf\"): version: must be a string or null",
             "object 0 (\"a.vqf\"): channels: must be a whole number or null",
             "object 0 (\"a.vqf\"): duration: must be a number or null",
             "object 0 (\"a.vqf\"): error: must be a string or null"}},
        FaultCase{"AStructureWhereATextGoes",
                  R"({"file": "a.vqf", "title": ["x"], "album": {"x": 1}})",
                  {"object 0 (\"a.vqf\"): title: must be a string or null",
                   "object 0 (\"a.vqf\"): album: must be a string or null"}},
        FaultCase{"ATextTheCodePageCannotHold",
                  "{\"file\": \"a.vqf\", \"title\": \"\xe6\x97\xa5\"}",
                  {"object 0 (\"a.vqf\"): title: the text has a character that Windows-1252 cannot hold: "
                   "\"\xe6\x97\xa5\" (U+65E5)"}},
        FaultCase{"AnEmptyKey", R"({"file": "a.vqf", "": 1})", {"object 0 (\"a.vqf\"): : unknown key"}},
        FaultCase{"NestedDeeperThanRead",
                  "[{\"file\": \"a.vqf\"}, {\"file\": \"b.vqf\", \"chunks\": " + std::string(998, '[') +
                      std::string(998, ']') + "}, {\"chunks\": " + std::string(999, '['),
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf", "object 2: file: missing",
                   "line 1, column 3057: not valid JSON: arrays and objects nested more than 1000 deep"}},
        FaultCase{"ANumberTooLarge",
                  R"({"file": "a.vqf", "duration": 1e-400} {"file": "b.vqf", "chunks": [1.8e308]})",
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf",
                   "line 1, column 75: not valid JSON: a number is out of range"}},
        FaultCase{"ControlsInAnUnknownKeyAreSpelledOut",
                  R"({"file": "a.vqf", "t\u001b[2J": 1})",
                  {"object 0 (\"a.vqf\"): t\\x1B[2J: unknown key"}},
        FaultCase{"WhatIsNotAnObject",
                  R"([1, [{"file": "a.vqf"}], null, {"file": "b.vqf"}])",
                  {"object 0: not a JSON object", "object 1: not a JSON object",
                   "object 2: not a JSON object", "OBJECT 3 b.vqf"}},
        FaultCase{"AValueAtTheTop",
                  "[{\"file\": \"a.vqf\"}]\n  \"text\"\n[{\"file\": \"b.vqf\"}]",
                  {"OBJECT 0 a.vqf",
                   "line 2, column 3: the input must be arrays of objects, or objects, as show --json and "
                   "--jsonl print them"}},
        FaultCase{"JsonCutShort",
                  "{\"file\": \"a.vqf\"}\n{\"file\": \"b.vqf\", \"title\": \"x",
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf",
                   "line 2, column 30: not valid JSON: unexpected end of input"}},
        FaultCase{
            "NothingAtAll", " \n\t", {"holds no JSON, where show --json or --jsonl output was expected"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ApplyInputTest, ReadsEachKeyIntoTheObject) {
  // The two names differ on purpose: file has a question mark where file_base64 holds the byte E9,
  // so the result shows which was used. The literal is raw, so the line break in comment reaches
  // the reader as a JSON escape.
  const Told told = Read(
      R"([{"file": "caf?.vqf", "file_base64": "Y2Fm6S52cWY=", "title": "T", "comment": "a\r\nb", )"
      R"("filename": null, "has_file_chunk": false, "track": "01", "header_ptr": "(c) ", "version": "97012000", )"
      R"("channels": 2, "kbps_per_channel": null, "sample_rate": 4.41e4, "duration": 4, "error": "Disk full"}])"
      "\n");
  // Stops the test on any fault, since the checks below take the first object without asking
  // whether there is one.
  ASSERT_EQ(told.lines, std::vector<std::string>{"OBJECT 0 caf\xe9.vqf"});
  const ApplyObject& object = told.objects.front();
  // Entries follow the order of the keys in the input. A null filename is kept as an entry without
  // a value, which differs from a key not given at all; track keeps its leading zero because it is
  // text.
  EXPECT_EQ(object.Tags, (std::vector<std::pair<TagIndex, TagValue>>{
                             {0, "T"}, {3, "a\r\nb"}, {4, std::nullopt}, {*TagIndexNamed("track"), "01"}}));
  EXPECT_EQ(object.HasFileChunk, false);
  EXPECT_EQ(object.HeaderPtr, "(c) ");
  // Numbers are stored by what the key calls for, not by how they are written: 4.41e4 is the
  // integer 44100 for sample_rate, while 4 is the double 4.0 for duration. The null
  // kbps_per_channel still has an entry.
  EXPECT_EQ(object.Compared,
            (std::vector<std::pair<std::size_t, GivenValue>>{{Row("version"), std::string("97012000")},
                                                             {Row("channels"), std::int64_t{2}},
                                                             {Row("kbps_per_channel"), std::monostate()},
                                                             {Row("sample_rate"), std::int64_t{44100}},
                                                             {Row("duration"), 4.0},
                                                             {Row("error"), std::string("Disk full")}}));
}

// The chunk list and whether it was cut change with every tag write; apply passes over them,
// whatever they hold.
TEST(ApplyInputTest, PassesOverTheInformationalKeysWhateverTheyHold) {
  // The two literals join with nothing between them, so this also shows that one object may follow
  // another without a space or line break.
  const Told told = Read(R"({"file": "a.vqf", "chunks": [{"id": 5}], "chunks_cut": "maybe"})"
                         R"({"file": "b.vqf", "chunks": "none", "chunks_cut": null})");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(told.lines, (std::vector<std::string>{"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}));
  // Keys passed over leave no entry behind, not even a null one.
  EXPECT_TRUE(told.objects[0].Compared.empty());
}

// Objects given one after another, as arrays and as lines, with breaks and spaces between
// them where a block of the reading ends.
TEST(ApplyInputTest, ReadsArraysAndLinesOneAfterAnother) {
  // Grows to 136,890 bytes: 40 bytes and the digits of its number for each object, then four more
  // bytes for an array or one for a line.
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    const std::string object = R"({"file": "f)" + std::to_string(i) + R"(.vqf", "title": "Some title"})";
    // Objects 0, 3, 6 and so on become arrays of one with CR LF after them, the two between them
    // lines with LF. The changing lengths move the breaks about, so that block ends can fall at
    // many different places.
    input += i % 3 == 0 ? "[" + object + "]\r\n" : object + "\n";
  }
  const Told told = Read(input);
  // Checked first, as the lines below index the last object.
  ASSERT_EQ(told.objects.size(), 3000u);
  EXPECT_EQ(told.objects[2999].File, "f2999.vqf");
  // The index runs on over the whole input and does not start again at each array.
  EXPECT_EQ(told.objects[2999].Index, 2999u);
  // As many lines as objects means that not one fault was told.
  EXPECT_EQ(told.lines.size(), 3000u);
}

// A spreadsheet's ways of saving what show --csv printed, and each fault of a CSV.
class ApplyCsvInputCaseTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ApplyCsvInputCaseTest, TellsTheObjectsAndFaults) {
  // Small pieces part a CR from its LF, and a closing quote from the character that decides
  // whether it was doubled.
  for (const std::size_t piece : {0, 1, 3}) {
    EXPECT_EQ(ReadCsv(GetParam().input, piece).lines, GetParam().told)
        << "read " << piece << " bytes at a time";
  }
}

// A fault in the header row ends the reading: the rows below it tell nothing, though they name a
// file. A faulty row does not: after two rows of the wrong width c.vqf is still read, and as
// object 2, because refused rows are counted. Empty lines are not, so b.vqf is object 1 despite
// the blank lines before it. A row may leave file empty if file_base64 gives the name; with both
// empty it has none, and the message can give only its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCsvInputCaseTest,
    ::testing::Values(
        FaultCase{"AsShowPrintsIt",
                  "file,file_base64,title\na.vqf,,A\nb.vqf,,B\n",
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}},
        FaultCase{"EveryFieldQuotedWithCrLfAndAByteOrderMark",
                  "\xEF\xBB\xBF\"title\",\"file\"\r\n\"A, \"\"quoted\"\"\",\"a.vqf\"\r\n\"B\",\"b.vqf\"\r\n",
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}},
        FaultCase{"NoLineEndAfterTheLastRowAndEmptyLinesBetween",
                  "file\n\na.vqf\n\r\n\nb.vqf",
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf"}},
        FaultCase{"AHeaderAlone", "file,title\n", {}},
        FaultCase{"TheNameInBase64IsPreferred",
                  "file,file_base64\ncaf\xef\xbf\xbd.vqf,Y2Fm6S52cWY=\n,YS52cWY=\n",
                  {"OBJECT 0 caf\xe9.vqf", "OBJECT 1 a.vqf"}},
        FaultCase{"NoFileInARow", "file,file_base64,title\n,,x\n", {"object 0: file: missing"}},
        FaultCase{"UnknownAndTwiceGivenColumns",
                  "file,titel,title,title\na.vqf,x,y,z\n",
                  {"the header row: titel: unknown key", "the header row: title: given twice"}},
        FaultCase{"NoColumnNamesTheFile", "title,author\nx,y\n", {"the header row: file: missing"}},
        FaultCase{"NothingAtAll", "", {"holds no CSV, where show --csv output was expected"}},
        FaultCase{
            "OnlyAByteOrderMark", "\xEF\xBB\xBF", {"holds no CSV, where show --csv output was expected"}},
        FaultCase{"ARowOfAnotherWidth",
                  "file,title\na.vqf\nb.vqf,x,y\nc.vqf,z\n",
                  {"object 0 (\"a.vqf\"): has 1 fields, where the header row has 2",
                   "object 1 (\"b.vqf\"): has 3 fields, where the header row has 2", "OBJECT 2 c.vqf"}},
        FaultCase{"EachKindOfValueWrong",
                  "file,has_file_chunk,channels,duration,title\na.vqf,yes,2.5,long,\xe6\x97\xa5\n",
                  {"object 0 (\"a.vqf\"): has_file_chunk: must be true or false",
                   "object 0 (\"a.vqf\"): channels: must be a whole number or null",
                   "object 0 (\"a.vqf\"): duration: must be a number or null",
                   "object 0 (\"a.vqf\"): title: the text has a character that Windows-1252 cannot hold: "
                   "\"\xe6\x97\xa5\" (U+65E5)"}},
        FaultCase{"ATextThatIsNotUtf8",
                  "file,title\na.vqf,caf\xe9\n",
                  {"object 0 (\"a.vqf\"): title: the text is not valid UTF-8 at its byte \\xE9"}},
        FaultCase{"AQuoteInsideAField",
                  "file,title\na.vqf,x\nb.vqf,say \"hi\"\n",
                  {"OBJECT 0 a.vqf", "OBJECT 1 b.vqf",
                   "line 3, column 11: not valid CSV: a quote inside a field that does not begin with one"}},
        FaultCase{"TextAfterAClosingQuote",
                  "file,title\n\"a.vqf\"x,y\n",
                  {"line 2, column 8: not valid CSV: unexpected 'x' after a quoted field's closing quote"}},
        FaultCase{"AQuoteNeverClosed",
                  "file,comment\na.vqf,\"one\ntwo,\n",
                  {"OBJECT 0 a.vqf", "line 2, column 7: not valid CSV: a quoted field is never closed"}},
        FaultCase{
            "ACarriageReturnAlone",
            "file,title\na.vqf,x\ry\n",
            {"OBJECT 0 a.vqf",
             "line 2, column 8: not valid CSV: a carriage return outside quotes that does not end a line"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each cell read as show --csv printed its key: empty is an empty text, null where the key may
// be null, and no name in the name's columns.
TEST(ApplyCsvInputTest, ReadsEachCellAsItsKeyPrintsIt) {
  // Adjacent literals join, so kbps_per_ and channel are a single column name. The quoted chunks
  // cell has doubled quotes and a comma-free JSON text, and chunks_cut is neither true nor false;
  // both must be passed over in silence.
  const Told told = ReadCsv(
      "comment,file,file_base64,title,album,filename,has_file_chunk,header_ptr,version,channels,kbps_per_"
      "channel,"
      "sample_rate,duration,chunks,chunks_cut,error\n"
      "\"a\r\nb\",a.vqf,,,,Song,TRUE,(c) ,97012000,2,,4.41e4,4,\"[{\"\"id\"\": 5}]\",maybe,Disk full\n");
  // Must hold before front() is called on the objects.
  ASSERT_EQ(told.lines, std::vector<std::string>{"OBJECT 0 a.vqf"});
  const ApplyObject& object = told.objects.front();
  // An empty cell cannot say whether the text is empty or there was none; the flag hands that
  // doubt on with the object.
  EXPECT_TRUE(object.EmptyMayBeMissing);
  // Follows the columns, comment (3) first. Title and album were both empty cells and are both
  // given as empty texts, unlike JSON's null, which gives no value.
  EXPECT_EQ(object.Tags, (std::vector<std::pair<TagIndex, TagValue>>{
                             {3, "a\r\nb"}, {0, ""}, {*TagIndexNamed("album"), ""}, {4, "Song"}}));
  // Capitals are accepted, since spreadsheets rewrite true as TRUE.
  EXPECT_EQ(object.HasFileChunk, true);
  // Four characters with the space at the end; cells are not trimmed.
  EXPECT_EQ(object.HeaderPtr, "(c) ");
  // The same values as the JSON test expects: text cells are turned into the type of their key, so
  // what uses the object need not know which format it came from.
  EXPECT_EQ(object.Compared,
            (std::vector<std::pair<std::size_t, GivenValue>>{{Row("version"), std::string("97012000")},
                                                             {Row("channels"), std::int64_t{2}},
                                                             {Row("kbps_per_channel"), std::monostate()},
                                                             {Row("sample_rate"), std::int64_t{44100}},
                                                             {Row("duration"), 4.0},
                                                             {Row("error"), std::string("Disk full")}}));
}

TEST(ApplyCsvInputTest, EmptyCellsOfKeysThatMayBeNullAreNull) {
  // Three commas after the name give exactly the four cells of the header; one fewer would be a
  // fault of width instead.
  const Told told = ReadCsv("file,version,duration,error\na.vqf,,,\n");
  ASSERT_EQ(told.objects.size(), 1u);
  // For these keys an empty cell means null even where a filled one is text, as in version and
  // error.
  EXPECT_EQ(told.objects[0].Compared,
            (std::vector<std::pair<std::size_t, GivenValue>>{{Row("version"), std::monostate()},
                                                             {Row("duration"), std::monostate()},
                                                             {Row("error"), std::monostate()}}));
}

// A read that fails part way raises its error after what came before it was told; the
// reading never passes for a whole one.
TEST(ApplyInputTest, ARefusedReadRaisesAfterWhatCameBefore) {
  // Each input has one complete object and then stops inside the name of a second.
  const std::pair<Reading, std::string> inputs[] = {{ReadApplyInput, R"({"file": "a.vqf"} {"file": "b.)"},
                                                    {ReadApplyCsv, "file\na.vqf\nb."}};
  for (const auto& [reading, input] : inputs) {
    // The message makes the source fail once it has given its bytes, where the other tests let the
    // input end.
    PieceSource source(input, 4, messages::kAccessDenied);
    // Declared outside the try block so that what was told before the error can still be checked,
    // and anew for each reading.
    Told told;
    try {
      reading(source, told);
      // Reached only when the reading returns as if the input were whole; the failure is noted and
      // the loop goes on to the other format.
      ADD_FAILURE() << "the reading did not raise: " << input;
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), messages::kAccessDenied);
    }
    // Neither the half-read object nor a complaint about a sudden end of input may appear: the
    // error alone tells why the reading stopped.
    EXPECT_EQ(told.lines, std::vector<std::string>{"OBJECT 0 a.vqf"}) << input;
  }
}

}  // namespace
}  // namespace belvane::cli
