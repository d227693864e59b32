/*
 * Splits entries in which an account code and its name share one text, and refuses the whole list
 * when a boundary is in doubt. Each entry first yields its possible splits;
 * resolve_combined_accounts then accepts a lone split, or the two-token split when the whole list
 * supports it. A failed entry or a repeated code identity ends the call with an error, so no
 * partial list comes back. Two smaller helpers read fixed-width slash dates and add up byte counts
 * without wrapping.
 */
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

std::string join_tokens(const std::vector<std::string_view>& tokens, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (i > from) out.push_back(' ');
    out.append(tokens[i]);
  }
  return out;
}

// Accepts a token that can be the second part of a code: digits alone, or one or two letters, then
// a digit, then letters or digits. So "001", "A1" and "AB12x" pass, while "ABC1" and "AB" do not.
bool continues_code(std::string_view token) {
  if (text::all_ascii_digits(token)) return true;
  std::size_t letters = 0;
  while (letters < token.size() && text::is_ascii_letter(token[letters])) ++letters;
  if (letters < 1 || letters > 2) return false;
  if (letters >= token.size() || !text::is_ascii_digit(token[letters])) return false;
  return std::all_of(token.begin(), token.end(), [](char c) { return text::is_ascii_alnum(c); });
}

bool has_ascii_letter(std::string_view token) {
  return std::any_of(token.begin(), token.end(), [](char c) { return text::is_ascii_letter(c); });
}

// Gives none, one or two possible splits, with the one-token code always first. "1000 001 Bank"
// gives "1000" with "001 Bank", then "1000 001" with "Bank". The two later additions exclude each
// other, since one needs a second token without a slash and the other needs it to start with one.
std::vector<CombinedAccount> candidates_of(std::string_view entry) {
  std::vector<CombinedAccount> out;
  const auto tokens = text::split_white_space(entry);
  if (tokens.size() < 2 || !is_account_code_shape(tokens[0]) || !text::has_ascii_digit(tokens[0]))
    return out;
  out.push_back({std::string(tokens[0]), join_tokens(tokens, 1)});
  if (tokens.size() >= 3 && continues_code(tokens[1]) && has_ascii_letter(tokens[2])) {
    out.push_back({std::string(tokens[0]) + " " + std::string(tokens[1]), join_tokens(tokens, 2)});
  }
  if (auto slash = split_slash_continued_code(entry)) out.push_back(std::move(*slash));
  return out;
}

}  // namespace

// Drops white space and folds case, so "AB 12" and "ab12" are one identity. Offsets from the
// decoded code points are used to copy whole characters of the source.
std::string combined_account_identity(std::string_view code) {
  std::string out;
  for (const auto& cp : text::code_points(code)) {
    if (text::is_white_space(cp.value)) continue;
    out.append(code.substr(cp.offset, cp.length));
  }
  return text::full_lower(out);
}

bool check_combined_account_rows(const std::vector<std::string_view>& accepted_codes) {
  std::set<std::string> identities;
  for (std::string_view code : accepted_codes)
    if (!identities.insert(combined_account_identity(code)).second) return false;
  return true;
}

bool is_account_code_shape(std::string_view value) {
  if (value.empty()) return false;
  std::size_t segment = 0;
  for (char c : value) {
    // A separator must close a segment that has characters, so "10..01" and ".100" fail here and
    // "1000." fails at the final check.
    if (c == '.' || c == '/' || c == '-') {
      if (segment == 0) return false;
      segment = 0;
    } else if (text::is_ascii_alnum(c)) {
      ++segment;
    } else {
      return false;
    }
  }
  return segment > 0;
}

std::optional<CombinedAccount> split_slash_continued_code(std::string_view value) {
  const std::string_view entry = text::trim(value);
  const auto tokens = text::split_white_space(entry);
  if (tokens.size() < 3) return std::nullopt;
  const std::string_view first = tokens[0];
  if (!is_account_code_shape(first) || first.find('/') == std::string_view::npos ||
      !text::has_ascii_digit(first))
    return std::nullopt;
  const std::string_view second = tokens[1];
  if (second.empty() || second.front() != '/') return std::nullopt;
  std::string_view rest = second.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    if (!text::all_ascii_digits(rest.substr(0, slash))) return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  // Tokens are views into `entry`, so their offsets give the spacing between them.
  const std::size_t gap_begin = static_cast<std::size_t>(first.data() - entry.data()) + first.size();
  const std::size_t second_at = static_cast<std::size_t>(second.data() - entry.data());
  // Only spaces and tabs may lie between the two code parts; other white space, such as a line
  // break, ends the attempt.
  for (std::size_t i = gap_begin; i < second_at; ++i) {
    if (entry[i] != ' ' && entry[i] != '\t') return std::nullopt;
  }
  return CombinedAccount{std::string(entry.substr(0, second_at + second.size())),
                         join_tokens(tokens, 2)};
}

Result<std::vector<CombinedAccount>> resolve_combined_accounts(const std::vector<std::string>& entries) {
  std::vector<std::vector<CombinedAccount>> candidates;
  std::vector<bool> slash_continued;
  candidates.reserve(entries.size());
  for (const auto& entry : entries) {
    candidates.push_back(candidates_of(entry));
    slash_continued.push_back(split_slash_continued_code(entry).has_value());
  }
  // The longer code is taken only when at least three entries all offer exactly two splits. A
  // slash-continued entry also has two, so it is ruled out separately.
  const bool two_token_codes =
      entries.size() >= 3 &&
      std::all_of(candidates.begin(), candidates.end(), [](const auto& c) { return c.size() == 2; }) &&
      std::none_of(slash_continued.begin(), slash_continued.end(), [](bool b) { return b; });

  std::vector<CombinedAccount> out;
  std::set<std::string> identities;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& options = candidates[i];
    const CombinedAccount* taken = nullptr;
    if (options.size() == 1) {
      taken = &options[0];
    } else if (options.size() == 2 && two_token_codes && !slash_continued[i]) {
      taken = &options[1];
    }
    if (taken == nullptr) {
      return fail("Account entry " + std::to_string(i + 1) +
                  " has an unclear combined code/name boundary. Supply separate account code and "
                  "description columns; no partial trial balance was accepted.");
    }
    // Identities ignore spacing, so "10 00001" and "1000 001" clash as "1000001" though their
    // texts differ.
    if (!identities.insert(combined_account_identity(taken->code)).second) {
      return fail(
          "Combined account identities are duplicated. Resolve the source identities; no accounts "
          "were merged.");
    }
    out.push_back(*taken);
  }
  return out;
}

std::optional<Date> parse_slash_date(std::string_view value, bool day_first) {
  if (value.size() != 10 || value[2] != '/' || value[5] != '/') return std::nullopt;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i != 2 && i != 5 && !text::is_ascii_digit(value[i])) return std::nullopt;
  }
  return parse_date(value, day_first ? "%d/%m/%Y" : "%m/%d/%Y");
}

Result<void> add_evidence_size(std::uint64_t& total, std::string_view bytes) {
  const auto length = static_cast<std::uint64_t>(bytes.size());
  // Compares with the room left rather than adding first, because an unsigned sum would wrap; on
  // failure the total is unchanged.
  if (length > std::numeric_limits<std::uint64_t>::max() - total) return fail("Evidence size overflow");
  total += length;
  return ok();
}

}  // namespace ledvik::import
