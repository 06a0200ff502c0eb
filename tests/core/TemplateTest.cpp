// The one template language (show --format, write --from-name, rename --to) and the name
// patterns over it: what a template reads as, what it refuses and in which words, and how a
// pattern reads tags out of a name and makes a name of them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "vqf/Mask.h"
#include "vqf/NamePattern.h"
#include "vqf/Template.h"
#include "vqf/TextCase.h"

namespace belvane {
namespace {

// Two keys, as a use of the language might know them.
class TwoKeys final : public TemplateKeys {
 public:
  // The index returned here is the one Append gets when the template is filled, so "title" comes
  // back as 0 and prints as "Song". No index makes ReadTemplate refuse the key, and Listed then
  // ends the message, as in "%{titel} names no key; the keys are title, author".
  std::optional<std::size_t> IndexOf(std::string_view key) const override {
    if (key == "title") return 0;
    if (key == "author") return 1;
    return std::nullopt;
  }
  std::string Listed() const override { return "title, author"; }
};

// Each key becomes a word of its own.
class Words final : public Replacer {
 public:
  // Adds to the end of out. Index 0 is the title, and another index prints as the author's word,
  // which suffices for two keys.
  void Append(std::size_t index, std::string& out) override { out += index == 0 ? "Song" : "Band"; }
};

std::string Filled(const std::string& text) {
  Words words;
  // The text is there to be lost: the empty template expects an empty result, so FillTemplate has
  // to replace what out held and not add to it.
  std::string out = "left over";
  FillTemplate(ReadTemplate(text, TwoKeys()), words, out);
  return out;
}

// In these literals "\\t" is a backslash and a t for the template to turn into a tab, while the
// expected "\t" is the tab itself. Escapes are taken from the left, so in "%%{title}" the two %
// signs become one and the brace after them opens no placeholder.
TEST(TemplateTest, ReadsEscapesAndPlaceholders) {
  const std::pair<const char*, const char*> cases[] = {
      {"%{title} - %{author}", "Song - Band"},
      {"\\t%{title}\\n", "\tSong\n"},
      {"100%% \\\\ %{author}", "100% \\ Band"},
      // A backslash or a % that starts no escape is itself.
      {"\\x %d 50%", "\\x %d 50%"},
      {"%%{title}", "%{title}"},
      {"", ""},
  };
  for (const auto& [text, filled] : cases) EXPECT_EQ(Filled(text), filled) << text;
}

// An unknown key is quoted without its modifiers, so "%{titel:upper}" is reported as %{titel}. A
// bad modifier is reported after the whole placeholder, and only the failing one is named: in
// "%{title:upper:x}" that is :x. Control bytes are spelled out, so the byte 1b reads as \x1B in
// the message.
TEST(TemplateTest, RefusesWhatItCannotReadInOneSetOfWords) {
  // A std::string, so that the literals below can be joined to it with +. The tail comes from the
  // shared constant, and the cases follow its wording when it changes.
  const std::string notAModifier = messages::kNotAModifier;
  const std::pair<const char*, std::string> cases[] = {
      {"%{title", "a %{ is not closed with }"},
      {"%{titel} x", "%{titel} names no key; the keys are title, author"},
      {"%{}", "%{} names no key; the keys are title, author"},
      {"%{ti\x1btle}", "%{ti\\x1Btle} names no key; the keys are title, author"},
      {"%{titel:upper}", "%{titel} names no key; the keys are title, author"},
      // An escaped brace does not close the placeholder.
      {"%{title/a/\\}", "a %{ is not closed with }"},
      {"%{title:02x}", "%{title:02x}: :02x" + notAModifier},
      {"%{title:2}", "%{title:2}: :2" + notAModifier},
      {"%{title:0}", "%{title:0}: :0" + notAModifier},
      {"%{title:00}", "%{title:00}: :00" + notAModifier},
      {"%{title:0256}", "%{title:0256}: :0256" + notAModifier},
      {"%{title:Upper}", "%{title:Upper}: :Upper" + notAModifier},
      {"%{title:}", "%{title:}: :" + notAModifier},
      {"%{title:upper:x}", "%{title:upper:x}: :x" + notAModifier},
      {"%{title/a}", "%{title/a}: /FROM needs a / and TO after it"},
      {"%{title/a:upper}", "%{title/a:upper}: /FROM needs a / and TO after it"},
      {"%{title//b}", "%{title//b}: an empty FROM replaces nothing"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ReadTemplate(text, TwoKeys());
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << text << " was read";
    } catch (const TemplateError& error) {
      // The message is a std::string, so this compares the text and not two addresses.
      EXPECT_EQ(error.what(), message) << text;
    }
  }
}

// Keys whose values show each modifier at work.
class Values final : public TemplateKeys, public Replacer {
 public:
  std::optional<std::size_t> IndexOf(std::string_view key) const override {
    // The key is a string_view, so == compares the characters with the array's entry. The place
    // found is also the place of the value in kValues.
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
      if (key == kKeys[i]) return i;
    return std::nullopt;
  }
  std::string Listed() const override { return "title, track, empty, path"; }
  void Append(std::size_t index, std::string& out) override { out += kValues[index]; }

 private:
  // Both arrays run in the same order, since IndexOf finds a place in this one and Append reads
  // that place in the other. A new key needs its value at the same place, and its name in Listed.
  static constexpr const char* kKeys[] = {"title", "track", "empty", "path"};
  // Each value serves some modifiers: the title has words, repeated letters and a colon, the track
  // is one digit short of a width of 2, the empty one calls for a fallback, and the path holds
  // slashes that FROM must escape.
  static constexpr const char* kValues[] = {"the night train: live", "7", "", "a/b/c"};
};

std::string Formatted(const std::string& text) {
  Values values;
  std::string out;
  // One object is both the keys and the replacer, so the indexes stored while reading fit the
  // values asked for while filling.
  FillTemplate(ReadTemplate(text, values), values, out);
  return out;
}

// Each modifier works on what the one before it left. "%{title:title/The /}" first makes "The
// Night Train: Live" and then finds "The " to remove; the other way round it would find only "the
// ". "%{empty|0:02}" likewise takes the fallback 0 and pads it to 00, while "%{empty:02|00}" pads
// nothing and then takes 00 as it stands.
TEST(TemplateTest, FormatsEachValueModifierByModifierLeftToRight) {
  const std::pair<const char*, const char*> cases[] = {
      {"%{track:02}", "07"},
      {"%{track:03}", "007"},
      {"%{track:01}", "7"},
      {"%{title:upper}", "THE NIGHT TRAIN: LIVE"},
      {"%{title:title}", "The Night Train: Live"},
      {"%{title:upper:lower}", "the night train: live"},
      {"%{title/train/bus}", "the night bus: live"},
      // Every occurrence, as ${title//e/E} in the shell, and never what TO put in.
      {"%{title/e/ee}", "thee night train: livee"},
      {"%{title/ /}", "thenighttrain:live"},
      {"%{title/night /:title}", "The Train: Live"},
      {"%{title:title/The /}", "Night Train: Live"},
      {"%{title/train/bus/night/day}", "the day bus: live"},
      {"%{path/\\//-}", "a-b-c"},
      {"%{title/\\:/ -}", "the night train - live"},
      {"%{title/ /\\}}", "the}night}train:}live"},
      {"%{title/ /\\t}", "the\tnight\ttrain:\tlive"},
      {"%{path/\\\\/x}", "a/b/c"},
      {"%{empty|none}", "none"},
      {"%{empty|n\\/a}", "n/a"},
      {"%{empty|0:02}", "00"},
      // Padding needs a number to pad, so an empty value is left to a fallback after it.
      {"%{empty:02|00}", "00"},
      {"%{empty:02}", ""},
      {"%{track|00}", "7"},
      {"%{empty|}", ""},
      {"[%{title:upper}] %{track:02}", "[THE NIGHT TRAIN: LIVE] 07"},
  };
  for (const auto& [text, formatted] : cases) EXPECT_EQ(Formatted(text), formatted) << text;
}

// The width counts the digits at the start, not the whole value: 7/12 becomes 07/12 although it is
// longer than two characters. A number already wide enough is not cut, and A1 and -1 stay because
// they do not begin with a digit.
TEST(TemplateTest, PadsTheLeadingNumberAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"7", "07"}, {"7/12", "07/12"}, {"12", "12"}, {"123", "123"}, {"A1", "A1"}, {"-1", "-1"}, {"", ""},
  };
  for (const auto& [value, padded] : cases) {
    std::string text = value;
    // Format changes its argument in place, hence the copy above. The modifier is built by hand, a
    // pad to width 2 with its text members empty, so the case does not depend on ReadTemplate.
    Format(text, {{TemplateModifier::Kind::ZeroPad, 2, {}, {}}});
    EXPECT_EQ(text, padded) << value;
  }
}

// A fallback counts even when its text is empty, as in "%{title:upper|}". In the last placeholder
// the | is escaped and belongs to TO, so there is no fallback.
TEST(TemplateTest, TellsAPlaceholderWithAFallback) {
  const Template read = ReadTemplate("%{title} %{title|x} %{title:upper|} %{title/a/\\|}", TwoKeys());
  std::vector<bool> fallbacks;
  for (const Placeholder& placeholder : read.Placeholders) fallbacks.push_back(placeholder.HasFallback());
  // The inner parentheses keep the commas of the braced list from being taken as separators of the
  // macro's arguments.
  EXPECT_EQ(fallbacks, (std::vector<bool>{false, true, true, false}));
  // Written gives the placeholder as it stood in the template, with its backslash still there.
  EXPECT_EQ(read.Placeholders[3].Written(), "%{title/a/\\|}");
}

// For TitleCase a word starts after a space or a slash but not after an apostrophe or a digit:
// "it's AC/DC" becomes "It's Ac/Dc" and "2nd take" becomes "2nd Take". The other letters of a word
// are lowered.
TEST(TemplateTest, ChangesTheCaseOfTheCodePagesLetters) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
    const char* title;
  };
  // Some literals are split after \x9f because a hex escape takes in every hex digit that follows,
  // and the e of the next piece is one. The capital of \xc3\xbf is \xc5\xb8, so a change of case
  // can change the first byte of a letter as well as the second.
  const Case cases[] = {
      {"it's AC/DC", "IT'S AC/DC", "it's ac/dc", "It's Ac/Dc"},
      {"\xc3\xa9lan \xc3\xbf\xc5\x93uvre", "\xc3\x89LAN \xc5\xb8\xc5\x92UVRE",
       "\xc3\xa9lan \xc3\xbf\xc5\x93uvre", "\xc3\x89lan \xc5\xb8\xc5\x93uvre"},
      // ß has no capital in the code page; × and ÷ are no letters.
      {"stra\xc3\x9f"
       "e \xc3\x97 \xc3\xb7",
       "STRA\xc3\x9f"
       "E \xc3\x97 \xc3\xb7",
       "stra\xc3\x9f"
       "e \xc3\x97 \xc3\xb7",
       "Stra\xc3\x9f"
       "e \xc3\x97 \xc3\xb7"},
      // Outside the code page, and a byte that is not UTF-8, nothing changes.
      {"\xd0\xb4\xd0\x94 \xff x", "\xd0\xb4\xd0\x94 \xff X", "\xd0\xb4\xd0\x94 \xff x",
       "\xd0\xb4\xd0\x94 \xff X"},
      {"2nd take", "2ND TAKE", "2nd take", "2nd Take"},
  };
  for (const Case& text : cases) {
    EXPECT_EQ(UpperCase(text.text), text.upper) << text.text;
    EXPECT_EQ(LowerCase(text.text), text.lower) << text.text;
    EXPECT_EQ(TitleCase(text.text), text.title) << text.text;
  }
}

// Gives the words of the refusal, or an empty string when the pattern is accepted, so that one
// table can hold both outcomes. Exceptions of other types pass through and fail the test.
std::string PatternRefusal(const std::string& text, bool forReading) {
  try {
    forReading ? NamePattern::ForReading(text) : NamePattern::ForNaming(text);
  } catch (const TemplateError& error) {
    return error.what();
  }
  return "";
}

// Both uses refuse a slash, a pattern without keys and a key given twice. Only reading refuses
// neighbours with nothing between them, as it could not tell where one value ends, and modifiers;
// naming accepts both, which the empty third column shows.
TEST(NamePatternTest, RefusesPatternsThatCannotNameOrReadAFile) {
  struct Case {
    const char* pattern;
    std::string forReading;
    std::string forNaming;
  };
  const Case cases[] = {
      {"%{author}/%{title}", "a file's folder stays as it is, so the pattern may not hold a /",
       "a file's folder stays as it is, so the pattern may not hold a /"},
      {"title", "the pattern has no %{key}", "the pattern has no %{key}"},
      {"%{title} (%{title})", "%{title} is given twice", "%{title} is given twice"},
      {"%{track}%{title}", "%{title} follows another placeholder with nothing between them", ""},
      {"%{track:02} - %{title}", "%{track:02}: a pattern that reads names takes no modifiers", ""},
      {"%{track} - %{title}", "", ""},
  };
  for (const Case& refusal : cases) {
    EXPECT_EQ(PatternRefusal(refusal.pattern, true), refusal.forReading) << refusal.pattern;
    EXPECT_EQ(PatternRefusal(refusal.pattern, false), refusal.forNaming) << refusal.pattern;
  }
  // rfind from position 0 can match only at the start, so 0 means that the message begins this
  // way. The list of real keys goes on after author, and the test does not depend on the rest.
  EXPECT_EQ(PatternRefusal("%{titel}", false).rfind("%{titel} names no key; the keys are title, author, ", 0),
            0u);
}

using Found = std::optional<std::vector<std::pair<TagIndex, std::string>>>;

TEST(NamePatternTest, ReadsEachTagOutOfANameTheFirstOnesAsShortAsTheRestAllows) {
  // Looked up by key, so the expected pairs do not depend on where a tag stands in the table. The
  // optional is read unchecked, so each name has to be a known key.
  const TagIndex title = *TagIndexNamed("title");
  const TagIndex track = *TagIndexNamed("track");
  const TagIndex author = *TagIndexNamed("author");
  struct Case {
    const char* pattern;
    const char* stem;
    Found found;
  };
  // In "01 - A - B" the track stops at the first " - " and the title takes all that is left, "A -
  // B". With three placeholders, "A - B - 02 - C" gives A, then B, and the last one keeps "02 -
  // C". The literal text has to match to the end too, so "[x" without its bracket gives nothing.
  const Case cases[] = {
      {"%{track} - %{title}", "01 - Night Train", Found{{{track, "01"}, {title, "Night Train"}}}},
      {"%{track} - %{title}", "01 - A - B", Found{{{track, "01"}, {title, "A - B"}}}},
      {"%{author} - %{track} - %{title}", "A - B - 02 - C",
       Found{{{author, "A"}, {track, "B"}, {title, "02 - C"}}}},
      {"100%% %{title}", "100% Song", Found{{{title, "Song"}}}},
      {"[%{title}]", "[x]", Found{{{title, "x"}}}},
      // Every placeholder takes a byte at least.
      {"%{track}-%{title}", "-x", std::nullopt},
      {"%{track}-%{title}", "1-", std::nullopt},
      {"[%{title}]", "[x", std::nullopt},
      {"%{track} - %{title}", "Night Train", std::nullopt},
  };
  for (const Case& reading : cases)
    EXPECT_EQ(NamePattern::ForReading(reading.pattern).Read(reading.stem), reading.found)
        << reading.pattern << " on " << reading.stem;
}

TEST(NamePatternTest, MakesANameOfTheTagsAndListsThemInOrder) {
  const NamePattern pattern = NamePattern::ForNaming("%{author} - %{title}\\t%%");
  class Keys final : public Replacer {
   public:
    // The index is a place in kTagTable here, not one of the test's own, so printing its key shows
    // which tag the pattern asked for.
    void Append(std::size_t tag, std::string& out) override { out += kTagTable[tag].Key; }
  } keys;
  EXPECT_EQ(pattern.Fill(keys), "author - title\t%");
  // The order is that of the placeholders in the pattern.
  EXPECT_EQ(pattern.Tags(), (std::vector<TagIndex>{*TagIndexNamed("author"), *TagIndexNamed("title")}));
}

TEST(NamePatternTest, ANameOfTagsKeepsTheFilesFolderOutAndItsEnding) {
  const NamePattern pattern = NamePattern::ForNaming("%{author} - %{title}");
  HeaderSummary tags;
  tags.Author = "AC/DC";
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The byte \xe9 is a letter of the code page and comes out in the name as the two bytes
  // \xc3\xa9.
  tags.Title = std::string("Caf\xe9\0x", 6);
  // The slash and the zero byte each become an underscore. The ending keeps the case it has in the
  // path, and the folder is not part of Name.
  EXPECT_EQ(NameFromTags(pattern, tags, "music/old.VQF").Name, "AC_DC - Caf\xc3\xa9_x.VQF");
  // What a modifier makes is kept out of another folder too.
  EXPECT_EQ(NameFromTags(NamePattern::ForNaming("%{author} %{title/a/\\/:upper}"), tags, "old.vqf").Name,
            "AC_DC C_F\xc3\x89_X.vqf");
}

// In the cases below exactly one of named and refusal holds text, and the test compares both, so a
// refusal must come without a name and a name without a refusal.
struct NamingCase {
  const char* name;
  std::string pattern;
  std::string title;
  std::optional<std::string> track;  // nothing: the file holds no track
  std::string path;
  std::string named;    // the new name, or empty
  std::string refusal;  // or why the file keeps its own
};

// GoogleTest finds this by the argument's type and prints the case's name with a failure, where it
// would otherwise show the object's bytes. It has to stay in the namespace of NamingCase.
void PrintTo(const NamingCase& naming, std::ostream* out) { *out << naming.name; }

class NamingRuleTest : public ::testing::TestWithParam<NamingCase> {};

// A name never loses what the old one held, and is never one the program takes for something
// other than a song.
TEST_P(NamingRuleTest, GivesANameOrSaysWhyTheFileKeepsItsOwn) {
  const NamingCase& c = GetParam();
  HeaderSummary tags;
  tags.Title = c.title;
  const TagIndex track = *TagIndexNamed("track");
  // A missing track is neither set nor marked as held, while an empty one is both. The cases
  // expect the same refusal for the two.
  if (c.track) {
    tags.Text(track) = *c.track;
    tags.SetHeld(track);
  }
  const NameOfTags result = NameFromTags(NamePattern::ForNaming(c.pattern), tags, c.path);
  EXPECT_EQ(result.Name, c.named);
  EXPECT_EQ(result.Refusal, c.refusal);
}

// The temporary name is compared as a whole and in any case: "~temporary.vqf.vqf" is allowed,
// "~TEMPORARY.VQF" is not. With a number after it, -12 is refused and -01 is allowed. Where
// several tags are empty, the refusal names the first in the pattern's order.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamingRuleTest,
    ::testing::Values(
        NamingCase{"TrackAndTitle", "%{track} - %{title}", "Night Train", "05", "a.vqf",
                   "05 - Night Train.vqf", ""},
        NamingCase{"AMissingTag", "%{track} - %{title}", "Night Train", std::nullopt, "a.vqf", "",
                   "track is empty; the name is kept"},
        NamingCase{"AnEmptyTag", "%{track} - %{title}", "Night Train", "", "a.vqf", "",
                   "track is empty; the name is kept"},
        NamingCase{"TheFirstEmptyOneIsNamed", "%{title} %{track}", "", std::nullopt, "a.vqf", "",
                   "title is empty; the name is kept"},
        NamingCase{"TheTemporaryName", "%{title}", "~temporary", std::nullopt, "a.vqf", "",
                   "~temporary.vqf is a name the writers write new versions through; the name is kept"},
        NamingCase{"TheTemporaryNameInAnotherCase", "%{title}", "~TEMPORARY", std::nullopt, "a.VQF", "",
                   "~TEMPORARY.VQF is a name the writers write new versions through; the name is kept"},
        NamingCase{"AFreshTemporaryName", "%{title}-%{track}", "~Temporary", "12", "a.vqf", "",
                   "~Temporary-12.vqf is a name the writers write new versions through; the name is kept"},
        NamingCase{"NotAFreshNumber", "%{title}-%{track}", "~temporary", "01", "a.vqf", "~temporary-01.vqf",
                   ""},
        NamingCase{"ATemporaryNameWithinAName", "%{title}", "~temporary.vqf", std::nullopt, "a.vqf",
                   "~temporary.vqf.vqf", ""},
        NamingCase{"AHiddenName", "%{title}", ".Night Train", std::nullopt, "a.vqf", "",
                   ".Night Train.vqf begins with a dot, which hides it; the name is kept"},
        NamingCase{"ControlsSpelledInTheRefusal", "%{title}", ".\x1b[2J", std::nullopt, "a.vqf", "",
                   ".\\x1B[2J.vqf begins with a dot, which hides it; the name is kept"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A placeholder that gives a fallback text names the file whatever its tag holds.
TEST(NamingRuleTest, AFallbackStandsForAnEmptyTag) {
  const NamePattern pattern = NamePattern::ForNaming("%{track|00} - %{title}");
  HeaderSummary tags;
  tags.Title = "Night Train";
  EXPECT_EQ(NameFromTags(pattern, tags, "a.vqf").Name, "00 - Night Train.vqf");
  // Both tags are empty here, but track has its fallback, so the refusal names title although
  // track comes first in the pattern.
  EXPECT_EQ(NameFromTags(pattern, HeaderSummary(), "a.vqf").Refusal, "title is empty; the name is kept");
}

TEST(NamePatternTest, TheStemIsTheNameWithoutItsFolderAndItsEndingInAnyCase) {
  // Only a last .vqf counts as the ending, so "x.vqf.txt" and "vqf" stay whole as stems. Without
  // one, VqfEndingOf answers ".vqf"; with one, it gives the letters as the path has them. The name
  // ".vqf" is all ending and leaves an empty stem.
  const std::vector<std::vector<std::string>> cases{
      // path, stem, ending
      {"dir/Song.VQF", "Song", ".VQF"},   {"Song.vqf", "Song", ".vqf"}, {"a.b.Vqf", "a.b", ".Vqf"},
      {"dir/a.mp3", "a.mp3", ".vqf"},     {"vqf", "vqf", ".vqf"},       {".vqf", "", ".vqf"},
      {"x.vqf.txt", "x.vqf.txt", ".vqf"},
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(StemOf(expected[0]), expected[1]) << expected[0];
    EXPECT_EQ(VqfEndingOf(expected[0]), expected[2]) << expected[0];
  }
}

}  // namespace
}  // namespace belvane
