#include "cli/ApplyCsvInput.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ApplyObjectBuilder.h"
#include "cli/InputBlocks.h"
#include "cli/ShowSchema.h"
#include "io/Paths.h"

namespace belvane::cli {
namespace {

// What the reading says of the input as a whole; a fault of the CSV follows kNotValidCsv.
constexpr const char* kNotValidCsv = "not valid CSV: ";
constexpr const char* kNoCsv = "holds no CSV, where show --csv output was expected";
constexpr const char* kHeaderRow = "the header row: ";
constexpr const char* kQuoteInside = "a quote inside a field that does not begin with one";
constexpr const char* kAfterClosingQuote = " after a quoted field's closing quote";
constexpr const char* kNotClosed = "a quoted field is never closed";
constexpr const char* kBareReturn = "a carriage return outside quotes that does not end a line";
constexpr const char* kFields = "has ";
constexpr const char* kFieldsWhereHeaderHas = " fields, where the header row has ";

// One field of the input: its text unquoted, where it starts, and whether it ends its row.
struct Field {
  std::string Text;
  bool Quoted = false;
  bool EndsRow = false;
  Spot Start;
};

// The input cut into fields as RFC 4180 cuts it, LF or CR LF ending a row.
class CsvFields {
 public:
  explicit CsvFields(InputBlocks& blocks) : blocks_(blocks) {}

  // Reads the next field into `field`; false at the input's end, or at a fault of the CSV,
  // which Fault() then tells, placed.
  bool Next(Field& field) {
    field.Text.clear();
    field.Quoted = false;
    field.EndsRow = false;
    if (!blocks_.Gather(1)) {
      // A comma at the very end still leaves a field, empty.
      field.EndsRow = fieldDue_;
      fieldDue_ = false;
      return field.EndsRow;
    }
    field.Start = blocks_.Here();
    if (*blocks_.At() != '"') return Unquoted(field);
    blocks_.Take(1);
    field.Quoted = true;
    return Quoted(field);
  }
  const std::optional<std::string>& Fault() const { return fault_; }

 private:
  static bool Special(char c) { return c == ',' || c == '\n' || c == '\r' || c == '"'; }

  bool Unquoted(Field& field) {
    for (;;) {
      const char* at = blocks_.At();
      const std::size_t left = blocks_.Left();
      std::size_t plain = 0;
      while (plain < left && !Special(at[plain])) ++plain;
      field.Text.append(at, plain);
      blocks_.Take(plain);
      if (plain < left) return at[plain] == '"' ? Fail(blocks_.Here(), kQuoteInside) : Ending(field);
      if (!blocks_.Refill()) return Ending(field);
    }
  }

  bool Quoted(Field& field) {
    for (;;) {
      const char* at = blocks_.At();
      const std::size_t left = blocks_.Left();
      const auto* quote = static_cast<const char*>(std::memchr(at, '"', left));
      const std::size_t plain = quote ? static_cast<std::size_t>(quote - at) : left;
      field.Text.append(at, plain);
      blocks_.Take(plain);
      if (!quote) {
        if (!blocks_.Refill()) return Fail(field.Start, kNotClosed);
        continue;
      }
      blocks_.Take(1);
      // A doubled quote is one quote of the text; any other ends the field.
      if (!blocks_.Gather(1) || *blocks_.At() != '"') return Ending(field);
      field.Text += '"';
      blocks_.Take(1);
    }
  }

  // Takes what ends a field at the next byte: a comma, a line end, or the input's end.
  bool Ending(Field& field) {
    if (!blocks_.Gather(1)) return EndRow(field, 0);
    const char next = *blocks_.At();
    if (next == ',') {
      blocks_.Take(1);
      fieldDue_ = true;
      return true;
    }
    if (next == '\n') return EndRow(field, 1);
    if (next == '\r') {
      if (blocks_.Gather(2) && blocks_.At()[1] == '\n') return EndRow(field, 2);
      return Fail(blocks_.Here(), kBareReturn);
    }
    // Only a quoted field can end at another byte.
    const Spot here = blocks_.Here();
    blocks_.Gather(4);
    return Fail(here, Unexpected(std::string_view(blocks_.At(), blocks_.Left())) + kAfterClosingQuote);
  }

  bool EndRow(Field& field, std::size_t lineEnd) {
    blocks_.Take(lineEnd);
    field.EndsRow = true;
    fieldDue_ = false;
    return true;
  }

  bool Fail(Spot at, const std::string& reason) {
    fault_ = Placed(at) + kNotValidCsv + reason;
    return false;
  }

  InputBlocks& blocks_;
  // A comma was taken, so a field follows, even at the input's end.
  bool fieldDue_ = false;
  std::optional<std::string> fault_;
};

// A row of one empty field that is not quoted: an empty line, passed over.
bool IsEmptyLine(const Field& field, std::size_t column) {
  return column == 0 && field.EndsRow && !field.Quoted && field.Text.empty();
}

// A number as JSON writes one: -?digits, the first not 0 unless alone, then .digits and an
// exponent, each if any.
std::optional<PlainValue> NumberIn(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  const std::size_t first = at;
  if (!digits() || (text[first] == '0' && at - first > 1)) return std::nullopt;
  bool whole = true;
  if (at < text.size() && text[at] == '.') {
    ++at;
    whole = false;
    if (!digits()) return std::nullopt;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    whole = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const char* end = text.data() + text.size();
  std::int64_t integer = 0;
  if (whole && std::from_chars(text.data(), end, integer).ec == std::errc())
    return PlainValue::Integer(integer);
  // Too large for a double is no number a key takes.
  const std::optional<double> number = NearestDouble(text);
  if (!number) return std::nullopt;
  return PlainValue::Float(*number);
}

std::optional<bool> FlagIn(std::string_view text) {
  const auto is = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((text[i] | 0x20) != word[i]) return false;
    return true;
  };
  if (is("true")) return true;
  if (is("false")) return false;
  return std::nullopt;
}

// The rows after the header, each an object put together cell by cell.
class CsvRows {
 public:
  CsvRows(ApplyInputSink& sink, std::vector<const ShowKey*> columns)
      : builder_(sink), columns_(std::move(columns)) {}

  void Take(const Field& field) {
    if (IsEmptyLine(field, column_)) return;
    if (column_ == 0) builder_.Begin(true);
    if (column_ < columns_.size() && columns_[column_] && ApplyObjectBuilder::Reads(*columns_[column_]))
      Cell(*columns_[column_], field.Text);
    ++column_;
    if (!field.EndsRow) return;
    if (column_ != columns_.size())
      builder_.Fault(kFields + std::to_string(column_) + kFieldsWhereHeaderHas +
                     std::to_string(columns_.size()));
    builder_.Finish();
    column_ = 0;
  }

  // The input stopped inside a row: what it gave so far is told, as for JSON.
  void Cut() {
    if (builder_.InObject()) builder_.Finish();
  }

 private:
  // A cell's text as its key's kind reads it.
  void Cell(const ShowKey& key, std::string_view text) {
    const bool empty = text.empty();
    switch (key.Kind()) {
      case ValueKind::Path:
      case ValueKind::PathBytes:
        if (empty) return;
        break;
      case ValueKind::MaybeText:
      case ValueKind::Message:
        if (empty) return builder_.Value(key, PlainValue::Null());
        break;
      case ValueKind::Flag:
        if (const auto flag = FlagIn(text)) return builder_.Value(key, PlainValue::Boolean(*flag));
        break;
      case ValueKind::Integer:
      case ValueKind::Seconds:
        if (empty) return builder_.Value(key, PlainValue::Null());
        if (const auto number = NumberIn(text)) return builder_.Value(key, *number);
        break;
      case ValueKind::Text:
      case ValueKind::HeldText:
      case ValueKind::Chunks:
        break;
    }
    builder_.Value(key, PlainValue::String(text));
  }

  ApplyObjectBuilder builder_;
  const std::vector<const ShowKey*> columns_;
  std::size_t column_ = 0;
};

// Reads the header row into the key of each column; false, after telling why, when the rows
// cannot be read by it.
bool ReadHeader(CsvFields& fields, Field& field, ApplyInputSink& sink, std::vector<const ShowKey*>& columns) {
  std::vector<std::string> faults;
  std::uint64_t given = 0;
  bool any = false;
  while (fields.Next(field)) {
    if (IsEmptyLine(field, columns.size())) continue;
    any = true;
    const std::optional<std::size_t> row = ShowKeyRow(field.Text);
    const std::uint64_t bit = row ? std::uint64_t{1} << *row : 0;
    if (!row) {
      faults.push_back(kHeaderRow + ShownPath(field.Text) + ": " + kUnknownKey);
    } else if ((given & bit) != 0) {
      faults.push_back(kHeaderRow + field.Text + ": " + kGivenTwice);
    }
    given |= bit;
    columns.push_back(row ? &kShowKeys[*row] : nullptr);
    if (field.EndsRow) break;
  }
  if (fields.Fault()) faults.push_back(*fields.Fault());
  if (!any && faults.empty()) faults.push_back(kNoCsv);
  const auto bitOf = [](ApplyUse use) { return std::uint64_t{1} << RowOf(KeyOfUse(use)); };
  if (any && !fields.Fault() && (given & (bitOf(ApplyUse::NamesFile) | bitOf(ApplyUse::NamesFileBytes))) == 0)
    faults.push_back(kHeaderRow + std::string(KeyOfUse(ApplyUse::NamesFile).Name) + ": " + kMissing);
  for (std::string& fault : faults) sink.Problem(std::move(fault));
  return faults.empty();
}

}  // namespace

void ReadApplyCsv(ByteSource& input, ApplyInputSink& sink) {
  InputBlocks blocks(input);
  blocks.SkipByteOrderMark();
  CsvFields fields(blocks);
  Field field;
  std::vector<const ShowKey*> columns;
  if (!ReadHeader(fields, field, sink, columns)) return;
  CsvRows rows(sink, std::move(columns));
  while (fields.Next(field)) {
    rows.Take(field);
    Release(field.Text);
  }
  if (!fields.Fault()) return;
  rows.Cut();
  sink.Problem(std::string(*fields.Fault()));
}

}  // namespace belvane::cli
