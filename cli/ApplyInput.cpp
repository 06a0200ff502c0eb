#include "cli/ApplyInput.h"

#include <boost/json/basic_parser_impl.hpp>

#include "cli/ApplyObjectBuilder.h"
#include "cli/InputBlocks.h"

namespace belvane::cli {
namespace {

namespace json = boost::json;

// What the reading says of the input as a whole; a fault of the JSON follows kNotValidJson.
constexpr const char* kNotValidJson = "not valid JSON: ";
constexpr const char* kNotObjects =
    "the input must be arrays of objects, or objects, as show --json and --jsonl print them";
constexpr const char* kNoJson = "holds no JSON, where show --json or --jsonl output was expected";
constexpr const char* kOutOfRange = "a number is out of range";
constexpr const char* kTooDeep = "arrays and objects nested more than 1000 deep";
constexpr const char* kUnpairedSurrogate = "a \\u escape of half a UTF-16 surrogate pair";
constexpr const char* kHexDigits = "\\u must be followed by four hex digits";

// The parser goes down a level of its own stack for each array or object it is in, so a
// value nested without end would take the thread's stack; show's objects go three deep.
constexpr std::size_t kDeepest = 1000;

// Why a value stops being read, besides a fault the parser finds.
enum class Stop { None, NotObjects, OutOfRange };

// The parser's events, straight into the object builder: the members of the objects at the
// top or in an array at the top are read, everything below them passed over.
class JsonEvents {
 public:
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);

  explicit JsonEvents(ApplyObjectBuilder& builder) : builder_(builder) {}

  // A new value of the input begins: an array of objects, or one object.
  void StartValue() {
    depth_ = 0;
    skipping_ = false;
    stop_ = Stop::None;
    numberParts_.clear();
  }
  Stop Stopped() const { return stop_; }

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) { return Open(true); }
  bool on_array_begin(json::error_code&) { return Open(false); }
  bool on_object_end(std::size_t, json::error_code&) { return Close(); }
  bool on_array_end(std::size_t, json::error_code&) { return Close(); }
  bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
    if (Where() == Place::Member) keyParts_.append(part.data(), part.size());
    return true;
  }
  bool on_key(json::string_view last, std::size_t, json::error_code&) {
    if (Where() != Place::Member) return true;
    if (keyParts_.empty()) {
      key_ = builder_.Key(std::string_view(last.data(), last.size()));
      return true;
    }
    keyParts_.append(last.data(), last.size());
    key_ = builder_.Key(keyParts_);
    Release(keyParts_);
    return true;
  }
  bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
    if (Gathers()) textParts_.append(part.data(), part.size());
    return true;
  }
  // Most values lie in what is passed over (the chunk lists), so that is told first.
  bool on_string(json::string_view last, std::size_t, json::error_code& ec) {
    if (skipping_) return true;
    if (textParts_.empty()) return Take(PlainValue::String(std::string_view(last.data(), last.size())), ec);
    textParts_.append(last.data(), last.size());
    const bool going = Take(PlainValue::String(textParts_), ec);
    Release(textParts_);
    return going;
  }
  bool on_number_part(json::string_view part, json::error_code&) {
    numberParts_.append(part.data(), part.size());
    return true;
  }
  bool on_int64(std::int64_t value, json::string_view, json::error_code& ec) {
    numberParts_.clear();
    if (skipping_) return true;
    return Take(PlainValue::Integer(value), ec);
  }
  bool on_uint64(std::uint64_t value, json::string_view, json::error_code& ec) {
    numberParts_.clear();
    if (skipping_) return true;
    return Take(PlainValue::Unsigned(value), ec);
  }
  bool on_double(double rough, json::string_view last, json::error_code& ec);
  bool on_bool(bool flag, json::error_code& ec) { return skipping_ || Take(PlainValue::Boolean(flag), ec); }
  bool on_null(json::error_code& ec) { return skipping_ || Take(PlainValue::Null(), ec); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // Where the parser is: at the top of a value of the input, in its array, at an object's
  // member, or in something passed over.
  enum class Place { Top, TopArray, Member, Skipped };

  Place Where() const {
    if (skipping_) return Place::Skipped;
    if (depth_ == 0) return Place::Top;
    return builder_.InObject() ? Place::Member : Place::TopArray;
  }
  // Whether the text being parsed is one a key reads, so its pieces are gathered.
  bool Gathers() const { return Where() == Place::Member && key_ && ApplyObjectBuilder::Reads(*key_); }

  bool Take(const PlainValue& value, json::error_code& ec);
  bool Open(bool isObject);
  bool Close();
  bool Fail(Stop why, json::error_code& ec) {
    stop_ = why;
    // The parser stops only on an error of some kind; which one is told by stop_.
    ec = json::error::exception;
    return false;
  }
  // Passes over the array or object just opened, whatever it holds.
  void Skip() {
    skipping_ = true;
    skipFloor_ = depth_;
  }

  ApplyObjectBuilder& builder_;
  std::size_t depth_ = 0;
  bool skipping_ = false;
  std::size_t skipFloor_ = 0;
  std::size_t objectDepth_ = 0;
  // The key whose value comes next; nothing when it is passed over.
  const ShowKey* key_ = nullptr;
  Stop stop_ = Stop::None;
  // Keys, texts and numbers that come in pieces, where a read ends inside them.
  std::string keyParts_;
  std::string textParts_;
  std::string numberParts_;
};

// The parser's own double is not always the nearest to the text, which show's durations must
// read back as, so the text is read again.
bool JsonEvents::on_double(double, json::string_view last, json::error_code& ec) {
  numberParts_.append(last.data(), last.size());
  const std::optional<double> value = NearestDouble(numberParts_);
  numberParts_.clear();
  if (!value) return Fail(Stop::OutOfRange, ec);
  return Take(PlainValue::Float(*value), ec);
}

bool JsonEvents::Take(const PlainValue& value, json::error_code& ec) {
  switch (Where()) {
    case Place::Skipped:
      break;
    case Place::Top:
      return Fail(Stop::NotObjects, ec);
    case Place::TopArray:
      builder_.NotAnObject();
      break;
    case Place::Member:
      if (key_) builder_.Value(*key_, value);
      key_ = nullptr;
      break;
  }
  return true;
}

bool JsonEvents::Open(bool isObject) {
  const Place place = Where();
  ++depth_;
  switch (place) {
    case Place::Skipped:
      break;
    case Place::Top:
    case Place::TopArray:
      if (isObject) {
        builder_.Begin();
        objectDepth_ = depth_;
        key_ = nullptr;
      } else if (place == Place::TopArray) {
        builder_.NotAnObject();
        Skip();
      }
      break;
    case Place::Member:
      // A value of the wrong type, of a key passed over or of a key not known is passed
      // over whole.
      if (key_) builder_.Value(*key_, PlainValue::Structure());
      key_ = nullptr;
      Skip();
      break;
  }
  return true;
}

bool JsonEvents::Close() {
  --depth_;
  if (skipping_) {
    if (depth_ < skipFloor_) skipping_ = false;
    return true;
  }
  if (builder_.InObject() && depth_ + 1 == objectDepth_) builder_.Finish();
  return true;
}

// Why the parser stopped at `at`, where `left` bytes of the input are still to be read.
std::string Reason(const json::error_code& error, const char* at, std::size_t left, Stop stop) {
  if (stop == Stop::OutOfRange) return kOutOfRange;
  if (error == json::error::exponent_overflow) return kOutOfRange;
  if (error == json::error::too_deep) return kTooDeep;
  if (error == json::error::illegal_leading_surrogate || error == json::error::illegal_trailing_surrogate ||
      error == json::error::expected_utf16_escape)
    return kUnpairedSurrogate;
  if (error == json::error::expected_hex_digit) return kHexDigits;
  if (error == json::error::incomplete || left == 0) return kEndOfInput;
  if (error == json::error::syntax) return Unexpected(std::string_view(at, left));
  return error.message();
}

json::parse_options Options() {
  json::parse_options options;
  options.max_depth = kDeepest;
  return options;
}

// Reads one value of the input, which starts at `start`; false when the reading stops there.
bool ReadValue(InputBlocks& blocks, json::basic_parser<JsonEvents>& parser, ApplyObjectBuilder& builder,
               ApplyInputSink& sink, Spot start) {
  json::error_code error;
  bool more = true;
  for (;;) {
    blocks.Take(parser.write_some(more, blocks.At(), blocks.Left(), error));
    if (!error && (parser.done() || !more)) return true;
    if (error) break;
    more = blocks.Refill();
  }
  const Stop stop = parser.handler().Stopped();
  if (stop == Stop::NotObjects) {
    sink.Problem(Placed(start) + kNotObjects);
    return false;
  }
  const std::string where = Placed(blocks.Here());
  // The character at fault may go on into the next read.
  blocks.Gather(4);
  if (builder.InObject()) builder.Finish();
  sink.Problem(where + kNotValidJson + Reason(error, blocks.At(), blocks.Left(), stop));
  return false;
}

}  // namespace

void ReadApplyInput(ByteSource& input, ApplyInputSink& sink) {
  InputBlocks blocks(input);
  ApplyObjectBuilder builder(sink);
  json::basic_parser<JsonEvents> parser(Options(), builder);
  bool any = false;
  while (blocks.SkipSpace()) {
    any = true;
    const Spot start = blocks.Here();
    blocks.SkipByteOrderMark();
    parser.reset();
    parser.handler().StartValue();
    if (!ReadValue(blocks, parser, builder, sink, start)) return;
  }
  if (!any) sink.Problem(kNoJson);
}

}  // namespace belvane::cli
