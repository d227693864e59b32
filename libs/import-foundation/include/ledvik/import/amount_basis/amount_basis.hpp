#pragma once
// Amount bases and the typed amount evidence of every posting.
//
// A ledger export states its amounts in physical columns: Debit and Credit,
// perhaps a running balance, perhaps a Currency column that denominates plain
// Debit and Credit. An `AmountBasis` records which columns were chosen;
// `check_amount_basis` refuses a basis that its own headings do not prove, and
// `check_amount_evidence` refuses a posting whose raw cells do not give the
// packet's amounts unchanged. Nothing is converted, scaled or inferred.
//
//   if (auto r = check_amount_basis(basis); !r) return fail(r.error());
//   for (const auto& posting : postings) {
//     LEDVIK_TRY_VOID(check_amount_evidence(posting.evidence, basis, posting.source, ...));
//     LEDVIK_TRY_VOID(reserve_evidence_budget(budget, posting_bytes));
//   }
//
// Every check returns the first failing message, the sentence shown to the
// user, and changes nothing. Headings are compared in the form of
// `normalise_amount_heading` (white space collapsed, ASCII lower case).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

// ---- Fixed texts and limits ---------------------------------------------------

using core::interchange::amount_basis_version;

// The one reason a Currency-column basis may give.
inline constexpr std::string_view currency_column_selection_reason =
    "Plain Debit and Credit are denominated by the Currency column, which reads ZAR on every row "
    "that has an amount. The amounts are ZAR as shown. Nothing is converted and functional "
    "currency is not inferred.";

inline constexpr std::size_t max_amount_heading_bytes = 256;
inline constexpr std::uint32_t max_amount_column = 511;
inline constexpr std::size_t max_evidence_cells = 512;
inline constexpr std::uint32_t max_source_row = 1048576;
inline constexpr std::size_t max_basis_fingerprint_bytes = 128;
inline constexpr std::size_t max_basis_sheet_bytes = 128;
inline constexpr std::uint64_t retained_evidence_limit = 134217728;  // 128 MiB

// ---- Records ----------------------------------------------------------------

// The selected amount basis of one source sheet: the record the interchange
// packet carries, checked here against its own headings.
using AmountBasis = core::interchange::AmountBasis;

enum class AmountHeadingRole : std::uint8_t { Debit, Credit, Cumulative };

// "debit", "credit", "cumulative".
[[nodiscard]] std::string_view amount_heading_role_name(AmountHeadingRole role) noexcept;

// The currency and units a heading states: (ZAR), (LCY, units), "Debit ZAR".
struct HeadingQualifier {
  std::string currency;              // "ZAR" or "LCY"
  std::optional<std::string> units;  // "units"
  friend bool operator==(const HeadingQualifier&, const HeadingQualifier&) = default;
};

// Where a posting says it was read, and the amounts its packet states.
struct PostingSource {
  core::NativeFingerprint fingerprint;
  std::string sheet;
  std::uint32_t row = 0;
};
struct PacketAmounts {
  std::string debit;
  std::string credit;
  std::string signed_amount;
};

// Bytes of typed evidence retained for one source.
struct EvidenceBudget {
  std::uint64_t used = 0;
  std::uint64_t per_posting = 0;  // the basis, charged again for every posting
  std::uint64_t limit = retained_evidence_limit;
};

// ---- Headings -----------------------------------------------------------------

[[nodiscard]] std::optional<AmountHeadingRole> amount_heading_role(std::string_view heading);
[[nodiscard]] std::optional<HeadingQualifier> amount_heading_qualifier(std::string_view heading);
// The role's heading with no currency or units: Debit, Debit amount, Credits.,
// Debit (if avail).
[[nodiscard]] bool is_plain_amount_heading(std::string_view heading, AmountHeadingRole role);
[[nodiscard]] bool is_currency_heading(std::string_view heading);
[[nodiscard]] bool is_amount_metadata_heading(std::string_view heading);

// ---- Checks -------------------------------------------------------------------

[[nodiscard]] Result<void> check_amount_basis(const AmountBasis& basis);

[[nodiscard]] Result<void> check_amount_evidence(const core::AmountEvidence& evidence,
                                                 const AmountBasis& basis,
                                                 const PostingSource& source,
                                                 const PacketAmounts& amounts);

// Charges the basis and one posting's bytes; refuses a total above the limit.
[[nodiscard]] Result<void> reserve_evidence_budget(EvidenceBudget& budget,
                                                   std::uint64_t posting_bytes);

// The digest is 64 lower-case hex digits, the native fingerprint 1 to 16
// without a leading zero (except "0").
[[nodiscard]] Result<void> check_source_identity_form(const core::SourceIdentity& identity);

}  // namespace ledvik::import
