#include "cli/ApplyInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "cli/Base64.h"
#include "cli/GivenText.h"
#include "cli/ShowSchema.h"
#include "io/Paths.h"

namespace belvane::cli {
namespace {

using Json = nlohmann::json;

// The input, a block at a time. Where a value starts is told in lines and columns, counted
// only then, up to there from where the last count ended, so the counting costs one look at
// each byte in all.
class InputReader {
 public:
  explicit InputReader(ByteSource& input) : input_(input), block_(kBlockSize) {}

  bool AtEnd() {
    if (at_ < length_) return false;
    Fill();
    return at_ >= length_;
  }
  char Current() const { return block_[at_]; }
  void Advance() { ++at_; }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(Current())) Advance();
  }

  // The line and column (from 0) of the next character.
  std::pair<std::size_t, std::size_t> Place() {
    const char* from = block_.data() + counted_;
    const char* to = block_.data() + at_;
    const auto breaks = static_cast<std::size_t>(std::count(from, to, '\n'));
    if (breaks == 0) {
      column_ += at_ - counted_;
    } else {
      line_ += breaks;
      const auto* last = static_cast<const char*>(::memrchr(from, '\n', static_cast<std::size_t>(to - from)));
      column_ = static_cast<std::size_t>(to - last) - 1;
    }
    counted_ = at_;
    return {line_, column_};
  }
  // What a read that failed raised; the input then ends there. It is kept rather than let
  // through the parser, which is not written to be left by an exception.
  std::exception_ptr Failure() const { return failure_; }

  // The parser's view of the block: its bytes not yet taken, and which block it is, so a
  // view left over from an earlier one is told apart.
  struct View {
    const char* At;
    const char* Stop;
    std::uint64_t Block;
  };
  View Unread() const { return {block_.data() + at_, block_.data() + length_, blocks_}; }
  // Takes every byte of the view's block and reads the next; false at the input's end.
  [[gnu::noinline]] bool Refill(View& view) {
    at_ = length_;
    Fill();
    view = Unread();
    return at_ < length_;
  }
  // The parser has taken the bytes up to `view.At`; a view of an earlier block, or one
  // behind what is already taken, tells nothing new.
  void Taken(const View& view) {
    if (view.Block != blocks_) return;
    const auto at = static_cast<std::size_t>(view.At - block_.data());
    at_ = std::max(at_, at);
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void Fill() {
    if (ended_) return;
    Place();
    at_ = 0;
    counted_ = 0;
    length_ = 0;
    ++blocks_;
    try {
      length_ = input_.ReadSome(block_.data(), block_.size());
    } catch (...) {
      failure_ = std::current_exception();
    }
    ended_ = length_ == 0;
  }

  ByteSource& input_;
  std::vector<char> block_;
  std::size_t at_ = 0;
  std::size_t length_ = 0;
  std::size_t counted_ = 0;
  std::uint64_t blocks_ = 0;
  bool ended_ = false;
  std::exception_ptr failure_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

// The parser reads the input through this, one character at a time, and stops right after
// the value's last character, so the next value starts where it left off. The character
// loop is the parser's hottest, so the iterator works on its own copy of the block's bounds,
// which nothing else writes to, and hands its place back to the reader when it goes: the
// parser keeps the iterator it reads through until it is done, and the copies it was made
// from hold an earlier place, which the reader passes over.
class ReaderIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ReaderIterator() = default;
  explicit ReaderIterator(InputReader* reader) : reader_(reader), view_(reader->Unread()) {}
  ReaderIterator(const ReaderIterator&) = default;
  ReaderIterator& operator=(const ReaderIterator&) = default;
  ~ReaderIterator() {
    if (reader_) reader_->Taken(view_);
  }

  char operator*() const { return *view_.At; }
  ReaderIterator& operator++() {
    ++view_.At;
    return *this;
  }
  // Only ever compared with the end, the iterator made with no reader, and only from the
  // parser's side, which has one.
  bool operator==(const ReaderIterator& end) const { return !(*this != end); }
  bool operator!=(const ReaderIterator&) const { return view_.At != view_.Stop || reader_->Refill(view_); }

 private:
  InputReader* reader_ = nullptr;
  // Changed by a comparison that reaches the block's end and reads the next one.
  mutable InputReader::View view_{nullptr, nullptr, 0};
};

// Every key an object may give: a row of kShowKeys, whose index is its bit in an object's
// mask, so a key given twice is caught at once.
const ShowKey* KeyNamed(const std::string& name) {
  static const std::unordered_map<std::string_view, const ShowKey*> byName = [] {
    std::unordered_map<std::string_view, const ShowKey*> keys;
    for (const ShowKey& key : kShowKeys) keys.emplace(key.Name, &key);
    return keys;
  }();
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

// One value of the input as the parser hands it over; a Structure is an array or an object
// where a key wants a plain value.
struct Scalar {
  enum class Type { Null, Boolean, Integer, Unsigned, Float, String, Structure } Kind = Type::Null;
  bool Flag = false;
  std::int64_t Signed = 0;
  std::uint64_t Whole = 0;
  double Number = 0;
  std::string* Text = nullptr;

  bool IsNull() const { return Kind == Type::Null; }
  bool IsNumber() const { return Kind == Type::Integer || Kind == Type::Unsigned || Kind == Type::Float; }
  double AsDouble() const {
    if (Kind == Type::Integer) return static_cast<double>(Signed);
    return Kind == Type::Unsigned ? static_cast<double>(Whole) : Number;
  }
  // The value as an `Integer`, also from a number with a point that holds a whole one;
  // nothing when it is none or out of range.
  template <class Integer>
  std::optional<Integer> As() const {
    if (Kind == Type::Integer && std::in_range<Integer>(Signed)) return static_cast<Integer>(Signed);
    if (Kind == Type::Unsigned && std::in_range<Integer>(Whole)) return static_cast<Integer>(Whole);
    // Beyond 2^53 a double no longer holds every whole number.
    constexpr double kExact = 9007199254740992.0;
    if (Kind == Type::Float && std::trunc(Number) == Number && std::abs(Number) <= kExact) {
      const auto value = static_cast<std::int64_t>(Number);
      if (std::in_range<Integer>(value)) return static_cast<Integer>(value);
    }
    return std::nullopt;
  }
};

// What the reading says of a value or a key, after the object and the key.
constexpr const char* kMustBeString = "must be a string";
constexpr const char* kMustBeStringOrNull = "must be a string or null";
constexpr const char* kMustBeFlag = "must be true or false";
constexpr const char* kMustBeWholeOrNull = "must be a whole number or null";
constexpr const char* kMustBeNumberOrNull = "must be a number or null";
constexpr const char* kMustBeBase64 = "must be Base64 (RFC 4648, with = padding)";
constexpr const char* kMustNotBeEmpty = "must not be empty";
constexpr const char* kHoldsZeroByte = "holds a zero byte";
constexpr const char* kUnknownKey = "unknown key";
constexpr const char* kGivenTwice = "given twice";
constexpr const char* kMissing = "missing";
constexpr const char* kNotAnObject = "not a JSON object";
constexpr const char* kNotValidJson = "not valid JSON: ";
constexpr const char* kNotObjects =
    "the input must be arrays of objects, or objects, as show --json and --jsonl print them";
constexpr const char* kNoJson = "holds no JSON, where show --json or --jsonl output was expected";

// The parser's events, straight into ApplyObjects.
class ObjectBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit ObjectBuilder(ApplyInputSink& sink) : sink_(sink) {}

  // A new value of the input begins, at this line and column (from 0): an array of objects,
  // or one object.
  void StartValue(std::size_t line, std::size_t column) {
    depth_ = 0;
    line_ = line;
    column_ = column;
  }

  bool null() override { return Take(Scalar{}); }
  bool boolean(bool value) override { return Take(Scalar{Scalar::Type::Boolean, value}); }
  bool number_integer(number_integer_t value) override {
    return Take(Scalar{Scalar::Type::Integer, false, value});
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Take(Scalar{Scalar::Type::Unsigned, false, 0, value});
  }
  bool number_float(number_float_t value, const string_t&) override {
    return Take(Scalar{Scalar::Type::Float, false, 0, 0, value});
  }
  bool string(string_t& value) override { return Take(Scalar{Scalar::Type::String, false, 0, 0, 0, &value}); }
  bool binary(binary_t&) override { return Take(Scalar{Scalar::Type::Structure}); }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& name) override;
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override;

 private:
  // Where the parser is: at the top of a value of the input, in its array, at an object's
  // member, or in something passed over.
  enum class Place { Top, TopArray, Member, Skipped };

  Place Where() const {
    if (skipping_) return Place::Skipped;
    if (depth_ == 0) return Place::Top;
    return object_ ? Place::Member : Place::TopArray;
  }

  bool Take(const Scalar& value);
  bool Open(bool isObject);
  bool Close();
  void Member(const Scalar& value);
  void Compared(const ShowKey& key, const Scalar& value);
  void FileName(const ShowKey& key, const Scalar& value);
  void BeginObject();
  void FinishObject();
  // Passes over the array or object just opened, whatever it holds.
  void Skip() {
    skipping_ = true;
    skipFloor_ = depth_;
  }
  void Problem(std::string_view key, const std::string& message) {
    faults_.emplace_back(std::string(key), message);
  }
  void NotAnObject() { sink_.Problem(ObjectLabel(index_++, nullptr) + ": " + kNotAnObject); }

  ApplyInputSink& sink_;
  std::size_t index_ = 0;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
  std::size_t depth_ = 0;
  bool skipping_ = false;
  std::size_t skipFloor_ = 0;

  // The object being read, and what it has given so far.
  std::optional<ApplyObject> object_;
  std::size_t objectDepth_ = 0;
  std::uint64_t given_ = 0;
  const ShowKey* key_ = nullptr;
  // The key that came after each one (by its row, from 1; 0 before an object's first) last
  // time. Objects give their keys in one order, so a name is compared with that key first
  // and looked up only when it is another.
  std::array<const ShowKey*, kShowKeyCount + 1> following_{};
  std::size_t lastKey_ = 0;
  std::optional<std::string> fileText_;
  std::optional<std::string> fileBytes_;
  // Its faults: the key and the message.
  std::vector<std::pair<std::string, std::string>> faults_;
};

bool ObjectBuilder::Take(const Scalar& value) {
  switch (Where()) {
    case Place::Skipped:
      break;
    case Place::Top:
      sink_.Problem("line " + std::to_string(line_ + 1) + ", column " + std::to_string(column_ + 1) + ": " +
                    kNotObjects);
      return false;
    case Place::TopArray:
      NotAnObject();
      break;
    case Place::Member:
      Member(value);
      key_ = nullptr;
      break;
  }
  return true;
}

bool ObjectBuilder::Open(bool isObject) {
  const Place place = Where();
  ++depth_;
  switch (place) {
    case Place::Skipped:
      break;
    case Place::Top:
      if (isObject) BeginObject();
      break;
    case Place::TopArray:
      if (isObject) {
        BeginObject();
      } else {
        NotAnObject();
        Skip();
      }
      break;
    case Place::Member:
      // A value of the wrong type, of a key passed over or of a key not known is passed
      // over whole.
      if (key_) Member(Scalar{Scalar::Type::Structure});
      key_ = nullptr;
      Skip();
      break;
  }
  return true;
}

bool ObjectBuilder::Close() {
  --depth_;
  if (skipping_) {
    if (depth_ < skipFloor_) skipping_ = false;
    return true;
  }
  if (object_ && depth_ + 1 == objectDepth_) FinishObject();
  return true;
}

bool ObjectBuilder::key(string_t& name) {
  if (Where() != Place::Member) return true;
  const ShowKey* expected = following_[lastKey_];
  key_ = expected && expected->Name == name ? expected : KeyNamed(name);
  if (!key_) {
    Problem(ShownPath(name), kUnknownKey);
    return true;
  }
  const std::size_t row = RowOf(*key_);
  following_[lastKey_] = key_;
  lastKey_ = row + 1;
  const std::uint64_t bit = std::uint64_t{1} << row;
  if ((given_ & bit) != 0) {
    Problem(key_->Name, kGivenTwice);
    key_ = nullptr;
    return true;
  }
  given_ |= bit;
  return true;
}

// A text for a tag or the header pointer, in the code page; nothing, after saying so, when
// it cannot be.
std::optional<std::string> Encoded(const ShowKey& key, const std::string& text,
                                   std::vector<std::pair<std::string, std::string>>& faults) {
  std::string refusal;
  std::optional<std::string> bytes = ToCodePage(text, refusal);
  if (!bytes) faults.emplace_back(std::string(key.Name), refusal);
  return bytes;
}

void ObjectBuilder::Member(const Scalar& value) {
  if (!key_) return;
  const ShowKey& key = *key_;
  const bool text = value.Kind == Scalar::Type::String;
  ApplyObject& object = *object_;
  switch (key.Use) {
    case ApplyUse::NamesFile:
    case ApplyUse::NamesFileBytes:
      return FileName(key, value);
    case ApplyUse::WritesTag:
      if (value.IsNull()) return void(object.Tags.emplace_back(key.Tag, std::nullopt));
      if (!text) return Problem(key.Name, kMustBeStringOrNull);
      if (auto bytes = Encoded(key, *value.Text, faults_))
        object.Tags.emplace_back(key.Tag, std::move(bytes));
      return;
    case ApplyUse::WritesFileChunk:
      if (value.Kind != Scalar::Type::Boolean) return Problem(key.Name, kMustBeFlag);
      object.HasFileChunk = value.Flag;
      return;
    case ApplyUse::WritesHeaderPtr:
      if (!text) return Problem(key.Name, kMustBeString);
      object.HeaderPtr = Encoded(key, *value.Text, faults_);
      return;
    case ApplyUse::Compared:
      return Compared(key, value);
    case ApplyUse::Ignored:
      return;
  }
}

void ObjectBuilder::FileName(const ShowKey& key, const Scalar& value) {
  if (value.Kind != Scalar::Type::String) return Problem(key.Name, kMustBeString);
  const bool asBytes = key.Use == ApplyUse::NamesFileBytes;
  std::optional<std::string> name = *value.Text;
  if (asBytes && !(name = FromBase64(*value.Text))) return Problem(key.Name, kMustBeBase64);
  // A zero byte would cut the path short, so another file than the one named would be written.
  if (name->empty()) return Problem(key.Name, kMustNotBeEmpty);
  if (name->find('\0') != std::string::npos) return Problem(key.Name, kHoldsZeroByte);
  (asBytes ? fileBytes_ : fileText_) = std::move(name);
}

// A key compared with the file, as what its kind prints: a text or null, a whole number or
// null, a number or null, or a flag.
void ObjectBuilder::Compared(const ShowKey& key, const Scalar& value) {
  std::vector<std::pair<std::size_t, GivenValue>>& given = object_->Compared;
  const std::size_t row = RowOf(key);
  switch (key.Kind()) {
    case ValueKind::MaybeText:
    case ValueKind::Message:
      if (value.IsNull()) return void(given.emplace_back(row, std::monostate()));
      [[fallthrough]];
    case ValueKind::Text:
      if (value.Kind != Scalar::Type::String)
        return Problem(key.Name, key.Kind() == ValueKind::Text ? kMustBeString : kMustBeStringOrNull);
      return void(given.emplace_back(row, *value.Text));
    case ValueKind::Flag:
      if (value.Kind != Scalar::Type::Boolean) return Problem(key.Name, kMustBeFlag);
      return void(given.emplace_back(row, value.Flag));
    case ValueKind::Integer:
      if (value.IsNull()) return void(given.emplace_back(row, std::monostate()));
      if (const auto number = value.As<std::int64_t>()) return void(given.emplace_back(row, *number));
      return Problem(key.Name, kMustBeWholeOrNull);
    case ValueKind::Seconds:
      if (value.IsNull()) return void(given.emplace_back(row, std::monostate()));
      if (!value.IsNumber()) return Problem(key.Name, kMustBeNumberOrNull);
      return void(given.emplace_back(row, value.AsDouble()));
    case ValueKind::Path:
    case ValueKind::PathBytes:
    case ValueKind::HeldText:
    case ValueKind::Chunks:
      // No compared key is of these kinds (kShowKeys' checks).
      return;
  }
}

void ObjectBuilder::BeginObject() {
  object_.emplace();
  object_->Index = index_;
  objectDepth_ = depth_;
  given_ = 0;
  key_ = nullptr;
  lastKey_ = 0;
  fileText_.reset();
  fileBytes_.reset();
  faults_.clear();
}

void ObjectBuilder::FinishObject() {
  ApplyObject object = std::move(*object_);
  object_.reset();
  ++index_;
  const std::optional<std::string>& file = fileBytes_ ? fileBytes_ : fileText_;
  if (!file && faults_.empty()) Problem(KeyOfUse(ApplyUse::NamesFile).Name, kMissing);
  if (file) object.File = *file;
  if (fileBytes_ && fileText_) object.FileText = std::move(fileText_);
  const std::string label = ObjectLabel(object.Index, file ? &object.File : nullptr);
  for (const auto& [key, message] : faults_) sink_.Problem(label + ": " + key + ": " + message);
  if (faults_.empty()) sink_.Object(std::move(object));
}

// The library's message, placed in the whole input: "line 3, column 7: not valid JSON: ...".
bool ObjectBuilder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
  std::string message = error.what();
  // "[json.exception.parse_error.101] " names the library's own kind of error.
  if (message.rfind("[json.exception.", 0) == 0) message.erase(0, message.find("] ") + 2);
  std::size_t line = 0;
  std::size_t column = 0;
  int read = 0;
  std::string where;
  if (std::sscanf(message.c_str(), "parse error at line %zu, column %zu: %n", &line, &column, &read) == 2 &&
      read > 0) {
    message.erase(0, static_cast<std::size_t>(read));
    const std::size_t inputColumn = line == 1 ? column_ + column : column;
    where = "line " + std::to_string(line_ + line) + ", column " + std::to_string(inputColumn) + ": ";
  }
  if (object_) FinishObject();
  sink_.Problem(where + kNotValidJson + message);
  return false;
}

}  // namespace

std::string ObjectLabel(std::size_t index, const std::string* file) {
  std::string label = "object " + std::to_string(index);
  if (file) label += " (\"" + ShownPath(*file) + "\")";
  return label;
}

void ReadApplyInput(ByteSource& input, ApplyInputSink& sink) {
  InputReader reader(input);
  ObjectBuilder builder(sink);
  bool any = false;
  for (;;) {
    reader.SkipSpace();
    if (reader.AtEnd()) break;
    any = true;
    const auto [line, column] = reader.Place();
    builder.StartValue(line, column);
    // Not strict: the value may be followed by another.
    if (!Json::sax_parse(ReaderIterator(&reader), ReaderIterator(), &builder,
                         nlohmann::json::input_format_t::json, false))
      break;
  }
  if (reader.Failure()) std::rethrow_exception(reader.Failure());
  if (!any) sink.Problem(kNoJson);
}

}  // namespace belvane::cli
