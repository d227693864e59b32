#include "paper/paper_kinds.hpp"

#include <array>

#include "ledvik/sample_planning/sample_transfer/sample_destinations.hpp"

namespace ledvik::workpapers {

namespace {

// What the shell's kind table does not already hold, by kind number.
struct KindTexts {
  std::string_view destination;
  std::string_view section_noun;
  std::string_view section_noun_title;
  std::string_view work_programme;
  std::string_view catalogue_schema;
  std::string_view default_reference;
  std::string_view default_title;
  std::string_view sample_template_noun;
  std::string_view indefinite_article;
};

constexpr std::array<KindTexts, 8> kind_texts{{
    {"revenue", "revenue", "Revenue", "Revenue Work Programme", "ledvik.revenueProcedures.v1", "700",
     "Revenue occurrence", "Revenue", "a"},
    {"other-income", "other income", "Other income", "Other Income Work Programme",
     "ledvik.otherIncomeProcedures.v1", "730", "Operating income", "Other income", "an"},
    {"investment-income", "investment income", "Investment income", "Investment Income Work Programme",
     "ledvik.investmentIncomeProcedures.v1", "770", "Investment income", "Investment income", "an"},
    {"operating-gains", "operating gains and losses", "Operating gains and losses",
     "Operating Gains and Losses Work Programme", "ledvik.operatingGainsProcedures.v1", "741",
     "Operating gains (losses)", "Operating gains", "an"},
    {"finance-cost", "finance costs", "Finance costs", "Finance Costs Work Programme",
     "ledvik.financeCostProcedures.v1", "775", "Finance costs", "Finance cost", "a"},
    {"cost-of-sales", "cost of sales", "Cost of sales", "Cost of Sales Work Programme",
     "ledvik.costOfSalesProcedures.v1", "", "Cost of sales", "Cost of sales", "a"},
    {"operating-expenses", "operating expenses", "Operating expenses", "Operating Expenses Work Programme",
     "ledvik.operatingExpensesProcedures.v1", "", "Operating expenses", "Operating expenses", "a"},
    {"ppe", "property, plant and equipment", "Property, plant and equipment",
     "Property, Plant and Equipment Work Programme", "ledvik.ppeProcedures.v1", "305",
     "Property, plant and equipment", "Property, plant and equipment", "a"},
}};

// The file names made from the destination ("<d>-paper.json", ...), kept as
// static texts because the descriptor's fields are views.
struct KindFiles {
  std::string_view paper_file;
  std::string_view catalogue_export_name;
  std::string_view firm_library_file;
};

constexpr std::array<KindFiles, 8> kind_files{{
    {"revenue-paper.json", "revenue-procedures.v1.json", "firm-revenue-procedures.json"},
    {"other-income-paper.json", "other-income-procedures.v1.json", "firm-other-income-procedures.json"},
    {"investment-income-paper.json", "investment-income-procedures.v1.json",
     "firm-investment-income-procedures.json"},
    {"operating-gains-paper.json", "operating-gains-procedures.v1.json", "firm-operating-gains-procedures.json"},
    {"finance-cost-paper.json", "finance-cost-procedures.v1.json", "firm-finance-cost-procedures.json"},
    {"cost-of-sales-paper.json", "cost-of-sales-procedures.v1.json", "firm-cost-of-sales-procedures.json"},
    {"operating-expenses-paper.json", "operating-expenses-procedures.v1.json",
     "firm-operating-expenses-procedures.json"},
    {"ppe-paper.json", "ppe-procedures.v1.json", "firm-ppe-procedures.json"},
}};

}  // namespace

StatementKindDescriptor statement_kind_descriptor(StatementKind kind) {
  const StatementKindRow& row = statement_kind_row(kind);
  const auto index = static_cast<std::size_t>(row.kind);
  const KindTexts& texts = kind_texts[index];
  const KindFiles& files = kind_files[index];
  StatementKindDescriptor d;
  d.destination = texts.destination;
  d.product_name = row.window_title;
  d.short_name = row.document_title;
  d.section_noun = texts.section_noun;
  d.section_noun_title = texts.section_noun_title;
  d.work_programme = texts.work_programme;
  d.paper_file = files.paper_file;
  // The planner's own table names the packet every statement destination has.
  d.sample_packet = sample_planning::sample_transfer::sample_packet_file_name(texts.destination).value_or("");
  d.catalogue_schema = texts.catalogue_schema;
  d.catalogue_export_name = files.catalogue_export_name;
  d.firm_library_file = files.firm_library_file;
  d.default_reference = texts.default_reference;
  d.default_title = texts.default_title;
  d.sample_template_noun = texts.sample_template_noun;
  d.indefinite_article = texts.indefinite_article;
  d.library_noun = texts.section_noun;
  d.kind_number = static_cast<std::uint8_t>(index);
  return d;
}

StatementKindDescriptor current_paper_kind() { return statement_kind_descriptor(current_statement_kind()); }

std::string_view statement_kind_id(StatementKind kind) { return statement_kind_row(kind).name; }

}  // namespace ledvik::workpapers
