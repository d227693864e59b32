#pragma once
// The eight statement kinds and every kind-dependent name and text: file
// names, the sample packet the planner writes, the procedure-library schema
// and file names, the new paper's reference and title, and the wording used
// in sentences. Code that depends on the kind takes it as an argument; a
// command passes `current_paper_kind()`, the descriptor of the shell's
// current kind.
//
//   const StatementKindDescriptor kind = current_paper_kind();
//   folder / kind.paper_file;                // "cost-of-sales-paper.json"

#include <cstdint>
#include <span>
#include <string_view>

#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

struct StatementKindDescriptor {
  std::string_view destination;          // "other-income": the kind's file stem
  std::string_view product_name;         // "Ledvik Other Income WP"
  std::string_view short_name;           // "Other Income WP"
  std::string_view section_noun;         // "other income"
  std::string_view section_noun_title;   // "Other income"
  std::string_view work_programme;       // "Other Income Work Programme"
  std::string_view paper_file;           // "other-income-paper.json"
  std::string_view sample_packet;        // "audit-sample.other-income.v1.json"
  std::string_view catalogue_schema;     // "ledvik.otherIncomeProcedures.v1"
  std::string_view catalogue_export_name;
  std::string_view firm_library_file;
  std::string_view default_reference;    // may be empty
  std::string_view default_title;
  std::string_view sample_template_noun;
  std::string_view indefinite_article;   // "a" or "an"
  std::string_view library_noun;
  std::uint8_t kind_number = 0;          // 0 to 7
  friend bool operator==(const StatementKindDescriptor&, const StatementKindDescriptor&) = default;
};

// The row of a kind.
[[nodiscard]] StatementKindDescriptor statement_kind_descriptor(StatementKind kind);

// The row of the window's current kind (revenue for any number outside 1 to 7).
[[nodiscard]] StatementKindDescriptor current_paper_kind();

// The camel-case identifier the page knows the kind by ("otherIncome"), by kind number.
[[nodiscard]] std::string_view statement_kind_id(StatementKind kind);

}  // namespace ledvik::workpapers
