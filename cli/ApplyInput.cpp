#include "cli/ApplyInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "cli/TagText.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

using Json = nlohmann::json;

// The input, a block at a time. Where a value starts is told in lines and columns, counted
// only then, up to there from where the last count ended, so the counting costs one look at
// each byte in all.
class InputReader {
 public:
  explicit InputReader(int descriptor) : descriptor_(descriptor), block_(kBlockSize) {}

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
  // The errno of a read that failed; the input then ends there.
  int Error() const { return error_; }

  // The parser's view of the block: its bytes not yet taken, and which block it is, so a
  // view left over from an earlier one is told apart.
  struct View {
    const char* at;
    const char* stop;
    std::uint64_t block;
  };
  View Unread() const { return {block_.data() + at_, block_.data() + length_, blocks_}; }
  // Takes every byte of the view's block and reads the next; false at the input's end.
  [[gnu::noinline]] bool Refill(View& view) {
    at_ = length_;
    Fill();
    view = Unread();
    return at_ < length_;
  }
  // The parser has taken the bytes up to `view.at`; a view of an earlier block, or one
  // behind what is already taken, tells nothing new.
  void Taken(const View& view) {
    if (view.block != blocks_) return;
    const auto at = static_cast<std::size_t>(view.at - block_.data());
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
    for (;;) {
      const ssize_t got = ::read(descriptor_, block_.data(), block_.size());
      if (got > 0) {
        length_ = static_cast<std::size_t>(got);
        return;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = errno;
      ended_ = true;
      return;
    }
  }

  int descriptor_;
  std::vector<char> block_;
  std::size_t at_ = 0;
  std::size_t length_ = 0;
  std::size_t counted_ = 0;
  std::uint64_t blocks_ = 0;
  bool ended_ = false;
  int error_ = 0;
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

  char operator*() const { return *view_.at; }
  ReaderIterator& operator++() {
    ++view_.at;
    return *this;
  }
  // Only ever compared with the end, the iterator made with no reader, and only from the
  // parser's side, which has one.
  bool operator==(const ReaderIterator& end) const { return !(*this != end); }
  bool operator!=(const ReaderIterator&) const { return view_.at != view_.stop || reader_->Refill(view_); }

 private:
  InputReader* reader_ = nullptr;
  // Changed by a comparison that reaches the block's end and reads the next one.
  mutable InputReader::View view_{nullptr, nullptr, 0};
};

// RFC 4648's standard alphabet, with its "=" padding; nothing for anything else.
std::optional<std::string> FromBase64(const std::string& text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool lastGroup = at + 4 == text.size();
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      if (c == '=' && lastGroup && i >= 2 && (padding > 0 || i == 2 || text[at + 3] == '=')) {
        ++padding;
        group <<= 6;
        continue;
      }
      const std::size_t value = kAlphabet.find(c);
      if (value == std::string_view::npos || padding > 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes += static_cast<char>(group >> 16);
    if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

enum class KeyKind {
  File,
  FileBase64,
  Tag,
  HasFileChunk,
  HeaderPtr,
  Version,
  Channels,
  BitrateKbps,
  KbpsPerChannel,
  SampleRate,
  Duration,
  Chunks,
  ChunksCut,
  Error,
};

struct Key {
  std::string_view name;
  KeyKind kind;
  TagIndex tag = 0;
  // Which bit of an object's mask notes it, so a key given twice is caught at once.
  unsigned bit = 0;
};

// Every key an object may give.
std::vector<Key> KeyTable() {
  std::vector<Key> keys{
      {"file", KeyKind::File},
      {"file_base64", KeyKind::FileBase64},
      {"has_file_chunk", KeyKind::HasFileChunk},
      {"header_ptr", KeyKind::HeaderPtr},
      {"version", KeyKind::Version},
      {"channels", KeyKind::Channels},
      {"bitrate_kbps", KeyKind::BitrateKbps},
      {"kbps_per_channel", KeyKind::KbpsPerChannel},
      {"sample_rate", KeyKind::SampleRate},
      {"duration", KeyKind::Duration},
      {"chunks", KeyKind::Chunks},
      {"chunks_cut", KeyKind::ChunksCut},
      {"error", KeyKind::Error},
  };
  for (TagIndex tag = 0; tag < kTagCount; ++tag) keys.push_back({kTagTable[tag].Key, KeyKind::Tag, tag});
  for (unsigned bit = 0; bit < keys.size(); ++bit) keys[bit].bit = bit;
  return keys;
}

const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = KeyTable();
  return keys;
}

const Key* KeyNamed(const std::string& name) {
  static const std::unordered_map<std::string_view, const Key*> byName = [] {
    std::unordered_map<std::string_view, const Key*> keys;
    for (const Key& key : Keys()) keys.emplace(key.name, &key);
    return keys;
  }();
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

// One value of the input as the parser hands it over; a Structure is an array or an object
// where a key wants a plain value.
struct Scalar {
  enum class Type { Null, Boolean, Integer, Unsigned, Float, String, Structure } type = Type::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t whole = 0;
  double real = 0;
  std::string* text = nullptr;

  bool IsNull() const { return type == Type::Null; }
  bool IsNumber() const { return type == Type::Integer || type == Type::Unsigned || type == Type::Float; }
  double Real() const {
    if (type == Type::Integer) return static_cast<double>(integer);
    return type == Type::Unsigned ? static_cast<double>(whole) : real;
  }
  // The value as an `Integer`, also from a number with a point that holds a whole one;
  // nothing when it is none or out of range.
  template <class Integer>
  std::optional<Integer> As() const {
    if (type == Type::Integer && std::in_range<Integer>(integer)) return static_cast<Integer>(integer);
    if (type == Type::Unsigned && std::in_range<Integer>(whole)) return static_cast<Integer>(whole);
    // Beyond 2^53 a double no longer holds every whole number.
    constexpr double kExact = 9007199254740992.0;
    if (type == Type::Float && std::trunc(real) == real && std::abs(real) <= kExact) {
      const auto value = static_cast<std::int64_t>(real);
      if (std::in_range<Integer>(value)) return static_cast<Integer>(value);
    }
    return std::nullopt;
  }
};

constexpr const char* kChunkListShape = "must be a list of chunks as show --json prints them";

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
  bool end_object() override { return Close(true); }
  bool end_array() override { return Close(false); }
  bool key(string_t& name) override;
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override;

 private:
  // Where the parser is: at the top of a value of the input, in its array, at an object's
  // member, in the chunk list or one of its entries, or in something passed over.
  enum class Place { Top, TopArray, Member, ChunkList, ChunkEntry, Skipped };

  Place Where() const {
    if (skipping_) return Place::Skipped;
    if (depth_ == 0) return Place::Top;
    if (!object_) return Place::TopArray;
    if (depth_ == objectDepth_) return Place::Member;
    return depth_ == objectDepth_ + 1 ? Place::ChunkList : Place::ChunkEntry;
  }

  bool Take(const Scalar& value);
  bool Open(bool isObject);
  bool Close(bool isObject);
  void Member(const Scalar& value);
  void ChunkMember(const Scalar& value);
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
  void NotAnObject() { sink_.Problem(ObjectLabel(index_++, nullptr) + ": not a JSON object"); }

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
  const Key* key_ = nullptr;
  // The key that came after each one (by its bit, from 1; 0 before an object's first) last
  // time. Objects give their keys in one order, so a name is compared with that key first
  // and looked up only when it is another.
  std::array<const Key*, 65> following_{};
  std::size_t lastKey_ = 0;
  std::optional<std::string> fileText_;
  std::optional<std::string> fileBytes_;
  // Its faults: the key and the message.
  std::vector<std::pair<std::string, std::string>> faults_;
  // The chunk list being read, and its entry.
  bool chunksSound_ = true;
  std::vector<ChunkEntry> chunks_;
  ChunkEntry entry_;
  unsigned entryGiven_ = 0;
  std::string entryKey_;
};

bool ObjectBuilder::Take(const Scalar& value) {
  switch (Where()) {
    case Place::Skipped:
      break;
    case Place::Top:
      sink_.Problem("line " + std::to_string(line_ + 1) + ", column " + std::to_string(column_ + 1) +
                    ": the input must be arrays of objects, or objects, as show --json and "
                    "--jsonl print them");
      return false;
    case Place::TopArray:
      NotAnObject();
      break;
    case Place::Member:
      Member(value);
      key_ = nullptr;
      break;
    case Place::ChunkList:
      chunksSound_ = false;
      break;
    case Place::ChunkEntry:
      ChunkMember(value);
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
      if (key_ && key_->kind == KeyKind::Chunks && !isObject) {
        chunks_.clear();
        chunksSound_ = true;
        break;
      }
      // A value of the wrong type, or of a key not known, is passed over whole.
      if (key_) Member(Scalar{Scalar::Type::Structure});
      key_ = nullptr;
      Skip();
      break;
    case Place::ChunkList:
      if (isObject) {
        entry_ = ChunkEntry{};
        entryGiven_ = 0;
      } else {
        chunksSound_ = false;
        Skip();
      }
      break;
    case Place::ChunkEntry:
      chunksSound_ = false;
      Skip();
      break;
  }
  return true;
}

bool ObjectBuilder::Close(bool isObject) {
  --depth_;
  if (skipping_) {
    if (depth_ < skipFloor_) skipping_ = false;
    return true;
  }
  if (!object_) return true;
  if (depth_ + 1 == objectDepth_) {
    FinishObject();
  } else if (depth_ == objectDepth_ + 1 && isObject) {
    // "id", "offset" and "length" every entry has; "count" only a run's.
    constexpr unsigned kNeeded = 0b0111;
    if ((entryGiven_ & kNeeded) != kNeeded) chunksSound_ = false;
    chunks_.push_back(entry_);
  } else if (depth_ == objectDepth_) {
    if (chunksSound_) {
      object_->readOnly.chunks = std::move(chunks_);
    } else {
      Problem("chunks", kChunkListShape);
    }
    chunks_.clear();
    key_ = nullptr;
  }
  return true;
}

bool ObjectBuilder::key(string_t& name) {
  const Place place = Where();
  if (place == Place::ChunkEntry) {
    entryKey_ = name;
    return true;
  }
  if (place != Place::Member) return true;
  const Key* expected = following_[lastKey_];
  key_ = expected && expected->name == name ? expected : KeyNamed(name);
  if (key_) {
    following_[lastKey_] = key_;
    lastKey_ = key_->bit + 1;
  }
  if (!key_) {
    Problem(ShownPath(name), "unknown key");
    return true;
  }
  const std::uint64_t bit = std::uint64_t{1} << key_->bit;
  if ((given_ & bit) != 0) {
    Problem(key_->name, "given twice");
    key_ = nullptr;
    return true;
  }
  given_ |= bit;
  return true;
}

// A text for a tag or the header pointer, in the code page; nothing, after saying so, when
// it cannot be.
std::optional<std::string> Encoded(const Key& key, const std::string& text,
                                   std::vector<std::pair<std::string, std::string>>& faults) {
  std::string refusal;
  std::optional<std::string> bytes = ToCodePage(text, refusal);
  if (!bytes) faults.emplace_back(std::string(key.name), refusal);
  return bytes;
}

void ObjectBuilder::Member(const Scalar& value) {
  if (!key_) return;
  const Key& key = *key_;
  const bool text = value.type == Scalar::Type::String;
  ApplyObject& object = *object_;
  ReadOnlyKeys& readOnly = object.readOnly;
  const auto wholeOrNull = [&](std::optional<std::optional<std::int64_t>>& into) {
    if (value.IsNull()) return void(into.emplace());
    if (const auto number = value.As<std::int64_t>()) return void(into.emplace(*number));
    Problem(key.name, "must be a whole number or null");
  };
  switch (key.kind) {
    case KeyKind::File:
    case KeyKind::FileBase64: {
      if (!text) return Problem(key.name, "must be a string");
      std::optional<std::string> name = *value.text;
      if (key.kind == KeyKind::FileBase64 && !(name = FromBase64(*value.text)))
        return Problem(key.name, "must be Base64 (RFC 4648, with = padding)");
      // A zero byte would cut the path short, so another file than the one named would be written.
      if (name->empty()) return Problem(key.name, "must not be empty");
      if (name->find('\0') != std::string::npos) return Problem(key.name, "holds a zero byte");
      (key.kind == KeyKind::File ? fileText_ : fileBytes_) = std::move(name);
      return;
    }
    case KeyKind::Tag:
      if (value.IsNull()) return void(object.tags.emplace_back(key.tag, std::nullopt));
      if (!text) return Problem(key.name, "must be a string or null");
      if (auto bytes = Encoded(key, *value.text, faults_))
        object.tags.emplace_back(key.tag, std::move(bytes));
      return;
    case KeyKind::HasFileChunk:
    case KeyKind::ChunksCut:
      if (value.type != Scalar::Type::Boolean) return Problem(key.name, "must be true or false");
      (key.kind == KeyKind::HasFileChunk ? object.hasFileChunk : readOnly.chunksCut) = value.boolean;
      return;
    case KeyKind::HeaderPtr:
      if (!text) return Problem(key.name, "must be a string");
      object.headerPtr = Encoded(key, *value.text, faults_);
      return;
    case KeyKind::Version:
    case KeyKind::Error: {
      auto& into = key.kind == KeyKind::Version ? readOnly.version : readOnly.error;
      if (value.IsNull()) return void(into.emplace());
      if (!text) return Problem(key.name, "must be a string or null");
      into.emplace(*value.text);
      return;
    }
    case KeyKind::Channels:
      return wholeOrNull(readOnly.channels);
    case KeyKind::BitrateKbps:
      return wholeOrNull(readOnly.bitrateKbps);
    case KeyKind::KbpsPerChannel:
      return wholeOrNull(readOnly.kbpsPerChannel);
    case KeyKind::SampleRate:
      return wholeOrNull(readOnly.sampleRate);
    case KeyKind::Duration:
      if (value.IsNull()) return void(readOnly.duration.emplace());
      if (!value.IsNumber()) return Problem(key.name, "must be a number or null");
      readOnly.duration.emplace(value.Real());
      return;
    case KeyKind::Chunks:
      return Problem(key.name, kChunkListShape);
  }
}

// A chunk's ID from its text, in the code page; false when it is not four bytes there. An ID
// of plain ASCII, as nearly all are, is its own bytes and needs no decoding.
bool IdOf(const std::string& text, ChunkId& id) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && text.size() == id.size()) {
    std::copy(text.begin(), text.end(), id.begin());
    return true;
  }
  const std::optional<std::string> bytes = EncodeCodePage(text);
  if (!bytes || bytes->size() != id.size()) return false;
  std::copy(bytes->begin(), bytes->end(), id.begin());
  return true;
}

void ObjectBuilder::ChunkMember(const Scalar& value) {
  static constexpr std::array<std::string_view, 4> kEntryKeys{"id", "offset", "length", "count"};
  const auto found = std::find(kEntryKeys.begin(), kEntryKeys.end(), entryKey_);
  const auto bit = 1u << (found - kEntryKeys.begin());
  if (found == kEntryKeys.end() || (entryGiven_ & bit) != 0) return void(chunksSound_ = false);
  entryGiven_ |= bit;
  bool sound = true;
  if (*found == "id") {
    sound = value.type == Scalar::Type::String && IdOf(*value.text, entry_.Id);
  } else if (*found == "offset") {
    const auto offset = value.As<std::int64_t>();
    sound = offset && *offset >= 0;
    if (sound) entry_.Offset = *offset;
  } else if (*found == "length") {
    const auto length = value.As<std::int32_t>();
    sound = length.has_value();
    if (sound) entry_.Length = *length;
  } else {
    const auto count = value.As<std::uint64_t>();
    sound = count && *count > 0;
    if (sound) entry_.Count = *count;
  }
  if (!sound) chunksSound_ = false;
}

void ObjectBuilder::BeginObject() {
  object_.emplace();
  object_->index = index_;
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
  if (!file && faults_.empty()) Problem("file", "missing");
  if (file) object.file = *file;
  const std::string label = ObjectLabel(object.index, file ? &object.file : nullptr);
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
  sink_.Problem(where + "not valid JSON: " + message);
  return false;
}

}  // namespace

std::string ObjectLabel(std::size_t index, const std::string* file) {
  std::string label = "object " + std::to_string(index);
  if (file) label += " (\"" + ShownPath(*file) + "\")";
  return label;
}

std::optional<std::string> ReadApplyInput(const ApplySource& source, ApplyInputSink& sink) {
  const bool standardInput = source.name == "-";
  const int descriptor = standardInput ? STDIN_FILENO : ::open(source.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::string(std::strerror(errno));
  InputReader reader(descriptor);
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
  const int error = reader.Error();
  if (!standardInput) ::close(descriptor);
  if (error != 0) return std::string(std::strerror(error));
  if (!any) sink.Problem("holds no JSON, where show --json or --jsonl output was expected");
  return std::nullopt;
}

}  // namespace belvane::cli
