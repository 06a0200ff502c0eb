#include "cli/ShowOutput.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <span>
#include <vector>

#include "cli/Base64.h"
#include "cli/JsonText.h"
#include "cli/TableLayout.h"
#include "io/Paths.h"
#include "vqf/CodePage.h"
#include "vqf/Template.h"

namespace belvane::cli {
namespace {

using namespace std::string_view_literals;

void AppendDigits(std::string& out, std::int64_t value) {
  // The longest 64-bit number takes 20 characters with its sign. to_chars adds no zero byte, so
  // the pointer it returns marks the end.
  char digits[24];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

void AppendDigits(JsonOut& out, std::int64_t value) {
  constexpr std::size_t kLongest = 20;  // "-9223372036854775808"
  char* room = out.Room(kLongest);
  // Room is asked for the longest number, but only the digits written are counted: -12 advances by
  // 3.
  out.Advance(static_cast<std::size_t>(std::to_chars(room, room + kLongest, value).ptr - room));
}

// The fewest digits that read back as the same number, without an exponent, as a person
// reads a duration.
std::string_view SecondsText(double value, std::span<char, 400> digits) {
  // In fixed form a double needs at most 309 digits before the point or about 324 places after it,
  // so 400 characters hold any. The view returned points into `digits` and is good only as long as
  // that array is.
  const char* end =
      std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed).ptr;
  return {digits.data(), static_cast<std::size_t>(end - digits.data())};
}

// Each entry as {"id", "offset", "length"}, with "count" for a run of empty chunks. An ID is
// decoded from the code page like a text; most are ASCII and need no decoding.
void AppendChunkList(JsonOut& out, const std::vector<ChunkEntry>& chunks) {
  out.Put("["sv);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    out.Put(i == 0 ? "{\"id\": "sv : ", {\"id\": "sv);
    AppendJsonChunkId(out, chunks[i].Id);
    out.Put(", \"offset\": "sv);
    AppendDigits(out, chunks[i].Offset);
    out.Put(", \"length\": "sv);
    AppendDigits(out, chunks[i].Length);
    if (chunks[i].Count > 1) {
      out.Put(", \"count\": "sv);
      AppendDigits(out, static_cast<std::int64_t>(chunks[i].Count));
    }
    out.Put("}"sv);
  }
  out.Put("]"sv);
}

void AppendChunkList(std::string& out, const std::vector<ChunkEntry>& chunks) {
  // The list is JSON inside a cell too. It is built apart because the JSON helpers write to a
  // JsonOut, not to a string.
  JsonOut json;
  AppendChunkList(json, chunks);
  out += json.Text();
}

// One object's members, written straight into the text: no value is built on its own.
class JsonMembers {
 public:
  // Serves one object only, as first_ decides where the commas go. The braces are the caller's to
  // write.
  explicit JsonMembers(JsonOut& out) : out_(out) {}

  void operator()(const ShowKey& key, const PathValue& value) {
    Key(key);
    AppendJsonBytes(out_, value.Bytes);
  }
  void operator()(const ShowKey& key, const PathBytesValue& value) {
    if (!value.Present) return;
    Key(key);
    out_.Put("\""sv);
    AppendBase64(out_, value.Bytes);
    out_.Put("\""sv);
  }
  void operator()(const ShowKey& key, const TextValue& value) {
    Key(key);
    AppendJsonCodePage(out_, value.Bytes);
  }
  void operator()(const ShowKey& key, const HeldTextValue& value) {
    if (value.Bytes != nullptr) (*this)(key, TextValue{*value.Bytes});
  }
  void operator()(const ShowKey& key, const MaybeTextValue& value) {
    if (value.Bytes) return (*this)(key, TextValue{*value.Bytes});
    Null(key);
  }
  void operator()(const ShowKey& key, const FlagValue& value) {
    Key(key);
    out_.Put(value.Value ? "true"sv : "false"sv);
  }
  void operator()(const ShowKey& key, const IntegerValue& value) {
    if (!value.Value) return Null(key);
    Key(key);
    AppendDigits(out_, *value.Value);
  }
  void operator()(const ShowKey& key, const SecondsValue& value) {
    if (!value.Value) return Null(key);
    Key(key);
    char digits[400];
    out_.Put(SecondsText(*value.Value, digits));
  }
  void operator()(const ShowKey& key, const ChunksValue& value) {
    Key(key);
    AppendChunkList(out_, value.Chunks);
  }
  void operator()(const ShowKey& key, const MessageValue& value) {
    if (!value.Message) return Null(key);
    Key(key);
    AppendJsonBytes(out_, *value.Message);
  }

 private:
  void Key(const ShowKey& key) {
    const std::string_view before = first_ ? "\""sv : ", \""sv;
    first_ = false;
    const std::string_view name = key.Name;
    char* room = out_.Room(before.size() + name.size() + 3);
    JsonOut::CopyTo(room, before);
    JsonOut::CopyTo(room + before.size(), name);
    JsonOut::CopyTo(room + before.size() + name.size(), "\": "sv);
    out_.Advance(before.size() + name.size() + 3);
  }
  void Null(const ShowKey& key) {
    Key(key);
    out_.Put("null"sv);
  }

  JsonOut& out_;
  bool first_ = true;
};

class JsonPrinter : public ShowPrinter {
 public:
  explicit JsonPrinter(bool lines) : lines_(lines) {}

  void Begin(Output& out) override {
    if (!lines_) out.Write("[");
  }
  void File(Output& out, const FileReading& reading) override {
    object_.Clear();
    object_.SpillTo(&out);
    if (!lines_) object_.Put(files_ == 0 ? "\n  {"sv : ",\n  {"sv);
    if (lines_) object_.Put("{"sv);
    JsonMembers members(object_);
    VisitFields(reading.Shown(), members);
    object_.Put(lines_ ? "}\n"sv : "}"sv);
    out.Write(object_.Text());
    ++files_;
  }
  void End(Output& out) override {
    if (!lines_) out.Write(files_ == 0 ? "]\n" : "\n]\n");
  }

 private:
  bool lines_;
  std::size_t files_ = 0;
  // Kept from file to file, so its room is made once.
  JsonOut object_;
};

// How a form gives each value as text.
enum class CellForm {
  // As data: a text as JSON holds it, decoded; the name as text, its odd bytes U+FFFD.
  Csv,
  // What a template formats and a condition compares: as for CSV, but the name's own bytes,
  // as a person gave them on the command line.
  Value,
  // What a terminal is shown: as a value, but the name as a message shows it (ShownPath), so
  // its lone bytes are spelled as well and a backslash in it cannot be taken for a spelling.
  Shown,
};

// Each value as one cell's text, nothing for null.
class CellTexts {
 public:
  CellTexts(std::vector<std::string>& cells, CellForm form) : cells_(cells), form_(form) {}

  void operator()(const ShowKey&, const PathValue& value) {
    if (form_ == CellForm::Shown) {
      Next() = ShownPath(value.Bytes);
    } else {
      Next() = form_ == CellForm::Value ? value.Bytes : LossyText(value.Bytes);
    }
  }
  void operator()(const ShowKey&, const PathBytesValue& value) {
    std::string& cell = Next();
    if (value.Present) AppendBase64(cell, value.Bytes);
  }
  void operator()(const ShowKey&, const TextValue& value) { Text(value.Bytes); }
  void operator()(const ShowKey&, const HeldTextValue& value) {
    if (value.Bytes != nullptr) return Text(*value.Bytes);
    Next();
  }
  void operator()(const ShowKey&, const MaybeTextValue& value) {
    if (value.Bytes) return Text(*value.Bytes);
    Next();
  }
  void operator()(const ShowKey&, const FlagValue& value) { Next() = value.Value ? "true" : "false"; }
  void operator()(const ShowKey&, const IntegerValue& value) {
    std::string& cell = Next();
    if (value.Value) AppendDigits(cell, *value.Value);
  }
  void operator()(const ShowKey&, const SecondsValue& value) {
    std::string& cell = Next();
    char digits[400];
    if (value.Value) cell = SecondsText(*value.Value, digits);
  }
  void operator()(const ShowKey&, const ChunksValue& value) { AppendChunkList(Next(), value.Chunks); }
  void operator()(const ShowKey&, const MessageValue& value) {
    std::string& cell = Next();
    if (value.Message) cell = *value.Message;
  }

 private:
  void Text(std::string_view bytes) { Next() = DecodeCodePage(std::string(bytes)); }
  // The next cell, emptied; the cells' room is kept from file to file.
  std::string& Next() {
    if (index_ == cells_.size()) cells_.emplace_back();
    std::string& cell = cells_[index_++];
    cell.clear();
    return cell;
  }

  std::vector<std::string>& cells_;
  CellForm form_;
  std::size_t index_ = 0;
};

// `text` with each control, C0, DEL and C1 (U+0080 to U+009F, which a code page's unassigned
// bytes decode to), as \\xNN, so a tag or a name cannot drive the terminal and each file
// stays on its line: a tag's text as show's dry runs spell it. The cells of a name are given
// as ShownPath spells it, which leaves no byte of a control to find here.
void AppendSpelledForTerminal(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
    unsigned control = 0x100;
    if (byte < 0x20 || byte == 0x7F) control = byte;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) control = next;
    if (control == 0x100) {
      out += text[at];
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", control);
    out += escaped;
    if (byte == 0xC2) ++at;
  }
}

// RFC 4180: a cell holding a quote, a comma or a line break is quoted, its quotes doubled.
void AppendCsvCell(std::string& out, std::string_view cell) {
  if (cell.find_first_of("\",\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

template <class Cells>
void AppendCsvRow(std::string& out, const Cells& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvCell(out, cells[i]);
  }
  out += '\n';
}

// The chosen keys' cells of a file, out of every key's.
class ChosenCells {
 public:
  explicit ChosenCells(ChosenKeys keys) : keys_(std::move(keys)) {}

  std::vector<std::string_view> Names() const {
    std::vector<std::string_view> names;
    for (const std::size_t row : keys_) names.push_back(kShowKeys[row].Name);
    return names;
  }
  // The file's cells in `form`, the chosen ones in their order.
  const std::vector<std::string>& Of(const FileReading& reading, CellForm form) {
    CellTexts texts(all_, form);
    VisitFields(reading.Shown(), texts);
    chosen_.resize(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) chosen_[i] = all_[keys_[i]];
    return chosen_;
  }

 private:
  ChosenKeys keys_;
  std::vector<std::string> all_;
  std::vector<std::string> chosen_;
};

class CsvPrinter : public ShowPrinter {
 public:
  explicit CsvPrinter(ChosenKeys keys) : cells_(std::move(keys)) {}

  void Begin(Output& out) override {
    row_.clear();
    AppendCsvRow(row_, cells_.Names());
    out.Write(row_);
  }
  void File(Output& out, const FileReading& reading) override {
    row_.clear();
    AppendCsvRow(row_, cells_.Of(reading, CellForm::Csv));
    out.Write(row_);
  }

 private:
  ChosenCells cells_;
  std::string row_;
};

class TablePrinter : public ShowPrinter {
 public:
  TablePrinter(ChosenKeys keys, std::optional<std::size_t> room) : cells_(std::move(keys)), room_(room) {
    std::vector<std::string>& header = rows_.emplace_back();
    for (const std::string_view name : cells_.Names()) header.emplace_back(name);
  }

  void File(Output&, const FileReading& reading) override {
    std::vector<std::string>& row = rows_.emplace_back();
    for (const std::string& cell : cells_.Of(reading, CellForm::Shown))
      AppendSpelledForTerminal(cell, row.emplace_back());
  }
  void End(Output& out) override {
    const std::vector<std::size_t> widths = ColumnWidths(rows_, room_);
    std::string line;
    for (const std::vector<std::string>& row : rows_) {
      line.clear();
      AppendTableRow(line, row, widths);
      out.Write(line);
    }
  }

 private:
  ChosenCells cells_;
  std::optional<std::size_t> room_;
  std::vector<std::vector<std::string>> rows_;
};

// A template's keys: every key show prints, a placeholder's index its row.
class ShowTemplateKeys final : public TemplateKeys {
 public:
  std::optional<std::size_t> IndexOf(std::string_view key) const override { return ShowKeyRow(key); }
  std::string Listed() const override { return ShowKeyList(); }
};

// A placeholder becomes its key's value, formatted, then spelled for a terminal.
class CellReplacer final : public Replacer {
 public:
  explicit CellReplacer(const std::vector<std::string>& cells) : cells_(cells) {}
  void Append(std::size_t index, std::string& out) override { out += cells_[index]; }
  void Place(std::string_view value, std::string& out) override { AppendSpelledForTerminal(value, out); }

 private:
  const std::vector<std::string>& cells_;
};

class TemplatePrinter : public ShowPrinter {
 public:
  explicit TemplatePrinter(Template format) : format_(std::move(format)) {}

  void File(Output& out, const FileReading& reading) override {
    CellTexts texts(cells_, CellForm::Shown);
    VisitFields(reading.Shown(), texts);
    CellReplacer replacer(cells_);
    FillTemplate(format_, replacer, text_);
    out.Write(text_);
  }

 private:
  Template format_;
  std::vector<std::string> cells_;
  std::string text_;
};

}  // namespace

void ValueTexts(const ShownFile& file, std::vector<std::string>& cells) {
  CellTexts texts(cells, CellForm::Value);
  VisitFields(file, texts);
}

std::unique_ptr<ShowPrinter> MakeJsonPrinter(bool lines) { return std::make_unique<JsonPrinter>(lines); }

ChosenKeys EveryKey() {
  ChosenKeys keys(kShowKeyCount);
  for (std::size_t row = 0; row < kShowKeyCount; ++row) keys[row] = row;
  return keys;
}

std::unique_ptr<ShowPrinter> MakeCsvPrinter(ChosenKeys keys) {
  return std::make_unique<CsvPrinter>(std::move(keys));
}

std::unique_ptr<ShowPrinter> MakeTablePrinter(ChosenKeys keys, std::optional<std::size_t> room) {
  return std::make_unique<TablePrinter>(std::move(keys), room);
}

std::unique_ptr<ShowPrinter> MakeTemplatePrinter(const std::string& format) {
  try {
    return std::make_unique<TemplatePrinter>(ReadTemplate(format, ShowTemplateKeys()));
  } catch (const TemplateError& error) {
    throw CLI::ValidationError("--format", error.what());
  }
}

}  // namespace belvane::cli
