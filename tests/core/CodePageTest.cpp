// Tag bytes to characters and back: Windows-1252 with its five holes kept as C1 controls.
#include <gtest/gtest.h>

#include "vqf/CodePage.h"

namespace belvane {
namespace {

TEST(CodePage, EveryByteRoundTrips) {
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const auto back = EncodeCodePage(DecodeCodePage(byte));
    ASSERT_TRUE(back.has_value()) << value;
    EXPECT_EQ(*back, byte) << value;
    EXPECT_EQ(ByteOfCodePoint(CodePointOfByte(static_cast<unsigned char>(value))), value) << value;
  }
}

TEST(CodePage, MapsBytesToTheirCharacters) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0x00, "\0"},     {0x41, "A"},      {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8A, "\u0160"},
      {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x92, "\u2019"}, {0x9D, "\u009D"},
      {0x9F, "\u0178"}, {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
  };
  for (const auto& [byte, utf8] : cases) {
    const std::string expected = byte == 0 ? std::string(1, '\0') : std::string(utf8);
    EXPECT_EQ(DecodeCodePage(std::string(1, static_cast<char>(byte))), expected) << int{byte};
  }
}

TEST(CodePage, KeepsWholeTextsInOrder) {
  const std::string bytes("Caf\xE9 \x80 5\0x\r\n", 12);
  EXPECT_EQ(DecodeCodePage(bytes), std::string("Caf\u00E9 \u20AC 5\0x\r\n", 15));
  EXPECT_EQ(EncodeCodePage(DecodeCodePage(bytes)), bytes);
  EXPECT_EQ(EncodeCodePage(""), "");
}

TEST(CodePage, RefusesWhatItCannotHold) {
  const char* const refused[] = {
      "\u0100",          // beyond Latin-1 and not in the table
      "\u0080",          // a C1 control Windows-1252 gives another byte's place
      "\u4E2D",          // CJK
      "\U0001F600",      // outside the Basic Multilingual Plane
      "ok \u2603 then",  // one bad character spoils the whole text
  };
  for (const char* text : refused) EXPECT_EQ(EncodeCodePage(text), std::nullopt) << text;
}

TEST(CodePage, RefusesMalformedUtf8) {
  const std::string malformed[] = {
      "\x80",              // a continuation without a lead
      "\xC3",              // cut short
      "a\xE2\x82",         // cut short at the end
      "\xC3\x28",          // a lead followed by no continuation
      "\xC0\xAF",          // overlong
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",              // never valid
  };
  for (const auto& text : malformed)
    EXPECT_EQ(EncodeCodePage(text), std::nullopt) << ::testing::PrintToString(text);
}

}  // namespace
}  // namespace belvane
