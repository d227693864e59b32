/*
 * Decides whether two texts both name the same account label. The label is reduced to an
 * upper-case key, then key and texts are normalised alike, so that case, spacing, hyphens and
 * slashes do not count.
 */
#include "ledvik/import/labels/label_agreement.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

// White space, hyphens and slashes dropped; the rest given its full lower-case mapping.
std::string normalise(std::string_view value) {
  std::string out;
  for (const auto& cp : text::code_points(value)) {
    if (text::is_white_space(cp.value) || cp.value == U'-' || cp.value == U'/') continue;
    // Keeps the source bytes as they stand, so different bytes stay different.
    if (cp.value == 0xFFFD) {
      out.append(value.substr(cp.offset, cp.length));
    } else {
      ledvik::text::append_lower_case(out, cp.value);
    }
  }
  return out;
}

}  // namespace

// Each run of other characters between alphanumerics becomes one space, and none is left at the
// ends.
std::string account_label_key(std::string_view label) {
  std::string out;
  bool pending = false;
  for (char c : label) {
    if (text::is_ascii_alnum(c)) {
      if (pending && !out.empty()) out.push_back(' ');
      pending = false;
      out.push_back(text::ascii_upper(c));
    } else {
      pending = true;
    }
  }
  return out.empty() ? std::string("UNCODED") : out;
}

std::string account_label_alternative_key(std::string_view label) { return account_label_key(label); }

// A blank label agrees with nothing; otherwise each text may match either key.
bool texts_agree_with_label(std::string_view first, std::string_view second, std::string_view label) {
  const std::string_view trimmed = text::trim(label);
  if (trimmed.empty()) return false;
  const std::string k1 = normalise(account_label_key(trimmed));
  const std::string k2 = normalise(account_label_alternative_key(trimmed));
  const std::string a = normalise(first);
  if (a != k1 && a != k2) return false;
  const std::string b = normalise(second);
  return b == k1 || b == k2;
}

}  // namespace ledvik::import
