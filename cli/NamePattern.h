#pragma once
// File names and tags through one pattern: literal text with %{key} placeholders over the tag
// table, such as "%{track} - %{title}". `write --from-name` reads tags out of each file's name
// through it, and `rename --to` makes each file's name of its tags.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vqf/TagTable.h"

namespace belvane::cli {

class NamePattern {
 public:
  // Nothing, after `problem` says why, for a pattern without a placeholder, with a key that
  // is no tag's, with one key twice or with a '/'. To read names, two placeholders must
  // have text between them, or where one ends could not be told.
  static std::optional<NamePattern> ForReading(const std::string& text, std::string& problem);
  static std::optional<NamePattern> ForNaming(const std::string& text, std::string& problem);

  // The tags' texts (the name's bytes) in `stem`, in the pattern's order; nothing when it
  // does not match. Each placeholder takes at least one byte, the first ones as few as let
  // the rest match.
  std::optional<std::vector<std::pair<TagIndex, std::string>>> Read(const std::string& stem) const;
  // The pattern with each placeholder replaced by the text `textOf` gives for its tag.
  template <class TextOf>
  std::string Fill(TextOf textOf) const {
    std::string name = literals_[0];
    for (std::size_t i = 0; i < tags_.size(); ++i) name += textOf(tags_[i]) + literals_[i + 1];
    return name;
  }

  const std::vector<TagIndex>& Tags() const { return tags_; }

 private:
  static std::optional<NamePattern> Parse(const std::string& text, bool forReading, std::string& problem);
  struct Reading;
  bool Match(Reading& reading, std::size_t placeholder, std::size_t at) const;

  // One more than the placeholders: the text before each, and after the last.
  std::vector<std::string> literals_;
  std::vector<TagIndex> tags_;
};

// The name of `path` without its folder and without a ".vqf" ending in any case.
std::string StemOf(const std::string& path);
// The ".vqf" ending of `path`'s name as it is spelled there; ".vqf" for a name without one.
std::string VqfEndingOf(const std::string& path);

}  // namespace belvane::cli
