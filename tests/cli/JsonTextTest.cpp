// The JSON text show writes, in process: each escape a string may need, the code page's
// bytes as UTF-8, names that are not UTF-8, chunk IDs, and the Base64 of file_base64 both ways.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "cli/Base64.h"
#include "cli/JsonText.h"
#include "vqf/Layout.h"

namespace belvane::cli {
namespace {

template <class Append>
std::string Json(Append append) {
  JsonOut out;
  append(out);
  return std::string(out.Text());
}

TEST(JsonTextTest, EscapesWhatAStringMayNotHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7f caf\xc3\xa9", "\"\x7f caf\xc3\xa9\""},
  };
  for (const auto& [text, json] : cases)
    EXPECT_EQ(Json([&](JsonOut& out) { AppendJsonString(out, text); }), json);
}

TEST(JsonTextTest, DecodesTheCodePageAndEscapesAsAStringWould) {
  const std::pair<std::string, std::string> cases[] = {
      {"Title", "\"Title\""},
      {"caf\xe9", "\"caf\xc3\xa9\""},
      {"\x80 \x81 \x9f \xff", "\"\xe2\x82\xac \xc2\x81 \xc5\xb8 \xc3\xbf\""},
      {std::string("a\0b\r\nc", 6), "\"a\\u0000b\\r\\nc\""},
      // Eight bytes at a time are looked at, so a quote or a high byte anywhere in a long text.
      {"0123456789\"0123456789", "\"0123456789\\\"0123456789\""},
      {"01234567\\", "\"01234567\\\\\""},
      {"0123456789012345\xe9", "\"0123456789012345\xc3\xa9\""},
      {"", "\"\""},
  };
  for (const auto& [bytes, json] : cases)
    EXPECT_EQ(Json([&](JsonOut& out) { AppendJsonCodePage(out, bytes); }), json) << bytes;
}

TEST(JsonTextTest, ANameThatIsNotUtf8GetsTheReplacementCharacter) {
  EXPECT_EQ(Json([](JsonOut& out) { AppendJsonBytes(out, "caf\xe9.vqf"); }), "\"caf\xef\xbf\xbd.vqf\"");
  EXPECT_EQ(Json([](JsonOut& out) { AppendJsonBytes(out, "\xc3\xbc\n.vqf"); }), "\"\xc3\xbc\\n.vqf\"");
  EXPECT_EQ(LossyText("caf\xe9.vqf"), "caf\xef\xbf\xbd.vqf");
}

TEST(JsonTextTest, AChunkIdIsDecodedLikeAText) {
  const std::pair<ChunkId, std::string> cases[] = {
      {MakeChunkId("NAME"), "\"NAME\""},
      {MakeChunkId("(c) "), "\"(c) \""},
      {ChunkId{'\0', '\0', '\0', '\0'}, "\"\\u0000\\u0000\\u0000\\u0000\""},
      {ChunkId{'\xa9', 'A', '"', 'B'},
       "\"\xc2\xa9"
       "A\\\"B\""},
  };
  for (const auto& [id, json] : cases)
    EXPECT_EQ(Json([&](JsonOut& out) { AppendJsonChunkId(out, id); }), json);
}

// RFC 4648's own examples, both ways.
TEST(JsonTextTest, Base64IsRfc4648sBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : cases) {
    std::string encoded;
    AppendBase64(encoded, bytes);
    EXPECT_EQ(encoded, text) << bytes;
    EXPECT_EQ(Json([&](JsonOut& out) { AppendBase64(out, bytes); }), text);
    EXPECT_EQ(FromBase64(text), bytes) << text;
  }
  for (const char* refused : {"Zg=", "Zg=a", "Z===", "====", "Zm9v!A==", "=m9v", "Zg==Zg==", "Zm 9v"})
    EXPECT_EQ(FromBase64(refused), std::nullopt) << refused;
}

}  // namespace
}  // namespace belvane::cli
