#pragma once
// Files shaped like SampleVqf with chosen tags, for the companion's end-to-end tests.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace belvane::testing {

// A FILE chunk only when `file` is set.
struct Tags {
  std::string title = "Title";
  std::string author = "Author";
  std::string copyright = "Copyright";
  std::string comment = "Line one\r\nLine two";
  std::optional<std::string> file = std::string("song.vqf");
  // The chunk the header size designates, by index; DATA when not set.
  std::optional<std::size_t> pointsAt;
};

std::string FileWith(const Tags& tags);

// The default tags with one change, for a table of cases.
Tags With(const std::function<void(Tags&)>& change);

}  // namespace belvane::testing
