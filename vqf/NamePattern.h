#pragma once
// File names and tags through one template (vqf/Template.h) over the tag table, such as
// "%{track} - %{title}". The companion's `write --from-name` reads tags out of each file's
// name through it, and `rename --to` makes each file's name of its tags.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"
#include "vqf/Template.h"

namespace belvane {

namespace messages {
inline constexpr const char* kPatternHoldsSlash =
    "a file's folder stays as it is, so the pattern may not hold a /";
inline constexpr const char* kPatternWithoutPlaceholder = "the pattern has no %{key}";
// After "%{KEY}".
inline constexpr const char* kPlaceholderTwice = " is given twice";
inline constexpr const char* kPlaceholdersTogether = " follows another placeholder with nothing between them";
inline constexpr const char* kReadingFormats = ": a pattern that reads names takes no modifiers";
// Why a file keeps its name rather than take one its tags give.
inline constexpr const char* kEmptyName = "its tags give an empty name";
// After a tag's key.
inline constexpr const char* kTagEmpty = " is empty; the name is kept";
// After the new name, as a message shows it.
inline constexpr const char* kNameOfWriters =
    " is a name the writers write new versions through; the name is kept";
inline constexpr const char* kNameHidden = " begins with a dot, which hides it; the name is kept";
}  // namespace messages

class NamePattern {
 public:
  // Raise TemplateError for what the language refuses, and for a pattern without a
  // placeholder, with one key twice or with a '/'. To read names, two placeholders must have
  // text between them, or where one ends could not be told, and none may format its value.
  static NamePattern ForReading(const std::string& text);
  static NamePattern ForNaming(const std::string& text);

  // The tags' texts (the name's bytes) in `stem`, in the pattern's order; nothing when it
  // does not match. Each placeholder takes at least one byte, the first ones as few as let
  // the rest match.
  std::optional<std::vector<std::pair<TagIndex, std::string>>> Read(const std::string& stem) const;
  // The pattern with each placeholder replaced by what `replacer` gives for its tag.
  std::string Fill(Replacer& replacer) const;

  // The tags of the placeholders, in their order.
  std::vector<TagIndex> Tags() const;
  // The first tag of a placeholder without a fallback text ('|') that `tags` leave empty, or
  // lack; nothing when each placeholder has its text.
  std::optional<TagIndex> FirstEmptyTag(const HeaderSummary& tags) const;

 private:
  NamePattern(const std::string& text, bool forReading);
  struct Reading;
  bool Match(Reading& reading, std::size_t placeholder, std::size_t at) const;

  Template template_;
};

// A name made of a file's tags, or why the file keeps the one it has.
struct NameOfTags {
  std::string Name;  // empty when refused
  std::string Refusal;
};

// The name `pattern` makes of a file's tags, for the file at `path`: each placeholder its
// tag's text, decoded and formatted, with a '/' (which would lead into another folder) and a zero byte
// (which would end the name) made '_', then the ".vqf" ending as the file spells it. Refused
// where a name would lose what the old one held or be taken for something else: a
// placeholder's tag is empty or missing ("track is empty; the name is kept") unless the
// placeholder gives a fallback, the name is empty, or it is one the program treats
// specially (SpecialNameRefusal).
NameOfTags NameFromTags(const NamePattern& pattern, const HeaderSummary& tags, const std::string& path);

// Why no song may be given the name `name` (a bare name): the writers, the walks or the
// window would take a file of that name for something else. A name the writers write
// through, in any case (a folder that ignores case folds it to theirs), would be taken for a
// leftover and removed by the next writer, and the walks pass over it; one beginning with a
// dot is hidden from the window's list and the walks. Nothing when the name is a song's.
std::optional<std::string> SpecialNameRefusal(const std::string& name);

}  // namespace belvane
