#include "services/source_services.hpp"

#include "mapping/layout_checks.hpp"
#include "mapping/population_utilities.hpp"

namespace ledvik::ledger_tidy {

namespace {

bool has_signed_role(const LayoutMapping& mapping) {
  return has_role(mapping.columns, AssignmentRole::signedAmount) ||
         has_role(mapping.columns, AssignmentRole::amountMagnitude) ||
         has_role(mapping.columns, AssignmentRole::sideIndicator);
}

SourceServices build_program_services() {
  SourceServices s;
  s.open_source_book = [](std::span<const std::uint8_t> bytes, std::string_view name) {
    return open_source(bytes, name);
  };
  s.record_source_path = [](OpenedSource&, const std::string&) {};
  s.legacy_facts = [](const OpenedSource&) -> std::optional<LegacyFacts> { return std::nullopt; };
  s.suggest_layout = [](const SourceSheet& sheet, const std::optional<std::string>&) {
    return blank_layout_mapping(sheet.name());
  };
  s.header_row_roles = [](const RowView& row) {
    std::vector<ColumnAssignment> roles;
    for (std::size_t c = 0; c < row.size(); ++c) {
      roles.push_back({static_cast<std::uint32_t>(c), AssignmentRole::ignore});
    }
    return roles;
  };
  s.suggest_amount_basis = [](const SourceSheet&, const LayoutMapping&) -> std::optional<AmountBasisChoice> {
    return std::nullopt;
  };
  s.continuation_column_shift = [](const SourceSheet&, const LayoutMapping&,
                                   const SourceSheet&) -> std::optional<std::uint32_t> { return std::nullopt; };
  s.legacy_proof_mapping = [](const core::AlignmentProof& proof) { return mapping_from_alignment_proof(proof); };
  s.legacy_layout_matches = [](const core::AlignmentProof& proof, const LayoutMapping& mapping) {
    LayoutMapping implied = mapping_from_alignment_proof(proof);
    implied.client_name = mapping.client_name;
    implied.year_end = mapping.year_end;
    return implied == mapping;
  };
  // Not wired yet: the legacy inspection and the population reading.
  return s;
}

}  // namespace

const SourceServices& program_source_services() {
  static const SourceServices services = build_program_services();
  return services;
}

bool is_unproved_legacy(const SourceServices& services, const OpenedSource& book) {
  if (!book.inspection_only) return false;
  std::optional<LegacyFacts> facts = services.legacy_facts ? services.legacy_facts(book) : std::nullopt;
  return !facts || !facts->proof;
}

LayoutMapping legacy_default_mapping(const std::vector<SourceSheet>& sheets) {
  LayoutMapping mapping = blank_layout_mapping("Legacy worksheet");
  mapping.kind = LayoutKind::sectionedByAccount;
  if (!sheets.empty()) {
    const SourceSheet& sheet = sheets.front();
    for (std::size_t r = 0; r < sheet.row_count() && r < 80; ++r) {
      RowView row = sheet.row(r);
      bool date = false, debit = false, credit = false;
      for (std::size_t c = 0; c < row.size(); ++c) {
        std::string_view t = row[c].text;
        date = date || t == "Date";
        debit = debit || t == "Debit";
        credit = credit || t == "Credit";
      }
      if (date && debit && credit) {
        mapping.header_row = row.number();
        break;
      }
    }
  }
  return mapping;
}

void reset_to_legacy_proposal(CleaningSession& session, const std::vector<SourceSheet>& sheets) {
  LayoutMapping proposal = legacy_default_mapping(sheets);
  proposal.client_name = session.mapping.client_name;
  proposal.year_end = session.mapping.year_end;
  session.mapping = std::move(proposal);
  session.population_confirmed = false;
  session.coordinate_version = 2;
  session.fate_overrides.clear();
}

bool needs_population_recheck(const SourceServices& services, const OpenedSource& book,
                              const LayoutMapping& mapping) {
  if (is_unproved_legacy(services, book)) return true;
  if (has_signed_role(mapping) || !mapping.included_sheets.empty()) return true;
  const SourceSheet* sheet = book.find_sheet(mapping.sheet_name);
  return sheet != nullptr && recognise_summary_totals(*sheet).has_value();
}

bool sheet_shows_content(const SourceSheet& sheet) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) return true;
    }
  }
  return false;
}

LayoutMapping blank_layout_mapping(std::string sheet_name) {
  LayoutMapping mapping;
  mapping.sheet_name = std::move(sheet_name);
  mapping.header_row = 1;
  mapping.kind = LayoutKind::flat;
  mapping.date_order = DateOrder::source;
  mapping.wraps = false;
  return mapping;
}

}  // namespace ledvik::ledger_tidy
