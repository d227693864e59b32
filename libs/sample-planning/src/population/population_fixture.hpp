/*
 * Builds population inputs in memory, so a test needs no workbook. A row is filled from a few
 * strings, line() turns such a row into the population's own line record, and import_of() wraps a
 * list of rows as one import. Rows and import carry the same workbook fingerprint, "wb1", and
 * sheet name, "GL", so they agree on their source; change one only together with the other.
 * definition() gives a request over the full general ledger with no control total to compare.
 */
#pragma once
// Small imports for the population tests: rows named by their row number,
// row id, journal, account and debit or credit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::fixture {

struct RowSpec {
  std::uint32_t number = 2;
  std::string id;
  std::optional<std::string> journal;
  std::optional<std::string> account;
  std::optional<std::string> debit;   // "0" when only a credit is given
  std::optional<std::string> credit;  // "0" when only a debit is given
  RowClassification classification = RowClassification::Ready;
  std::string date = "2024-01-05";
};

// A row dated 2024-01-05 with a normalised amount when a debit or a credit
// is given: a lone credit is signed negative, otherwise the signed amount is
// the debit as written.
inline ImportedRow row(std::uint32_t number, std::string id, std::optional<std::string> journal,
                       std::optional<std::string> account, std::optional<std::string> debit,
                       std::optional<std::string> credit = std::nullopt,
                       RowClassification classification = RowClassification::Ready) {
  // The arguments are moved into s, so from here on only s may be read; the parameters it took are
  // spent.
  const RowSpec s{number, std::move(id), std::move(journal), std::move(account),
                  std::move(debit), std::move(credit), classification, "2024-01-05"};
  ImportedRow r;
  r.identity.workbook_fingerprint.hex = "wb1";
  r.identity.sheet_name = "GL";
  r.identity.original_row_number = s.number;
  // An empty id becomes "r" plus the row number, so row 3 gets "r3".
  r.identity.normalized_row_id = s.id.empty() ? "r" + std::to_string(s.number) : s.id;
  r.normalized.journal_number = s.journal;
  r.normalized.account_code = s.account;
  if (!s.date.empty()) r.normalized.dates = {{DateRole::Transaction, s.date}};
  if (s.debit || s.credit) {
    const std::string debit_text = s.debit.value_or("0");
    const std::string credit_text = s.credit.value_or("0");
    // A debit wins when both sides are given, with no netting: debit 10 and credit 4 give a signed
    // amount of 10. A credit of 5 alone gives "-5" signed, "5" unsigned, debit "0" and credit "5".
    const bool is_credit = s.credit.has_value() && !s.debit.has_value();
    r.normalized.amount = NormalizedAmount{SignConvention::DebitPositive,
                                           is_credit ? "-" + credit_text : debit_text,
                                           is_credit ? credit_text : debit_text, debit_text,
                                           credit_text};
  }
  r.classification = s.classification;
  return r;
}

// The plain strings arrive in row() as present values, so an empty journal or account is an empty
// text here, not an absent one. The row is always Ready.
inline PopulationLine line(std::uint32_t number, std::string id, std::string journal,
                           std::string account, std::string debit) {
  const ImportedRow r = row(number, std::move(id), std::move(journal), std::move(account),
                            std::move(debit));
  return PopulationLine{r.identity, r.normalized, r.issues, r.user_exclusion_decision.to_optional(),
                        r.structural_inclusion_override.to_optional(), r.classification};
}

// Rows are taken as given, in their order, with no check for repeated ids or numbers.
inline ImportResult import_of(std::vector<ImportedRow> rows,
                              SamplingUnitKind unit = SamplingUnitKind::Line) {
  ImportResult i;
  i.workbook_fingerprint = "wb1";
  i.sheet_name = "GL";
  i.header_row = 1;
  i.mapping_fingerprint = "m1";
  i.mapped_fields = {MappedField{MappedFieldKind::AccountCode, {}},
                     MappedField{MappedFieldKind::DebitAmount, {}}};
  i.requirements.sampling_unit = unit;
  i.rows = SharedRows(std::move(rows));
  return i;
}

inline PopulationDefinition definition(SamplingUnitKind unit = SamplingUnitKind::Line,
                                       SignScope sign = SignScope::All,
                                       std::vector<std::string> codes = {}) {
  PopulationDefinition d;
  d.sampling_unit = unit;
  d.source_scope = SourceScope::FullGeneralLedger;
  d.control_total = ControlTotalUnavailable{};
  d.account_codes = std::move(codes);
  d.sign_scope = sign;
  return d;
}

}  // namespace ledvik::sample_planning::fixture
