#pragma once
// One transaction row of a ledger sheet classified, and repeated rows flagged.
//
// `classify_source_row` reads a row group's cells under the mapping, records
// where the row came from, extracts its normalised fields, applies the user's
// decisions and raises every issue it finds; the issues' severities and the
// decisions give the row its status. It never rejects a row.
// `flag_duplicate_rows` then marks rows whose normalised values repeat and
// rows that share a document reference, for review. Rows sharing a reference
// that all carry one transaction date and one journal number (or all none)
// and whose amounts net to zero are the lines of one entry, not a reference
// used twice, and that reference marks none of them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/sample_planning/import/advice/cell_values.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/source_row_ids.hpp"

namespace ledvik::sample_planning {

// What the import run is given; the caller assembles it and the run reads it.
struct ImportRunInput {
  std::string file_name;
  std::string workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t header_row = 0;  // 1-based; 0 for none
  std::uint32_t sheet_width = 0;
  std::span<const SheetRow> scanned_rows;
  ColumnMapping mapping;
  ImportConventions conventions;
  ImportRequirements requirements;
  ImportDecisionLedger decisions;
  bool from_interchange = false;
};

// A field and the 0-based column it is mapped to, in field order.
using MappedColumns = std::vector<std::pair<MappedField, std::uint64_t>>;
[[nodiscard]] MappedColumns mapped_columns_of(const ColumnMapping& mapping);

struct AccountSection {
  std::string code;
  std::string name;
  std::uint32_t heading_row = 0;
  bool code_synthesised = false;
  friend bool operator==(const AccountSection&, const AccountSection&) = default;
};

struct AccountSections {
  std::vector<AccountSection> sections;
  std::set<std::uint32_t> heading_rows;
  // Row number to the index of the latest section above it (none before the first).
  std::map<std::uint32_t, std::optional<std::size_t>> section_of_row;
};

// A transaction row and the continuation rows joined to it. `row` points at
// the scanned row, or at `joined` when its continuation cell was extended.
struct RowGroup {
  const SheetRow* row = nullptr;
  std::optional<SheetRow> joined;
  std::vector<std::uint32_t> continuation_rows;
  [[nodiscard]] const SheetRow& cells() const { return joined ? *joined : *row; }
};

// What every row of one import shares, worked out once.
struct ClassifyContext {
  const ImportRunInput* input = nullptr;
  const SheetRow* header = nullptr;
  std::vector<std::string> header_folded;  // the header cells' folded texts
  MappedColumns mapped;
  const AccountSections* sections = nullptr;  // none when the ledger has no sections
  DecisionIndex user_exclusions;
  DecisionIndex overrides;
  std::shared_ptr<const SourceRowIds> row_ids;  // the sheet's row identifiers
  // Worked out once for every row: the mapped columns in field order, each
  // field once (the last column mapped to it), the expected date range and
  // the confirmed indicator sets.
  MappedColumns mapped_in_field_order;
  std::optional<Date> expected_from;
  std::optional<Date> expected_to;
  std::set<std::string> debit_indicators;
  std::set<std::string> credit_indicators;
};

// The context of one import: the header's folded texts and both decision indexes.
[[nodiscard]] ClassifyContext make_classify_context(const ImportRunInput& input, const SheetRow& header,
                                                    MappedColumns mapped, const AccountSections* sections);

[[nodiscard]] ImportedRow classify_source_row(const ClassifyContext& context, const RowGroup& group);
// The same, written into a row that is as default-constructed (a large
// import's rows are made in place).
void classify_source_row_into(const ClassifyContext& context, const RowGroup& group, ImportedRow& out);

// Appends duplicate_row and duplicate_document_reference issues in place.
void flag_duplicate_rows(std::vector<ImportedRow>& rows);

// What duplicate detection sorts a row by: the hash of its normalised values
// (only for a row that takes part: it has an amount, is neither excluded
// structurally nor by the user, and its values can be written) and the hash
// of its document reference in ASCII lower case (only when it has one).
// Rows of different hashes are never duplicates; rows of one hash are then
// compared in full. `scratch` is working room.
struct DuplicateHashes {
  std::optional<std::uint64_t> values;
  std::optional<std::uint64_t> reference;
};
[[nodiscard]] DuplicateHashes duplicate_hashes(const ImportedRow& row, std::string& scratch);
// The same issues with each row's hashes made beforehand, while it was
// classified: `hashes[i]` is duplicate_hashes of `rows[i]` as it stands.
void flag_duplicate_rows(std::vector<ImportedRow>& rows, std::span<const DuplicateHashes> hashes);

// Trimmed, ASCII letters lower-cased, empty values dropped.
[[nodiscard]] std::set<std::string> normalize_indicators(const std::set<std::string>& values);

// The trimmed text with runs of parentheses and white space removed at both
// ends still holds something other than digits, space, "+", ",", "-", ".".
[[nodiscard]] bool cell_has_text_content(const SheetCell& cell);

}  // namespace ledvik::sample_planning
