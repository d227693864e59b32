#pragma once
// The analysed ledger: the postings of one cleaned-ledger file in file order,
// each with the values the GL analyser's questions need (account key, exact
// debit and credit, whole cents), and the indexes built once over them.
//
//   std::shared_ptr<const AnalysedLedger> ledger = build_analysed_ledger(digest, facts, postings);
//   if (auto at = find_posting(*ledger, "p12")) posting_summary(ledger->postings[*at]);
//
// One ledger is kept for the whole process, keyed by the file's digest: a
// build for the digest already kept returns the kept ledger (shared, not
// copied), any other digest builds and keeps a new one. A ledger is never
// changed once built, so any number of commands read it without locking.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

// ---- What the loader hands over ------------------------------------------------

// The ledger-wide facts of the file (its amount basis and summary).
struct LedgerFacts {
  std::string currency;  // the ledger's currency label; empty without an amount basis
  std::optional<std::string> period_from;
  std::optional<std::string> period_to;
  std::optional<std::string> debit_total;
  std::optional<std::string> credit_total;
  std::optional<bool> balanced;
  std::optional<std::string> date_role;  // only when every record has the same one
  std::optional<std::string> read_on;    // the file's last write, local "YYYY-MM-DD"
};

// One record of the file as a posting; absent texts are empty.
struct LoadedPosting {
  std::string account_code;
  std::string account_name;
  std::string date;
  std::string reference;
  std::string description;
  std::string source_type;
  std::string contra_account;
  std::string transaction_number;
  std::string entered_by;
  std::string debit;  // amount texts as shown
  std::string credit;
  std::string sheet;
  std::string normalized_row_id;
  std::uint32_t source_row = 0;
};

// ---- The ledger ------------------------------------------------------------------

enum class Column : std::uint8_t { Debit, Credit };

struct AnalysedPosting {
  std::string posting_id;  // "p" and the position
  std::string account_code;
  std::string account_key;
  std::string account_name;
  std::string date;  // trimmed
  std::string reference;
  std::string reference_key;  // trimmed
  std::string description;
  std::string source_type;
  std::string sheet;
  std::uint32_t source_row = 0;
  std::string contra_account;  // trimmed
  std::string transaction_number;
  std::string entered_by;
  Decimal debit;
  Decimal credit;
  std::optional<std::int64_t> debit_cents;
  std::optional<std::int64_t> credit_cents;
  // Worked out once when the ledger is built: posting_amount, its whole
  // cents and posting_side.
  Decimal amount;
  std::optional<std::int64_t> amount_in_cents;
  Column side = Column::Debit;
};

// The key of the two amount-and-side indexes: a date or an account key, whole
// cents and the column.
struct AmountSideKey {
  std::string text;
  std::int64_t cents = 0;
  Column column = Column::Debit;
  friend bool operator==(const AmountSideKey&, const AmountSideKey&) = default;
};
struct AmountSideKeyHash {
  std::size_t operator()(const AmountSideKey& key) const noexcept;
};
struct KeyPairHash {
  std::size_t operator()(const std::pair<std::string, std::string>& pair) const noexcept;
};

using Positions = std::vector<std::uint32_t>;

struct AnalysedLedger {
  std::vector<AnalysedPosting> postings;
  LedgerFacts facts;
  std::string fingerprint;  // 64 lower-case hex digits of the file's SHA-256
  std::string first_date;   // smallest non-empty date, byte order; empty when none
  std::string last_date;
  std::unordered_map<std::string, Positions> reference_groups;  // non-empty reference keys
  std::unordered_map<std::string, Positions> account_groups;
  std::unordered_map<std::string, std::string> account_names;  // the first posting's name
  std::unordered_map<std::int64_t, Positions> amount_index;    // non-zero cents
  std::unordered_map<AmountSideKey, Positions, AmountSideKeyHash> date_amount_side;
  std::unordered_map<AmountSideKey, Positions, AmountSideKeyHash> account_amount_side;
  // Unordered pairs of two account keys (the smaller first) -> the balanced
  // reference groups of 2 to 50 postings that hold both.
  std::unordered_map<std::pair<std::string, std::string>, std::uint32_t, KeyPairHash> pair_counts;
};

// The most postings a reference group may hold and still count as one
// transaction; larger groups are batches.
inline constexpr std::size_t max_transaction_postings = 50;

// ---- Building and keeping ----------------------------------------------------------

// The kept ledger when `fingerprint` is the kept one's; otherwise a ledger
// built from the facts and postings, kept in its place.
[[nodiscard]] std::shared_ptr<const AnalysedLedger> build_analysed_ledger(std::string fingerprint, LedgerFacts facts,
                                                                          std::vector<LoadedPosting> postings);
// The same, with the facts and postings made by `make` only when a build is
// needed (a kept ledger is returned without them).
[[nodiscard]] std::shared_ptr<const AnalysedLedger> build_analysed_ledger(
    std::string fingerprint, const std::function<std::pair<LedgerFacts, std::vector<LoadedPosting>>()>& make);
// The same build without the keeping, for one ledger alone.
[[nodiscard]] AnalysedLedger analyse_ledger(std::string fingerprint, LedgerFacts facts,
                                            std::vector<LoadedPosting> postings);
// How many ledgers this process has built through build_analysed_ledger.
[[nodiscard]] std::uint64_t analysed_ledger_builds() noexcept;

// ---- Postings ------------------------------------------------------------------------

[[nodiscard]] std::optional<std::uint32_t> find_posting(const AnalysedLedger& ledger, std::string_view posting_id);
// |debit - credit|, or the common value when they are equal.
[[nodiscard]] Decimal posting_amount(const AnalysedPosting& posting);
// Whole cents, or none for a fraction of a cent or a value beyond 64 bits.
[[nodiscard]] std::optional<std::int64_t> amount_cents(const Decimal& amount);
// Credit side when the credit is greater than the debit, else debit side.
[[nodiscard]] Column posting_side(const AnalysedPosting& posting) noexcept;
[[nodiscard]] inline Column opposite(Column column) noexcept {
  return column == Column::Debit ? Column::Credit : Column::Debit;
}
// True when b comes after a: a later date, or the same date and a later source row.
[[nodiscard]] bool posting_is_later(const AnalysedPosting& a, const AnalysedPosting& b) noexcept;
// The sum of debit minus credit over the positions is exactly zero.
[[nodiscard]] bool positions_balance(const AnalysedLedger& ledger, const Positions& positions);
// Sum of debit minus credit over the positions; none when it does not fit.
[[nodiscard]] std::optional<Decimal> net_of(const AnalysedLedger& ledger, const Positions& positions);

// ---- Texts -------------------------------------------------------------------------

// An amount text as the analyser reads it: commas and spaces dropped; empty
// or unparsable text is zero.
[[nodiscard]] Decimal parse_amount_text(std::string_view text);
// The matching form of an account code.
[[nodiscard]] std::string account_key(std::string_view code);
// "" for zero, else two decimals with a leading "-" when negative.
[[nodiscard]] std::string amount_text(const Decimal& value);
// "R 1,234.50", "R -1,234,567.50", "LCY 80.00".
[[nodiscard]] std::string money_text(const Decimal& value, std::string_view currency);
// 1234567 -> "1,234,567".
[[nodiscard]] std::string grouped_count(std::uint64_t count);
// "28/02/2025" for 2025-02-28; "an unknown date" for ""; anything else as it is.
[[nodiscard]] std::string display_date(std::string_view date);
// The trimmed reference, else the account code and description.
[[nodiscard]] std::string posting_label(const AnalysedPosting& posting);
// A rough day count for how near two dates are.
[[nodiscard]] std::int64_t day_number(std::string_view date) noexcept;
[[nodiscard]] AnalyserPosting posting_summary(const AnalysedPosting& posting);

}  // namespace ledvik::workpapers
