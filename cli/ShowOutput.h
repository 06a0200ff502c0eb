#pragma once
// The forms `show` prints its files in besides its text: JSON (one array), JSON Lines, CSV
// and a template of the user's. Each is one printer, given the files one at a time.
#include <cstddef>
#include <memory>
#include <optional>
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
// The keys a form prints, as rows of kShowKeys, in the order given (--keys).
using ChosenKeys = std::vector<std::size_t>;
// Every key, in order: what --csv prints without --keys.
ChosenKeys EveryKey();

// A header row of the keys, then a row per file, quoted as RFC 4180 quotes; lines end in LF.
std::unique_ptr<ShowPrinter> MakeCsvPrinter(ChosenKeys keys);
// A header row of the keys, then a row per file, in columns as wide as their widest cell
// (cli/TableLayout.h), each value as a template shows it; within `room` columns, for a
// terminal, and whole without it. The rows are all gathered first, to know the widths.
std::unique_ptr<ShowPrinter> MakeTablePrinter(ChosenKeys keys, std::optional<std::size_t> room);
// The template (vqf/Template.h) once per file, each %{key} replaced by what the CSV's cell
// holds, controls spelled out. Raises CLI::ValidationError, a usage error, for what the
// template language refuses, a key that show does not print among it.
std::unique_ptr<ShowPrinter> MakeTemplatePrinter(const std::string& format);

}  // namespace belvane::cli
