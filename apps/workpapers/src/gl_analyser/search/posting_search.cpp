/*
 * Turns a line of free text into criteria and returns one page of the postings that meet them.
 * search_postings trims the query, search_criteria sorts its tokens into dates, amounts, accounts
 * and words, and matches tests postings one by one. The kinds combine with "and"; listed dates are
 * alternatives, amounts and accounts together form another either-or test, and words must all
 * occur. Dates stay "YYYY-MM-DD" text from parsing to comparison, so string order serves as date
 * order. Nothing is kept between calls.
 */
#include "gl_analyser/search/posting_search.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bytes outside A to Z pass unchanged, so UTF-8 text stays whole but "É" and "é" remain different.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

// A number part of one or two digits within [low, high]; zero when not.
int small_number(std::string_view part, int low, int high) {
  // At most two digits keeps the value under 100, so the sum cannot overflow; "05" reads as 5.
  if (part.empty() || part.size() > 2 || !all_digits(part)) return 0;
  int value = 0;
  for (char c : part) value = value * 10 + (c - '0');
  return value >= low && value <= high ? value : 0;
}

std::string two_digits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The token as an exact amount: "R1,500.00" and "1 500" read; a sign does not.
std::optional<Decimal> search_amount(std::string_view token) {
  while (!token.empty() && (token.front() == 'R' || token.front() == 'r')) token.remove_prefix(1);
  std::string plain;
  for (char c : token) {
    if (c != ' ' && c != ',') plain.push_back(c);
  }
  // At least one digit is needed: "rent" loses its "r" above, but "ent" ends here and the caller
  // still files the whole token as a word.
  if (std::none_of(plain.begin(), plain.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (!std::all_of(plain.begin(), plain.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
    return std::nullopt;
  }
  if (std::count(plain.begin(), plain.end(), '.') > 1) return std::nullopt;
  auto value = Decimal::parse(plain);
  if (!value) return std::nullopt;
  return *value;
}

// Only the ends are trimmed: "(INV-88)," becomes "INV-88", while the comma inside "1,500.00"
// stays.
std::string_view strip_punctuation(std::string_view token) {
  const auto punctuation = [](char c) { return c == '(' || c == ')' || c == ',' || c == ';'; };
  while (!token.empty() && punctuation(token.front())) token.remove_prefix(1);
  while (!token.empty() && punctuation(token.back())) token.remove_suffix(1);
  return token;
}

std::vector<std::string_view> tokens_of(std::string_view query) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (at < query.size()) {
    while (at < query.size() && space(query[at])) ++at;
    const std::size_t start = at;
    while (at < query.size() && !space(query[at])) ++at;
    // The views point into the query, which must outlive them; a token of punctuation alone
    // becomes an empty one, which search_criteria lets fall.
    if (at > start) out.push_back(strip_punctuation(query.substr(start, at - start)));
  }
  return out;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é" is one character
// though two bytes.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool matches(const AnalysedPosting& p, const SearchCriteria& c, const std::vector<std::string>& account_keys) {
  if (c.from && p.date < *c.from) return false;
  if (c.to && p.date > *c.to) return false;
  if (!c.dates.empty() && std::find(c.dates.begin(), c.dates.end(), p.date) == c.dates.end()) return false;
  // A token of digits sits in both lists, so "1500" must find an amount or an account; testing the
  // lists apart would demand both.
  if (!c.amounts.empty() || !account_keys.empty()) {
    const bool amount = std::any_of(c.amounts.begin(), c.amounts.end(),
                                    [&](const Decimal& a) { return p.debit == a || p.credit == a; });
    const bool account = std::find(account_keys.begin(), account_keys.end(), p.account_key) != account_keys.end();
    if (!amount && !account) return false;
  }
  if (!c.words.empty()) {
    // The spaces between fields stop a word, which holds none itself, from matching across two of
    // them.
    const std::string joined = lower(p.reference + " " + p.description + " " + p.account_code + " " + p.account_name);
    for (const std::string& word : c.words) {
      if (joined.find(word) == std::string::npos) return false;
    }
  }
  return true;
}

std::string count_notice(std::uint64_t total) {
  if (total == 0) return "No posting matches.";
  if (total == 1) return "1 posting matches.";
  return grouped_count(total) + " postings match.";
}

SearchHit hit_of(const AnalysedPosting& p) {
  return SearchHit{p.posting_id,        p.date,          p.account_code,        p.account_name, p.reference,
                   p.description, amount_text(p.debit), amount_text(p.credit), p.source_type};
}

}  // namespace

std::optional<std::string> search_date(std::string_view token) {
  const std::string_view t = text::trim_white_space(token);
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') return std::string(t);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs one past the last character so that the final part is closed as well: "5/3/2024"
  // gives "5", "3" and "2024".
  for (std::size_t n = 0; n <= t.size(); ++n) {
    if (n == t.size() || t[n] == '/' || t[n] == '-') {
      parts.push_back(t.substr(start, n - start));
      start = n + 1;
    }
  }
  if (parts.size() != 3 || parts[2].size() != 4 || !all_digits(parts[2])) return std::nullopt;
  const int day = small_number(parts[0], 1, 31);
  const int month = small_number(parts[1], 1, 12);
  if (day == 0 || month == 0) return std::nullopt;
  return std::string(parts[2]) + "-" + two_digits(month) + "-" + two_digits(day);
}

SearchCriteria search_criteria(std::string_view query) {
  SearchCriteria c;
  // A range needs a date on both sides of ".."; otherwise the whole query goes through the token
  // loop, so text with two dots can still be a word.
  if (const std::size_t range = query.find(".."); range != std::string_view::npos) {
    auto from = search_date(query.substr(0, range));
    auto to = search_date(query.substr(range + 2));
    if (from && to) {
      c.from = std::move(from);
      c.to = std::move(to);
      return c;
    }
  }
  enum class Pending { None, From, To } pending = Pending::None;
  for (const std::string_view token : tokens_of(query)) {
    // The keyword holds for the next token only: in "from rent 01/03/2025" the word uses it up and
    // the date becomes a single day.
    const Pending before = std::exchange(pending, Pending::None);
    const std::string lowered = lower(token);
    if (lowered == "from" || lowered == "to") {
      pending = lowered == "from" ? Pending::From : Pending::To;
      continue;
    }
    if (auto date = search_date(token)) {
      if (before == Pending::From) c.from = std::move(date);
      else if (before == Pending::To) c.to = std::move(date);
      else c.dates.push_back(std::move(*date));
      continue;
    }
    if (auto amount = search_amount(token)) {
      c.amounts.push_back(*amount);
      if (all_digits(token)) c.accounts.emplace_back(token);
      continue;
    }
    // Single characters set no limit; a query of "x" alone leaves the criteria empty and matches
    // every posting.
    if (characters(token) >= 2) c.words.push_back(lowered);
  }
  return c;
}

SearchPage search_postings(const AnalysedLedger& ledger, std::string_view query, std::uint32_t page,
                           std::uint32_t page_size) {
  SearchPage out;
  out.page_size = page_size == 0 ? default_search_page_size : std::min(page_size, max_search_page_size);
  out.page = page == 0 ? 1 : page;
  const std::string_view trimmed = text::trim_white_space(query);
  if (trimmed.empty()) {
    out.notice = std::string(empty_query_notice);
    out.page = 1;
    return out;
  }
  const SearchCriteria criteria = search_criteria(trimmed);
  std::vector<std::string> account_keys;
  for (const std::string& token : criteria.accounts) account_keys.push_back(account_key(token));

  // One amount alone: only the postings under its cents can match.
  const Positions* candidates = nullptr;
  // Bare digits also add an account, so "R7" takes the index while "7" scans the ledger.
  const bool amount_alone = criteria.amounts.size() == 1 && criteria.accounts.empty() && criteria.words.empty() &&
                            criteria.dates.empty() && !criteria.from && !criteria.to;
  if (amount_alone) {
    // Without cents or an index entry, candidates stays null and the full scan below decides.
    if (auto cents = amount_cents(criteria.amounts.front().abs())) {
      const auto found = ledger.amount_index.find(*cents);
      if (found != ledger.amount_index.end()) candidates = &found->second;
    }
  }
  // Widened before multiplying, as a large page number would overflow 32 bits; page 3 of 50 starts
  // at match 100.
  const std::uint64_t first = (static_cast<std::uint64_t>(out.page) - 1) * out.page_size;
  const auto consider = [&](std::uint32_t at) {
    const AnalysedPosting& p = ledger.postings[at];
    if (!matches(p, criteria, account_keys)) return;
    // total counts matches before, on and after the page, so it doubles as the index of the
    // current match and the scan cannot stop once the page is full.
    if (out.total >= first && out.hits.size() < out.page_size) out.hits.push_back(hit_of(p));
    ++out.total;
  };
  if (candidates != nullptr) {
    // A posting with the same cents on both sides is listed twice in a row.
    std::optional<std::uint32_t> last;
    for (std::uint32_t at : *candidates) {
      if (last == at) continue;
      last = at;
      consider(at);
    }
  } else {
    for (std::uint32_t at = 0; at < ledger.postings.size(); ++at) consider(at);
  }
  out.notice = count_notice(out.total);
  return out;
}

}  // namespace ledvik::workpapers
