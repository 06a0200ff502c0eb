/*
 * Turns a complete CSV text into the list of events a reading of it should give. CutRows splits
 * the text first and keeps the rows completed before a fault, so ModelApplyCsv can still judge
 * those when Stops is set. The first row that is not an empty line is the header, and a fault
 * there ends the reading before any data row. Cells of later rows become nodes through Cell, by
 * the kind of their column's key, and ModelReadObject adds each row's events to the same list.
 */
#include "fuzz/ApplyCsvModel.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "cli/ShowSchema.h"
#include "io/Paths.h"

namespace belvane::fuzz {
namespace {

using cli::ValueKind;

// EmptyLine tells a blank line, which is skipped, from a line holding only a quoted empty field,
// which counts as a row; Fields is one empty string in both.
struct Row {
  std::vector<std::string> Fields;
  bool EmptyLine = false;
};

// Cuts the input into rows; false when a fault of the CSV stops it.
bool CutRows(const std::string& input, std::vector<Row>& rows) {
  std::size_t at = input.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (at < input.size()) {
    Row row;
    bool quotedAny = false;
    for (;;) {
      std::string field;
      if (at < input.size() && input[at] == '"') {
        quotedAny = true;
        for (++at;; ++at) {
          // The input ended inside quotes; the row in progress is dropped, as rows are added only
          // once complete.
          if (at >= input.size()) return false;
          if (input[at] != '"') {
            // A doubled quote stands for one: "a""b" gives a"b. Commas and line ends inside quotes
            // are kept as text by the branch above.
            field += input[at];
          } else if (at + 1 < input.size() && input[at + 1] == '"') {
            field += '"';
            ++at;
          } else {
            ++at;
            break;
          }
        }
      } else {
        while (at < input.size() && input[at] != ',' && input[at] != '\n' && input[at] != '\r') {
          if (input[at] == '"') return false;
          field += input[at++];
        }
      }
      row.Fields.push_back(field);
      if (at >= input.size()) break;
      if (input[at] == ',') {
        ++at;
        // A comma that ends the input still opens a field, so "a," gives two, the second empty.
        if (at >= input.size()) {
          row.Fields.emplace_back();
          break;
        }
        continue;
      }
      if (input[at] == '\n') {
        ++at;
        break;
      }
      if (input.compare(at, 2, "\r\n") == 0) {
        at += 2;
        break;
      }
      // Reached by a carriage return without a line feed, even as the last byte, and by text after
      // a closing quote, as in "a"b.
      return false;
    }
    row.EmptyLine = row.Fields.size() == 1 && row.Fields[0].empty() && !quotedAny;
    rows.push_back(row);
  }
  return true;
}

ModelNode Text(const std::string& text) {
  ModelNode node;
  node.Kind = ModelNode::Type::String;
  node.Text = text;
  return node;
}

// A number as JSON writes one, read by the JSON library; nothing for other text.
std::optional<ModelNode> Number(const std::string& text) {
  // Stricter than a general number parser: 007, +1 and 1. do not match, so Cell keeps them as
  // text.
  static const std::regex kJsonNumber("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
  if (!std::regex_match(text, kJsonNumber)) return std::nullopt;
  const nlohmann::json number = nlohmann::json::parse(text, nullptr, false);
  ModelNode node;
  // Unsigned is asked first because is_number_integer is true for unsigned values too. A number
  // too large for a double, such as 1e999, parses to a discarded value and ends in the last
  // branch.
  if (number.is_number_unsigned()) {
    node.Kind = ModelNode::Type::Unsigned;
    node.Whole = number.get<std::uint64_t>();
  } else if (number.is_number_integer()) {
    node.Kind = ModelNode::Type::Integer;
    node.Signed = number.get<std::int64_t>();
  } else if (number.is_number_float()) {
    node.Kind = ModelNode::Type::Float;
    node.Number = number.get<double>();
  } else {
    return std::nullopt;
  }
  return node;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// A cell as its key's kind reads it; nothing when it names no file.
std::optional<ModelNode> Cell(const cli::ShowKey& key, const std::string& text) {
  switch (key.Kind()) {
    case ValueKind::Path:
    case ValueKind::PathBytes:
      // Without a value the caller adds no member at all, unlike the empty cells below, which give
      // a default node.
      if (text.empty()) return std::nullopt;
      return Text(text);
    case ValueKind::MaybeText:
    case ValueKind::Message:
      return text.empty() ? ModelNode() : Text(text);
    case ValueKind::Flag:
      if (Lower(text) == "true" || Lower(text) == "false") {
        ModelNode flag;
        flag.Kind = ModelNode::Type::Boolean;
        flag.Flag = Lower(text) == "true";
        return flag;
      }
      return Text(text);
    case ValueKind::Integer:
    case ValueKind::Seconds:
      if (text.empty()) return ModelNode();
      if (auto number = Number(text)) return number;
      return Text(text);
    default:
      return Text(text);
  }
}

}  // namespace

ModelReading ModelApplyCsv(const std::string& input) {
  ModelReading model;
  std::vector<Row> rows;
  model.Stops = !CutRows(input, rows);
  std::size_t next = 0;
  while (next < rows.size() && rows[next].EmptyLine) ++next;
  if (next == rows.size()) {
    // With a fault before any row that counts, Stops alone tells the outcome and no event is
    // added.
    if (!model.Stops) model.Events.emplace_back("holds no CSV, where show --csv output was expected");
    return model;
  }
  // The header: a key for each column, each once, one naming the file.
  std::vector<const cli::ShowKey*> columns;
  std::set<const cli::ShowKey*> seen;
  bool namesFile = false;
  for (const std::string& name : rows[next].Fields) {
    const auto row = cli::ShowKeyRow(name);
    const cli::ShowKey* key = row ? &cli::kShowKeys[*row] : nullptr;
    if (!key) model.Events.emplace_back("the header row: " + ShownPath(name) + ": unknown key");
    if (key && !seen.insert(key).second)
      model.Events.emplace_back("the header row: " + name + ": given twice");
    namesFile = namesFile ||
                (key && (key->Use == cli::ApplyUse::NamesFile || key->Use == cli::ApplyUse::NamesFileBytes));
    columns.push_back(key);
  }
  if (!namesFile) model.Events.emplace_back("the header row: file: missing");
  if (!model.Events.empty()) {
    // The header's faults end the reading before any later fault of the CSV is met. Returning here
    // also keeps the null columns of unknown keys from the loop below, which dereferences each
    // one.
    model.Stops = false;
    return model;
  }
  std::size_t index = 0;
  for (++next; next < rows.size(); ++next) {
    const Row& row = rows[next];
    if (row.EmptyLine) continue;
    ModelMembers members;
    members.EmptyMayBeMissing = true;
    // Bounded by both counts: with three columns, a row of five fields has its last two ignored
    // and a row of two gives no third member. Either way the mismatch is added as a fault below.
    for (std::size_t i = 0; i < row.Fields.size() && i < columns.size(); ++i) {
      if (columns[i]->Use == cli::ApplyUse::Ignored) continue;
      if (auto value = Cell(*columns[i], row.Fields[i]))
        members.Members.emplace_back(columns[i]->Name, *value);
    }
    if (row.Fields.size() != columns.size())
      members.Faults.push_back("has " + std::to_string(row.Fields.size()) +
                               " fields, where the header row has " + std::to_string(columns.size()));
    // The index counts only rows that are read, so empty lines between them leave no gap.
    ModelReadObject(members, index++, model.Events);
  }
  return model;
}

}  // namespace belvane::fuzz
