/*
 * Turns inspections into JSON, CSV or template text. Each printer walks an Inspection through
 * VisitFields with a visitor: JsonMembers writes members directly, while CellTexts fills one
 * string per key for the CSV and template printers. Those cells stand in the order of ShowKeys,
 * which is how the CSV header matches its rows and how a placeholder can be a plain index. Every
 * file's text is built in a buffer the printer keeps and goes out in one Write.
 */
#include "cli/ShowOutput.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <span>
#include <vector>

#include "cli/JsonText.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"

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

  void Path(std::string_view key, const std::string& bytes) {
    Key(key);
    AppendJsonBytes(out_, bytes);
  }
  void PathBytes(std::string_view key, const std::string& bytes, bool present) {
    if (!present) return;
    Key(key);
    out_.Put("\""sv);
    AppendBase64(out_, bytes);
    out_.Put("\""sv);
  }
  void Text(std::string_view key, std::string_view bytes) {
    Key(key);
    AppendJsonCodePage(out_, bytes);
  }
  void HeldText(std::string_view key, const std::string* bytes) {
    // A tag with no text to give leaves its member out, whereas an unset version, number or
    // message is written as null.
    if (bytes != nullptr) Text(key, *bytes);
  }
  void MaybeText(std::string_view key, std::optional<std::string_view> bytes) {
    // Text writes the key itself, so the key is written here only for null; writing it before the
    // test would give it twice.
    if (bytes) return Text(key, *bytes);
    Key(key);
    out_.Put("null"sv);
  }
  void Flag(std::string_view key, bool value) {
    Key(key);
    out_.Put(value ? "true"sv : "false"sv);
  }
  void Integer(std::string_view key, std::optional<std::int64_t> value) {
    Key(key);
    if (value) return AppendDigits(out_, *value);
    out_.Put("null"sv);
  }
  void Seconds(std::string_view key, std::optional<double> value) {
    Key(key);
    if (!value) return out_.Put("null"sv);
    char digits[400];
    out_.Put(SecondsText(*value, digits));
  }
  void Chunks(std::string_view key, const std::vector<ChunkEntry>& chunks) {
    Key(key);
    AppendChunkList(out_, chunks);
  }
  void Message(std::string_view key, const std::optional<std::string>& message) {
    Key(key);
    if (message) return AppendJsonBytes(out_, *message);
    out_.Put("null"sv);
  }

 private:
  void Key(std::string_view key) {
    const std::string_view before = first_ ? "\""sv : ", \""sv;
    first_ = false;
    // The 3 are the closing quote, the colon and the space after it. The key is copied unescaped,
    // so it must hold nothing that JSON escapes.
    char* room = out_.Room(before.size() + key.size() + 3);
    JsonOut::CopyTo(room, before);
    JsonOut::CopyTo(room + before.size(), key);
    JsonOut::CopyTo(room + before.size() + key.size(), "\": "sv);
    out_.Advance(before.size() + key.size() + 3);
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
  void File(Output& out, const Inspection& inspection) override {
    object_.Clear();
    // The comma goes before every object but the first, so none is left hanging after the last.
    if (!lines_) object_.Put(files_ == 0 ? "\n  {"sv : ",\n  {"sv);
    if (lines_) object_.Put("{"sv);
    JsonMembers members(object_);
    VisitFields(inspection, members);
    object_.Put(lines_ ? "}\n"sv : "}"sv);
    out.Write(object_.Text());
    ++files_;
  }
  void End(Output& out) override {
    // With no file this completes "[]" on one line; otherwise the bracket gets a line of its own.
    if (!lines_) out.Write(files_ == 0 ? "]\n" : "\n]\n");
  }

 private:
  bool lines_;
  std::size_t files_ = 0;
  // Kept from file to file, so its room is made once.
  JsonOut object_;
};

// Each value as one cell's text, nothing for null. As data (CSV) a text is what JSON holds,
// decoded; as a template shows it, it is spelled as show's dry runs spell one, with its
// controls as \xNN, so a tag cannot drive the terminal and each file stays on its line.
class CellTexts {
 public:
  // Made anew for each file, so index_ starts at 0 again while the cells live on in the printer.
  // Each visitor member must take exactly one cell, or all later values would stand under the
  // wrong key.
  CellTexts(std::vector<std::string>& cells, bool shown) : cells_(cells), shown_(shown) {}

  void Path(std::string_view, const std::string& bytes) {
    Next() = shown_ ? ShownPath(bytes) : LossyText(bytes);
  }
  void PathBytes(std::string_view, const std::string& bytes, bool present) {
    // Taken before the test, so an absent value still leaves its empty cell.
    std::string& cell = Next();
    if (present) AppendBase64(cell, bytes);
  }
  void Text(std::string_view, std::string_view bytes) {
    const std::string text(bytes);
    Next() = shown_ ? ShownWhole(text) : DecodeCodePage(text);
  }
  void HeldText(std::string_view key, const std::string* bytes) {
    // Text takes the cell itself, so Next is called here only for null.
    if (bytes != nullptr) return Text(key, *bytes);
    Next();
  }
  void MaybeText(std::string_view key, std::optional<std::string_view> bytes) {
    if (bytes) return Text(key, *bytes);
    Next();
  }
  void Flag(std::string_view, bool value) { Next() = value ? "true" : "false"; }
  void Integer(std::string_view, std::optional<std::int64_t> value) {
    std::string& cell = Next();
    if (value) AppendDigits(cell, *value);
  }
  void Seconds(std::string_view, std::optional<double> value) {
    std::string& cell = Next();
    char digits[400];
    // The assignment copies the digits, so the cell does not depend on the local array.
    if (value) cell = SecondsText(*value, digits);
  }
  void Chunks(std::string_view, const std::vector<ChunkEntry>& chunks) { AppendChunkList(Next(), chunks); }
  void Message(std::string_view, const std::optional<std::string>& message) {
    std::string& cell = Next();
    if (message) cell = shown_ ? ShownPath(*message) : *message;
  }

 private:
  // The next cell, emptied; the cells' room is kept from file to file.
  std::string& Next() {
    // Cells are added during the first file and reused after it. Adding one may move the others,
    // so a reference from Next holds only until the next call.
    if (index_ == cells_.size()) cells_.emplace_back();
    std::string& cell = cells_[index_++];
    cell.clear();
    return cell;
  }

  std::vector<std::string>& cells_;
  bool shown_;
  std::size_t index_ = 0;
};

// RFC 4180: a cell holding a quote, a comma or a line break is quoted, its quotes doubled.
void AppendCsvCell(std::string& out, const std::string& cell) {
  // A plain cell goes out as it is, while a "b" becomes "a ""b""", with the outer quotes added and
  // the inner ones doubled.
  if (cell.find_first_of("\",\r\n") == std::string::npos) {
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

void AppendCsvRow(std::string& out, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvCell(out, cells[i]);
  }
  out += '\n';
}

class CsvPrinter : public ShowPrinter {
 public:
  void Begin(Output& out) override {
    row_.clear();
    AppendCsvRow(row_, ShowKeys());
    out.Write(row_);
  }
  void File(Output& out, const Inspection& inspection) override {
    // Asks for decoded text, not the spelling meant for a terminal.
    CellTexts texts(cells_, false);
    VisitFields(inspection, texts);
    row_.clear();
    AppendCsvRow(row_, cells_);
    out.Write(row_);
  }

 private:
  std::vector<std::string> cells_;
  std::string row_;
};

// A template read once: literal text, and the index in ShowKeys() of each placeholder.
struct TemplatePiece {
  // Comes before the key's value when printed. The last piece has no key and holds what follows
  // the last placeholder.
  std::string Literal;
  std::optional<std::size_t> Key;
};

std::size_t KeyIndex(const std::string& key) {
  const std::vector<std::string>& keys = ShowKeys();
  const auto found = std::find(keys.begin(), keys.end(), key);
  if (found == keys.end()) {
    std::string known;
    // The message lists all the keys, so a misspelt one can be put right from it.
    for (const std::string& name : keys) known += (known.empty() ? "" : ", ") + name;
    throw CLI::ValidationError("--format", "%{" + ShownPath(key) + "} names no key; the keys are " + known);
  }
  return static_cast<std::size_t>(found - keys.begin());
}

char Escaped(char c) {
  switch (c) {
    case 't':
      return '\t';
    case 'n':
      return '\n';
    default:
      // A backslash stands for itself; ReadTemplate passes nothing else that ends here.
      return c;
  }
}

std::vector<TemplatePiece> ReadTemplate(const std::string& format) {
  // Starts with one empty piece, so back() is valid from the first character. The template
  // %{file}\t%{channels}\n gives three pieces: nothing and file, a tab and channels, a line break
  // and no key.
  std::vector<TemplatePiece> pieces(1);
  for (std::size_t at = 0; at < format.size(); ++at) {
    const char c = format[at];
    // At the end this is a zero byte, which matches no pair, so a last '%' or backslash is kept as
    // a literal.
    const char next = at + 1 < format.size() ? format[at + 1] : '\0';
    if (c == '\\' && (next == 't' || next == 'n' || next == '\\')) {
      pieces.back().Literal += Escaped(next);
      ++at;
    } else if (c == '%' && next == '%') {
      pieces.back().Literal += '%';
      // Skips the second '%', so %%{file} prints %{file} rather than the path.
      ++at;
    } else if (c == '%' && next == '{') {
      const std::size_t close = format.find('}', at + 2);
      if (close == std::string::npos) throw CLI::ValidationError("--format", "a %{ is not closed with }");
      // For %{file} at 0 the brace closes at 6, so the key is the 4 characters from 2.
      pieces.back().Key = KeyIndex(format.substr(at + 2, close - at - 2));
      pieces.emplace_back();
      // Stands on the closing brace, which the loop then steps over.
      at = close;
    } else {
      pieces.back().Literal += c;
    }
  }
  return pieces;
}

class TemplatePrinter : public ShowPrinter {
 public:
  explicit TemplatePrinter(std::vector<TemplatePiece> pieces) : pieces_(std::move(pieces)) {}

  void File(Output& out, const Inspection& inspection) override {
    CellTexts texts(cells_, true);
    // Fills the cells of all keys, used or not, since the pieces look them up by index.
    VisitFields(inspection, texts);
    text_.clear();
    for (const TemplatePiece& piece : pieces_) {
      text_ += piece.Literal;
      if (piece.Key) text_ += cells_[*piece.Key];
    }
    // Nothing is added between files, so each ends its line only if the template says \n.
    out.Write(text_);
  }

 private:
  std::vector<TemplatePiece> pieces_;
  std::vector<std::string> cells_;
  std::string text_;
};

}  // namespace

std::unique_ptr<ShowPrinter> MakeJsonPrinter(bool lines) { return std::make_unique<JsonPrinter>(lines); }

std::unique_ptr<ShowPrinter> MakeCsvPrinter() { return std::make_unique<CsvPrinter>(); }

std::unique_ptr<ShowPrinter> MakeTemplatePrinter(const std::string& format) {
  // The template is read before the printer exists, so a faulty one throws from here and no
  // printer is made.
  return std::make_unique<TemplatePrinter>(ReadTemplate(format));
}

}  // namespace belvane::cli
