#include "ledvik/core/text/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::text {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(Utf8, DecodesWellFormedAndRefusesMalformedSequences) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xE2\x82\xAC 12", true},          // euro sign
      {"\xF0\x9F\x98\x80", true},         // U+1F600
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {"\xC0\x80", false},                // overlong NUL
      {"\xE0\x80\xAF", false},            // overlong "/"
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // above U+10FFFF
      {"\xE2\x82", false},                // truncated
      {"\x80", false},                    // lone continuation byte
      {"a\xFF" "b", false},
      {"eight ascii then \xE2\x82\xAC", true},  // past the eight-byte steps
      {"eight ascii then \xED\xBF\xBF", false},
      {"eight ascii bytes\xF0\x9F\x98", false},  // cut short at the very end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(decode_utf8(c.bytes).has_value(), c.valid);
  }
  EXPECT_EQ(decode_utf8("a\xE2\x82\xAC"), std::u32string(U"a\u20AC"));
  const Decoded euro = decode_utf8_at("x\xE2\x82\xAC", 1);
  EXPECT_EQ(euro.code_point, U'\u20AC');
  EXPECT_EQ(euro.length, 3U);
  const Decoded bad = decode_utf8_at("\xE2\x82", 0);
  EXPECT_FALSE(bad.code_point.has_value());
  EXPECT_EQ(bad.length, 1U);

  for (const char32_t cp : {U'\u0000', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF',
                            U'\U00010000', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    std::string out;
    append_utf8(out, cp);
    const Decoded d = decode_utf8_at(out, 0);
    EXPECT_EQ(d.code_point, cp);
    EXPECT_EQ(d.length, out.size());
  }
  std::string replaced;
  append_utf8(replaced, 0xD800);
  EXPECT_EQ(replaced, "\xEF\xBF\xBD");
}

TEST(Utf8, BrokenBytesAreReplacedOneByOne) {
  EXPECT_EQ(with_broken_utf8_replaced("T\xC3\xA9 3.pdf"), "T\xC3\xA9 3.pdf");
  EXPECT_EQ(with_broken_utf8_replaced("a\xFF\xC3" "b\xE2\x82"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(with_broken_utf8_replaced(""), "");
}

TEST(Utf8, MeasuresTheSequenceAtAPositionAndWhereItGoesWrong) {
  struct Case {
    std::string bytes;
    std::size_t pos;
    std::size_t length;  // utf8_sequence_length
    std::size_t prefix;  // utf8_well_formed_prefix
  };
  const Case cases[] = {
      {"a", 0, 1, 1},
      {"x\xE2\x82\xAC", 1, 3, 3},
      {"\xF4\x8F\xBF\xBF", 0, 4, 4},
      {"\xE2\x82", 0, 0, 2},          // well-formed but cut short: all that is there
      {"\xE2\x28\xA1", 0, 0, 1},      // second byte is not a continuation
      {"\xF0\x9F\x28\x80", 0, 0, 2},  // third byte is not a continuation
      {"\xE0\x80\xAF", 0, 0, 1},      // overlong: second byte below A0
      {"\xED\xA0\x80", 0, 0, 1},      // surrogate: second byte above 9F
      {"\xF4\x90\x80\x80", 0, 0, 1},  // above U+10FFFF
      {"\xC0\x80", 0, 0, 0},          // cannot start a sequence
      {"\x80", 0, 0, 0},
      {"ab", 2, 0, 0},                 // at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes + " at " + std::to_string(c.pos));
    EXPECT_EQ(utf8_sequence_length(c.bytes, c.pos), c.length);
    EXPECT_EQ(utf8_well_formed_prefix(c.bytes, c.pos), c.prefix);
    if (c.length > 0) {
      EXPECT_EQ(decode_utf8_at(c.bytes, c.pos).length, c.length);
    }
  }
}

TEST(UnicodeProperties, WhiteSpaceIsExactlyTheUnicodeList) {
  const char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20,   0x85,   0xA0,   0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : spaces) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_TRUE(is_white_space(c));
  }
  // Zero-width space, Mongolian vowel separator, byte-order mark, NUL,
  // information separators: not White_Space.
  const char32_t others[] = {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x200B, 0x180E, 0xFEFF, 'a', 0x2060};
  for (const char32_t c : others) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_FALSE(is_white_space(c));
  }
}

TEST(UnicodeProperties, AlphanumericIsLettersAndNumbersOfAnyScript) {
  struct Case {
    char32_t c;
    bool alphanumeric;
  };
  const Case cases[] = {
      {U'a', true},      {U'Z', true},      {U'5', true},      {U'\u00E9', true},  // é
      {U'\u0416', true},  // Ж
      {U'\u4E2D', true},  // 中
      {U'\u0663', true},  // Arabic-Indic digit three
      {U'\u216B', true},  // Roman numeral twelve (Nl)
      {U'\u00BD', true},  // vulgar fraction one half (No)
      {U'-', false},     {U' ', false},     {U'_', false},     {U'\u20AC', false},  // €
      {U'\u0301', false},  // combining acute accent
      {U'\u00A0', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_alphanumeric(c.c), c.alphanumeric);
  }
  EXPECT_FALSE(is_alphabetic(U'5'));
  EXPECT_TRUE(is_alphabetic(U'\u00E9'));
}

TEST(UnicodeCase, FullLowerCaseOneCodePointAtATime) {
  struct Case {
    const char* text;
    const char* lower;
  };
  const Case cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"\xC3\x89" "COLE", "\xC3\xA9" "cole"},                 // ÉCOLE -> école
      {"\xC4\xB0", "i\xCC\x87"},                             // İ -> i + combining dot above
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"},  // ΣΑΣ -> σασ, no final sigma
      {"\xC3\x9F", "\xC3\x9F"},                              // ß unchanged
      {"\xC7\x85", "\xC7\x86"},                              // ǅ -> ǆ
      {"\xE2\x84\xAA", "k"},                                 // Kelvin sign -> k
      {"a\xFF" "B", "a\xFF" "b"},                            // invalid byte kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lower_case(c.text), c.lower);
  }
}

TEST(UnicodeCase, CapitalSigmaEndingAWordBecomesFinalSigma) {
  struct Case {
    const char* text;
    const char* lower;
  };
  const Case cases[] = {
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},        // ΣΑΣ -> σας
      {"\u03A3", "\u03C3"},                                    // a lone sigma ends no word
      {"\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3",  // ΟΔΟΣ ΟΔΟΣ
       "\u03BF\u03B4\u03BF\u03C2 \u03BF\u03B4\u03BF\u03C2"},
      {"\u0391'\u03A3", "\u03B1'\u03C2"},                    // case-ignorable skipped before
      {"\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},      // ... and after: a letter follows
      {"\u0391\u03A3.", "\u03B1\u03C2."},
      {"\u0391\u03A31", "\u03B1\u03C21"},                    // a digit is not cased
      {"A\u03A3", "a\u03C2"},                                  // any cased letter before
      {"\xFF\u03A3", "\xFF\u03C3"},                          // an invalid byte is not cased
      {"\u0391\u03A3\xFF", "\u03B1\u03C2\xFF"},
      {"\u03C3\u03A3", "\u03C3\u03C2"},                      // small sigma is cased
      {"\u0130\u03A3", "i\u0307\u03C2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lower_case_in_context(c.text), c.lower);
  }
  // Without the context rule every capital sigma is small sigma.
  EXPECT_EQ(lower_case("\u0391\u03A3"), "\u03B1\u03C3");
}

TEST(UnicodeTrim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\xC2\xA0 x y \xE3\x80\x80", "x y"},
      {"\xE2\x80\x83x\xE2\x80\xA8", "x"},
      {"\xE2\x80\xAF" "5\xC2\x85", "5"},
      {"x\xE2\x80\x8B", "x\xE2\x80\x8B"},   // zero-width space stays
      {"\xA0x\xA0", "\xA0x\xA0"},           // stray continuation bytes are not spaces
      {"\xE3\x80", "\xE3\x80"},             // truncated sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
  EXPECT_TRUE(is_blank("\xC2\xA0\t"));
  EXPECT_FALSE(is_blank(" x "));
}

TEST(Normalisation, CompatibilityFormsBecomeTheirPlainCharacters) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  const Case cases[] = {
      {"", ""},
      {"R 1 234.50", "R 1 234.50"},
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x8C\xEF\xBC\x95", "12,5"},  // full-width digits and comma
      {"1\xC2\xA0" "234", "1 234"},                                          // no-break space
      {"\xEF\xAC\x81le", "file"},                                          // fi ligature
      {"e\xCC\x81", "\xC3\xA9"},                                           // e + acute composes
      {"\xE2\x85\xA0", "I"},                                               // Roman numeral one
      {"\xE2\x88\x92" "5", "\xE2\x88\x92" "5"},                          // minus sign has no compatibility form
      {"a\xFF", "a\xEF\xBF\xBD"},                                          // invalid byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalise_compatibility(c.text), c.normalised);
  }
}

TEST(Normalisation, FullCaseFoldingMakesLetterCaseVariantsEqual) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Total Debtors", "total debtors"},
      {"Stra\xC3\x9F" "e", "strasse"},                          // sharp s folds to two letters
      {"STRASSE", "strasse"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // capital sigma
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // final sigma too
      {"\xC3\x89" "COLE", "\xC3\xA9" "cole"},
      {"\xEF\xAC\x81", "fi"},                                   // the ligature folds to its letters
      {"12,50", "12,50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fold_case(c.text), c.folded);
  }
}

TEST(AsciiHelpers, ChangeOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("AbC-\xC3\x89"), "abc-\xC3\x89");
  EXPECT_EQ(ascii_upper("zar 5"), "ZAR 5");
  EXPECT_TRUE(equals_ignore_ascii_case("Total", "tOTAL"));
  EXPECT_FALSE(equals_ignore_ascii_case("Total", "Totals"));
  EXPECT_TRUE(starts_with_ignore_ascii_case("zar1,234", "ZAR"));
  EXPECT_FALSE(starts_with_ignore_ascii_case("ZA", "ZAR"));
  EXPECT_TRUE(is_all_ascii_digits("0123"));
  EXPECT_FALSE(is_all_ascii_digits(""));
  EXPECT_FALSE(is_all_ascii_digits("12a"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::text
