// --if's conditions in process: the shell's wildcards, what an EXPR reads as and which it
// refuses, and what each key of a file is compared as.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/Conditions.h"
#include "cli/Glob.h"
#include "cli/ShowOutput.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {
namespace {

// Table-driven checks of glob matching and of conditions, calling the functions directly. Patterns
// go straight to GlobMatches, while expressions go through ReadCondition, which gives a Condition
// or fills a string with the reason for refusing. The last test joins the steps: ValueTexts turns
// one summary into a list of cells, and Holds judges each parsed condition against them.
TEST(GlobTest, MatchesAsTheShellsWildcardsDo) {
  struct Case {
    const char* glob;
    const char* text;
    bool matches;
  };
  // The long run of a's holds no b, so no way of sharing it among the stars can match; a matcher
  // that tried every split would be very slow here. A lone \xe9 is not valid UTF-8 yet still
  // counts as one character for '?'. A ']' right after '[' is a member of the set, and a '[' that
  // is never closed stands for itself.
  const Case cases[] = {
      {"*", "", true},
      {"*", "anything at all", true},
      {"Live*", "Live at Home", true},
      {"Live*", "Alive", false},
      {"*Home", "Live at Home", true},
      {"*at*", "Live at Home", true},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"0?", "07", true},
      {"0?", "0", false},
      {"0?", "007", false},
      // A character is a UTF-8 sequence, and case counts.
      {"Caf?", "Caf\xc3\xa9", true},
      {"caf*", "Caf\xc3\xa9", false},
      {"Caf?", "Caf\xe9", true},
      {"[0-9][0-9]", "12", true},
      {"[0-9][0-9]", "1a", false},
      {"[!0-9]*", "x1", true},
      {"[^0-9]*", "1x", false},
      {"[]x]", "]", true},
      {"[a-c\xc3\xa9]", "\xc3\xa9", true},
      {"[abc", "[abc", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"a\\?", "a?", true},
      // Nothing is special about '/' or a leading '.'.
      {"*/Rock/*", "music/Rock/a.vqf", true},
      {"*.vqf", ".hidden.vqf", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(GlobMatches(test.glob, test.text), test.matches) << test.glob << " on " << test.text;
}

// The form is judged before the key: an empty key or a '!' without '=' gets the form message,
// while "titel=x" is well formed and fails on its name. "Title=x" shows that keys are
// case-sensitive.
TEST(ConditionsTest, RefusesWhatIsNoConditionNamingWhy) {
  const std::string form = "is no condition; give KEY=TEXT, KEY!=TEXT or KEY~GLOB";
  const std::pair<const char*, std::string> cases[] = {
      {"album", form},
      {"=Live", form},
      {"album!Live", form},
      {"!=x", form},
      {"titel=x", "titel names no key; the keys are " + ShowKeyList()},
      {"Title=x", "Title names no key; the keys are " + ShowKeyList()},
  };
  for (const auto& [expression, refusal] : cases) {
    // Fresh for each case, so a message left by an earlier refusal cannot pass for this one.
    std::string said;
    EXPECT_FALSE(ReadCondition(expression, said)) << expression;
    EXPECT_EQ(said, refusal) << expression;
  }
}

// The first operator ends the key and the rest is text, even if it looks like another operator:
// "title~*!=*" splits at '~' and leaves "*!=*".
TEST(ConditionsTest, ReadsTheKeyTheTestAndTheRestAsTheText) {
  struct Case {
    const char* expression;
    const char* key;
    Condition::Test test;
    const char* text;
  };
  const Case cases[] = {
      {"album=", "album", Condition::Test::Equals, ""},
      {"album=a=b", "album", Condition::Test::Equals, "a=b"},
      {"album!=", "album", Condition::Test::Differs, ""},
      {"title~*!=*", "title", Condition::Test::Matches, "*!=*"},
      {"track=~1", "track", Condition::Test::Equals, "~1"},
  };
  for (const Case& test : cases) {
    std::string said;
    const std::optional<Condition> read = ReadCondition(test.expression, said);
    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(read) << test.expression << ": " << said;
    EXPECT_EQ(read->Row, ShowKeyRow(test.key)) << test.expression;
    EXPECT_EQ(read->What, test.test) << test.expression;
    EXPECT_EQ(read->Text, test.text) << test.expression;
  }
}

// Each condition against one file: a tag the file lacks and a null are the empty text; a text
// is compared decoded, a number in its digits, a flag as true or false, the name as its bytes.
TEST(ConditionsTest, ComparesEachKeyAsATemplateFormatsIt) {
  HeaderSummary summary;
  // One code page byte, which decodes to the two UTF-8 bytes \xc3\xa9; the conditions below match
  // that decoded form and not the raw byte.
  summary.Title = "Caf\xe9";
  summary.SetHeld(*TagIndexNamed("title"));
  summary.Text(*TagIndexNamed("track")) = "07";
  summary.SetHeld(*TagIndexNamed("track"));
  // These are header codes, not the values shown: the cases expect 2 channels from the 1 and 44100
  // from the 44.
  summary.Comm = StreamNumbers{1, 96, 44};
  const std::string file = "music/Rock/b\xe9.vqf";
  const std::optional<std::string> noError;
  const ShownFile shown{file, false, summary, noError};
  std::vector<std::string> cells;
  ValueTexts(shown, cells);

  const std::pair<const char*, bool> cases[] = {
      {"title=Caf\xc3\xa9", true},
      {"title=Caf\xe9", false},
      {"title!=Caf\xc3\xa9", false},
      {"title~Caf?", true},
      {"album=", true},
      {"album!=", false},
      {"author=", true},
      {"track=07", true},
      {"track~0[0-9]", true},
      {"sample_rate=44100", true},
      {"channels=2", true},
      {"has_file_chunk=false", true},
      {"error=", true},
      {"duration=", true},
      {"file~*/Rock/*", true},
      {"file~*\xe9.vqf", true},
      {"file_base64!=", true},
  };
  for (const auto& [expression, holds] : cases) {
    std::string said;
    const std::optional<Condition> condition = ReadCondition(expression, said);
    ASSERT_TRUE(condition) << expression << ": " << said;
    EXPECT_EQ(Holds(*condition, cells), holds) << expression;
  }
}

}  // namespace
}  // namespace belvane::cli
