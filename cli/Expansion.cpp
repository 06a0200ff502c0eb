/*
 * Keeps one template for each tag option and fills them all for one file at a time. Add turns
 * placeholder names into indexes through ExpansionKeys, and Fill turns the indexes back into text
 * through ValueReplacer, so both must agree that the position comes right after show's rows. The
 * file's values are gathered before any template is filled, so no tag sees another's new text.
 */
#include "cli/Expansion.h"

#include <algorithm>

#include "cli/ShowOutput.h"
#include "vqf/GivenText.h"
#include "vqf/JoinedList.h"

namespace belvane::cli {
namespace {

// Show's keys, a placeholder's index its row, and the position after them.
constexpr std::size_t kPositionIndex = kShowKeyCount;

class ExpansionKeys final : public TemplateKeys {
 public:
  std::optional<std::size_t> IndexOf(std::string_view key) const override {
    // The position is no row of show, so it is answered before show's keys are searched.
    if (key == kPositionKey) return kPositionIndex;
    return ShowKeyRow(key);
  }
  std::string Listed() const override {
    std::vector<std::string_view> names = ShowKeyNames();
    names.push_back(kPositionKey);
    return JoinedList(names);
  }
};

class ValueReplacer final : public Replacer {
 public:
  ValueReplacer(const std::vector<std::string>& cells, std::optional<std::size_t> position)
      : cells_(cells), position_(position) {}
  void Append(std::size_t index, std::string& out) override {
    // The position's index is one past the last cell, so it must never be used to look into
    // `cells_`.
    if (index != kPositionIndex) {
      out += cells_[index];
    } else if (position_) {
      // A file without a position adds nothing here.
      out += std::to_string(*position_);
    }
  }

 private:
  const std::vector<std::string>& cells_;
  std::optional<std::size_t> position_;
};

}  // namespace

void Expansion::Add(TagIndex tag, const std::string& text) {
  // The template is read before the entry is added, so a refused one leaves the list as it was.
  tags_.emplace_back(tag, ReadTemplate(text, ExpansionKeys()));
}

bool Expansion::NeedsPosition() const {
  return std::any_of(tags_.begin(), tags_.end(), [](const auto& tag) {
    const std::vector<Placeholder>& placeholders = tag.second.Placeholders;
    return std::any_of(placeholders.begin(), placeholders.end(),
                       [](const Placeholder& placeholder) { return placeholder.Index == kPositionIndex; });
  });
}

std::optional<std::string> Expansion::Fill(const ShownFile& file, std::optional<std::size_t> position,
                                           TagEdits& edits) {
  // Kept from file to file on each thread, so their room is made once and the files a dry
  // run looks at together each fill their own.
  thread_local std::vector<std::string> cells;
  ValueTexts(file, cells);
  ValueReplacer replacer(cells, position);
  std::string text;
  for (const auto& [tag, filled] : tags_) {
    FillTemplate(filled, replacer, text);
    std::string refusal;
    const std::optional<std::string> stored = StoredText(tag, text, refusal);
    // Stops at the first text refused; `edits` then already holds the tags before it, so it is not
    // to be used as a whole.
    if (!stored) return "--" + std::string(kTagTable[tag].Key) + ": " + refusal;
    edits.Write(tag, *stored);
  }
  return std::nullopt;
}

}  // namespace belvane::cli
