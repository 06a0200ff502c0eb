/*
 * Joins the names without separators and records only where each ends, which is also where the
 * next begins.
 */
#include "order/NameBlock.h"

namespace belvane {

NameBlock::NameBlock(std::vector<std::string>&& names) {
  std::size_t total = 0;
  for (const std::string& name : names) total += name.size();
  bytes_.reserve(total);
  ends_.reserve(names.size());
  for (std::string& name : names) {
    bytes_ += name;
    ends_.push_back(bytes_.size());
    // Frees this name's buffer now; clear() could keep its capacity.
    std::string().swap(name);
  }
  names.clear();
  names.shrink_to_fit();
}

std::string_view NameBlock::operator[](std::size_t index) const {
  // "ab", "", "cde" end at 2, 2, 5, so index 2 spans bytes 2 to 5; `index` must be below size().
  const std::size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(bytes_).substr(start, ends_[index] - start);
}

std::optional<std::size_t> NameBlock::Find(std::string_view name) const {
  for (std::size_t index = 0; index < size(); ++index)
    if ((*this)[index] == name) return index;
  return std::nullopt;
}

}  // namespace belvane
