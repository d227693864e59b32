// A population line built from an imported row holds the row's normalised
// fields themselves, not a copy: the line equals, and writes from every writer
// exactly as, a line made from a copy of the row's fields; a change made
// through one holder (a line, a copy of it, the import's rows taken out) is
// seen by that holder alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "population/population_fixture.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// Rows with the members a line carries: a long description, a rare text, a
// custom risk value, a second date and the source row's identity on some.
ImportedRow held_row(std::uint32_t n) {
  ImportedRow row = fixture::row(n + 2, "", std::nullopt, n % 2 == 0 ? "4000" : "4100",
                                 std::to_string(10 + n) + ".25");
  row.normalized.description = "Payment received from customer " + std::to_string(n);
  row.normalized.document_number = "INV-" + std::to_string(n);
  if (n % 3 == 0) row.normalized.journal_number = "J" + std::to_string(n);
  if (n % 2 == 1) row.normalized.custom_risk = {{"Approver", "Ben"}};
  if (n % 4 == 0) row.normalized.dates[DateRole::Posting] = "2024-01-09";
  if (n == 1) row.normalized.source_row_identity = row.identity;
  return row;
}

std::vector<ImportedRow> held_rows() {
  std::vector<ImportedRow> rows;
  for (std::uint32_t n = 0; n < 6; ++n) rows.push_back(held_row(n));
  return rows;
}

PopulationResult built_population(const ImportResult& import) {
  auto built = build_population(import, fixture::definition());
  EXPECT_TRUE(built.has_value());
  return built ? std::move(*built) : PopulationResult{};
}

// The line made as it always was: every member copied from the row.
PopulationLine copied_line(const ImportedRow& row) {
  NormalizedFields fields = row.normalized;
  return PopulationLine{row.identity, std::move(fields), row.issues, row.user_exclusion_decision,
                        row.structural_inclusion_override, row.classification};
}

// Every text a line is written as: compact, pretty, through its value, its
// compact length, and inside a unit through the unit's own writer.
std::vector<std::string> written(const PopulationLine& line) {
  std::vector<std::string> out;
  out.push_back(r::to_compact_text(line).value());
  out.push_back(r::to_pretty_text(line).value());
  out.push_back(json::to_compact_text(population_line_to_value(line)).value());
  std::uint64_t length = 0;
  EXPECT_TRUE(population_line_compact_length(line, length).has_value());
  out.push_back(std::to_string(length));
  PopulationUnit unit;
  unit.unit_id = "u";
  unit.group_key = line.identity.normalized_row_id;
  unit.underlying_lines = {line};
  std::string unit_text;
  EXPECT_TRUE(append_unit_text(unit_text, unit));
  out.push_back(unit_text);
  out.push_back(r::to_compact_text(unit).value());
  return out;
}

const ImportedRow& row_of(const ImportResult& import, const PopulationLine& line) {
  for (const ImportedRow& row : import.rows.get()) {
    if (row.identity.normalized_row_id == line.identity.normalized_row_id) return row;
  }
  ADD_FAILURE() << "no row " << line.identity.normalized_row_id;
  return import.rows.get().front();
}

TEST(SharedLineFields, ABuiltLineHoldsItsRowsFieldsAndWritesAsACopiedOne) {
  const ImportResult import = fixture::import_of(held_rows());
  const PopulationResult population = built_population(import);
  ASSERT_EQ(population.units->size(), 6u);
  std::vector<PopulationUnit> copied_units;
  for (const PopulationUnit& unit : population.units.get()) {
    ASSERT_EQ(unit.underlying_lines.size(), 1u);
    const PopulationLine& line = unit.underlying_lines.front();
    SCOPED_TRACE(line.identity.normalized_row_id);
    const ImportedRow& row = row_of(import, line);
    EXPECT_EQ(&line.normalized.get(), &row.normalized);
    const PopulationLine copied = copied_line(row);
    EXPECT_FALSE(copied.normalized.shares_with(line.normalized));
    EXPECT_EQ(line, copied);
    EXPECT_EQ(written(line), written(copied));
    auto read = read_population_line_from_text(r::to_compact_text(line).value());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, line);
    EXPECT_EQ(written(*read), written(line));
    PopulationUnit unit_copy = unit;
    unit_copy.underlying_lines = {copied};
    EXPECT_EQ(unit_copy, unit);
    copied_units.push_back(std::move(unit_copy));
  }
  // The population over copied lines has the very fingerprint and bytes.
  PopulationResult copied = population;
  copied.units = SharedUnits(std::move(copied_units));
  EXPECT_EQ(population_fingerprint(copied).value(), population.population_fingerprint);
  EXPECT_EQ(r::to_compact_text(copied).value(), r::to_compact_text(population).value());
  EXPECT_TRUE(validate_integrity(copied).has_value());
}

// One change to a line's normalised fields, by each way a holder changes them.
struct FieldsChange {
  const char* name;
  std::function<void(r::SharedValue<NormalizedFields>&)> change;
};

const std::vector<FieldsChange>& fields_changes() {
  static const std::vector<FieldsChange> changes = {
      {"set a common text", [](auto& f) { f.edit().description = "Changed"; }},
      {"clear a common text", [](auto& f) { f.edit().account_code.reset(); }},
      {"set a rare text", [](auto& f) { f.edit().batch_number = std::string("B7"); }},
      {"add a date", [](auto& f) { f.edit().dates[DateRole::Document] = "2024-02-01"; }},
      {"change the amount", [](auto& f) { f.edit().amount->signed_amount = "-1.00"; }},
      {"drop the amount", [](auto& f) { f.edit().amount.reset(); }},
      {"add a custom risk value", [](auto& f) { f.edit().custom_risk["Region"] = "North"; }},
      {"set the source identity", [](auto& f) { f.edit().source_row_identity = RowIdentity{}; }},
      {"mark the code synthesised", [](auto& f) { f.edit().account_code_synthesised = true; }},
      {"replace them whole", [](auto& f) { f = NormalizedFields{}; }},
      {"replace them with another holder's",
       [](auto& f) { f = r::SharedValue<NormalizedFields>(held_row(9).normalized); }},
  };
  return changes;
}

TEST(SharedLineFields, AChangeThroughOneHolderIsSeenByItAlone) {
  const ImportedRow made = held_row(0);
  const PopulationLine made_line = copied_line(made);
  const std::vector<std::string> made_texts = written(made_line);
  const std::string row_text = r::to_compact_text(made).value();
  for (const FieldsChange& c : fields_changes()) {
    SCOPED_TRACE(c.name);
    PopulationLine expected = made_line;
    c.change(expected.normalized);
    ASSERT_NE(expected, made_line);
    for (const bool change_the_copy : {true, false}) {
      SCOPED_TRACE(change_the_copy ? "the copy changed" : "the original changed");
      const ImportResult import = fixture::import_of(held_rows());
      const PopulationResult population = built_population(import);
      const PopulationLine& built = population.units->front().underlying_lines.front();
      ASSERT_EQ(built, made_line);
      PopulationLine original = built;
      PopulationLine copy = original;
      PopulationLine& changed = change_the_copy ? copy : original;
      const PopulationLine& kept = change_the_copy ? original : copy;
      c.change(changed.normalized);
      // Every other holder still has, and writes, what the row was made with.
      for (const PopulationLine* other : {&kept, &built}) {
        EXPECT_EQ(*other, made_line);
        EXPECT_EQ(written(*other), made_texts);
      }
      EXPECT_EQ(import.rows.get().front(), made);
      EXPECT_EQ(r::to_compact_text(import.rows.get().front()).value(), row_text);
      EXPECT_TRUE(validate_integrity(population).has_value());
      // The changed holder compares and writes by its own values.
      EXPECT_EQ(changed, expected);
      EXPECT_NE(changed, made_line);
      EXPECT_EQ(written(changed), written(expected));
    }
  }
}

// The import's rows, taken out and changed while a population holds their
// fields, are a copy: the population's lines keep the fields they were built with.
TEST(SharedLineFields, RowsTakenOutFromUnderALineAreTheirOwn) {
  ImportResult import = fixture::import_of(held_rows());
  const PopulationResult population = built_population(import);
  std::vector<ImportedRow> rows = std::move(import.rows).take();
  ASSERT_EQ(rows.size(), 6u);
  rows.front().normalized.description = "Changed";
  rows.front().normalized.amount.reset();
  import.rows = SharedRows(std::move(rows));
  const PopulationLine& built = population.units->front().underlying_lines.front();
  EXPECT_EQ(built, copied_line(held_row(0)));
  EXPECT_EQ(written(built), written(copied_line(held_row(0))));
  EXPECT_TRUE(validate_integrity(population).has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
