// The program-bytes <-> UTF-8 pair at the platform edge.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_codec.h"

namespace carrier {
namespace {

std::string allBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(TextCodec, EveryByteRoundTripsThrough1252) {
  TextCodec codec;
  EXPECT_EQ(codec.codePage(), 1252);
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(codec.fromUtf8(codec.toUtf8(one)), one) << b;
  }
  EXPECT_EQ(codec.fromUtf8(codec.toUtf8(allBytes())), allBytes());
}

TEST(TextCodec, KnownMappingsOf1252) {
  TextCodec codec;
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"A", "A"},
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\xE9", "\xC3\xA9"},      // e acute
      {"\x9F", "\xC5\xB8"},      // Y diaeresis
      {"\xA0", "\xC2\xA0"},      // no-break space
      // The five unassigned bytes keep their value as C1 code points.
      {"\x81", "\xC2\x81"},
      {"\x8D", "\xC2\x8D"},
      {"\x8F", "\xC2\x8F"},
      {"\x90", "\xC2\x90"},
      {"\x9D", "\xC2\x9D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codec.toUtf8(c.bytes), c.utf8);
    EXPECT_EQ(codec.fromUtf8(c.utf8), c.bytes);
  }
}

TEST(TextCodec, UnmappableAndMalformedBecomeQuestionMarks) {
  TextCodec codec;
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"\xD0\x96", "?"},              // Cyrillic Zhe: not in 1252
      {"a\xF0\x9F\x98\x80z", "a?z"},  // beyond the BMP
      {"\xEF\xBF\xBD", "?"},          // the replacement character itself
      {"\xC3", "?"},                  // truncated at the end
      {"\xC3x", "?x"},                // continuation missing
      {"\xFF\xFE", "??"},             // bytes that never start a character
      {"\x80", "?"},                  // a stray continuation byte
      {"\xC0\xAF", "??"},             // an overlong form
      {"\xED\xA0\x80", "???"},        // a surrogate
      {"\xF4\x90\x80\x80", "????"},   // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(codec.fromUtf8(c.utf8), c.bytes) << c.utf8;
}

TEST(TextCodec, OtherCodePagesComeFromIconv) {
  TextCodec cyrillic(1251);
  ASSERT_EQ(cyrillic.codePage(), 1251);
  EXPECT_EQ(cyrillic.toUtf8("\xC0\xE9"), "\xD0\x90\xD0\xB9");
  EXPECT_EQ(cyrillic.fromUtf8("\xD0\x90\xD0\xB9"), "\xC0\xE9");
  EXPECT_EQ(cyrillic.fromUtf8("\xC3\xA9"), "?");  // e acute is not in 1251
  // 0x98 has no character in 1251: it still survives a round trip.
  EXPECT_EQ(cyrillic.fromUtf8(cyrillic.toUtf8(allBytes())), allBytes());

  TextCodec japanese(932);
  ASSERT_EQ(japanese.codePage(), 932);
  EXPECT_EQ(japanese.toUtf8("a\x82\xA0z"), "a\xE3\x81\x82z");
  EXPECT_EQ(japanese.fromUtf8("a\xE3\x81\x82z"), "a\x82\xA0z");
  EXPECT_EQ(japanese.toUtf8("\x82"), "\xEF\xBF\xBD");  // a lead byte alone
  EXPECT_EQ(japanese.fromUtf8("\xC3"), "?");
}

TEST(TextCodec, UnknownCodePageFallsBackTo1252) {
  TextCodec codec(12345);
  EXPECT_EQ(codec.codePage(), 1252);
  EXPECT_EQ(codec.toUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(TextCodec, ProcessPairUsesTheAnsiCodePage) {
  // The test run leaves CARRIER_CODEPAGE unset.
  EXPECT_EQ(ansiCodec().codePage(), 1252);
  EXPECT_EQ(bytesToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8ToBytes("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");
}

}  // namespace
}  // namespace carrier
