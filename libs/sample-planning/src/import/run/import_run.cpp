/*
 * Turns the scanned rows of one worksheet into a classified ledger import, or refuses with a
 * single error. The run checks decisions, conventions and mapping first, then joins continuation
 * rows into groups, looks for account headings among the groups, classifies them in blocks and
 * flags duplicates from hashes made during classification. Groups point into the scanned rows, or
 * into a filtered copy of them, so those rows must stay in place until classification ends. The
 * first failed check ends the run, so the order of the steps decides which error the user sees.
 */
#include "ledvik/sample_planning/import/run/import_run.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/records/rows/source_row_ids.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning {

namespace {

namespace tx = ledvik::text;

ImportError error(ImportErrorKind kind, std::string detail = {}) { return ImportError{kind, std::move(detail)}; }

std::string row_text(std::uint32_t row) { return std::to_string(row); }

// Serves both decision lists, with the label opening each message. The lists are read in the order
// given and the first bad decision is reported. An empty list passes, which is why the caller may
// leave data_rows empty when there are no decisions.
Result<void, ImportError> check_decision_list(const std::vector<RowDecision>& list, std::string_view label,
                                              std::uint32_t header_row,
                                              const std::set<std::uint32_t>& data_rows) {
  std::set<std::uint32_t> seen;
  const std::string l(label);
  for (const RowDecision& d : list) {
    const std::string row = row_text(d.row_number);
    // The header row is not in data_rows either, so this test must come first, or the user would
    // be told that the header is an unknown row.
    if (d.row_number == header_row) {
      return fail(error(ImportErrorKind::InvalidDecision, l + " cannot target selected header row " + row));
    }
    if (!data_rows.contains(d.row_number)) {
      return fail(error(ImportErrorKind::InvalidDecision, l + " targets unknown source data row " + row));
    }
    if (!seen.insert(d.row_number).second) {
      return fail(error(ImportErrorKind::InvalidDecision, l + " for row " + row + " is duplicated"));
    }
    const std::pair<const std::string*, const char*> required[] = {
        {&d.reason, "reason"}, {&d.actor, "actor"}, {&d.decided_at, "decision timestamp"}};
    for (const auto& [value, field] : required) {
      // Blank counts as missing. A blank timestamp is therefore reported as required here, before
      // the format test below can call it malformed.
      if (tx::is_blank(*value)) {
        return fail(error(ImportErrorKind::InvalidDecision, l + " " + field + " is required for row " + row));
      }
    }
    if (!records::parse_rfc3339(d.decided_at)) {
      return fail(error(ImportErrorKind::InvalidDecision, l + " timestamp for row " + row + " must be RFC 3339"));
    }
  }
  return ok();
}

// Refuses conventions under which one amount text could be read in two ways, and date ranges that
// no date could fall in.
Result<void, ImportError> check_conventions(const ImportConventions& c) {
  const char32_t d = c.decimal.decimal_separator;
  if (d != U'.' && d != U',') {
    return fail(error(ImportErrorKind::InvalidConvention, "decimal separator must be '.' or ','"));
  }
  if (c.decimal.thousands_separator == d) {
    return fail(error(ImportErrorKind::InvalidConvention, "decimal and thousands separators must differ"));
  }
  std::vector<std::string> lowered;
  for (const std::string& raw : c.accepted_currency_tokens) {
    const std::string token(tx::trim_white_space(raw));
    // A token that is empty after trimming starts out as refused, which also skips the scan.
    bool overlaps = token.empty();
    for (std::size_t pos = 0; pos < token.size() && !overlaps;) {
      const auto cp = tx::decode_utf8_at(token, pos);
      if (cp.code_point) {
        const char32_t ch = *cp.code_point;
        // These characters belong to the number itself, so a token holding one could not be told
        // apart from the amount. "R" passes, "R1" and "US D" do not, and "R." fails only when '.'
        // is one of the two separators in use.
        overlaps = (ch >= U'0' && ch <= U'9') || tx::is_white_space(ch) || ch == U'(' || ch == U')' ||
                   ch == U'+' || ch == U'-' || ch == d ||
                   (c.decimal.thousands_separator && ch == *c.decimal.thousands_separator);
      }
      pos += cp.length;
    }
    if (overlaps) {
      return fail(error(ImportErrorKind::InvalidConvention,
                        "currency token '" + token + "' is empty or overlaps numeric syntax"));
    }
    // Tokens are compared trimmed and lower-cased, so "ZAR" and "zar" clash, and so do "R" and "
    // R", though they are different strings in the set.
    std::string lower = tx::lower_case(token);
    if (std::find(lowered.begin(), lowered.end(), lower) != lowered.end()) {
      return fail(error(ImportErrorKind::InvalidConvention,
                        "currency token '" + token + "' is duplicated with different casing"));
    }
    lowered.push_back(std::move(lower));
  }
  std::optional<Date> from;
  std::optional<Date> to;
  // A missing boundary leaves that end of the range open. The two are compared only when both are
  // given, and equal dates pass as a range of one day.
  for (const auto* boundary : {&c.dates.expected_from, &c.dates.expected_to}) {
    if (!*boundary) continue;
    auto date = parse_iso(**boundary);
    if (!date) {
      return fail(error(ImportErrorKind::InvalidConvention,
                        "expected date boundary '" + **boundary + "' is not ISO YYYY-MM-DD"));
    }
    (boundary == &c.dates.expected_from ? from : to) = date;
  }
  if (from && to && *from > *to) {
    return fail(error(ImportErrorKind::InvalidConvention, "expected date range starts after it ends"));
  }
  return ok();
}

// Checks the mapping against the sheet's width, against itself and against what the requirements
// and date conventions demand. It looks at no cell, so it can run before the data rows are
// gathered.
Result<void, ImportError> check_mapping(const ImportRunInput& in, const MappedColumns& columns) {
  const ColumnMapping& m = in.mapping;
  const std::string width = std::to_string(in.sheet_width);
  for (const auto& [field, column] : columns) {
    // Columns count from 0, so column 4 of a four-column sheet is already outside; the message
    // calls it column 5, as a user would count.
    if (column >= in.sheet_width) {
      return fail(error(ImportErrorKind::InvalidMapping, mapped_field_message_name(field) + " column " +
                                                             column_number_text(column) + " is outside the " +
                                                             width + "-column sheet"));
    }
  }
  if (const auto* dc = std::get_if<DebitCreditAmounts>(&m.amount)) {
    if (dc->debit_column == dc->credit_column) {
      return fail(error(ImportErrorKind::InvalidMapping, "debit and credit must be different columns"));
    }
  }
  if (const auto* ai = std::get_if<AmountAndIndicatorAmounts>(&m.amount)) {
    if (ai->amount_column == ai->indicator_column) {
      return fail(error(ImportErrorKind::InvalidMapping, "amount and debit/credit indicator must be different columns"));
    }
    // The values are normalised before they are compared, so two spellings that normalise to the
    // same value count as an overlap. Such a value would put one amount on both sides.
    const auto debit = normalize_indicators(ai->debit_indicators);
    const auto credit = normalize_indicators(ai->credit_indicators);
    if (debit.empty() || credit.empty()) {
      return fail(error(ImportErrorKind::InvalidMapping, "debit and credit indicator values must both be supplied"));
    }
    for (const std::string& v : debit) {
      if (credit.contains(v)) {
        return fail(error(ImportErrorKind::InvalidMapping, "debit and credit indicator values overlap"));
      }
    }
  }
  if (const auto* join = std::get_if<ContinuationRows>(&m.row_join)) {
    // This column is held in the row join and not in an amount or field setting, so it gets its
    // own width check.
    if (join->continuation_column >= in.sheet_width) {
      return fail(error(ImportErrorKind::InvalidMapping, "continuation column " +
                                                             column_number_text(join->continuation_column) +
                                                             " is outside the " + width + "-column sheet"));
    }
  }
  // An account could otherwise come from two places, the heading above the row and the row's own
  // cells, and they might disagree.
  if (std::holds_alternative<AccountSectionHeaders>(m.account_assignment) && (m.account_code || m.account_name)) {
    return fail(error(ImportErrorKind::InvalidMapping,
                      "section headers assign the account; unmap the account code and name columns"));
  }
  // Any one of the four columns satisfies this requirement.
  if (in.requirements.require_description_or_reference && !m.description && !m.journal_number &&
      !m.document_number && !m.batch_number) {
    return fail(error(ImportErrorKind::InvalidMapping, "map a description, journal, document, or batch reference"));
  }
  // A sampling unit other than the single line needs the column that tells which rows belong
  // together.
  switch (in.requirements.sampling_unit) {
    case SamplingUnitKind::Journal:
      if (!m.journal_number) return fail(error(ImportErrorKind::InvalidMapping, "journal sampling requires a journal-number column"));
      break;
    case SamplingUnitKind::Document:
      if (!m.document_number) return fail(error(ImportErrorKind::InvalidMapping, "document sampling requires a document-number column"));
      break;
    case SamplingUnitKind::Custom:
      if (!m.custom_group_key) return fail(error(ImportErrorKind::InvalidMapping, "custom sampling requires a custom group-key column"));
      break;
    case SamplingUnitKind::Line: break;
  }
  if (const auto required = in.conventions.dates.required_field) {
    // Indexed by the value of the required field, so the entries must stand in the order of the
    // DateField enumerators. A new enumerator needs an entry here, or the index runs past the end.
    const std::pair<const ColumnNumber*, const char*> by_role[] = {
        {&m.transaction_date, "Transaction"}, {&m.posting_date, "Posting"}, {&m.document_date, "Document"}};
    const auto& [column, label] = by_role[static_cast<std::size_t>(*required)];
    if (!*column) {
      return fail(error(ImportErrorKind::InvalidMapping,
                        std::string("the required ") + label + " date column is not mapped"));
    }
  }
  return ok();
}

// Lower-cased; alphanumerics kept, every run of others between two kept
// characters one "-".
std::string synthesised_code(std::string_view name) {
  const std::string lower = tx::lower_case(name);
  std::string code;
  bool gap = false;
  for (std::size_t pos = 0; pos < lower.size();) {
    // Bytes that do not decode count as a gap, like punctuation.
    const auto cp = tx::decode_utf8_at(lower, pos);
    const bool keep = cp.code_point && tx::is_alphanumeric(*cp.code_point);
    if (keep) {
      // The dash is written only when the next kept character arrives, so none is left at either
      // end: "(Bank & Cash)" becomes "bank-cash". A name without any alphanumeric gives an empty
      // code.
      if (gap && !code.empty()) code.push_back('-');
      code.append(lower, pos, cp.length);
      gap = false;
    } else {
      gap = true;
    }
    pos += cp.length;
  }
  return code;
}

// Each row's classification reads only the shared context and the row's own
// cells, so a large sheet is classified in blocks at once, each block with its
// own row-identifier digest, taking the rows a chunk at a time; the rows come
// out in sheet order as ever. Each row's duplicate hashes are made as it is
// classified, while its values are at hand.
constexpr std::size_t rows_per_chunk = 2048;

std::vector<ImportedRow> classify_rows(const ClassifyContext& context, const std::vector<RowGroup>& groups,
                                       std::vector<DuplicateHashes>& hashes) {
  const std::size_t blocks = workbook::row_block_count(groups.size());
  // Every slot exists before the blocks start, so each block writes its own indexes and the vector
  // never grows, and so never moves, while others are writing.
  hashes.assign(groups.size(), DuplicateHashes{});
  std::vector<ClassifyContext> contexts(blocks, context);
  // Copies of the context share one identifier digest through its pointer. Block 0 keeps that one;
  // each further block gets a new one built from the same fingerprint and sheet name.
  for (std::size_t block = 1; block < blocks; ++block) {
    contexts[block].row_ids =
        std::make_shared<const SourceRowIds>(context.input->workbook_fingerprint, context.input->sheet_name);
  }
  return workbook::fill_list_in_chunks<ImportedRow>(
      groups.size(), blocks, rows_per_chunk,
      [&](std::size_t block, std::size_t begin, std::size_t end, ImportedRow* rows) {
        std::string key;
        // The index counts over the whole list, not within the chunk, so groups[i], rows[i] and
        // hashes[i] belong together. flag_duplicate_rows later relies on this pairing.
        for (std::size_t i = begin; i < end; ++i) {
          classify_source_row_into(contexts[block], groups[i], rows[i]);
          hashes[i] = duplicate_hashes(rows[i], key);
        }
      });
}

}  // namespace

// Turns a column counted from 0 into the number shown to users, so 0 gives "1". Adding 1 to the
// largest value would wrap round to 0, so its successor is written out as text.
std::string column_number_text(std::uint64_t column) {
  if (column == UINT64_MAX) return "18446744073709551616";
  return std::to_string(column + 1);
}

// The first two kinds have fixed sentences and ignore the detail; the others put the detail after
// a prefix. The last return is reached only by a value that is none of the listed kinds.
std::string ImportError::display() const {
  switch (kind) {
    case ImportErrorKind::HeaderRowNotFound: return "The selected header row does not exist in the selected worksheet.";
    case ImportErrorKind::NoSourceRows: return "The selected header has no source rows beneath it.";
    case ImportErrorKind::InvalidMapping: return "Invalid column mapping: " + detail;
    case ImportErrorKind::InvalidConvention: return "Invalid import convention: " + detail;
    case ImportErrorKind::InvalidDecision: return "Invalid import row decision: " + detail;
  }
  return detail;
}

// Each group keeps a pointer to its first row, so the rows behind data_rows must outlive the
// groups. Without a continuation setting each row becomes a group of its own.
std::vector<RowGroup> group_continuation_rows(std::span<const SheetRow> data_rows, const RowJoin& join) {
  std::vector<RowGroup> groups;
  groups.reserve(data_rows.size());
  const auto* continuation = std::get_if<ContinuationRows>(&join);
  for (const SheetRow& row : data_rows) {
    // The first data row has nothing above it to join, so it opens a group even if it looks like a
    // continuation.
    if (continuation != nullptr && !groups.empty()) {
      const std::uint64_t c = continuation->continuation_column;
      bool others_blank = true;
      for (std::size_t i = 0; i < row.cells.size() && others_blank; ++i) {
        // A row is a continuation only if the continuation column is the one place with content. A
        // single date or amount elsewhere makes it a transaction of its own.
        if (i != c && !is_blank_cell(row.cells[i])) others_blank = false;
      }
      const bool joins = others_blank && c < row.cells.size() && row.cells[c].kind != SheetCellKind::empty &&
                         !tx::is_blank(row.cells[c].text);
      if (joins) {
        RowGroup& group = groups.back();
        group.continuation_rows.push_back(row.original_row_number);
        if (c < group.cells().cells.size()) {
          // The row is copied at its first join, so the scanned row stays as it was read and rows
          // without continuations cost no copy. Later joins extend the same copy: "Office", "rent"
          // and "March" on three rows become "Office rent March".
          if (!group.joined) group.joined = *group.row;
          SheetCell& target = group.joined->cells[c];
          const std::string addition(tx::trim_white_space(row.cells[c].text));
          // The joined cell becomes a text cell whatever it was before. A blank target takes the
          // addition alone, without a leading space.
          SheetCell replaced;
          replaced.kind = SheetCellKind::text;
          replaced.text = is_blank_cell(target) ? addition
                                                : std::string(tx::trim_white_space(target.text)) + " " + addition;
          target = std::move(replaced);
        }
        // The row lives on only as a number in its group, so there may be fewer imported rows than
        // source rows.
        continue;
      }
    }
    RowGroup group;
    group.row = &row;
    groups.push_back(std::move(group));
  }
  return groups;
}

// Walks the groups in sheet order and gives each row that is not a heading the latest heading
// above it. Rows before the first heading are entered with no section.
AccountSections collect_account_sections(const std::vector<RowGroup>& groups) {
  AccountSections out;
  std::optional<std::size_t> latest;
  for (const RowGroup& group : groups) {
    const SheetRow& row = group.cells();
    // A heading has text content in its first cell and in no other, so a row with anything further
    // along is treated as an ordinary row.
    bool heading = !row.cells.empty() && cell_has_text_content(row.cells[0]);
    for (std::size_t i = 1; i < row.cells.size() && heading; ++i) {
      if (cell_has_text_content(row.cells[i])) heading = false;
    }
    const std::string_view text = heading ? tx::trim_white_space(row.cells[0].text) : std::string_view();
    // A summary label standing alone in the first column opens no section. Its row goes to the
    // else branch and the current section carries on below it.
    if (heading && !text.empty() && !import::is_summary_label(text)) {
      AccountSection section;
      section.heading_row = row.original_row_number;
      // The split is at the first colon with a space on both sides: "1000 : Bank : Main" gives
      // code "1000" and name "Bank : Main", while "Note: Bank" is not split.
      const std::size_t colon = text.find(" : ");
      const std::string_view left = colon == std::string_view::npos ? std::string_view() : tx::trim_white_space(text.substr(0, colon));
      const std::string_view right = colon == std::string_view::npos ? std::string_view() : tx::trim_white_space(text.substr(colon + 3));
      if (!left.empty() && !right.empty()) {
        section.code = std::string(left);
        section.name = std::string(right);
      } else {
        // The whole heading is the name and the code is made from it, "Bank Charges" giving
        // "bank-charges". The flag records that this code did not come from the sheet.
        section.name = std::string(text);
        section.code = synthesised_code(text);
        section.code_synthesised = true;
      }
      out.sections.push_back(std::move(section));
      out.heading_rows.insert(row.original_row_number);
      // Kept as an index because the vector may move its elements as it grows, which would leave a
      // pointer dangling.
      latest = out.sections.size() - 1;
    } else {
      out.section_of_row.emplace(row.original_row_number, latest);
    }
  }
  return out;
}

Result<ImportResult, ImportError> run_ledger_import(const ImportRunInput& in) {
  // 1: header row.
  const SheetRow* header = nullptr;
  // Row number 0 means that no header was chosen and is never looked up.
  if (in.header_row != 0) {
    for (const SheetRow& row : in.scanned_rows) {
      if (row.original_row_number == in.header_row) {
        header = &row;
        break;
      }
    }
  }
  if (header == nullptr) return fail(error(ImportErrorKind::HeaderRowNotFound));
  // 2: data row numbers (only decisions are looked up in them).
  std::set<std::uint32_t> data_numbers;
  if (!in.decisions.user_exclusions.empty() || !in.decisions.structural_inclusion_overrides.empty()) {
    for (const SheetRow& row : in.scanned_rows) {
      if (row.original_row_number > in.header_row) data_numbers.insert(row.original_row_number);
    }
  }
  // 3: decisions.
  LEDVIK_TRY_VOID(check_decision_list(in.decisions.user_exclusions, "user exclusion", in.header_row, data_numbers));
  LEDVIK_TRY_VOID(check_decision_list(in.decisions.structural_inclusion_overrides, "structural inclusion override",
                                      in.header_row, data_numbers));
  {
    // A row in both lists would be told to stay out and to come back in. The lowest such row is
    // named, so the message doesn't depend on list order: with overrides for rows 9 and 5, both
    // also excluded, it is row 5.
    std::set<std::uint32_t> excluded;
    for (const RowDecision& d : in.decisions.user_exclusions) excluded.insert(d.row_number);
    std::optional<std::uint32_t> both;
    for (const RowDecision& d : in.decisions.structural_inclusion_overrides) {
      if (excluded.contains(d.row_number) && (!both || d.row_number < *both)) both = d.row_number;
    }
    if (both) {
      return fail(error(ImportErrorKind::InvalidDecision,
                        "row " + row_text(*both) + " cannot be both user-excluded and structurally restored"));
    }
  }
  // 4, 5: conventions and mapping.
  LEDVIK_TRY_VOID(check_conventions(in.conventions));
  const MappedColumns columns = mapped_columns_of(in.mapping);
  LEDVIK_TRY_VOID(check_mapping(in, columns));
  // 6: data rows.
  std::vector<SheetRow> copied;
  // The size stands for "no data row seen yet"; if it is still there after the loop, the subspan
  // below is empty and the run ends with NoSourceRows.
  std::size_t first_data = in.scanned_rows.size();
  // Stays true while no row at or above the header follows a data row, so that the data rows are
  // one unbroken tail. With the header at 3, rows 1 to 5 in order give a view of 4 and 5 without a
  // copy; the order 4, 3, 5 clears the flag, and 4 and 5 are copied.
  bool in_order = true;
  for (std::size_t i = 0; i < in.scanned_rows.size(); ++i) {
    if (in.scanned_rows[i].original_row_number > in.header_row) {
      if (first_data == in.scanned_rows.size()) first_data = i;
    } else if (first_data != in.scanned_rows.size()) {
      in_order = false;
    }
  }
  std::span<const SheetRow> data_rows;
  if (in_order) {
    data_rows = in.scanned_rows.subspan(first_data);
  } else {
    for (const SheetRow& row : in.scanned_rows) {
      if (row.original_row_number > in.header_row) copied.push_back(row);
    }
    // The groups will point into this copy, so it is declared at function level to last through
    // classification.
    data_rows = copied;
  }
  if (data_rows.empty()) return fail(error(ImportErrorKind::NoSourceRows));
  // 7: amount headings must be text.
  {
    std::vector<std::uint64_t> amount_columns;
    if (const auto* dc = std::get_if<DebitCreditAmounts>(&in.mapping.amount)) {
      amount_columns = {dc->debit_column, dc->credit_column};
    } else if (const auto* s = std::get_if<SignedAmounts>(&in.mapping.amount)) {
      amount_columns = {s->amount_column};
    } else if (const auto* ai = std::get_if<AmountAndIndicatorAmounts>(&in.mapping.amount)) {
      amount_columns = {ai->amount_column};
    }
    // Only columns that hold amounts are tested; the indicator column is left out. A header row
    // too short to reach the column passes.
    for (std::uint64_t c : amount_columns) {
      if (c < header->cells.size() && header->cells[c].kind == SheetCellKind::number) {
        return fail(error(ImportErrorKind::InvalidMapping,
                          "This sheet\xE2\x80\x99s Debit/Credit headings are not text. Save as text headings or "
                          "use the Ledvik template."));
      }
    }
  }
  // 8: row groups.
  std::vector<RowGroup> groups = group_continuation_rows(data_rows, in.mapping.row_join);
  // 9: mapping fingerprint.
  auto mapping_fingerprint = compute_mapping_fingerprint(in.header_row, in.mapping, in.conventions, in.requirements);
  // This comes before classification, so a mapping that cannot be fingerprinted is refused before
  // the costly work.
  if (!mapping_fingerprint) return fail(error(ImportErrorKind::InvalidMapping, mapping_fingerprint.error()));
  // 10: account sections.
  std::optional<AccountSections> sections;
  if (std::holds_alternative<AccountSectionHeaders>(in.mapping.account_assignment)) {
    // Works on the groups, so a continuation row is neither taken for a heading nor listed by
    // itself. The context made below points at this object, which must stay until the rows are
    // classified.
    sections = collect_account_sections(groups);
  }
  // 11: no decision on a continuation row.
  {
    // A continuation row has no imported row of its own for a decision to attach to. This can be
    // tested only once the groups exist, although step 3 has already accepted the row number as a
    // data row.
    std::set<std::uint32_t> continuation;
    for (const RowGroup& g : groups) continuation.insert(g.continuation_rows.begin(), g.continuation_rows.end());
    if (!continuation.empty()) {
      const std::pair<const std::vector<RowDecision>*, const char*> lists[] = {
          {&in.decisions.user_exclusions, "user exclusion"},
          {&in.decisions.structural_inclusion_overrides, "structural inclusion override"}};
      for (const auto& [list, label] : lists) {
        for (const RowDecision& d : *list) {
          if (continuation.contains(d.row_number)) {
            return fail(error(ImportErrorKind::InvalidDecision,
                              std::string(label) + " targets row " + row_text(d.row_number) +
                                  ", which is a continuation of the transaction above it; decide on the "
                                  "transaction row instead"));
          }
        }
      }
    }
  }
  // 12: decision lookup.
  const ClassifyContext context = make_classify_context(in, *header, columns, sections ? &*sections : nullptr);
  // 13: classification.
  std::vector<DuplicateHashes> duplicate_hashes_of_rows;
  std::vector<ImportedRow> rows = classify_rows(context, groups, duplicate_hashes_of_rows);
  // 14: every override targets a proposed structural exclusion.
  if (!context.overrides.empty()) {
    // Whether a row is a structural exclusion is known only from the issues classification gave
    // it, so this check can't join the others in step 3. The pointers hold because the rows are
    // not resized meanwhile.
    std::map<std::uint32_t, const ImportedRow*> by_number;
    for (const ImportedRow& row : rows) by_number.emplace(row.identity.original_row_number, &row);
    for (const auto& [number, decision] : context.overrides) {
      auto at = by_number.find(number);
      const bool structural =
          at != by_number.end() &&
          std::any_of(at->second->issues.begin(), at->second->issues.end(),
                      [](const ImportIssue& i) { return i.severity == ImportIssueSeverity::Structural; });
      if (!structural) {
        return fail(error(ImportErrorKind::InvalidDecision, "structural inclusion override for row " +
                                                                row_text(number) +
                                                                " does not target a proposed structural exclusion"));
      }
    }
  }
  // 15, 16: duplicates, then statuses again.
  // Step 14 changes no row, so the hashes made in step 13 are those of the rows as they stand.
  flag_duplicate_rows(rows, duplicate_hashes_of_rows);
  // The statuses set in step 13 were worked out before duplicates were flagged, so each is taken
  // again from the issues as they now stand. The fuzz target aborts if a stored status differs
  // from what row_status gives.
  for (ImportedRow& row : rows) {
    row.classification = row_status(row.issues, row.user_exclusion_decision.has_value(),
                                    row.structural_inclusion_override.has_value());
  }
  // 17: the result.
  ImportResult result;
  result.import_version = std::string(import_version_preflight);
  result.file_name = in.file_name;
  result.workbook_fingerprint = in.workbook_fingerprint;
  result.sheet_name = in.sheet_name;
  result.header_row = in.header_row;
  result.mapping = in.mapping;
  result.conventions = in.conventions;
  result.requirements = in.requirements;
  for (const SheetCell& cell : header->cells) result.header_values.push_back(snapshot_of(cell));
  result.mapping_fingerprint = std::move(mapping_fingerprint).value();
  for (const auto& [field, column] : columns) result.mapped_fields.insert(field);
  result.decisions = in.decisions;
  // Sorting makes the stored decisions independent of the order they were supplied in. Step 3 has
  // refused repeated rows, so no two entries within a list compare equal.
  const auto by_row = [](const RowDecision& a, const RowDecision& b) { return a.row_number < b.row_number; };
  std::stable_sort(result.decisions.user_exclusions.begin(), result.decisions.user_exclusions.end(), by_row);
  std::stable_sort(result.decisions.structural_inclusion_overrides.begin(),
                   result.decisions.structural_inclusion_overrides.end(), by_row);
  // The summary and the month counts read the rows, so both must be made before the rows are moved
  // into the result below.
  result.summary = summarize_import_rows(rows);
  result.date_distribution_by_month = date_distribution_by_month(rows, in.conventions.dates.required_field);
  result.rows = SharedRows(std::move(rows));
  return result;
}

// Puts a loaded sheet and the user's choices into one input and returns the run's result or error
// unchanged. The sheet's rows are only viewed, so the sheet must stay alive and unaltered during
// the call.
Result<ImportResult, ImportError> run_workbook_import(const workbook::SourceSheet& sheet,
                                                     const WorkbookImportRequest& request) {
  ImportRunInput input;
  input.file_name = sheet.file_name;
  input.workbook_fingerprint = sheet.workbook_fingerprint;
  input.sheet_name = sheet.sheet_name;
  input.header_row = request.header_row;
  input.sheet_width = sheet.column_count;
  input.scanned_rows = sheet.rows;
  input.mapping = request.mapping;
  input.conventions = request.conventions;
  input.requirements = request.requirements;
  input.decisions = request.decisions;
  return run_ledger_import(input);
}

}  // namespace ledvik::sample_planning
