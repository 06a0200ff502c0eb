#pragma once
// The forms `show` prints its files in besides its text: JSON (one array), JSON Lines, CSV
// and a template of the user's. Each is one printer, given the files one at a time.
#include <memory>
#include <string>
#include <vector>

#include "cli/FileReading.h"
#include "cli/Output.h"

namespace belvane::cli {

class ShowPrinter {
 public:
  virtual ~ShowPrinter() = default;
  // Before the first file, and after the last: whatever surrounds the files.
  virtual void Begin(Output&) {}
  virtual void File(Output& out, const FileReading& reading) = 0;
  virtual void End(Output&) {}
};

// Every key's value as a text, in the order of kShowKeys: what a template formats and a
// condition compares. A text decoded from the code page, the name its bytes as named, a number
// in its digits, a flag true or false, the chunk list its JSON, null empty. `cells` keeps its
// room from file to file.
void ValueTexts(const ShownFile& file, std::vector<std::string>& cells);

// One array, one object a line; with `lines`, the objects alone, one a line.
std::unique_ptr<ShowPrinter> MakeJsonPrinter(bool lines);
// A header row of every key, then a row per file, quoted as RFC 4180 quotes; lines end in LF.
std::unique_ptr<ShowPrinter> MakeCsvPrinter();
// The template (vqf/Template.h) once per file, each %{key} replaced by what the CSV's cell
// holds, controls spelled out. Raises CLI::ValidationError, a usage error, for what the
// template language refuses, a key that show does not print among it.
std::unique_ptr<ShowPrinter> MakeTemplatePrinter(const std::string& format);

}  // namespace belvane::cli
