/*
 * Decodes and encodes UTF-8 and builds character tests, case mapping, normalisation and trimming
 * on top. Most functions walk the text with decode_utf8_at and step by the length it returns. They
 * differ on broken bytes: lower-casing keeps them, decode_utf8 refuses the text, and
 * with_broken_utf8_replaced puts U+FFFD in their place. ICU supplies the properties and mappings
 * beyond ASCII. The trimming functions return views into the caller's text, which must outlive
 * them.
 */
#include "ledvik/core/text/unicode.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ledvik::text {

// ---- UTF-8 ------------------------------------------------------------------

Decoded decode_utf8_at(std::string_view bytes, std::size_t pos) noexcept {
  // Callers tell a broken byte by the missing code point, then copy one byte and step by this
  // result's length, so that length has to stay one.
  Decoded invalid;
  if (pos >= bytes.size()) return invalid;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  if (s[0] < 0x80) return {static_cast<char32_t>(s[0]), 1};
  const std::size_t length = utf8_detail::sequence_length(s, bytes.size() - pos);
  if (length == 0) return invalid;
  // Indexed by sequence length and masks off the length marker of the lead byte. Entries 0 and 1
  // are never used, as both cases have returned by now.
  constexpr unsigned char lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
  auto cp = static_cast<char32_t>(s[0] & lead_bits[length]);
  // Each continuation byte adds six bits. For C3 89 the lead gives 3, and (3 << 6) | 9 is 0xC9,
  // the letter É.
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (s[i] & 0x3FU);
  return {cp, length};
}

std::string with_broken_utf8_replaced(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Steps over a single byte, so two broken bytes in a row give two replacement characters,
      // and a valid sequence right after a broken byte is still found.
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    // Eight ASCII bytes at a time: whole files pass through here.
    if (size - i >= 8) {
      std::uint64_t word = 0;
      // memcpy reads eight bytes at any alignment. The mask tests the top bit of each byte, so the
      // byte order of the machine makes no difference.
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_detail::sequence_length(s + i, size - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Gives nullopt at the first broken byte, while empty input gives an empty string. Reserving one
// slot per byte suffices, since a code point takes at least one byte.
std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Decoded d = decode_utf8_at(bytes, pos);
    if (!d.code_point) return std::nullopt;
    out.push_back(*d.code_point);
    pos += d.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output valid.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // For é, U+00E9, the upper bits give 0xC0 | 3 = C3 and the lower six give 0x80 | 0x29 = A9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ---- Character properties ---------------------------------------------------

bool is_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // The range ends at U+200A, so the zero-width space U+200B does not count as white space.
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_alphabetic(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_alphanumeric(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (is_alphabetic(c)) return true;
  // Adds the number categories to the letters, so ½ counts as alphanumeric though it is neither a
  // letter nor a decimal digit.
  const auto category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

void append_lower_case(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(ascii_lower(static_cast<char>(c)));
    return;
  }
  // The one unconditional lower-case mapping of more than one code point;
  // every other code point's full mapping is its simple mapping.
  if (c == 0x0130) {
    // İ grows from two bytes to three here, so lower-cased text can be longer than its source.
    out.push_back('i');
    append_utf8(out, 0x0307);
    return;
  }
  append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_utf8_at(text, pos);
    if (d.code_point) {
      append_lower_case(out, *d.code_point);
    } else {
      out.push_back(text[pos]);
    }
    pos += d.length;
  }
  return out;
}

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

// An empty value stands for a broken byte. It is neither cased nor case-ignorable, so it ends the
// searches in ends_word.
bool is_cased(const std::optional<char32_t>& c) noexcept {
  return c && u_hasBinaryProperty(static_cast<UChar32>(*c), UCHAR_CASED);
}
bool is_case_ignorable(const std::optional<char32_t>& c) noexcept {
  return c && u_hasBinaryProperty(static_cast<UChar32>(*c), UCHAR_CASE_IGNORABLE);
}

// The start of the sequence that ends just before `end` (a lead byte, or the
// one invalid byte a decoder would have stepped over).
std::size_t previous_start(std::string_view text, std::size_t end) noexcept {
  // `end` must be greater than zero. The loop steps back over at most three continuation bytes,
  // the most a sequence can have.
  std::size_t start = end - 1;
  for (std::size_t back = 1; back < 4 && start > 0; ++back) {
    const auto b = static_cast<unsigned char>(text[start]);
    if ((b & 0xC0) != 0x80) break;
    --start;
  }
  const Decoded d = decode_utf8_at(text, start);
  // The sequence found must end exactly at `end`. For "a\x80" the search goes back to `a`, whose
  // length of 1 falls short of 2, so the stray byte is taken by itself.
  return start + d.length == end ? start : end - 1;
}

// Final_Sigma: a cased letter before `pos` (case-ignorable characters
// between), and no cased letter after the sigma (the same skipping).
bool ends_word(std::string_view text, std::size_t pos, std::size_t length) noexcept {
  bool cased_before = false;
  for (std::size_t end = pos; end > 0;) {
    const std::size_t start = previous_start(text, end);
    const Decoded d = decode_utf8_at(text, start);
    // Tested before the cased property, because some characters have both and must be skipped.
    if (is_case_ignorable(d.code_point)) {
      end = start;
      continue;
    }
    cased_before = is_cased(d.code_point);
    break;
  }
  if (!cased_before) return false;
  // The end of the text also ends the word. So ΣΣ lowers to σς: the first sigma has no cased
  // letter before it, the second has one before and none after.
  for (std::size_t at = pos + length; at < text.size();) {
    const Decoded d = decode_utf8_at(text, at);
    if (is_case_ignorable(d.code_point)) {
      at += d.length;
      continue;
    }
    return !is_cased(d.code_point);
  }
  return true;
}

}  // namespace

std::string lower_case_in_context(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_utf8_at(text, pos);
    if (!d.code_point) {
      out.push_back(text[pos]);
    } else if (*d.code_point == kCapitalSigma && ends_word(text, pos, d.length)) {
      // The context is judged on the source text, not on what has been written to `out`.
      append_utf8(out, kFinalSigma);
    } else {
      append_lower_case(out, *d.code_point);
    }
    pos += d.length;
  }
  return out;
}

// ---- Normalisation and folding ------------------------------------------------

namespace {

icu::UnicodeString to_icu(std::string_view text) {
  // ICU turns broken UTF-8 into U+FFFD here, so normalising and case folding do not keep such
  // bytes as lower_case does.
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string normalise_compatibility(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // The instance belongs to ICU and must not be deleted.
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  // The normalisation data is built into ICU; failing to load it is a broken
  // installation, not a property of the text.
  if (U_FAILURE(status) || nfkc == nullptr) std::abort();
  const icu::UnicodeString normalised = nfkc->normalize(to_icu(text), status);
  if (U_FAILURE(status)) std::abort();
  return from_icu(normalised);
}

std::string fold_case(std::string_view text) {
  icu::UnicodeString folded = to_icu(text);
  // This is full case folding, which can change the length: ß becomes ss.
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  return from_icu(folded);
}

// ---- White space --------------------------------------------------------------

namespace {

// Length of the white-space character that ends `text`, or 0.
std::size_t trailing_white_space_length(std::string_view text) noexcept {
  // A code point is at most four bytes; find the lead byte of the last one.
  const std::size_t limit = text.size() < 4 ? text.size() : 4;
  for (std::size_t length = 1; length <= limit; ++length) {
    const std::size_t start = text.size() - length;
    const auto byte = static_cast<unsigned char>(text[start]);
    if ((byte & 0xC0U) == 0x80U) continue;  // continuation byte: keep looking back
    const Decoded d = decode_utf8_at(text, start);
    // The lengths must agree, or stray continuation bytes after a space would be cut off with it.
    // For E3 80 80 the lead byte is found at length 3 and decodes to three bytes, so 3 is
    // returned.
    if (d.code_point && d.length == length && is_white_space(*d.code_point)) return length;
    return 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space_start(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_utf8_at(text, pos);
    if (!d.code_point || !is_white_space(*d.code_point)) break;
    pos += d.length;
  }
  // For text of white space only, `pos` equals the size and the result is an empty view.
  return text.substr(pos);
}

std::string_view trim_white_space_end(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t length = trailing_white_space_length(text);
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  return trim_white_space_end(trim_white_space_start(text));
}

// Empty text is blank too; a broken byte is not white space and makes the text non-blank.
bool is_blank(std::string_view text) noexcept { return trim_white_space_start(text).empty(); }

// ---- ASCII --------------------------------------------------------------------

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
  // ASCII case never changes the length, so texts of different size cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) noexcept {
  // The size test comes first so that the prefix is compared with a piece of its own length; an
  // empty prefix matches any text.
  return text.size() >= prefix.size() && equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_all_ascii_digits(std::string_view text) noexcept {
  // Without this, empty text would pass the loop and count as digits.
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

}  // namespace ledvik::text
