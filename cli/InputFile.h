#pragma once
// The inputs the companion reads from start to end: apply's JSON and the list of
// --files-from. "-" is standard input; any other name is a file, a pipe or a process
// substitution too, opened read-only. Opening and reading raise IoError in the words every
// file operation uses ("File not found", "Invalid filename"), and messages name the input
// as InputName gives it.
#include <cstddef>
#include <string>

#include "io/ByteSource.h"

namespace belvane::cli {

inline constexpr const char* kStandardInput = "-";

class InputFile final : public ByteSource {
 public:
  explicit InputFile(const std::string& name);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t ReadSome(char* into, std::size_t room) override;

 private:
  int descriptor_;
  bool owned_;
};

// How a message names the input `name`: "standard input" for "-", else the name.
std::string InputName(const std::string& name);

// Everything `source` holds.
std::string ReadWhole(ByteSource& source);

}  // namespace belvane::cli
