#include "vqf/NamePattern.h"

#include <algorithm>
#include <string_view>

#include "io/Paths.h"
#include "io/TemporaryName.h"
#include "vqf/CodePage.h"
#include "vqf/Mask.h"

namespace belvane {
namespace {

// A pattern's keys: those of the tag table, a placeholder's index its tag's row.
class TagKeys final : public TemplateKeys {
 public:
  std::optional<std::size_t> IndexOf(std::string_view key) const override { return TagIndexNamed(key); }
  std::string Listed() const override { return TagKeyList(); }
};

// A placeholder becomes its tag's text as part of a name, a '/' and a zero byte made '_' once
// it is formatted, so no modifier can lead the name into another folder.
class NamePartReplacer final : public Replacer {
 public:
  explicit NamePartReplacer(const HeaderSummary& tags) : tags_(tags) {}
  void Append(std::size_t tag, std::string& out) override { out += DecodeCodePage(tags_.Text(tag)); }
  void Place(std::string_view value, std::string& out) override {
    const std::size_t start = out.size();
    out += value;
    std::replace_if(
        out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
        [](char c) { return c == '/' || c == '\0'; }, '_');
  }

 private:
  const HeaderSummary& tags_;
};

}  // namespace

NamePattern NamePattern::ForReading(const std::string& text) { return NamePattern(text, true); }

NamePattern NamePattern::ForNaming(const std::string& text) { return NamePattern(text, false); }

NamePattern::NamePattern(const std::string& text, bool forReading)
    : template_(ReadTemplate(text, TagKeys())) {
  const std::vector<std::string>& literals = template_.Literals;
  if (std::any_of(literals.begin(), literals.end(),
                  [](const std::string& literal) { return literal.find('/') != std::string::npos; }))
    throw TemplateError(messages::kPatternHoldsSlash);
  const std::vector<Placeholder>& placeholders = template_.Placeholders;
  for (std::size_t i = 0; i < placeholders.size(); ++i) {
    const std::string written = ShownPath(placeholders[i].Written());
    for (std::size_t before = 0; before < i; ++before)
      if (placeholders[before].Index == placeholders[i].Index)
        throw TemplateError(written + messages::kPlaceholderTwice);
    if (forReading && i > 0 && literals[i].empty())
      throw TemplateError(written + messages::kPlaceholdersTogether);
    if (forReading && !placeholders[i].Modifiers.empty())
      throw TemplateError(written + messages::kReadingFormats);
  }
  if (placeholders.empty()) throw TemplateError(messages::kPatternWithoutPlaceholder);
}

std::vector<TagIndex> NamePattern::Tags() const {
  std::vector<TagIndex> tags;
  for (const Placeholder& placeholder : template_.Placeholders) tags.push_back(placeholder.Index);
  return tags;
}

std::string NamePattern::Fill(Replacer& replacer) const {
  std::string name;
  FillTemplate(template_, replacer, name);
  return name;
}

// One name being read: what was found so far, and where a placeholder was seen to fail, so
// that no start is tried twice and a hostile name costs no more than the pattern's length
// times the name's, squared.
struct NamePattern::Reading {
  const std::string& stem;
  std::vector<std::pair<TagIndex, std::string>> found;
  std::vector<bool> failed;
};

std::optional<std::vector<std::pair<TagIndex, std::string>>> NamePattern::Read(
    const std::string& stem) const {
  const std::string& first = template_.Literals.front();
  if (stem.compare(0, first.size(), first) != 0) return std::nullopt;
  Reading reading{stem, {}, std::vector<bool>(template_.Placeholders.size() * (stem.size() + 1), false)};
  if (!Match(reading, 0, first.size())) return std::nullopt;
  return std::move(reading.found);
}

// Placeholder `placeholder` starts at `at`; the literal after it is looked for from one byte
// on, nearest first, until the rest matches too.
bool NamePattern::Match(Reading& reading, std::size_t placeholder, std::size_t at) const {
  const std::string& stem = reading.stem;
  const std::string& after = template_.Literals[placeholder + 1];
  const TagIndex tag = template_.Placeholders[placeholder].Index;
  if (placeholder + 1 == template_.Placeholders.size()) {
    if (stem.size() < at + 1 + after.size()) return false;
    const std::size_t end = stem.size() - after.size();
    if (stem.compare(end, after.size(), after) != 0) return false;
    reading.found.emplace_back(tag, stem.substr(at, end - at));
    return true;
  }
  const std::size_t seen = placeholder * (stem.size() + 1) + at;
  if (reading.failed[seen]) return false;
  for (std::size_t end = stem.find(after, at + 1); end != std::string::npos;
       end = stem.find(after, end + 1)) {
    reading.found.emplace_back(tag, stem.substr(at, end - at));
    if (Match(reading, placeholder + 1, end + after.size())) return true;
    reading.found.pop_back();
  }
  reading.failed[seen] = true;
  return false;
}

std::optional<TagIndex> NamePattern::FirstEmptyTag(const HeaderSummary& tags) const {
  for (const Placeholder& placeholder : template_.Placeholders) {
    if (!placeholder.HasFallback() && tags.Text(placeholder.Index).empty()) return placeholder.Index;
  }
  return std::nullopt;
}

NameOfTags NameFromTags(const NamePattern& pattern, const HeaderSummary& tags, const std::string& path) {
  if (const std::optional<TagIndex> empty = pattern.FirstEmptyTag(tags))
    return {{}, kTagTable[*empty].Key + std::string(messages::kTagEmpty)};
  NamePartReplacer replacer(tags);
  const std::string stem = pattern.Fill(replacer);
  if (stem.empty()) return {{}, messages::kEmptyName};
  std::string name = stem + VqfEndingOf(path);
  if (std::optional<std::string> refusal = SpecialNameRefusal(name)) return {{}, std::move(*refusal)};
  return {std::move(name), {}};
}

std::optional<std::string> SpecialNameRefusal(const std::string& name) {
  if (name.starts_with('.')) return ShownPath(name) + messages::kNameHidden;
  if (FoldsToWritersName(name)) return ShownPath(name) + messages::kNameOfWriters;
  return std::nullopt;
}

}  // namespace belvane
