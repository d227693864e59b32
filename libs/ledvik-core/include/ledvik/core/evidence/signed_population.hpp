#pragma once
// Signed populations: every signed amount imported from one CSV source, with
// the basis that says how its columns were read.
//
//   AmountColumn       {column, header}
//   SignedConvention   "debitPositiveCreditNegative"
//                    | {"magnitudeDebitCreditIndicator": {"indicator": AmountColumn}}
//   SignedAmountBasis  {version, sourceFingerprint, sourceDigest, sourceSheet,
//                       headerRow, amount, convention, currency, denomination,
//                       selectionReason}
//   SignedPopulation   {signedAmountBasis, occurrences, sourcePath}
//
// Keys in written order; every member required and not null; unknown members
// refused. Each record (the indicator's body too) also reads from an array of
// exactly its values in written order. The convention also reads
// {"debitPositiveCreditNegative": null};
// the bare string "magnitudeDebitCreditIndicator" is refused (it needs its
// indicator). Whether a basis is supported and agrees with its occurrences and
// source bytes is for the signed-evidence checks, not for these readers.
//
// The stored-row operations read `normalized.accountCode` and
// `normalized.sourceSignedOccurrence` of an imported row and leave rows unchanged.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

// ---- Records ----------------------------------------------------------------

struct AmountColumn {
  std::uint32_t column = 0;  // from 0
  std::string header;
  friend bool operator==(const AmountColumn&, const AmountColumn&) = default;
};

// The signed amount is the amount column as it stands.
struct DebitPositiveCreditNegative {
  friend bool operator==(const DebitPositiveCreditNegative&,
                         const DebitPositiveCreditNegative&) = default;
};
// The amount column holds a magnitude; the indicator column says debit or credit.
struct MagnitudeDebitCreditIndicator {
  AmountColumn indicator;
  friend bool operator==(const MagnitudeDebitCreditIndicator&,
                         const MagnitudeDebitCreditIndicator&) = default;
};
using SignedConvention = std::variant<DebitPositiveCreditNegative, MagnitudeDebitCreditIndicator>;

struct SignedAmountBasis {
  std::string version;
  NativeFingerprint source_fingerprint;
  SourceDigest source_digest;
  std::string source_sheet;
  std::uint32_t header_row = 0;  // from 1
  AmountColumn amount;
  SignedConvention convention;
  std::string currency;
  AmountColumn denomination;
  std::string selection_reason;
  friend bool operator==(const SignedAmountBasis&, const SignedAmountBasis&) = default;
};

struct SignedPopulation {
  SignedAmountBasis signed_amount_basis;
  std::vector<SignedOccurrence> occurrences;
  std::string source_path;
  friend bool operator==(const SignedPopulation&, const SignedPopulation&) = default;
};

// ---- Schemas ------------------------------------------------------------------

constexpr auto record_schema(records::For<AmountColumn>) {
  return records::positional_schema<AmountColumn>(
      "struct AmountColumn", records::Unknown::Refuse,
      records::required("column", &AmountColumn::column, records::u32),
      records::required("header", &AmountColumn::header, records::text));
}

constexpr auto record_schema(records::For<DebitPositiveCreditNegative>) {
  return records::schema<DebitPositiveCreditNegative>(
      "unit variant SignedConvention::DebitPositiveCreditNegative", records::Unknown::Refuse);
}

constexpr auto record_schema(records::For<MagnitudeDebitCreditIndicator>) {
  return records::positional_schema<MagnitudeDebitCreditIndicator>(
      "struct variant SignedConvention::MagnitudeDebitCreditIndicator", records::Unknown::Refuse,
      records::required("indicator", &MagnitudeDebitCreditIndicator::indicator,
                        records::record<AmountColumn>));
}

inline constexpr auto signed_convention_codec = records::externally_tagged<SignedConvention>(
    "enum SignedConvention",
    records::unit_variant<DebitPositiveCreditNegative>("debitPositiveCreditNegative"),
    records::struct_variant<MagnitudeDebitCreditIndicator>("magnitudeDebitCreditIndicator"));

constexpr auto record_schema(records::For<SignedAmountBasis>) {
  using B = SignedAmountBasis;
  return records::positional_schema<B>(
      "struct SignedAmountBasis", records::Unknown::Refuse,
      records::required("version", &B::version, records::text),
      records::required("sourceFingerprint", &B::source_fingerprint,
                        records::hex_text<NativeFingerprint>),
      records::required("sourceDigest", &B::source_digest, records::record<SourceDigest>),
      records::required("sourceSheet", &B::source_sheet, records::text),
      records::required("headerRow", &B::header_row, records::u32),
      records::required("amount", &B::amount, records::record<AmountColumn>),
      records::required("convention", &B::convention, signed_convention_codec),
      records::required("currency", &B::currency, records::text),
      records::required("denomination", &B::denomination, records::record<AmountColumn>),
      records::required("selectionReason", &B::selection_reason, records::text));
}

constexpr auto record_schema(records::For<SignedPopulation>) {
  using P = SignedPopulation;
  return records::positional_schema<P>("struct SignedPopulation", records::Unknown::Refuse,
                            records::required("signedAmountBasis", &P::signed_amount_basis,
                                              records::record<SignedAmountBasis>),
                            records::required("occurrences", &P::occurrences,
                                              records::list(records::record<SignedOccurrence>)),
                            records::required("sourcePath", &P::source_path, records::text));
}

// ---- Records as values ----------------------------------------------------------

[[nodiscard]] Result<SignedPopulation> signed_population_from_value(const json::Value& value);
[[nodiscard]] json::Value signed_population_to_value(const SignedPopulation& population);
[[nodiscard]] Result<SignedAmountBasis> signed_amount_basis_from_value(const json::Value& value);
[[nodiscard]] json::Value signed_amount_basis_to_value(const SignedAmountBasis& basis);
[[nodiscard]] Result<AmountColumn> amount_column_from_value(const json::Value& value);
[[nodiscard]] json::Value amount_column_to_value(const AmountColumn& column);

// ---- Stored signed rows ---------------------------------------------------------

// Copies of the rows whose `normalized.accountCode` is a text equal, byte for
// byte, to one of `codes` (searched from the start), in row order.
[[nodiscard]] std::vector<json::Value> rows_with_account_codes(std::span<const json::Value> rows,
                                                               std::span<const std::string> codes);
// The same with `codes` in ascending byte order, searched by halving. The
// caller makes sure the list is sorted.
[[nodiscard]] std::vector<json::Value> rows_with_sorted_account_codes(
    std::span<const json::Value> rows, std::span<const std::string> sorted_codes);

// The elements of a scope's `accountCodes` array, each a non-empty text, or
// `message` at the first element that is not.
[[nodiscard]] Result<std::vector<std::string>> read_scope_codes(
    std::span<const json::Value> elements, std::string_view message);

// Every row's `normalized.sourceSignedOccurrence` read exactly, in row order
// (null stands for a missing one), or the first failure.
[[nodiscard]] Result<std::vector<SignedOccurrence>> read_row_signed_occurrences(
    std::span<const json::Value> rows);

}  // namespace ledvik::core
