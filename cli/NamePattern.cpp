/*
 * Turns a pattern into literal texts and tags that alternate, starting and ending with a literal,
 * and matches names against them. Parse builds both lists for reading and naming alike, and
 * refuses a pattern at the first problem it meets. Read checks the leading literal itself, then
 * leaves the rest to Match, which takes one placeholder per call and backtracks when a later one
 * fails. StemOf and VqfEndingOf split a file's name around its ending, and agree on what counts as
 * one through EndsInVqf.
 */
#include "cli/NamePattern.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "io/Paths.h"

namespace belvane::cli {
namespace {

constexpr std::string_view kOpen = "%{";
constexpr std::string_view kEnding = ".vqf";

// A name that is nothing but ".vqf" does not count as having the ending, so cutting the ending off
// never leaves an empty stem. Only the name's bytes are lowered, so kEnding itself must stay in
// lower case.
bool EndsInVqf(const std::string& name) {
  if (name.size() <= kEnding.size()) return false;
  return std::equal(kEnding.begin(), kEnding.end(), name.end() - static_cast<std::ptrdiff_t>(kEnding.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::optional<NamePattern> NamePattern::ForReading(const std::string& text, std::string& problem) {
  return Parse(text, true, problem);
}

std::optional<NamePattern> NamePattern::ForNaming(const std::string& text, std::string& problem) {
  return Parse(text, false, problem);
}

std::optional<NamePattern> NamePattern::Parse(const std::string& text, bool forReading,
                                              std::string& problem) {
  NamePattern pattern;
  if (text.find('/') != std::string::npos) {
    problem = "a file's folder stays as it is, so the pattern may not hold a /";
    return std::nullopt;
  }
  std::string literal;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, kOpen.size(), kOpen) != 0) {
      literal += text[at++];
      continue;
    }
    const std::size_t close = text.find('}', at);
    if (close == std::string::npos) {
      problem = "a %{ without its }";
      return std::nullopt;
    }
    const std::string key = text.substr(at + kOpen.size(), close - at - kOpen.size());
    const std::optional<TagIndex> tag = TagIndexNamed(key);
    if (!tag) {
      problem = "%{" + key + "} names no tag; the keys are those of show --json, such as title";
      return std::nullopt;
    }
    if (std::find(pattern.tags_.begin(), pattern.tags_.end(), *tag) != pattern.tags_.end()) {
      problem = "%{" + key + "} is given twice";
      return std::nullopt;
    }
    // The first placeholder may open the pattern, but "%{track}%{title}" is refused here. Naming
    // accepts it, since Fill only joins the texts.
    if (forReading && !pattern.tags_.empty() && literal.empty()) {
      problem = "%{" + key + "} follows another placeholder with nothing between them";
      return std::nullopt;
    }
    pattern.literals_.push_back(std::move(literal));
    literal.clear();
    pattern.tags_.push_back(*tag);
    at = close + 1;
  }
  // Pushed even when empty: Match and Fill look up the literal after each placeholder, the last
  // one included.
  pattern.literals_.push_back(std::move(literal));
  if (pattern.tags_.empty()) {
    problem = "the pattern has no %{key}";
    return std::nullopt;
  }
  return pattern;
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
  const std::string& first = literals_.front();
  if (stem.compare(0, first.size(), first) != 0) return std::nullopt;
  // One slot for each placeholder at each offset, the offset just past the stem's last byte
  // included.
  Reading reading{stem, {}, std::vector<bool>(tags_.size() * (stem.size() + 1), false)};
  if (!Match(reading, 0, first.size())) return std::nullopt;
  return std::move(reading.found);
}

// Placeholder `placeholder` starts at `at`; the literal after it is looked for from one byte
// on, nearest first, until the rest matches too.
bool NamePattern::Match(Reading& reading, std::size_t placeholder, std::size_t at) const {
  const std::string& stem = reading.stem;
  const std::string& after = literals_[placeholder + 1];
  // The last literal must end the stem, so the last placeholder takes all that is left: "%{track}
  // - %{title}" reads "01 - A - B" as "01" and "A - B".
  if (placeholder + 1 == tags_.size()) {
    // Leaves the placeholder at least one byte, and keeps the subtraction below from wrapping
    // around.
    if (stem.size() < at + 1 + after.size()) return false;
    const std::size_t end = stem.size() - after.size();
    if (stem.compare(end, after.size(), after) != 0) return false;
    reading.found.emplace_back(tags_[placeholder], stem.substr(at, end - at));
    return true;
  }
  // In a stem of 10 bytes, placeholder 1 at offset 5 has slot 1 * 11 + 5 = 16.
  const std::size_t seen = placeholder * (stem.size() + 1) + at;
  if (reading.failed[seen]) return false;
  for (std::size_t end = stem.find(after, at + 1); end != std::string::npos;
       end = stem.find(after, end + 1)) {
    reading.found.emplace_back(tags_[placeholder], stem.substr(at, end - at));
    if (Match(reading, placeholder + 1, end + after.size())) return true;
    reading.found.pop_back();
  }
  // Whether the rest matches depends only on the placeholder and the offset, not on what was found
  // before, so the failure holds however this point is reached again.
  reading.failed[seen] = true;
  return false;
}

std::string StemOf(const std::string& path) {
  const std::string name = BaseNameOf(path);
  return EndsInVqf(name) ? name.substr(0, name.size() - kEnding.size()) : name;
}

std::string VqfEndingOf(const std::string& path) {
  const std::string name = BaseNameOf(path);
  return EndsInVqf(name) ? name.substr(name.size() - kEnding.size()) : std::string(kEnding);
}

}  // namespace belvane::cli
