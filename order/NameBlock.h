#pragma once
// A folder's names held once, one after another in one block, each found by its place: a
// million names cost their bytes and an offset each, where a string apiece would cost an
// allocation each, to make and to free.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belvane {

class NameBlock {
 public:
  NameBlock() = default;
  // `names` in their order; they are let go as they are taken, on the calling thread.
  explicit NameBlock(std::vector<std::string>&& names);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t index) const;
  // The first place that holds `name`.
  std::optional<std::size_t> Find(std::string_view name) const;

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

}  // namespace belvane
