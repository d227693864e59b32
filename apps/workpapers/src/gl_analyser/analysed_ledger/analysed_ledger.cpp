/*
 * Turns loaded postings into one read-only ledger with parsed amounts, folded account keys and
 * lookup indexes, and keeps the latest one for the whole process. A request with the kept
 * fingerprint gets the same ledger back; another fingerprint leads to a new build. Building fills
 * the postings first, then the groups and indexes, and last the account pair counts, which read
 * the reference groups. Groups and indexes hold positions in `postings`, so that vector must not
 * be reordered once they exist. The remaining functions find, compare, net and format postings.
 */
#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"

#include <atomic>
#include <charconv>
#include <functional>
#include <mutex>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// Relaxed order is enough because the number is only a count and no other data is published
// through it.
std::atomic<std::uint64_t> builds{0};

// The process's one kept ledger.
struct KeptLedger {
  // Guards `ledger`, both the pointer and the decision to rebuild. The ledger it points to is
  // const and can be read without the lock.
  std::mutex lock;
  std::shared_ptr<const AnalysedLedger> ledger;
};
KeptLedger& kept() {
  static KeptLedger k;
  return k;
}

// Files one posting under its amounts, signs kept. A blank side, or one that is not a whole number
// of cents, gets no entry. Called with rising positions, so each list stays in ledger order. A
// posting with 5.00 on both sides appears twice under amount 500, but once per column in the other
// two indexes.
void add_index_entries(AnalysedLedger& ledger, std::uint32_t i) {
  const AnalysedPosting& p = ledger.postings[i];
  const auto add = [&](const std::optional<std::int64_t>& cents, Column column) {
    if (!cents || *cents == 0) return;
    ledger.amount_index[*cents].push_back(i);
    // Undated postings are left out, otherwise they would all match each other on the empty date.
    if (!p.date.empty()) ledger.date_amount_side[AmountSideKey{p.date, *cents, column}].push_back(i);
    ledger.account_amount_side[AmountSideKey{p.account_key, *cents, column}].push_back(i);
  };
  add(p.debit_cents, Column::Debit);
  add(p.credit_cents, Column::Credit);
}

// Counts how often two accounts meet in a reference group that nets to zero. An account counts
// once per group however many lines it has: lines on A, B, A add one to (A, B), and three
// different accounts add one to each of three pairs.
void count_balanced_pairs(AnalysedLedger& ledger) {
  for (const auto& [reference, group] : ledger.reference_groups) {
    // A lone posting has no partner. The upper limit also bounds the work, since n accounts give
    // n(n-1)/2 pairs.
    if (group.size() < 2 || group.size() > max_transaction_postings) continue;
    if (!positions_balance(ledger, group)) continue;
    // The pointers refer to keys inside `ledger.postings`, which does not change during the count.
    std::vector<const std::string*> keys;
    for (std::uint32_t at : group) {
      const std::string& key = ledger.postings[at].account_key;
      bool seen = false;
      for (const std::string* k : keys) seen = seen || *k == key;
      if (!seen) keys.push_back(&key);
    }
    for (std::size_t a = 0; a < keys.size(); ++a) {
      for (std::size_t b = a + 1; b < keys.size(); ++b) {
        // The smaller key goes first, so both orders of two accounts share one counter. A lookup
        // in `pair_counts` has to order its keys the same way.
        auto pair = *keys[a] < *keys[b] ? std::pair(*keys[a], *keys[b]) : std::pair(*keys[b], *keys[a]);
        ++ledger.pair_counts[std::move(pair)];
      }
    }
  }
}

}  // namespace

std::size_t AmountSideKeyHash::operator()(const AmountSideKey& key) const noexcept {
  std::size_t h = std::hash<std::string>{}(key.text);
  h ^= std::hash<std::int64_t>{}(key.cents) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h ^ static_cast<std::size_t>(key.column);
}

// The mix depends on order, so (a, b) and (b, a) are different keys to the map.
std::size_t KeyPairHash::operator()(const std::pair<std::string, std::string>& pair) const noexcept {
  std::size_t h = std::hash<std::string>{}(pair.first);
  return h ^ (std::hash<std::string>{}(pair.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// ---- Building -------------------------------------------------------------------

AnalysedLedger analyse_ledger(std::string fingerprint, LedgerFacts facts, std::vector<LoadedPosting> postings) {
  AnalysedLedger ledger;
  ledger.facts = std::move(facts);
  ledger.fingerprint = std::move(fingerprint);
  ledger.postings.reserve(postings.size());
  for (std::size_t n = 0; n < postings.size(); ++n) {
    LoadedPosting& in = postings[n];
    AnalysedPosting p;
    // The id is the posting's position; find_posting relies on this.
    p.posting_id = "p" + std::to_string(n);
    // The key is taken before the next line moves the code away. The trimmed reference key is
    // likewise made before the reference itself is moved.
    p.account_key = account_key(in.account_code);
    p.account_code = std::move(in.account_code);
    p.account_name = std::move(in.account_name);
    p.date = trimmed(in.date);
    p.reference_key = trimmed(in.reference);
    p.reference = std::move(in.reference);
    p.description = std::move(in.description);
    p.source_type = std::move(in.source_type);
    p.sheet = std::move(in.sheet);
    p.source_row = in.source_row;
    p.contra_account = trimmed(in.contra_account);
    p.transaction_number = trimmed(in.transaction_number);
    p.entered_by = trimmed(in.entered_by);
    p.debit = parse_amount_text(in.debit);
    p.credit = parse_amount_text(in.credit);
    p.debit_cents = amount_cents(p.debit);
    p.credit_cents = amount_cents(p.credit);
    // Amount and side are worked out from the parsed debit and credit, so those must be set first.
    p.amount = posting_amount(p);
    p.amount_in_cents = amount_cents(p.amount);
    p.side = posting_side(p);
    ledger.postings.push_back(std::move(p));
  }
  for (std::uint32_t i = 0; i < ledger.postings.size(); ++i) {
    const AnalysedPosting& p = ledger.postings[i];
    if (!p.reference_key.empty()) ledger.reference_groups[p.reference_key].push_back(i);
    ledger.account_groups[p.account_key].push_back(i);
    // The first name seen for a key stays; later spellings do not replace it.
    ledger.account_names.try_emplace(p.account_key, p.account_name);
    add_index_entries(ledger, i);
    if (!p.date.empty()) {
      // Dates are compared as text, which puts yyyy-mm-dd in calendar order.
      if (ledger.first_date.empty() || p.date < ledger.first_date) ledger.first_date = p.date;
      if (p.date > ledger.last_date) ledger.last_date = p.date;
    }
  }
  count_balanced_pairs(ledger);
  return ledger;
}

std::shared_ptr<const AnalysedLedger> build_analysed_ledger(std::string fingerprint, LedgerFacts facts,
                                                            std::vector<LoadedPosting> postings) {
  // The facts and postings are moved only if the other overload calls the function, which happens
  // when the fingerprint is not the kept one.
  return build_analysed_ledger(std::move(fingerprint), [&] { return std::pair(std::move(facts), std::move(postings)); });
}

std::shared_ptr<const AnalysedLedger> build_analysed_ledger(
    std::string fingerprint, const std::function<std::pair<LedgerFacts, std::vector<LoadedPosting>>()>& make) {
  KeptLedger& k = kept();
  // Held through `make` and the whole build, so callers asking for the same new fingerprint
  // together cause one build and the rest wait for it. `make` must not ask for a ledger itself, as
  // the lock cannot be taken twice by one thread.
  std::lock_guard guard(k.lock);
  if (k.ledger && k.ledger->fingerprint == fingerprint) return k.ledger;
  // Letting go before `make` runs avoids holding two ledgers in memory when nobody else uses the
  // old one. If `make` throws, nothing is kept and the next call builds afresh.
  k.ledger.reset();  // the old ledger lives on with its holders only
  auto [facts, postings] = make();
  auto built = std::make_shared<const AnalysedLedger>(
      analyse_ledger(std::move(fingerprint), std::move(facts), std::move(postings)));
  builds.fetch_add(1, std::memory_order_relaxed);
  k.ledger = built;
  return built;
}

std::uint64_t analysed_ledger_builds() noexcept { return builds.load(std::memory_order_relaxed); }

// ---- Postings -------------------------------------------------------------------

std::optional<std::uint32_t> find_posting(const AnalysedLedger& ledger, std::string_view posting_id) {
  // Ids are "p" and the position, so the id names the one place it can be.
  if (posting_id.size() < 2 || posting_id[0] != 'p') return std::nullopt;
  std::uint32_t at = 0;
  const char* end = posting_id.data() + posting_id.size();
  const auto [stop, error] = std::from_chars(posting_id.data() + 1, end, at);
  // Refuses a number too large for the type, trailing characters as in "p12x", and positions past
  // the end.
  if (error != std::errc() || stop != end || at >= ledger.postings.size()) return std::nullopt;
  // Catches other spellings of a valid number: "p007" reads as 7, but the posting there is called
  // "p7".
  if (ledger.postings[at].posting_id != posting_id) return std::nullopt;
  return at;
}

Decimal posting_amount(const AnalysedPosting& posting) {
  // Equal sides give that amount rather than their difference, so 5.00 against 5.00 counts as 5.00
  // and not as zero.
  if (posting.debit == posting.credit) return posting.debit;
  auto difference = posting.debit.checked_sub(posting.credit);
  // Two amounts whose difference cannot be held: the larger stands for it.
  if (!difference) return posting.debit > posting.credit ? posting.debit.abs() : posting.credit.abs();
  return difference->abs();
}

std::optional<std::int64_t> amount_cents(const Decimal& amount) {
  auto cents = amount.to_cents_exact();
  if (!cents) return std::nullopt;
  return *cents;
}

// A tie, including two zeros, counts as debit. A negative debit with no credit falls on the credit
// side, since 0 is greater than -5.
Column posting_side(const AnalysedPosting& posting) noexcept {
  return posting.credit > posting.debit ? Column::Credit : Column::Debit;
}

// True when `a` comes before `b`: by date text first, then by source row within a date. An empty
// date sorts before all others.
bool posting_is_later(const AnalysedPosting& a, const AnalysedPosting& b) noexcept {
  if (b.date != a.date) return b.date > a.date;
  return a.source_row < b.source_row;
}

// Debits less credits, zero for no positions. Nothing is returned as soon as one step cannot be
// held, even if later postings would bring the sum back into range.
std::optional<Decimal> net_of(const AnalysedLedger& ledger, const Positions& positions) {
  Decimal net;
  for (std::uint32_t at : positions) {
    const AnalysedPosting& p = ledger.postings[at];
    auto with_debit = net.checked_add(p.debit);
    if (!with_debit) return std::nullopt;
    auto with_credit = with_debit->checked_sub(p.credit);
    if (!with_credit) return std::nullopt;
    net = *with_credit;
  }
  return net;
}

// A net that cannot be worked out counts as not balanced.
bool positions_balance(const AnalysedLedger& ledger, const Positions& positions) {
  auto net = net_of(ledger, positions);
  return net && net->is_zero();
}

// ---- Texts ----------------------------------------------------------------------

Decimal parse_amount_text(std::string_view text) {
  // Commas and spaces are taken as grouping marks, so "1,234.50" and "1 234.50" both read as
  // 1234.50. Blank and unreadable texts both give zero, and the caller cannot tell them apart.
  const std::string_view kept_text = text::trim_white_space(text);
  std::string plain;
  plain.reserve(kept_text.size());
  for (char c : kept_text) {
    if (c != ',' && c != ' ') plain.push_back(c);
  }
  if (plain.empty()) return Decimal();
  auto value = Decimal::parse(plain);
  return value ? *value : Decimal();
}

std::string account_key(std::string_view code) { return text::fold_match_text(code, text::MatchFold::Compact); }

namespace {
// The value cut to whole cents (half to even) as "digits.dd", without its sign.
std::string two_decimals_unsigned(const Decimal& value) {
  // Half to even sends 0.125 to 0.12 and 0.135 to 0.14. Widening then pads 5.5 to "5.50"; if that
  // fails, the rounded text is used as it is.
  Decimal cut = value.abs().round_dp(2, RoundingMode::HalfEven);
  auto widened = cut.with_scale(2);
  std::string text = widened ? widened->to_text() : cut.to_text();
  if (text.find('.') == std::string::npos) text += ".00";
  return text;
}
}  // namespace

std::string amount_text(const Decimal& value) {
  if (value.is_zero()) return "";
  std::string digits = two_decimals_unsigned(value);
  if (digits == "0.00") return "0.00";  // a sub-cent amount is not blank
  // The sign is put back here because the digits were made from the absolute value: -1234.5 gives
  // "-1234.50". A value such as -0.004 has already left as "0.00", without a sign.
  return (value.is_negative() ? "-" : "") + digits;
}

std::string money_text(const Decimal& value, std::string_view currency) {
  const std::string digits = two_decimals_unsigned(value);
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "00" : digits.substr(point + 1);
  std::string grouped;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    // A comma goes in wherever the digits still to come are a multiple of three, but not at the
    // front: 1234567 becomes 1,234,567 and 123456 becomes 123,456.
    if (n > 0 && (whole.size() - n) % 3 == 0) grouped.push_back(',');
    grouped.push_back(whole[n]);
  }
  std::string out = currency == "LCY" ? "LCY " : "R ";
  // The sign stands between the currency and the digits, as in "R -1,234.50", and is dropped when
  // the value rounds to zero.
  if (value.is_negative() && digits != "0.00") out += "-";
  return out + grouped + "." + fraction;
}

std::string grouped_count(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t n = 0; n < digits.size(); ++n) {
    if (n > 0 && (digits.size() - n) % 3 == 0) out.push_back(',');
    out.push_back(digits[n]);
  }
  return out;
}

std::string display_date(std::string_view date) {
  if (date.empty()) return "an unknown date";
  // Only the length and the two dashes are checked. 2025-01-05 becomes 05/01/2025, and a text of
  // another shape is shown unchanged.
  if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
    return std::string(date.substr(8, 2)) + "/" + std::string(date.substr(5, 2)) + "/" + std::string(date.substr(0, 4));
  }
  return std::string(date);
}

std::string posting_label(const AnalysedPosting& posting) {
  std::string reference = trimmed(posting.reference);
  if (!reference.empty()) return reference;
  // Trimming the joined text leaves just the account code when there is no description.
  return trimmed(posting.account_code + " " + posting.description);
}

namespace {
// A signed decimal number, or 0 when the part is not one.
std::int64_t date_part(std::string_view part) noexcept {
  bool negative = false;
  if (!part.empty() && (part[0] == '+' || part[0] == '-')) {
    negative = part[0] == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::int64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    // The caller passes at most four characters, so the value cannot overflow.
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}
}  // namespace

// Gives a number that rises with the date, treating every month as 31 days and a year as 12 * 31 =
// 372. 2025-01-05 gives 753300 + 31 + 5 = 753336. Differences are therefore not always calendar
// days: from 28 February to 1 March is 4. A text shorter than ten characters gives 0.
std::int64_t day_number(std::string_view date) noexcept {
  if (date.size() < 10) return 0;
  return date_part(date.substr(0, 4)) * 372 + date_part(date.substr(5, 2)) * 31 + date_part(date.substr(8, 2));
}

AnalyserPosting posting_summary(const AnalysedPosting& posting) {
  // The values are matched to fields by position, so their order must follow AnalyserPosting; two
  // swapped texts would still compile.
  return AnalyserPosting{posting.posting_id,  posting.account_code, posting.account_name,   posting.date,
                        posting.reference,   posting.description,  amount_text(posting.debit),
                        amount_text(posting.credit), posting.sheet, posting.source_row, posting.source_type};
}

}  // namespace ledvik::workpapers
