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

 private:
  NamePattern(const std::string& text, bool forReading);
  struct Reading;
  bool Match(Reading& reading, std::size_t placeholder, std::size_t at) const;

  Template template_;
};

// The name `pattern` makes of a file's tags, for the file at `path`: each placeholder its
// tag's text, decoded and formatted, with a '/' (which would lead into another folder) and a
// zero byte (which would end the name) made '_', then the ".vqf" ending as the file spells it. Empty
// when the tags give an empty name.
std::string NameFromTags(const NamePattern& pattern, const HeaderSummary& tags, const std::string& path);

}  // namespace belvane
