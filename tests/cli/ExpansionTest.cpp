// write --expand in process: each tag's template filled from one file's values and its place
// in its folder, stored as the tag's bytes, and what it refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/Expansion.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {
namespace {

// Fills templates through Expansion and compares the bytes that end up in TagEdits. The helper
// Fill uses a fixed summary and one template per call, so cases differ only in tag, template, path
// and position. An unknown key makes Add throw before any file is involved, whereas a character
// the code page lacks is reported by Expansion's Fill as a returned refusal.
const TagIndex kTitle = *TagIndexNamed("title");
const TagIndex kComment = *TagIndexNamed("comment");

// No refusal means the fill succeeded.
struct Filled {
  std::optional<std::string> refusal;
  std::string stored;
};

Filled Fill(TagIndex tag, const std::string& text, const std::string& file,
            std::optional<std::size_t> position) {
  HeaderSummary summary;
  summary.Title = "caf\xe9 society";
  summary.Text(*TagIndexNamed("track")) = "7";
  summary.SetHeld(*TagIndexNamed("track"));
  const std::optional<std::string> noError;
  Expansion expansion;
  expansion.Add(tag, text);
  TagEdits edits;
  Filled filled;
  filled.refusal = expansion.Fill(ShownFile{file, true, summary, noError}, position, edits);
  filled.stored = *edits.Of(tag).Text;
  return filled;
}

TEST(ExpansionTest, FillsEachTagFromTheFilesValuesAndItsPlace) {
  struct Case {
    TagIndex tag;
    const char* text;
    std::optional<std::size_t> position;
    const char* stored;  // in the code page
  };
  // The file case removes "music/", its slash escaped because '/' separates the parts, and then
  // uppercases "a.vqf" to "A.VQF". Widths pad with zeros, so position 3 under "02" gives "03". In
  // the comment case the template itself holds a backslash and an n, which become the line break.
  const Case cases[] = {
      {kTitle, "%{title:title}", std::nullopt, "Caf\xe9 Society"},
      {kTitle, "%{title:upper}", std::nullopt, "CAF\xc9 SOCIETY"},
      {kTitle, "%{track:02} %{title/caf\xc3\xa9/Cafe}", std::nullopt, "07 Cafe society"},
      {kTitle, "%{n:02}", 3, "03"},
      {kTitle, "%{n:03}", 12, "012"},
      // A file the walk would not take has no place.
      {kTitle, "%{n|0}", std::nullopt, "0"},
      {kTitle, "%{file/music\\//:upper}", std::nullopt, "A.VQF"},
      {kTitle, "%{album|Unknown} 100%%", std::nullopt, "Unknown 100%"},
      {kTitle, "plain", std::nullopt, "plain"},
      // A comment's line breaks are stored as CR LF, as every comment is.
      {kComment, "%{title}\\n%{track}", std::nullopt, "caf\xe9 society\r\n7"},
  };
  for (const Case& test : cases) {
    const Filled filled = Fill(test.tag, test.text, "music/a.vqf", test.position);
    // The refusal is dereferenced only when the check fails, because the streamed message is not
    // evaluated otherwise.
    EXPECT_FALSE(filled.refusal) << test.text << ": " << *filled.refusal;
    EXPECT_EQ(filled.stored, test.stored) << test.text;
  }
}

TEST(ExpansionTest, RefusesATextTheCodePageCannotHoldAndAnUnknownKey) {
  const Filled filled = Fill(kTitle, "%{file}", "\xe6\x97\xa5.vqf", std::nullopt);
  EXPECT_EQ(filled.refusal,
            "--title: the text has a character that Windows-1252 cannot hold: \"\xe6\x97\xa5\" (U+65E5)");
  Expansion expansion;
  try {
    expansion.Add(kTitle, "%{position}");
    FAIL() << "an unknown key was taken";
  } catch (const TemplateError& error) {
    const std::string said = error.what();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // next check compares the last 10 characters, which shows that n ends the list, after error.
    EXPECT_EQ(said.rfind("%{position} names no key; the keys are file, file_base64, title, ", 0), 0u) << said;
    EXPECT_EQ(said.substr(said.size() - 10), ", error, n") << said;
  }
}

TEST(ExpansionTest, KnowsWhetherATemplateAsksForThePlace) {
  // A fallback does not lift the need: "x%{n|0}" still asks for the position.
  for (const auto& [text, needs] : {std::pair{"%{title}", false}, std::pair{"x%{n|0}", true}}) {
    Expansion expansion;
    expansion.Add(kTitle, text);
    EXPECT_EQ(expansion.NeedsPosition(), needs) << text;
  }
}

}  // namespace
}  // namespace belvane::cli
