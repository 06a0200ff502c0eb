/*
 * Turns each replaced file into an entry that restores its old header, within a limit on bytes
 * held.
 */
#include "vqf/BatchUndo.h"

#include <memory>
#include <utility>

namespace belvane {

BatchUndo::BatchUndo(std::string directory, std::int64_t limit)
    : directory_(std::move(directory)), limit_(limit) {}

void BatchUndo::Keep(const std::string& name, const ReplacedFile& file) {
  // Counted before either return, so files that get no entry count too.
  ++replaced_;
  if (!file.HeadersKept) return;
  const auto size = static_cast<std::int64_t>(name.size() + file.OldHeader.size() + file.NewHeader.size());
  // Only this file is skipped; a smaller later one may still fit.
  if (size > limit_ - kept_) return;
  kept_ += size;
  entries_.push_back({name, nullptr, {}, std::make_shared<const ReplacedFile>(file)});
}

}  // namespace belvane
