#include "ledvik/import/legacy/windows_1252.hpp"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

std::optional<std::string> decode(std::initializer_list<std::uint8_t> bytes) {
  const std::vector<std::uint8_t> v(bytes);
  return decode_windows_1252(v);
}

TEST(Windows1252, DecodesTextExactly) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"ascii", {'B', 'a', 'n', 'k'}, "Bank"},
      {"e acute", {'C', 'a', 'f', 0xE9}, "Caf\xC3\xA9"},
      {"euro", {0x80, ' ', '1', '2'}, "\xE2\x82\xAC 12"},
      {"curly quotes and dash", {0x93, 'x', 0x94, 0x96}, "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x93"},
      {"no-break space and y diaeresis", {0xA0, 0xFF}, "\xC2\xA0\xC3\xBF"},
      {"z caron and Y diaeresis", {0x9E, 0x9F}, "\xC5\xBE\xC5\xB8"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = decode_windows_1252(c.bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.utf8);
  }
}

TEST(Windows1252, RefusesNulAndUnassignedBytes) {
  for (std::uint8_t b : {0x00, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    SCOPED_TRACE(static_cast<int>(b));
    EXPECT_FALSE(decode({'a', b, 'z'}).has_value());
  }
}

TEST(Windows1252, KeepsNulWhenAskedButStillRefusesUnassignedBytes) {
  const std::vector<std::uint8_t> nul = {'a', 0x00, 'z'};
  EXPECT_EQ(decode_windows_1252(nul, Windows1252Nul::keep), std::string("a\0z", 3));
  const std::vector<std::uint8_t> unassigned = {'a', 0x00, 0x81};
  EXPECT_FALSE(decode_windows_1252(unassigned, Windows1252Nul::keep).has_value());
}

// Every assigned byte, checked against ICU's own Windows-1252 table.
TEST(Windows1252, AgreesWithIcuOnEveryAssignedByte) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-1252", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (int b = 1; b < 256; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    SCOPED_TRACE(b);
    const char in = static_cast<char>(b);
    char out[8] = {};
    UErrorCode s = U_ZERO_ERROR;
    UChar utf16[4] = {};
    const int32_t units = ucnv_toUChars(converter, utf16, 4, &in, 1, &s);
    ASSERT_TRUE(U_SUCCESS(s));
    int32_t length = 0;
    s = U_ZERO_ERROR;
    u_strToUTF8(out, sizeof out, &length, utf16, units, &s);
    ASSERT_TRUE(U_SUCCESS(s));
    EXPECT_EQ(decode({static_cast<std::uint8_t>(b)}),
              std::string(out, static_cast<std::size_t>(length)));
  }
  ucnv_close(converter);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
