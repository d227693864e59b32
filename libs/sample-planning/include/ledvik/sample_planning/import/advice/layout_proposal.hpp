#pragma once
// Advice on how one ledger worksheet is laid out.
//
// `propose_import_layout` picks the heading row, places the recognised
// columns, names the amount layout, says where each posting's account comes
// from, whether transactions wrap onto a second row and where a cumulative
// balance restarts. Every conclusion is an observation in plain English; what
// it will not guess is an unresolved point for the user. It never fails.
//
//   LayoutProposal p = propose_import_layout(sheet);
//   LEDVIK_TRY(std::string json, ledvik::records::to_compact_text(p));
//
// JSON: {sheetName, headerRow|null, accountAssignment, rowJoin, amount|null,
// columns, accountBoundaries? (left out when empty), confidence,
// observations, unresolved}.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/advice/cell_values.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning {

enum class ProposalConfidence : std::uint8_t { High, Medium, Low };
inline constexpr auto proposal_confidence_codec = records::enumeration<ProposalConfidence>(
    "enum ProposalConfidence", "high", "medium", "low");

struct LayoutProposal {
  std::string sheet_name;
  std::optional<std::uint32_t> header_row;
  AccountAssignment account_assignment;
  RowJoin row_join;
  std::optional<AmountMapping> amount;
  std::map<std::string, std::uint64_t> columns;
  std::vector<std::uint32_t> account_boundaries;
  ProposalConfidence confidence = ProposalConfidence::Low;
  std::vector<std::string> observations;
  std::vector<std::string> unresolved;
  friend bool operator==(const LayoutProposal&, const LayoutProposal&) = default;
};

constexpr auto record_schema(records::For<LayoutProposal>) {
  using P = LayoutProposal;
  namespace r = records;
  return r::schema<P>(
      "struct LayoutProposal", r::Unknown::Ignore, r::required("sheetName", &P::sheet_name, r::text),
      r::optional("headerRow", &P::header_row, r::u32, r::Absent::WriteNull),
      r::required("accountAssignment", &P::account_assignment, account_assignment_codec),
      r::required("rowJoin", &P::row_join, row_join_codec),
      r::optional("amount", &P::amount, amount_mapping_codec, r::Absent::WriteNull),
      r::required("columns", &P::columns, r::text_map(r::u64)),
      r::defaulted_list("accountBoundaries", &P::account_boundaries, r::u32, r::Absent::Omit),
      r::required("confidence", &P::confidence, proposal_confidence_codec),
      r::required("observations", &P::observations, r::list(r::text)),
      r::required("unresolved", &P::unresolved, r::list(r::text)));
}

[[nodiscard]] LayoutProposal propose_import_layout(const workbook::SourceSheet& sheet);

// After removing every ',', ' ', 'R', '(', ')' and '-': non-empty and only
// ASCII digits and '.'.
[[nodiscard]] bool looks_numeric(std::string_view text);
// Trimmed text non-blank and not `looks_numeric`.
[[nodiscard]] bool is_label_cell(std::string_view text);

}  // namespace ledvik::sample_planning
