/*
 * Reads a whole input and yields the events a reading of it must tell, then holds another reader's
 * events to them. ModelApplyInput finds where each top-level value ends, has nlohmann's SAX parser
 * build its tree, and passes each object to ObjectReading, which collects faults and ends by
 * telling either the finished object or its faults. One index runs on across the values of the
 * input, so order and numbering can be checked. RequireAsModel aborts at the first difference, so
 * its checks are ordered to let later ones rely on earlier ones.
 */
#include "fuzz/ApplyModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "cli/ShowSchema.h"
#include "io/Paths.h"
#include "vqf/GivenText.h"

namespace belvane::fuzz {
namespace {

using cli::ApplyObject;
using cli::ApplyUse;
using cli::GivenValue;
using cli::ShowKey;
using cli::ValueKind;

// Builds the tree of one whole value from the parser's events.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return Add(ModelNode{}); }
  bool boolean(bool value) override {
    ModelNode node;
    node.Kind = ModelNode::Type::Boolean;
    node.Flag = value;
    return Add(std::move(node));
  }
  // The parser reports whole numbers with a leading minus here, "-0" included, and the others as
  // unsigned, so WholeOf and NumberOf handle both kinds.
  bool number_integer(number_integer_t value) override {
    ModelNode node;
    node.Kind = ModelNode::Type::Integer;
    node.Signed = value;
    return Add(std::move(node));
  }
  bool number_unsigned(number_unsigned_t value) override {
    ModelNode node;
    node.Kind = ModelNode::Type::Unsigned;
    node.Whole = value;
    return Add(std::move(node));
  }
  // Numbers with a fraction or exponent arrive here, and so do whole numbers too large for 64
  // bits.
  bool number_float(number_float_t value, const string_t&) override {
    ModelNode node;
    node.Kind = ModelNode::Type::Float;
    node.Number = value;
    return Add(std::move(node));
  }
  bool string(string_t& value) override {
    ModelNode node;
    node.Kind = ModelNode::Type::String;
    node.Text = value;
    return Add(std::move(node));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(ModelNode::Type::Object); }
  bool start_array(std::size_t) override { return Open(ModelNode::Type::Array); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& name) override {
    key_ = name;
    return true;
  }
  // Returning false makes sax_parse return false, which ModelApplyInput takes as the place to
  // stop.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // Moves the tree out, so it may be called once, after the outermost value has closed.
  ModelNode Take() { return std::move(root_); }

 private:
  // The new container waits on the stack with the key it was met under, and joins its parent when
  // it closes.
  bool Open(ModelNode::Type type) {
    ModelNode node;
    node.Kind = type;
    open_.push_back({std::move(node), key_});
    return true;
  }
  bool Close() {
    auto [node, key] = std::move(open_.back());
    open_.pop_back();
    // The container's own members have overwritten key_. In {"a": {"b": 1}} it holds "b" when the
    // inner object closes, and "a" must be back before Add files that object under its parent.
    key_ = key;
    return Add(std::move(node));
  }
  // A finished value goes into the innermost open container, or becomes the root when none is
  // open. Keys grows in step with Items for objects, so the same position in both names one
  // member; arrays leave Keys empty.
  bool Add(ModelNode node) {
    if (open_.empty()) {
      root_ = std::move(node);
    } else {
      ModelNode& container = open_.back().first;
      if (container.Kind == ModelNode::Type::Object) container.Keys.push_back(key_);
      container.Items.push_back(std::move(node));
    }
    return true;
  }

  // The values being built, each with the key it belongs to in the object around it.
  std::vector<std::pair<ModelNode, std::string>> open_;
  std::string key_;
  ModelNode root_;
};

// JSON allows just these four as space; std::isspace would also let through vertical tab and form
// feed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// apply reads arrays and objects nested this deep at most.
constexpr int kDeepest = 1000;

// Where the array or object at `at` ends, counting brackets outside strings; npos when the
// input ends first, or when it nests deeper than apply reads.
std::size_t StructureEnd(const std::string& input, std::size_t at) {
  // The caller starts on an opening bracket, so depth is 1 after the first step and returns to 0
  // at the bracket that ends the value. Both kinds of bracket count alike: "[}" is cut out as a
  // whole, and the parser then refuses it.
  int depth = 0;
  for (; at < input.size(); ++at) {
    const char c = input[at];
    if (c == '"') {
      // Skips to the closing quote. A backslash takes the next character with it, so an escaped
      // quote does not end the string and brackets inside it are not counted.
      for (++at; at < input.size() && input[at] != '"'; ++at)
        if (input[at] == '\\') ++at;
      if (at >= input.size()) return std::string::npos;
    } else if (c == '{' || c == '[') {
      if (++depth > kDeepest) return std::string::npos;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return at + 1;
    }
  }
  return std::string::npos;
}

std::string PlaceOf(const std::string& input, std::size_t at) {
  const std::string_view before(input.data(), at);
  const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t lastBreak = before.rfind('\n');
  const std::size_t column = lastBreak == std::string_view::npos ? at + 1 : at - lastBreak;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// Decodes strict Base64: a length that is a multiple of four, at most two "=" at the end, and
// nothing outside the alphabet, line breaks included. An empty text decodes to no bytes, which
// FileName refuses.
std::optional<std::string> PlainBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const std::size_t value = kAlphabet.find(text[i]);
    if (value == std::string::npos) return std::nullopt;
    // Each character adds six bits, and a byte is taken once eight are waiting. For "YQ==", 24 and
    // 16 make 1552 in twelve bits; shifted right by 4 that is 97, "a", and the last four bits are
    // dropped. Older bits that run off the top have already been used.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// Gives the value as a signed 64-bit number when it is whole and fits: 4.41e4 gives 44100, while
// 2.5 and 18446744073709551615 give nothing.
std::optional<std::int64_t> WholeOf(const ModelNode& node) {
  switch (node.Kind) {
    case ModelNode::Type::Integer:
      return node.Signed;
    case ModelNode::Type::Unsigned:
      if (node.Whole <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(node.Whole);
      return std::nullopt;
    case ModelNode::Type::Float:
      // Up to 2^53 a double holds each whole number exactly. The bound also keeps the cast within
      // range, since converting a double too large for the integer type is undefined.
      if (std::trunc(node.Number) == node.Number && std::abs(node.Number) <= 9007199254740992.0)
        return static_cast<std::int64_t>(node.Number);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<double> NumberOf(const ModelNode& node) {
  if (node.Kind == ModelNode::Type::Integer) return static_cast<double>(node.Signed);
  if (node.Kind == ModelNode::Type::Unsigned) return static_cast<double>(node.Whole);
  if (node.Kind == ModelNode::Type::Float) return node.Number;
  return std::nullopt;
}

// The pointer leads into kShowKeys itself, so one key has one address, and ObjectReading can
// recognise a repeat by it.
const ShowKey* KeyNamed(const std::string& name) {
  for (const ShowKey& key : cli::kShowKeys)
    if (key.Name == name) return &key;
  return nullptr;
}

// One object read from its tree, key after key.
class ObjectReading {
 public:
  // Member is called for each key, then Finish once at the end, as it moves the object out.
  ObjectReading(std::size_t index, bool emptyMayBeMissing) {
    object_.Index = index;
    object_.EmptyMayBeMissing = emptyMayBeMissing;
  }
  // A fault of the object as a whole.
  void Fault(const std::string& message) { faults_.push_back(message); }

  void Member(const std::string& name, const ModelNode& value) {
    const ShowKey* key = KeyNamed(name);
    if (!key) return Fault(ShownPath(name), "unknown key");
    // The key counts as seen before its value is looked at, so a second one is a fault even where
    // the first was refused. The first value stands and the second is not read.
    if (!seen_.insert(key).second) return Fault(std::string(key->Name), "given twice");
    const std::string keyName(key->Name);
    const bool text = value.Kind == ModelNode::Type::String;
    const bool null = value.Kind == ModelNode::Type::Null;
    switch (key->Use) {
      case ApplyUse::NamesFile:
      case ApplyUse::NamesFileBytes:
        return FileName(*key, value);
      case ApplyUse::WritesTag:
        // A null is recorded as a tag without a value, which differs from a key that is absent and
        // leaves no entry. The void cast drops the reference emplace_back returns.
        if (null) return void(object_.Tags.emplace_back(key->Tag, std::nullopt));
        if (!text) return Fault(keyName, "must be a string or null");
        if (const auto bytes = Encoded(keyName, value.Text)) object_.Tags.emplace_back(key->Tag, *bytes);
        return;
      case ApplyUse::WritesFileChunk:
        if (value.Kind != ModelNode::Type::Boolean) return Fault(keyName, "must be true or false");
        object_.HasFileChunk = value.Flag;
        return;
      case ApplyUse::WritesHeaderPtr:
        if (!text) return Fault(keyName, "must be a string");
        object_.HeaderPtr = Encoded(keyName, value.Text);
        return;
      case ApplyUse::Compared:
        return Compared(*key, value);
      case ApplyUse::Ignored:
        return;
    }
  }

  // Tells the object, or its faults, as the reading tells them.
  void Finish(std::vector<ApplyEvent>& events) {
    // Decoded bytes win over the plain name, whichever key came first.
    const std::optional<std::string>& file = fileBytes_ ? fileBytes_ : fileText_;
    // A missing name is told just when nothing else is wrong: {"title": "t"} gives "file:
    // missing", but {"title": 5} gives the title's fault alone.
    if (!file && faults_.empty()) Fault("file", "missing");
    if (file) object_.File = *file;
    const std::string label = cli::ObjectLabel(object_.Index, file ? &object_.File : nullptr);
    for (const std::string& fault : faults_) events.emplace_back(label + ": " + fault);
    // An object with any fault is not told at all; each fault becomes an event of its own, under
    // the same label.
    if (faults_.empty()) events.emplace_back(std::move(object_));
  }

 private:
  void FileName(const ShowKey& key, const ModelNode& value) {
    const std::string name(key.Name);
    if (value.Kind != ModelNode::Type::String) return Fault(name, "must be a string");
    // Both file keys share the checks below. The name is stored after the last of them, so a
    // refused one leaves its slot empty and does not show in the label Finish makes.
    std::optional<std::string> bytes = value.Text;
    const bool asBytes = key.Use == ApplyUse::NamesFileBytes;
    if (asBytes && !(bytes = PlainBase64(value.Text)))
      return Fault(name, "must be Base64 (RFC 4648, with = padding)");
    if (bytes->empty()) return Fault(name, "must not be empty");
    if (bytes->find('\0') != std::string::npos) return Fault(name, "holds a zero byte");
    (asBytes ? fileBytes_ : fileText_) = bytes;
  }

  void Compared(const ShowKey& key, const ModelNode& value) {
    const std::string name(key.Name);
    const std::size_t row = cli::RowOf(key);
    const bool null = value.Kind == ModelNode::Type::Null;
    const ValueKind kind = key.Kind();
    // For these kinds null is a value of its own, kept as monostate. Text and Flag are left to the
    // switch, which refuses null with the message for their kind.
    if ((kind == ValueKind::MaybeText || kind == ValueKind::Message || kind == ValueKind::Integer ||
         kind == ValueKind::Seconds) &&
        null)
      return void(object_.Compared.emplace_back(row, std::monostate()));
    switch (kind) {
      case ValueKind::Text:
      case ValueKind::MaybeText:
      case ValueKind::Message:
        if (value.Kind != ModelNode::Type::String)
          return Fault(name, kind == ValueKind::Text ? "must be a string" : "must be a string or null");
        return void(object_.Compared.emplace_back(row, value.Text));
      case ValueKind::Flag:
        if (value.Kind != ModelNode::Type::Boolean) return Fault(name, "must be true or false");
        return void(object_.Compared.emplace_back(row, value.Flag));
      case ValueKind::Integer:
        if (const auto whole = WholeOf(value)) return void(object_.Compared.emplace_back(row, *whole));
        return Fault(name, "must be a whole number or null");
      case ValueKind::Seconds:
        if (const auto number = NumberOf(value)) return void(object_.Compared.emplace_back(row, *number));
        return Fault(name, "must be a number or null");
      default:
        return;
    }
  }

  // Notes the fault itself when the text cannot be converted, so callers just skip the value; the
  // noted fault keeps Finish from telling the object.
  std::optional<std::string> Encoded(const std::string& name, const std::string& text) {
    std::string refusal;
    std::optional<std::string> bytes = ToCodePage(text, refusal);
    if (!bytes) Fault(name, refusal);
    return bytes;
  }

  void Fault(const std::string& key, const std::string& message) { faults_.push_back(key + ": " + message); }

  ApplyObject object_;
  std::set<const ShowKey*> seen_;
  std::optional<std::string> fileText_;
  std::optional<std::string> fileBytes_;
  std::vector<std::string> faults_;
};

void ReadObject(const ModelNode& node, std::size_t& index, std::vector<ApplyEvent>& events) {
  ModelMembers members;
  for (std::size_t i = 0; i < node.Items.size(); ++i)
    members.Members.emplace_back(node.Keys[i], node.Items[i]);
  // The index moves on whether or not the object turns out faulty, so later objects keep the
  // number of their place in the input.
  ModelReadObject(members, index++, events);
}

}  // namespace

void ModelReadObject(const ModelMembers& members, std::size_t index, std::vector<ApplyEvent>& events) {
  ObjectReading reading(index, members.EmptyMayBeMissing);
  for (const auto& [name, value] : members.Members) reading.Member(name, value);
  // Faults of the whole object carry no key in front, and come before Finish so that they too
  // suppress "file: missing".
  for (const std::string& fault : members.Faults) reading.Fault(fault);
  reading.Finish(events);
}

// Arrays are opened one level: "[{}, 1]\n{}" numbers its three items 0, 1 and 2. An empty array
// tells nothing.
ModelReading ModelApplyInput(const std::string& input) {
  static const std::string kByteOrderMark = "\xEF\xBB\xBF";
  ModelReading model;
  std::size_t index = 0;
  std::size_t at = 0;
  bool any = false;
  for (;;) {
    while (at < input.size() && IsSpace(input[at])) ++at;
    if (at == input.size()) break;
    any = true;
    // The parser passes over a byte order mark, and the space after it, where a value starts.
    std::size_t start = at;
    if (input.compare(start, kByteOrderMark.size(), kByteOrderMark) == 0) start += kByteOrderMark.size();
    while (start < input.size() && IsSpace(input[start])) ++start;
    // A string, number or other bare value at the top level has no structure to cut, and stops the
    // model just as a value cut short does.
    const std::size_t end = start < input.size() && (input[start] == '{' || input[start] == '[')
                                ? StructureEnd(input, start)
                                : std::string::npos;
    TreeBuilder builder;
    // The missing end must be tested first, since npos would put the iterator past the input. The
    // parser starts from `at`, so it meets any byte order mark itself.
    if (end == std::string::npos ||
        !nlohmann::json::sax_parse(input.begin() + static_cast<std::ptrdiff_t>(at),
                                   input.begin() + static_cast<std::ptrdiff_t>(end), &builder)) {
      // The events of earlier values stay, but nothing from the value that broke is told, even if
      // some objects in it were whole.
      model.Stops = true;
      model.StopsAt = PlaceOf(input, at);
      return model;
    }
    const ModelNode value = builder.Take();
    if (value.Kind == ModelNode::Type::Object) {
      ReadObject(value, index, model.Events);
    } else {
      // Items that are not objects are told as problems and still use up an index.
      for (const ModelNode& item : value.Items) {
        if (item.Kind == ModelNode::Type::Object) {
          ReadObject(item, index, model.Events);
        } else {
          model.Events.emplace_back(cli::ObjectLabel(index++, nullptr) + ": not a JSON object");
        }
      }
    }
    at = end;
  }
  // Reached without events when the input is empty or just space; "[]" sets `any` and so is not a
  // fault.
  if (!any) model.Events.emplace_back("holds no JSON, where show --json or --jsonl output was expected");
  return model;
}

bool Sound(const cli::ApplyObject& object) {
  if (object.File.empty() || object.File.find('\0') != std::string::npos) return false;
  std::set<TagIndex> tags;
  for (const auto& [tag, value] : object.Tags)
    if (tag >= kTagCount || !tags.insert(tag).second) return false;
  std::set<std::size_t> rows;
  // The row is checked against the table's size before it is used to index kShowKeys.
  for (const auto& [row, value] : object.Compared)
    if (row >= cli::kShowKeyCount || cli::kShowKeys[row].Use != ApplyUse::Compared ||
        !rows.insert(row).second)
      return false;
  return true;
}

bool SameObject(const cli::ApplyObject& a, const cli::ApplyObject& b) {
  return a.Index == b.Index && a.File == b.File && a.Tags == b.Tags && a.HasFileChunk == b.HasFileChunk &&
         a.HeaderPtr == b.HeaderPtr && a.Compared == b.Compared && a.EmptyMayBeMissing == b.EmptyMayBeMissing;
}

namespace {

bool Same(const ApplyEvent& a, const ApplyEvent& b) {
  // std::get throws when the variant holds the other type, so the kinds must agree before the
  // contents are compared.
  if (a.index() != b.index()) return false;
  if (const auto* text = std::get_if<std::string>(&a)) return *text == std::get<std::string>(b);
  return SameObject(std::get<cli::ApplyObject>(a), std::get<cli::ApplyObject>(b));
}

std::string Described(const ApplyEvent& event) {
  if (const auto* text = std::get_if<std::string>(&event)) return "problem: " + *text;
  const auto& object = std::get<cli::ApplyObject>(event);
  return "object " + std::to_string(object.Index) + " for " + object.File + " with " +
         std::to_string(object.Tags.size()) + " tags and " + std::to_string(object.Compared.size()) +
         " compared keys";
}

}  // namespace

const std::string& RequireAsModel(const std::vector<ApplyEvent>& told, const ModelReading& model,
                                  std::size_t inputSize, std::size_t beyondInput) {
  Require(told.size() <= inputSize + beyondInput, "the reading tells no more than its input holds");
  std::optional<std::size_t> lastIndex;
  for (const ApplyEvent& event : told) {
    const auto* object = std::get_if<cli::ApplyObject>(&event);
    if (!object) continue;
    Require(Sound(*object), "every object handed out is sound");
    // Indexes must rise but may skip, because faulty objects and items that are not objects use up
    // numbers too.
    Require(!lastIndex || object->Index > *lastIndex, "the objects come in the input's order");
    lastIndex = object->Index;
  }
  // Without this the loop below could read past the end of `told`.
  Require(told.size() >= model.Events.size(), "the reading tells all the model tells");
  for (std::size_t i = 0; i < model.Events.size(); ++i) {
    if (Same(told[i], model.Events[i])) continue;
    // Require prints just the broken promise before it aborts, so the two differing events are
    // printed first.
    std::fprintf(stderr, "told %s\nmodel %s\n", Described(told[i]).c_str(),
                 Described(model.Events[i]).c_str());
    Require(false, "the reading tells what the model tells, in its order");
  }
  // The function returns a reference, so the empty answer needs static storage. The other return
  // points into `told`, which must outlive its use.
  static const std::string kNone;
  if (!model.Stops) {
    Require(told.size() == model.Events.size(), "a reading the model does not stop tells nothing more");
    return kNone;
  }
  // The reader may tell several things from the value the model gave up on, so the count is left
  // open. At least one more also means back() has an element to give.
  Require(told.size() > model.Events.size(), "where the model stops, the reading tells why");
  const auto* last = std::get_if<std::string>(&told.back());
  Require(last != nullptr, "the reading ends with why it stopped");
  return *last;
}

}  // namespace belvane::fuzz
