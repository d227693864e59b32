/*
 * Checks the bytes of a sample workbook against the JSON packet it should show and stops with a
 * message at the first difference. The packet's schema picks a signed or a legacy route, and the
 * packet itself is checked before the bytes are opened, because that check yields the source
 * population the sheets are measured against. Both routes compare the evidence sheets with that
 * full population first, then share one walk over the selection sheets, each passing in its own
 * column tables, messages and cell comparison. A packet that carries neither kind of population is
 * accepted without its bytes being looked at.
 */
#include "ledvik/import/sample_workbook/sample_workbook_read_back.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/sample_workbook/sheet_rows.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import {

namespace {

// Copies the message into a string of its own, so the failure does not depend on the storage
// behind the view.
Failure<std::string> refuse_read_back(std::string_view message) { return fail(std::string(message)); }

// Ties a column heading to the dotted path of the same value inside a packet item. The heading
// does double duty: it finds the column in the header row, and the cell checks compare it with
// literals such as "Amount" to choose how to compare. Renaming a heading here without changing
// those literals would quietly drop the column back to plain text comparison.
struct Column {
  std::string_view heading;
  std::string_view path;
};

constexpr std::array<Column, 7> signed_selected_columns = {{
    {"Selected item ID", "selectedItemId"},
    {"Population item ID", "populationItemId"},
    {"Amount", "amount"},
    {"Source worksheet", "source.worksheetName"},
    {"Source row", "source.rowNumber"},
    {"Source row ID", "source.sourceRowId"},
    {"Underlying line count", "underlyingLineCount"},
}};

constexpr std::array<Column, 9> signed_underlying_columns = {{
    {"Selected item ID", "selectedItemId"},
    {"Population item ID", "populationItemId"},
    {"Line ID", "lineId"},
    {"Amount", "amount"},
    {"Source worksheet", "source.worksheetName"},
    {"Source row", "source.rowNumber"},
    {"Source row ID", "source.sourceRowId"},
    {"Original workbook fingerprint", "source.workbookFingerprint"},
    {"CSV record line/byte spans", "source.csvRecords"},
}};

constexpr std::array<Column, 10> legacy_columns = {{
    {"Selected item ID", "selectedItemId"},
    {"Population item ID", "populationItemId"},
    {"Amount", "amount"},
    {"Transaction date", "transactionDate"},
    {"Account", "account"},
    {"Reference", "reference"},
    {"Description", "description"},
    {"Source worksheet", "source.worksheetName"},
    {"Source row", "source.rowNumber"},
    {"Source row ID", "source.sourceRowId"},
}};

// The messages of one kind of read-back.
struct Wording {
  // The fields are filled by position and share one type, so swapping two messages in an
  // initializer still compiles. Keep both initializers in this order.
  std::string_view unreadable;
  std::string_view lacks_sides;
  std::string_view single_two_sides;
  std::string_view lost_sheet;
  std::string_view header_missing;
  std::string_view list_missing;
  std::string_view count_changed;
  std::string_view formulas;
};

constexpr Wording signed_wording = {
    "Signed sample workbook is unreadable.",
    "Signed sample lacks sides.",
    "A single sample workbook cannot stand for two sides.",
    "Signed sample workbook lost its selection sheets.",
    "Signed sample selection header is missing.",
    "Signed sample selection is missing.",
    "Signed sample workbook has missing or extra selected occurrences.",
    "Signed sample selection cannot use formula caches as evidence.",
};

constexpr Wording legacy_wording = {
    "Legacy sample workbook is unreadable.",
    "Legacy sample lacks sides.",
    "A single legacy workbook cannot represent two sides.",
    "Legacy sample lost its selection worksheet.",
    "Legacy selection header missing.",
    "Legacy selected rows missing.",
    "Legacy Excel changed selected occurrence count.",
    "Legacy selected evidence cannot use formula caches.",
};

// A container refused by the sniff keeps its specific message, with the limit that was reached.
// After that, a failed read and a format other than xlsx both end in the one "unreadable" message
// of the route.
Result<workbook::Workbook> open_workbook(std::span<const std::uint8_t> bytes, const Wording& wording) {
  const SourceLimits limits{};
  LimitReached reached;
  if (auto sniffed = sniff_workbook_container(bytes, limits, &reached); !sniffed) {
    return fail(workbook_refusal_message(sniffed.error(), reached));
  }
  auto book = workbook::read_workbook(bytes, limits);
  if (!book || book->format() != workbook::WorkbookFormat::xlsx) return refuse_read_back(wording.unreadable);
  return std::move(book).value();
}

// Compares one cell of a signed selection row with the packet's value.
Result<void> signed_cell_agrees(const SheetRows& rows, std::size_t row, std::size_t column,
                                const Column& wanted, const json::Value& item) {
  // A row that ends before the column is reported as a lost cell, while a gap inside the row falls
  // to the next check. A blank Line ID with filled cells to its right therefore gives the "not
  // literal values" message.
  if (column >= rows.row_width(row)) return refuse_read_back("Signed sample workbook lost a source cell.");
  const auto cell = rows.cell(row, column);
  if (!cell || (cell->kind() != workbook::CellKind::number && cell->kind() != workbook::CellKind::text)) {
    return refuse_read_back("Signed sample workbook source cells are not literal values.");
  }
  const json::Value expected = follow_json_path(item, wanted.path);
  const std::string shown = cell->display_text();
  bool agrees = false;
  // The spans are JSON held in a cell, so they are compared as parsed values rather than as text.
  // Text that does not parse counts as a disagreement.
  if (wanted.heading == "CSV record line/byte spans") {
    const auto read = json::read_strict_json_value(shown);
    agrees = read && records::same_json(*read, expected);
  } else if (wanted.heading == "Amount") {
    // Amounts compare as decimals because a number cell drops trailing zeros: 120.5 in the sheet
    // agrees with "120.50" in the packet. Both sides must parse, so two identical texts that are
    // not decimals still disagree.
    const auto a = Decimal::parse(shown);
    const auto b = Decimal::parse(expected_cell_text(expected));
    agrees = a && b && *a == *b;
  } else {
    agrees = shown == expected_cell_text(expected);
  }
  if (!agrees) {
    return fail("Signed sample workbook changed a selected occurrence or source coordinate (" +
                std::string(wanted.heading) + ").");
  }
  return ok();
}

// Unlike the signed check, this gives a missing cell and a wrong value the same message. The last
// argument of value_cell_matches is true just for amounts, where 1500 has to match "1500.00";
// other columns do not get that tolerance.
Result<void> legacy_cell_agrees(const SheetRows& rows, std::size_t row, std::size_t column,
                                const Column& wanted, const json::Value& item) {
  const auto cell = rows.cell(row, column);
  const json::Value expected = follow_json_path(item, wanted.path);
  bool agrees = false;
  if (cell) {
    if (wanted.heading == "Amount") {
      agrees = value_cell_matches(*cell, expected, true);
    } else if (wanted.heading == "Transaction date") {
      agrees = date_cell_matches(*cell, expected);
    } else {
      agrees = value_cell_matches(*cell, expected, false);
    }
  }
  if (!agrees) {
    return fail("Legacy Excel changed selected source evidence (" + std::string(wanted.heading) + ").");
  }
  return ok();
}

// The selection sheets of every side against the packet's lists.
template <class CellCheck>
Result<void> check_selection_sheets(const workbook::Workbook& book, const json::Value& packet,
                                    const Wording& wording, std::span<const Column> selected_columns,
                                    std::span<const Column> underlying_columns,
                                    std::string_view lost_column, CellCheck cell_agrees) {
  // A packet without a sides array is refused here, before a sheet is looked up.
  const json::Value* sides_value = packet.find("sides");
  const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
  if (sides == nullptr) return refuse_read_back(wording.lacks_sides);
  // The presence of the overview sheet, not the number of sides in the packet, decides whether
  // sheet names carry a side prefix. Without that sheet the names cannot tell two sides apart, so
  // exactly one side is required.
  const bool paired = book.find_sheet(paired_overview_sheet_name) != nullptr;
  if (!paired && sides->size() != 1) return refuse_read_back(wording.single_two_sides);

  for (const json::Value& side : *sides) {
    const json::Value* side_name = side.find("side");
    const bool credits = side_name != nullptr && side_name->is_text() && is_credit_side(*side_name->as_text());
    const std::string prefix = paired ? std::string(credits ? "CR" : "DR") + " \u2014 " : std::string();
    const std::pair<std::string_view, std::span<const Column>> lists[] = {
        {"selectedItems", selected_columns}, {"underlyingLines", underlying_columns}};
    for (const auto& [list_key, columns] : lists) {
      const std::string sheet_name =
          prefix + (list_key == "selectedItems" ? "Selected Items" : "Underlying Lines");
      const workbook::Sheet* sheet = book.find_sheet(sheet_name);
      if (sheet == nullptr) return refuse_read_back(wording.lost_sheet);
      const SheetRows rows(*sheet);
      const auto header = find_selection_header_row(rows);
      if (!header) return refuse_read_back(wording.header_missing);
      const json::Value* workbook_value = side.find("workbook");
      const json::Value* list_value = workbook_value == nullptr ? nullptr : workbook_value->find(list_key);
      const json::Array* items = list_value == nullptr ? nullptr : list_value->as_array();
      if (items == nullptr) return refuse_read_back(wording.list_missing);
      // Everything below the header must be an item row. With the header at row 2 and four rows in
      // all, 4 - 2 - 1 leaves room for one item; a fifth row would make it two and be refused.
      // Checking this first means the loop below has a row for each item.
      if (items->size() != rows.row_count() - *header - 1) return refuse_read_back(wording.count_changed);
      for (std::size_t k = 0; k < items->size(); ++k) {
        // Items are matched by position: item k belongs to the k-th row below the header, so
        // reordered rows show up as changed cells.
        const std::size_t row = *header + 1 + k;
        for (const Column& wanted : columns) {
          // Columns are located by heading, so their order is free and additional columns, such as
          // one for the tester's initials, do no harm.
          const auto column = rows.find_in_row(*header, wanted.heading);
          if (!column) return refuse_read_back(lost_column);
          LEDVIK_TRY_VOID(cell_agrees(rows, row, *column, wanted, (*items)[k]));
        }
      }
      // A formula's cached value can equal the packet's, so comparing cells does not reveal it.
      // This runs after the comparison, which means a formula with a wrong cached value is
      // reported as a changed cell instead.
      if (rows.has_formula()) return refuse_read_back(wording.formulas);
    }
  }
  return ok();
}

// Expects a one-column evidence sheet: schema in row 0, amount basis as JSON in row 1, source path
// in row 2, a note in row 3, and one occurrence per row from row 4 on. The occurrences are parsed
// and compared with the population before the selection sheets are checked.
Result<void> read_back_signed(std::span<const std::uint8_t> bytes, const json::Value& packet,
                              const core::SignedPopulation& population) {
  LEDVIK_TRY(const workbook::Workbook book, open_workbook(bytes, signed_wording));
  const workbook::Sheet* sheet = book.find_sheet(signed_evidence_sheet_name);
  if (sheet == nullptr) return refuse_read_back("Signed sample workbook lost its full source evidence.");
  const SheetRows rows(*sheet);
  // The 4 counts the leading rows, so three occurrences need exactly seven rows. A deleted or
  // added occurrence fails here, before its text is parsed.
  bool bound = rows.row_count() == population.occurrences.size() + 4 && rows.column_count() == 1;
  // Each row must really hold a cell before its text is used. This is also the one demand made
  // here on the note in row 3, whose wording is not compared.
  for (std::size_t row = 0; bound && row < rows.row_count(); ++row) bound = rows.cell(row, 0).has_value();
  if (!bound || rows.text(0, 0) != signed_sample_schema || rows.text(2, 0) != population.source_path) {
    return refuse_read_back("Signed sample workbook lost its complete versioned source binding.");
  }
  LEDVIK_TRY(const json::Value basis, json::read_strict_json_value(rows.text(1, 0)));
  // Compared as JSON values, so the basis does not have to be written with the same spacing.
  if (!records::same_json(basis, core::signed_amount_basis_to_value(population.signed_amount_basis))) {
    return refuse_read_back("Signed sample workbook changed its source basis.");
  }
  std::vector<std::vector<std::string>> texts;
  texts.reserve(rows.row_count());
  for (std::size_t row = 0; row < rows.row_count(); ++row) texts.push_back({rows.text(row, 0)});
  // The 4 is the same count of leading rows as in the row check above; the two must change
  // together.
  LEDVIK_TRY(const std::vector<core::SignedOccurrence> shown, core::read_signed_occurrences_from_rows(texts, 4));
  LEDVIK_TRY_VOID(check_signed_export_retention(population.signed_amount_basis, population.occurrences, shown));
  return check_selection_sheets(book, packet, signed_wording, signed_selected_columns, signed_underlying_columns,
                                "Signed sample workbook lost a source column.", signed_cell_agrees);
}

// The population is obtained from the packet before the workbook is opened, so a bad packet is
// reported ahead of a bad file. The stored evidence must equal the packet's own copy, and then the
// readable source sheet must agree with the population. The one legacy column table serves both
// selection sheets.
Result<void> read_back_legacy(std::span<const std::uint8_t> bytes, const json::Value& packet,
                              const core::EvidenceMembers& found) {
  LEDVIK_TRY(const std::optional<core::LegacyPopulation> population, check_legacy_sample_packet(packet, found));
  LEDVIK_TRY(const workbook::Workbook book, open_workbook(bytes, legacy_wording));
  LEDVIK_TRY(const json::Value stored, read_legacy_evidence_sheet(book));
  const json::Value* expected = packet.find("legacyAlignmentPopulation");
  // The order matters: the null test guards the dereference after it, and the population test
  // guards the one below.
  if (!population || expected == nullptr || !records::same_json(stored, *expected)) {
    return refuse_read_back("Legacy Excel differs from its immutable native source proof.");
  }
  LEDVIK_TRY_VOID(check_legacy_source_sheet(book, *population));
  return check_selection_sheets(book, packet, legacy_wording, legacy_columns, legacy_columns,
                                "Legacy Excel lost a selected source column.", legacy_cell_agrees);
}

}  // namespace

// Walks one key per dot. For "source.rowNumber" it finds "source", drops those seven characters
// and then finds "rowNumber". A missing key at any step gives a default value instead of an error,
// and a key that itself contains a dot cannot be reached.
json::Value follow_json_path(const json::Value& value, std::string_view path) {
  const json::Value* at = &value;
  while (true) {
    const std::size_t dot = path.find('.');
    at = at->find(path.substr(0, dot));
    if (at == nullptr) return json::Value();
    if (dot == std::string_view::npos) return *at;
    path.remove_prefix(dot + 1);
  }
}

// Gathers the evidence members itself; a caller that already has them can use the overload below
// and spare the search.
Result<void> read_back_sample_workbook(std::span<const std::uint8_t> bytes, const json::Value& packet) {
  return read_back_sample_workbook(bytes, packet, core::find_evidence_members(packet));
}

// Chooses the route. The legacy schema must be tested first, because legacy evidence found under
// another schema is refused straight after.
Result<void> read_back_sample_workbook(std::span<const std::uint8_t> bytes, const json::Value& packet,
                                       const core::EvidenceMembers& found) {
  const json::Value* schema = packet.find("schema");
  if (schema != nullptr && schema->is_text() && *schema->as_text() == legacy_sample_schema) {
    return read_back_legacy(bytes, packet, found);
  }
  if (found.legacy_found) return refuse_read_back(core::legacy_artifacts_message);
  LEDVIK_TRY(const std::optional<core::SignedPopulation> population, check_signed_sample_packet(packet, found));
  // No signed population means there is nothing to compare, so the workbook bytes are accepted
  // unread.
  if (!population) return ok();
  return read_back_signed(bytes, packet, *population);
}

}  // namespace ledvik::import
