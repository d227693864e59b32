#pragma once
// The statement paper's look-up of one sampled line in the cleaned general
// ledger: every record with the line's reference, a notice saying what was
// found, and the GL analyser's other side and reversal for the first posting
// under that reference.
//
//   GlEntryAnalysis found = analyse_gl_entry_at(folder / cleaned_ledger_file_name, " INV-9 ");
//
// Every outcome is an answer: a ledger that cannot be read gives its notice
// and no legs. References are compared trimmed and case-sensitive.
//
// JSON (compact, members in this order):
//   GlEntryAnalysis {notice, reference, legs, contra?, reversal?}
//   GlEntryLeg      {accountCode, accountName, date, description, debit, credit}
// "?" marks a member left out when there is none.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "ledvik/core/records/record.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view no_reference_notice =
    "This line has no reference, so the general ledger cannot be searched by invoice number.";

struct GlEntryLeg {
  std::string account_code;
  std::string account_name;
  std::string date;
  std::string description;
  std::string debit;
  std::string credit;
  friend bool operator==(const GlEntryLeg&, const GlEntryLeg&) = default;
};

struct GlEntryAnalysis {
  std::string notice;
  std::string reference;
  std::vector<GlEntryLeg> legs;
  std::optional<ContraExplanation> contra;
  std::optional<ReversalExplanation> reversal;
  friend bool operator==(const GlEntryAnalysis&, const GlEntryAnalysis&) = default;
};

constexpr auto record_schema(records::For<GlEntryLeg>) {
  namespace r = records;
  using S = GlEntryLeg;
  return r::schema<S>("struct GlEntryLeg", r::Unknown::Ignore, r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text), r::required("date", &S::date, r::text),
                      r::required("description", &S::description, r::text),
                      r::required("debit", &S::debit, r::text), r::required("credit", &S::credit, r::text));
}

constexpr auto record_schema(records::For<GlEntryAnalysis>) {
  namespace r = records;
  using S = GlEntryAnalysis;
  return r::schema<S>("struct GlEntryAnalysis", r::Unknown::Ignore, r::required("notice", &S::notice, r::text),
                      r::required("reference", &S::reference, r::text),
                      r::required("legs", &S::legs, r::list(r::record<GlEntryLeg>)),
                      r::optional("contra", &S::contra, r::record<ContraExplanation>, r::Absent::Omit),
                      r::optional("reversal", &S::reversal, r::record<ReversalExplanation>, r::Absent::Omit));
}

// The lookup's sentence for a ledger it cannot read.
[[nodiscard]] std::string entry_lookup_refusal_notice(LedgerRefusal refusal);

// The look-up in the ledger file at `path`.
[[nodiscard]] GlEntryAnalysis analyse_gl_entry_at(const std::filesystem::path& path, std::string_view reference);

// The look-up in a decoded file and its analysed ledger; `reference` trimmed
// and not empty.
[[nodiscard]] GlEntryAnalysis analyse_gl_entry_in(const CleanedLedgerFile& file, const AnalysedLedger& ledger,
                                                  std::string_view reference);

}  // namespace ledvik::workpapers
