// The population build: refusals in their order and words, stages, units and
// their order, statuses, the unit id and fingerprint, and the integrity check
// of a stored population.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/sample_planning/population/build.hpp"
#include "population/population_fixture.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

using fixture::RowSpec;
using Kind = PopulationBuildError::Kind;

// Keeps the order of the units, so one comparison of vectors checks both which groups exist and
// how they are sorted.
std::vector<std::string> unit_keys(const PopulationResult& p) {
  std::vector<std::string> keys;
  for (const PopulationUnit& u : p.units.get()) keys.push_back(u.group_key);
  return keys;
}

// Row numbers in the order the unit holds its lines, for checking that the build sorted them.
std::vector<std::uint32_t> line_numbers(const PopulationUnit& u) {
  std::vector<std::uint32_t> numbers;
  for (const PopulationLine& l : u.underlying_lines) numbers.push_back(l.identity.original_row_number);
  return numbers;
}

// Each case spoils a small import or its definition and expects one refusal. Where several faults
// are present at once, the expected kind shows which check comes first; the message is compared in
// full because its wording is part of the contract.
TEST(PopulationBuild, RefusesInItsOrderWithItsWords) {
  struct Case {
    std::string name;
    // Receives both inputs by reference, since some refusals depend on how the import and the
    // definition relate to each other.
    std::function<void(ImportResult&, PopulationDefinition&)> change;
    Kind kind;
    std::string message;
  };
  // The case of two unmatched codes also fixes how codes are quoted: " 9999" keeps its leading
  // space in the message, which is why two spaces stand before it there. Trimming serves the
  // matching and not the wording.
  const std::vector<Case> cases = {
      {"version before everything, units differing too",
       [](ImportResult& i, PopulationDefinition& d) {
         // Version, sampling unit and side are all wrong here. Only the version is reported, so it
         // must be checked before the other two.
         i.import_version = "audit-import-preflight-v2";
         d.sampling_unit = SamplingUnitKind::Journal;
         d.sign_scope = SignScope::Credits;
       },
       Kind::UnsupportedImportVersion,
       "Import preflight version 'audit-import-preflight-v2' is unsupported; expected "
       "'audit-import-preflight-v3'."},
      {"sampling unit differing from the import",
       [](ImportResult&, PopulationDefinition& d) { d.sampling_unit = SamplingUnitKind::Document; },
       Kind::SamplingUnitMismatch,
       "The sampling unit differs from import preflight; re-run preflight so missing identifiers "
       "are blocked explicitly."},
      {"a side with journal units",
       [](ImportResult& i, PopulationDefinition& d) {
         // Both sides are moved to journals so that the mismatch check passes and the rule on
         // separate sides is reached.
         i.requirements.sampling_unit = SamplingUnitKind::Journal;
         d.sampling_unit = SamplingUnitKind::Journal;
         d.sign_scope = SignScope::Credits;
       },
       Kind::SidesNeedLineUnits,
       "Debits and credits can only be sampled separately when the sampling unit is a "
       "general-ledger line. This population groups by Journal, and splitting a group by sign "
       "would put half of it in each population \u2014 which is not what either paper tests. "
       "Choose line-level units, or sample both sides together."},
      {"debits of unmatched codes: the empty side first",
       [](ImportResult&, PopulationDefinition& d) {
         // No row has code 9999, so the complaint about account codes would fit as well. With a
         // single side requested, the empty side is reported instead.
         d.sign_scope = SignScope::Debits;
         d.account_codes = {"9999"};
       },
       Kind::EmptySide,
       "No eligible row carries a movement on the debits only side for these accounts. An empty "
       "population would sample nothing and read as a clean result."},
      {"two unmatched codes on both sides",
       [](ImportResult&, PopulationDefinition& d) { d.account_codes = {" 9999", "8888"}; },
       Kind::NoRowsForAccountCodes,
       "No eligible rows carry the account code(s)  9999, 8888. Check the codes against the "
       "accounts this ledger actually contains; an empty population would otherwise read as a "
       "clean result."},
      {"a blocked row's grouped debit",
       [](ImportResult& i, PopulationDefinition&) {
         // The rows of an import are held in a shared list, so a change is made on a copy that
         // then replaces the list.
         std::vector<ImportedRow> rows = i.rows.get();
         rows.push_back(fixture::row(9, "r9", "J9", "4000", "1,000.00", std::nullopt,
                                      RowClassification::Blocked));
         // A second bad amount, on a later row. The message names '1,000.00' and not 'x', so the
         // blocked row is parsed too and the first bad amount in row order is the one reported.
         rows.push_back(fixture::row(10, "r10", "J9", "4000", "x"));
         i.rows = SharedRows(std::move(rows));
       },
       Kind::UnparseableDecimal, "Normalized decimal '1,000.00' is invalid."},
      {"an expected net that is no decimal",
       [](ImportResult&, PopulationDefinition& d) { d.control_total = ControlTotalCompare{"1 000", {}}; },
       Kind::UnparseableDecimal, "Normalized decimal '1 000' is invalid."},
      {"a journal of spaces",
       [](ImportResult& i, PopulationDefinition& d) {
         i.requirements.sampling_unit = SamplingUnitKind::Journal;
         d.sampling_unit = SamplingUnitKind::Journal;
         std::vector<ImportedRow> rows = i.rows.get();
         // Spaces alone count as no key. Row 13 has no journal number at all, yet row 12 is named,
         // because the first eligible row without a key decides the message.
         rows.push_back(fixture::row(12, "r12", "  ", "4000", "1"));
         rows.push_back(fixture::row(13, "r13", std::nullopt, "4000", "1"));
         i.rows = SharedRows(std::move(rows));
       },
       Kind::MissingUnitKey, "Eligible source row 12 has no key for the selected sampling unit."},
      {"a total beyond the decimal range",
       [](ImportResult& i, PopulationDefinition&) {
         // Each amount can be parsed on its own; it is the sum of the two rows that no longer
         // fits. The refusal therefore comes from adding up and not from reading the text.
         const std::string huge = "79228162514264337593543950335";
         i.rows = SharedRows({fixture::row(2, "r2", "J1", "4000", huge),
                              fixture::row(3, "r3", "J1", "4000", huge)});
       },
       Kind::TotalTooLarge,
       "A population total is too large to hold exactly; check the amounts of the import."},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so what one case changes cannot reach the next. Unchanged, it has
    // one debit row of 10 and one credit row of 5.
    ImportResult import = fixture::import_of({fixture::row(2, "r2", "J1", "4000", "10"),
                                              fixture::row(3, "r3", "J1", "4000", std::nullopt, "5")});
    PopulationDefinition definition = fixture::definition();
    c.change(import, definition);
    auto built = build_population(import, definition);
    // Has to stop the test, since the error may be read only from a result that failed.
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error().kind, c.kind) << c.name;
    EXPECT_EQ(built.error().message, c.message) << c.name;
  }
}

TEST(PopulationBuild, ALegacyAlignedImportBuildsThePopulationItsRowsGive) {
  const ImportResult preflight = fixture::import_of({fixture::row(2, "r2", "J1", "4000", "10"),
                                                     fixture::row(3, "r3", "J1", "4000", std::nullopt, "5")});
  ImportResult legacy = preflight;
  // The version text is the only difference between the two imports, so a difference between the
  // populations could come from nothing else.
  legacy.import_version = std::string(import_version_legacy_alignment);
  auto expected = build_population(preflight, fixture::definition());
  auto built = build_population(legacy, fixture::definition());
  ASSERT_TRUE(expected) << expected.error().message;
  ASSERT_TRUE(built) << built.error().message;
  // The population records the current version and not the legacy one it was given. Without that
  // the comparison below would fail, as the version is a member of the result.
  EXPECT_EQ(built->import_version, "audit-import-preflight-v3");
  EXPECT_EQ(*built, *expected) << "the same population, fingerprint and all";
}

// Each case builds a population from a few rows and then checks just the part it is about. The
// loop at the end also runs the integrity check on every result, so each case shows as well that
// what the build makes passes its own proof.
TEST(PopulationBuild, FilesRowsGroupsUnitsAndSettlesTheStatuses) {
  struct Case {
    std::string name;
    std::vector<ImportedRow> rows;
    SamplingUnitKind unit;
    std::function<void(PopulationDefinition&)> change;
    // Runs after the build has been asserted to succeed, so it may read units and metrics
    // directly.
    std::function<void(const PopulationResult&)> check;
  };
  const std::vector<Case> cases = {
      {"journal keys J1, J1 with a space, J2",
       {fixture::row(2, "a", "J2", "1", "1"), fixture::row(3, "b", "J1 ", "1", "1"),
        fixture::row(4, "c", "J1", "1", "1")},
       SamplingUnitKind::Journal, [](PopulationDefinition&) {},
       [](const PopulationResult& p) {
         // Keys are grouped as written, so "J1 " with its trailing space is a unit of its own. In
         // the sort a prefix comes first: "J1", then "J1 ", then "J2".
         EXPECT_EQ(unit_keys(p), (std::vector<std::string>{"J1", "J1 ", "J2"}));
       }},
      {"rows 7, 3 and 5 of one journal",
       {fixture::row(7, "r7", "J1", "1", "1"), fixture::row(3, "r3", "J1", "1", "1"),
        fixture::row(5, "r5", "J1", "1", "1")},
       SamplingUnitKind::Journal, [](PopulationDefinition&) {},
       [](const PopulationResult& p) {
         ASSERT_EQ(p.units->size(), 1u);
         // The import lists rows 7, 3 and 5; the unit holds them by ascending row number. The
         // order matters beyond display, because the unit id is computed from these lines.
         EXPECT_EQ(line_numbers(p.units->front()), (std::vector<std::uint32_t>{3, 5, 7}));
         EXPECT_EQ(p.units->front().metrics.underlying_line_count, 3u);
       }},
      {"a control total of 100.00 against a net of 100",
       {fixture::row(2, "a", "J1", "4000", "60"), fixture::row(3, "b", "J1", "4000", "40.00")},
       SamplingUnitKind::Line,
       [](PopulationDefinition& d) { d.control_total = ControlTotalCompare{"100.00", " note "}; },
       [](const PopulationResult& p) {
         // 60 + 40.00 gives 100, and all three figures are stored in normalised form, so "100.00"
         // becomes "100". With a difference of zero the note is not used and the status is plainly
         // reconciled.
         EXPECT_EQ(p.control_total, ControlTotalStatus(ControlTotalReconciled{"100", "100", "0"}));
       }},
      {"against a net of 90 with an explanation of two spaces",
       {fixture::row(2, "a", "J1", "4000", "90")}, SamplingUnitKind::Line,
       [](PopulationDefinition& d) { d.control_total = ControlTotalCompare{"100", "  "}; },
       [](const PopulationResult& p) {
         // The difference is actual less expected: 90 - 100 = -10. An explanation made up only of
         // spaces counts as none, so the difference stays unresolved.
         EXPECT_EQ(p.control_total,
                   ControlTotalStatus(ControlTotalDifferenceUnresolved{"100", "90", "-10"}));
       }},
      {"against a net of 90 with an explanation",
       {fixture::row(2, "a", "J1", "4000", "90")}, SamplingUnitKind::Line,
       [](PopulationDefinition& d) { d.control_total = ControlTotalCompare{"100", "\u00a0cut-off\n"}; },
       [](const PopulationResult& p) {
         // The explanation is stored trimmed. The no-break space in front goes as well as the
         // newline at the end, so trimming must know more than ASCII blanks.
         EXPECT_EQ(p.control_total, ControlTotalStatus(ControlTotalDifferenceExplained{
                                        "100", "90", "-10", "cut-off"}));
       }},
      {"a full ledger balance check, unbalanced and balanced",
       {fixture::row(2, "a", "J1", "4000", "100.50"),
        fixture::row(3, "b", "J1", "5000", std::nullopt, "75")},
       SamplingUnitKind::Line,
       [](PopulationDefinition& d) { d.request_full_gl_balance_check = true; },
       [](const PopulationResult& p) {
         // Debits of 100.50 against credits of 75 leave 25.5. The totals lose their trailing zero,
         // which is why "100.5" is expected.
         EXPECT_EQ(p.balance_check, BalanceCheckStatus(BalanceUnbalanced{"100.5", "75", "25.5"}));
       }},
      {"the balance check of an extract",
       {fixture::row(2, "a", "J1", "4000", "100.50")}, SamplingUnitKind::Line,
       [](PopulationDefinition& d) {
         // The check is requested, but the scope says the rows are an extract. The scope decides:
         // an extract need not balance, so no totals are compared.
         d.request_full_gl_balance_check = true;
         d.source_scope = SourceScope::AccountOrFilteredExtract;
       },
       [](const PopulationResult& p) {
         EXPECT_EQ(p.balance_check, BalanceCheckStatus(BalanceNotApplicableToAccountExtract{}));
       }},
      {"codes matched trimmed and by ASCII case, never by name",
       [] {
         std::vector<ImportedRow> rows = {fixture::row(2, "a", "J1", "abc", "1"),
                                          fixture::row(3, "b", "J1", "4000", "2"),
                                          fixture::row(4, "c", "J1", std::nullopt, "3")};
         // This row has a name equal to the wanted code but no code of its own. It must stay out
         // of scope, since only codes are matched.
         rows[2].normalized.account_name = "ABC";
         return rows;
       }(),
       SamplingUnitKind::Line, [](PopulationDefinition& d) { d.account_codes = {" ABC\t"}; },
       [](const PopulationResult& p) {
         EXPECT_EQ(p.bridge.eligible_rows.row_count, 1u);
         EXPECT_EQ(p.bridge.out_of_scope_accounts.row_count, 2u);
         // The row without a code is counted under its account name, which is where the key "ABC"
         // comes from. The row whose code is "abc" was matched and is not in this stage.
         EXPECT_EQ(p.bridge.out_of_scope_accounts.counts_by_account,
                   (std::map<std::string, std::uint64_t>{{"4000", 1}, {"ABC", 1}}));
       }},
      {"negative debits stay debits, negative credits stay credits",
       {fixture::row(2, "a", "J1", "1", "-50.00", "0"), fixture::row(3, "b", "J1", "1", "0", "-50.00"),
        fixture::row(4, "c", "J1", "1", std::nullopt, std::nullopt)},
       SamplingUnitKind::Line, [](PopulationDefinition& d) { d.sign_scope = SignScope::Debits; },
       [](const PopulationResult& p) {
         // The side is chosen by the column that holds the movement and not by its sign: a debit
         // of -50.00 is still a debit.
         EXPECT_EQ(unit_keys(p), (std::vector<std::string>{"a"}));
         // Row a counts as positive although its amount is -50.00, because a debit is counted as
         // positive whatever its sign.
         EXPECT_EQ(p.bridge.eligible_rows.positive_count, 1u);
         // Holds the credit row and the row with no movement. Only the credit adds to the negative
         // count below, so the counts by sign need not add up to the row count.
         EXPECT_EQ(p.bridge.opposite_sign_units.row_count, 2u);
         EXPECT_EQ(p.bridge.opposite_sign_units.negative_count, 1u);
         // No row is lost between the stages: 1 eligible and 2 on the other side make the 3 source
         // rows.
         EXPECT_EQ(p.bridge.source_rows.row_count, 3u);
       }},
      {"every row blocked: no units, every other stage zero",
       {fixture::row(2, "a", "J1", "1", "5", std::nullopt, RowClassification::Blocked)},
       SamplingUnitKind::Line, [](PopulationDefinition&) {},
       [](const PopulationResult& p) {
         EXPECT_TRUE(p.units->empty());
         // Compares the whole metrics and not just the count, so totals and the counts by month
         // and account must agree too.
         EXPECT_EQ(p.bridge.blocked_rows_not_admitted, p.bridge.source_rows);
         EXPECT_EQ(p.bridge.source_rows.debit_total, "5");
         for (const PopulationMetrics* stage :
              {&p.bridge.structural_exclusions, &p.bridge.user_exclusions,
               &p.bridge.opposite_sign_units, &p.bridge.out_of_scope_accounts, &p.bridge.eligible_rows}) {
           // A stage no row reached must equal a default-constructed one in every member.
           EXPECT_EQ(*stage, PopulationMetrics{});
         }
         EXPECT_TRUE(validate_integrity(p));
       }},
      {"month and account keys of the source rows",
       [] {
         std::vector<ImportedRow> rows = {fixture::row(2, "a", "J1", std::nullopt, "1"),
                                          fixture::row(3, "b", "J1", "4000", "1"),
                                          fixture::row(4, "c", "J1", "4000", "1"),
                                          fixture::row(5, "d", "J1", "4000", "1")};
         rows[0].normalized.dates = {};
         // The document date is listed first, yet the month expected below is March, so the
         // posting date takes precedence over it whatever the order in the list.
         rows[1].normalized.dates = {{DateRole::Document, "2024-02-09"}, {DateRole::Posting, "2024-03-01"}};
         // Too short to hold a year and a two-digit month, so the row is counted as undated.
         rows[2].normalized.dates = {{DateRole::Transaction, "2024-1"}};
         // The last character takes two bytes, so cutting at seven bytes would split it and leave
         // invalid text as a key. The row must go to "(undated)" instead.
         rows[3].normalized.dates = {{DateRole::Transaction, "2024-0\xc3\xa9"}};
         rows[3].issues.push_back(ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, {}, "d"});
         // The same issue a second time on one row. Both counts below expect 1, since they count
         // rows that have such an issue and not the issues themselves.
         rows[3].issues.push_back(ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, {}, "d"});
         return rows;
       }(),
       SamplingUnitKind::Line, [](PopulationDefinition&) {},
       [](const PopulationResult& p) {
         // Three undated rows: a has no date, c is too short and d has no digit where the month
         // ends. Only b gives a month.
         EXPECT_EQ(p.bridge.source_rows.counts_by_month,
                   (std::map<std::string, std::uint64_t>{{"(undated)", 3}, {"2024-03", 1}}));
         EXPECT_EQ(p.bridge.source_rows.counts_by_account,
                   (std::map<std::string, std::uint64_t>{{"(unmapped)", 1}, {"4000", 3}}));
         EXPECT_EQ(p.bridge.source_rows.duplicate_row_count, 1u);
         EXPECT_EQ(p.bridge.source_rows.warning_rows, 1u);
         // With line units the key is the row id, so index 1 is row b. Its earliest and latest
         // dates span all its dates whatever their role, unlike the month, which is taken from one
         // of them.
         const SamplingUnitMetrics& m = p.units->at(1).metrics;
         EXPECT_EQ(m.earliest_date, "2024-02-09");
         EXPECT_EQ(m.latest_date, "2024-03-01");
       }},
  };
  for (const Case& c : cases) {
    // The unit goes into both the import and the definition, as the build refuses a pair that
    // differs.
    ImportResult import = fixture::import_of(c.rows, c.unit);
    PopulationDefinition definition = fixture::definition(c.unit);
    c.change(definition);
    auto built = build_population(import, definition);
    ASSERT_TRUE(built) << c.name << ": " << built.error().message;
    SCOPED_TRACE(c.name);
    c.check(*built);
    EXPECT_TRUE(validate_integrity(*built)) << c.name;
  }
}

TEST(PopulationBuild, UnitIdsAndFingerprintsAreStable) {
  const std::vector<PopulationLine> lines = {fixture::line(3, "r3", "J1", "1", "1"),
                                             fixture::line(5, "r5", "J1", "1", "1")};
  // The expected id is written out so that a change in how ids are formed shows up here, even if
  // the build and this function were to change together.
  EXPECT_EQ(population_unit_id("wb1", "GL", SamplingUnitKind::Journal, "J1", lines),
            "bab800a64e06db5ec7ad0b81822576ed802aea6ad4dbbd68556dcf8617a4e797");

  // Lists row 5 before row 3, while the lines above stand as 3 and 5. The same id is expected, so
  // the lines must be put in row order before the id is computed.
  const ImportResult import = fixture::import_of(
      {fixture::row(5, "r5", "J1", "4000", "2"), fixture::row(3, "r3", "J1", "4000", "1"),
       fixture::row(4, "r4", "J2", "4000", std::nullopt, "3")},
      SamplingUnitKind::Journal);
  const PopulationDefinition definition = fixture::definition(SamplingUnitKind::Journal);
  auto first = build_population(import, definition);
  auto second = build_population(import, definition);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(first->units->front().unit_id,
            "bab800a64e06db5ec7ad0b81822576ed802aea6ad4dbbd68556dcf8617a4e797");
  // The result passed in already holds its fingerprint, and the same value comes back. The field
  // therefore cannot feed into its own hash, which is what lets a stored population be checked
  // later.
  EXPECT_EQ(first->population_fingerprint, *population_fingerprint(*first));
  EXPECT_EQ(first->population_fingerprint.size(), 64u);
  // The stored text, read back, proves itself.
  auto text = records::to_compact_text(*first);
  // Proof that writing and reading lose nothing the fingerprint covers; a member dropped or
  // reformatted on the way would make the check fail.
  auto stored = read_population_result_from_text(*text);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_TRUE(validate_integrity(*stored));
}

// A line holds its row's decisions as the row holds them: the same value,
// not a copy, written member for member as the row writes it. The value is
// never changed in place: a row given a new decision gives a new population
// and leaves the lines built before as they were.
TEST(PopulationBuild, ALineSharesItsRowsDecisionsAndAChangedDecisionGivesANewPopulation) {
  struct Case {
    std::string name;
    std::optional<RowDecision> exclusion;
    std::optional<RowDecision> inclusion;
    std::string text;  // the line's decision members
  };
  // Both decisions name row 3, the row they are attached to below.
  const RowDecision kept{3, "kept as a posting", "Ana", "2024-02-01T10:00:00Z"};
  const RowDecision out{3, "a duplicate", "Ben", "2024-02-02T09:30:00Z"};
  const std::vector<Case> cases = {
      {"no decision", std::nullopt, std::nullopt,
       R"("userExclusionDecision":null,"structuralInclusionOverride":null)"},
      {"an inclusion override", std::nullopt, kept,
       R"("userExclusionDecision":null,"structuralInclusionOverride":{"rowNumber":3,"reason":"kept as a posting",)"
       R"("actor":"Ana","decidedAt":"2024-02-01T10:00:00Z"})"},
      {"both decisions", out, kept,
       R"("userExclusionDecision":{"rowNumber":3,"reason":"a duplicate","actor":"Ben","decidedAt":)"
       R"("2024-02-02T09:30:00Z"},"structuralInclusionOverride":{"rowNumber":3,"reason":"kept as a posting",)"
       R"("actor":"Ana","decidedAt":"2024-02-01T10:00:00Z"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Classed as Review, which is admitted. The build goes by the classification: even the case
    // with an exclusion decision on the row still expects two units.
    ImportedRow decided = fixture::row(3, "r3", "J1", "4000", "7", std::nullopt, RowClassification::Review);
    decided.user_exclusion_decision = c.exclusion;
    decided.structural_inclusion_override = c.inclusion;
    const ImportResult import = fixture::import_of({fixture::row(2, "r2", "J1", "4000", "5"), decided});
    auto built = build_population(import, fixture::definition());
    ASSERT_TRUE(built);
    ASSERT_EQ(built->units->size(), 2u);
    // Units are sorted by row id, so r3 is second, matching index 1 in the import's rows. Both
    // names are references and stay usable only while built and import live.
    const PopulationLine& line = built->units->at(1).underlying_lines.at(0);
    const ImportedRow& row = import.rows->at(1);
    ASSERT_EQ(line.identity.normalized_row_id, "r3");
    ASSERT_EQ(line.user_exclusion_decision.has_value(), c.exclusion.has_value());
    ASSERT_EQ(line.structural_inclusion_override.has_value(), c.inclusion.has_value());
    // The decision the line holds is the row's own (no decision on either).
    const auto held_at = [](const auto& decision) -> const RowDecision* { return decision ? &*decision : nullptr; };
    // Compares addresses, as equal values would also pass for a copy. Where there is no decision
    // both sides give a null pointer and are equal.
    EXPECT_EQ(held_at(line.user_exclusion_decision), held_at(row.user_exclusion_decision));
    EXPECT_EQ(held_at(line.structural_inclusion_override), held_at(row.structural_inclusion_override));
    EXPECT_EQ(line.user_exclusion_decision, c.exclusion);
    EXPECT_EQ(line.structural_inclusion_override, c.inclusion);

    auto text = records::to_compact_text(line);
    ASSERT_TRUE(text);
    // The leading "]," closes the array written just before, and the brace after the
    // classification marks the end of the line. The search thus fixes where the decisions stand as
    // well as their text.
    EXPECT_NE(text->find("]," + c.text + ",\"classification\":\"review\"}"), std::string::npos) << *text;
    auto read = records::read_record_from_text<PopulationLine>(*text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, line);
    // Written again after reading, the text must match byte for byte. A failed write becomes an
    // empty text here, so it shows as a mismatch.
    EXPECT_EQ(records::to_compact_text(*read).value_or(""), *text);

    // A new decision on the row: a new population; the lines made before
    // still hold the decision they were built with.
    std::vector<ImportedRow> changed = import.rows.get();
    // Assigns a whole new decision to the copied row instead of editing the old one. The old value
    // is still shared by the original row and the line built from it, so an edit in place would
    // change both.
    changed.at(1).structural_inclusion_override = RowDecision{3, "kept on review", "Ana", "2024-02-03T08:00:00Z"};
    ImportResult changed_import = import;
    changed_import.rows = SharedRows(std::move(changed));
    auto rebuilt = build_population(changed_import, fixture::definition());
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt->population_fingerprint, built->population_fingerprint);
    EXPECT_EQ(rebuilt->units->at(1).underlying_lines.at(0).structural_inclusion_override->reason, "kept on review");
    // The line and the row made before must still hold the old decision after the second build.
    EXPECT_EQ(line.structural_inclusion_override, c.inclusion);
    EXPECT_EQ(row.structural_inclusion_override, c.inclusion);
  }
}

// Inside a scope of kept texts the build writes its units once, a few pieces
// at once, and seals the fingerprint over them: the lengths it keeps place
// the units' own compact text written again however many blocks write it,
// the fingerprint is the one the streaming build gives, and a unit that
// cannot be written refuses the build in the same words, keeping nothing.
TEST(PopulationBuild, AUnitsTextKeptInAScopeIsTheUnitsOwnTextAndSealsTheSameFingerprint) {
  // Row n has number n + 2 and debit n + 1 with ".25": the first is row 2 with 1.25, the next row
  // 3 with 2.25. Account codes rotate through 4000, 4001 and 4002.
  const auto many = [](std::uint32_t count) {
    std::vector<ImportedRow> rows;
    for (std::uint32_t n = 0; n < count; ++n) {
      rows.push_back(fixture::row(n + 2, "", "J" + std::to_string(n), std::to_string(4000 + n % 3),
                                  std::to_string(n + 1) + ".25"));
    }
    return rows;
  };
  std::vector<ImportedRow> escaped = many(3);
  // A quote or a tab is one byte in memory but two in JSON, so lengths taken from the raw
  // description would be too short. The accented letter and the dash take several bytes each.
  escaped[1].normalized.description = "Paid \"in full\"\tby EFT \u00e9\u2014ok";
  std::vector<ImportedRow> unwritable = many(2600);
  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it, so the text is invalid and
  // the unit cannot be written as JSON.
  unwritable[2500].normalized.description = std::string("bad \xC3\x28 byte");
  struct Case {
    std::string name;
    std::vector<ImportedRow> rows;
    bool writable;
  };
  const std::vector<Case> cases = {
      {"one unit", many(1), true},
      {"a text needing escapes", escaped, true},
      {"4,500 units: two rounds of four chunks, then a chunk and a part", many(4500), true},
      {"a unit that cannot be written, in the second round", unwritable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult import = fixture::import_of(c.rows);
    // Must run before the scope opens. Built inside it, this population would have its text kept
    // too, and there would be no streaming result left to compare with.
    const auto streamed = build_population(import, fixture::definition());
    // Lives until the end of the loop body, so the texts kept for one case are gone before the
    // next one starts.
    const BuiltUnitTexts::Scope scope(built_unit_texts());
    const auto kept = build_population(import, fixture::definition());
    ASSERT_EQ(kept.has_value(), c.writable);
    ASSERT_EQ(streamed.has_value(), c.writable);
    if (!c.writable) {
      EXPECT_EQ(kept.error(), streamed.error());
      EXPECT_EQ(kept.error().kind, Kind::FingerprintFailed);
      // The failure comes when part of the text may already be written; no entry may remain for a
      // population that was never returned.
      EXPECT_EQ(built_unit_texts().size(), 0u);
      continue;
    }
    EXPECT_EQ(*kept, *streamed);
    EXPECT_EQ(kept->population_fingerprint, streamed->population_fingerprint);
    EXPECT_EQ(kept->population_fingerprint, *population_fingerprint(*kept));
    records::TextBuffer own;
    ASSERT_TRUE(records::write_compact_with(own, units_codec, kept->units));
    const auto lengths = built_units_text(kept->units);
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(lengths->size(), own.bytes().size());
    // Same content but built outside the scope, and nothing is found. The lookup goes by the list
    // itself and not by equal units.
    EXPECT_EQ(built_units_text(streamed->units), nullptr);
    // Rounds the number of units up to whole chunks and adds two pieces for the opening and
    // closing brackets. A single unit thus has 1 + 2 = 3 pieces.
    EXPECT_EQ(lengths->pieces.size(), (kept->units->size() + units_text_chunk - 1) / units_text_chunk + 2);
    // Covers one block, a few, and more blocks than there are pieces: the single unit has three
    // pieces for eight blocks.
    for (const std::size_t blocks : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(blocks);
      // The writer gets a bare pointer, so the caller must provide exactly the room the lengths
      // add up to.
      std::string placed(lengths->size(), '\0');
      ASSERT_TRUE(write_units_text_into(placed.data(), kept->units, *lengths, blocks));
      EXPECT_EQ(placed, own.bytes());
    }
    // Lengths that are not this list's: a piece one byte longer, or a piece
    // short of the list's count.
    UnitsTextLengths longer = *lengths;
    longer.pieces[1] += 1;
    // Sized from the longer lengths, so the room is enough for whatever is written before the
    // mismatch is noticed. The case with fewer pieces needs less and reuses it.
    std::string place(longer.size(), '\0');
    EXPECT_FALSE(write_units_text_into(place.data(), kept->units, longer));
    UnitsTextLengths fewer = *lengths;
    // Takes out the first chunk's piece and leaves the bracket in front of it, so only the number
    // of pieces gives the error away.
    fewer.pieces.erase(fewer.pieces.begin() + 1);
    EXPECT_FALSE(write_units_text_into(place.data(), kept->units, fewer));
  }
  EXPECT_EQ(built_units_text(SharedUnits()), nullptr);
  // Two bytes to be overwritten by the two brackets. An empty list has just those two pieces, each
  // of length 1.
  std::string empty = "..";
  EXPECT_TRUE(write_units_text_into(empty.data(), SharedUnits(), UnitsTextLengths{{1, 1}}));
  EXPECT_EQ(empty, "[]");
}

TEST(PopulationBuild, TheIntegrityCheckRefusesAStoredPopulationThatChanged) {
  const ImportResult import = fixture::import_of(
      {fixture::row(2, "r2", "J1", "4000", "10"), fixture::row(3, "r3", "J2", "4000", "5")},
      SamplingUnitKind::Journal);
  auto built = build_population(import, fixture::definition(SamplingUnitKind::Journal));
  ASSERT_TRUE(built);
  // Every case starts from this one text and reads a copy of its own, so changes do not add up.
  const std::string text = *records::to_compact_text(*built);
  using IKind = PopulationIntegrityError::Kind;
  struct Case {
    std::string name;
    std::function<void(PopulationResult&)> change;
    // When true, the fingerprint matches the changed content, so the check gets past it and must
    // find the fault in the units or the bridge. When false, the stale fingerprint itself is what
    // gets noticed, unless a version is refused first.
    bool refingerprint;  // the fingerprint recomputed after the change
    IKind kind;
    std::string message;
  };
  // Units are held in a shared list, so the change is made on a copy that then replaces the list
  // in this population alone.
  const auto edit_units = [](PopulationResult& p, const std::function<void(std::vector<PopulationUnit>&)>& f) {
    std::vector<PopulationUnit> units = p.units.get();
    f(units);
    p.units = SharedUnits(std::move(units));
  };
  // The version cases leave the old fingerprint in place and still expect UnsupportedVersion, so
  // versions are checked before the hash. The units are J1 with row r2 and J2 with row r3, which
  // is what the indexes 0 and 1 below refer to.
  const std::vector<Case> cases = {
      {"population version", [](PopulationResult& p) { p.population_version = "audit-population-v3"; },
       false, IKind::UnsupportedVersion,
       "Unsupported population_version 'audit-population-v3'; expected 'audit-population-v4'."},
      {"import version", [](PopulationResult& p) { p.import_version = "x"; }, false,
       IKind::UnsupportedVersion, "Unsupported import_version 'x'; expected 'audit-import-preflight-v3'."},
      {"one character of a unit's total",
       [&](PopulationResult& p) { edit_units(p, [](auto& u) { u[0].metrics.gross_debits = "11"; }); },
       false, IKind::InvalidFingerprint, "Population fingerprint is invalid."},
      {"one character of the bridge",
       [](PopulationResult& p) { p.bridge.blocked_rows_not_admitted.debit_total = "1"; }, false,
       IKind::InvalidFingerprint, "Population fingerprint is invalid."},
      {"the status", [](PopulationResult& p) { p.balance_check = BalanceBalanced{"0", "0"}; }, false,
       IKind::InvalidFingerprint, "Population fingerprint is invalid."},
      {"a line copied into a second unit",
       [&](PopulationResult& p) {
         // Row r2 is then in both units while everything else stays as it was.
         edit_units(p, [](auto& u) { u[1].underlying_lines.push_back(u[0].underlying_lines[0]); });
       },
       true, IKind::DuplicateLine, "Underlying source row 'r2' appears in more than one sampling unit."},
      {"a unit that lost its last line",
       [&](PopulationResult& p) { edit_units(p, [](auto& u) { u[1].underlying_lines.clear(); }); }, true,
       IKind::UnitWithoutLines, "Sampling unit '" + built->units->at(1).unit_id + "' has no underlying lines."},
      {"a blocked line",
       [&](PopulationResult& p) {
         // UserExcluded is not a classification a unit may hold. The message names row 3, the only
         // line of the second unit.
         edit_units(p, [](auto& u) { u[1].underlying_lines[0].classification = RowClassification::UserExcluded; });
       },
       true, IKind::InadmissibleLine, "Source row 3 with classification UserExcluded was admitted."},
      {"a bridge that counts another number",
       [](PopulationResult& p) { p.bridge.eligible_rows.row_count = 18446744073709551615ULL; }, true,
       IKind::BridgeMismatch, "Population bridge reports 18446744073709551615 eligible rows but units contain 2."},
  };
  // Inside a scope the sound population is remembered as proved, and each
  // changed copy (its units shared with the sound one where they are not
  // edited) is still refused.
  for (const bool in_scope : {false, true}) {
    // An optional because the scope is an object whose lifetime counts: filled, it stays open for
    // all cases of this pass; left empty, no scope exists.
    std::optional<ProvedPopulations::Scope> scope;
    if (in_scope) scope.emplace(proved_populations());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (in_scope ? ", in a scope" : ""));
      auto stored = read_population_result_from_text(text);
      ASSERT_TRUE(stored);
      // Proving the sound population first is what gets it remembered, so the refusals below also
      // show that the memory does not cover up a later change to the same object.
      ASSERT_TRUE(validate_integrity(*stored));
      EXPECT_EQ(proved_populations().contains(*stored), in_scope);
      c.change(*stored);
      // Done after the change, since it has to seal the changed content. For the bridge case the
      // count is the largest 64-bit unsigned value, and the message must print it in full.
      if (c.refingerprint) stored->population_fingerprint = *population_fingerprint(*stored);
      // Asked twice, because a refusal must not be remembered as a proof: the second answer has to
      // be the same as the first.
      for (int time = 0; time < 2; ++time) {
        auto proved = validate_integrity(*stored);
        ASSERT_FALSE(proved);
        EXPECT_EQ(proved.error().kind, c.kind);
        EXPECT_EQ(proved.error().message, c.message);
      }
    }
  }
  // The scope of the last pass has closed by now and took its entries with it.
  EXPECT_EQ(proved_populations().size(), 0u);
  // One changed character anywhere in a stored unit's text.
  std::string changed = text;
  // The match starts at the quote, so two further on is the digit: "r3" becomes "r4". The text
  // keeps its length and is still valid JSON, so it reads without error and only the fingerprint
  // can tell.
  changed[changed.find("\"r3\"") + 2] = '4';
  auto stored = read_population_result_from_text(changed);
  ASSERT_TRUE(stored);
  EXPECT_EQ(validate_integrity(*stored).error().message, "Population fingerprint is invalid.");
}

TEST(PopulationBuild, ABuildInsideAScopeIsRememberedAsProvedOnlyWhenItsUnitsAreSound) {
  using IKind = PopulationIntegrityError::Kind;
  struct Case {
    std::string name;
    std::vector<ImportedRow> rows;
    // Empty means the population is sound and must pass.
    std::optional<IKind> refusal;  // what proving the built population finds
    std::string message;
  };
  const std::vector<Case> cases = {
      {"distinct rows", {fixture::row(2, "r2", "J1", "4000", "10"), fixture::row(3, "r3", "J2", "4000", "5")},
       std::nullopt, ""},
      {"two rows sharing a row id: one unit of two lines",
       {fixture::row(2, "r2", "J1", "4000", "10"), fixture::row(3, "r2", "J2", "4000", "5")},
       IKind::DuplicateLine, "Underlying source row 'r2' appears in more than one sampling unit."},
  };
  for (const Case& c : cases) {
    for (const bool in_scope : {false, true}) {
      SCOPED_TRACE(c.name + (in_scope ? ", in a scope" : ""));
      // Opened before the build, as the build itself records what it has proved, without a call to
      // validate_integrity.
      std::optional<ProvedPopulations::Scope> scope;
      if (in_scope) scope.emplace(proved_populations());
      auto built = build_population(fixture::import_of(c.rows), fixture::definition());
      // The build accepts rows that share an id. The duplicate is found by the integrity check, so
      // a successful build alone does not mean sound units.
      ASSERT_TRUE(built) << built.error().message;
      // Two conditions have to hold together: a scope is open and the units are sound. A
      // population with a shared row id must not be remembered, or the later check could skip the
      // refusal.
      EXPECT_EQ(proved_populations().contains(*built), in_scope && !c.refusal);
      EXPECT_EQ(proved_populations().size(), in_scope && !c.refusal ? 1u : 0u);
      const auto proved = validate_integrity(*built);
      EXPECT_EQ(proved.has_value(), !c.refusal);
      if (c.refusal) {
        EXPECT_EQ(proved.error().kind, *c.refusal);
        EXPECT_EQ(proved.error().message, c.message);
      }
    }
  }
}

// The units are made a chunk of 1,024 at a time on a few threads. A ledger of
// 3,600 journals spans four chunks: every unit comes out as the same journal
// built alone (on one thread, in one chunk) gives it, in key order, and a
// journal whose total passes the decimal range refuses the build wherever
// its chunk falls, as it refuses that journal built alone.
TEST(PopulationBuild, UnitsMadeInChunksAreThoseEachJournalGivesAlone) {
  // 3,600 / 1,024 is about 3.5: three full chunks and a fourth holding units 3,072 to 3,599.
  constexpr std::uint32_t journals = 3600;
  // More than half the decimal range: two of them pass it, one beside the
  // sheet's other (whole) amounts does not.
  const std::string big = "40000000000000000000000000000";
  // Pads to five digits, 7 giving "J00007", so that sorting the keys as text gives number order
  // and units[j] is journal j. Numbers must stay at five digits or fewer, or the subtraction wraps
  // round.
  const auto key = [](std::uint32_t j) {
    std::string digits = std::to_string(j);
    return "J" + std::string(5 - digits.size(), '0') + digits;
  };
  // Journal j has 1 to 3 lines, written to the sheet last journal first so
  // that each unit's lines must be put back into row order. A journal named
  // in `overflowing` has two lines of `big` with a line of its negative
  // after each, in two journals of their own, so the running totals of the
  // sheet stay in range and only that journal's own total passes it.
  const auto ledger = [&](const std::vector<std::uint32_t>& overflowing) {
    std::vector<ImportedRow> rows;
    std::uint32_t number = 2;
    const auto add = [&](const std::string& journal, const std::string& debit) {
      rows.push_back(fixture::row(number, "r" + std::to_string(number), journal, "4000", debit));
      ++number;
    };
    // Tests j and then lowers it, so the body sees 3599 down to 0 and the unsigned counter ends
    // the loop without missing journal 0.
    for (std::uint32_t j = journals; j-- > 0;) {
      const bool overflows = std::find(overflowing.begin(), overflowing.end(), j) != overflowing.end();
      if (overflows) {
        // Adds big to journal j and takes it off again under a key ending in "a", then the same
        // with "b". The journal reaches 80000000000000000000000000000, while the sheet never holds
        // more than one big at a time.
        for (const char* offset : {"a", "b"}) {
          add(key(j), big);
          add(key(j) + offset, "-" + big);
        }
        continue;
      }
      // Journal 5 has 5 % 3 + 1 = 3 lines with debits 50, 51 and 52, so a line put in the wrong
      // unit changes that unit's totals.
      for (std::uint32_t line = 0; line <= j % 3; ++line) add(key(j), std::to_string(10 * j + line));
    }
    return rows;
  };
  const PopulationDefinition definition = fixture::definition(SamplingUnitKind::Journal);
  const auto build = [&](std::vector<ImportedRow> rows) {
    return build_population(fixture::import_of(std::move(rows), SamplingUnitKind::Journal), definition);
  };
  // Keeps only the rows with exactly this journal number. The offsetting rows have longer keys and
  // are left out, so an overflowing journal is refused here as well.
  const auto alone = [&](const std::vector<ImportedRow>& rows, const std::string& journal) {
    std::vector<ImportedRow> own;
    for (const ImportedRow& row : rows) {
      if (row.normalized.journal_number == journal) own.push_back(row);
    }
    return build(std::move(own));
  };

  const std::vector<ImportedRow> sound = ledger({});
  auto built = build(sound);
  ASSERT_TRUE(built) << built.error().message;
  const std::vector<PopulationUnit>& units = built->units.get();
  ASSERT_EQ(units.size(), journals);
  for (std::uint32_t j = 0; j < journals; ++j) {
    auto single = alone(sound, key(j));
    ASSERT_TRUE(single) << key(j) << ": " << single.error().message;
    ASSERT_EQ(single->units->size(), 1u);
    // Compares the whole unit, id and metrics included. A unit must therefore not depend on the
    // other journals of the ledger or on its place in a chunk.
    ASSERT_EQ(units[j], single->units->front()) << "unit " << j << " of the chunked build";
  }
  EXPECT_TRUE(validate_integrity(*built));

  struct Case {
    std::string name;
    std::vector<std::uint32_t> overflowing;  // journal numbers
  };
  // Some cases name two journals, in different chunks and with the later one first, so neither the
  // order of this list nor the chunk that finishes first may matter.
  const std::vector<Case> cases = {
      {"a journal in the third chunk", {2500}},
      {"the last journal of the last chunk", {journals - 1}},
      {"journals in the second and fourth chunks", {3100, 1500}},
      {"journals in the first and third chunks", {2049, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ImportedRow> rows = ledger(c.overflowing);
    // The lowest number is first in key order, and the chunked build is expected to give the
    // refusal of that journal.
    const std::uint32_t first = *std::min_element(c.overflowing.begin(), c.overflowing.end());
    auto expected = alone(rows, key(first));
    ASSERT_FALSE(expected);
    // The sheet's own totals are in range: as lines, it builds.
    auto lines = build_population(fixture::import_of(rows), fixture::definition());
    // With line units each row is its own unit, so no journal total is formed.
    ASSERT_TRUE(lines) << lines.error().message;
    auto refused = build(rows);
    ASSERT_FALSE(refused) << "a journal past the decimal range was built";
    EXPECT_EQ(refused.error().kind, Kind::TotalTooLarge);
    EXPECT_EQ(refused.error().kind, expected.error().kind);
    EXPECT_EQ(refused.error().message, expected.error().message);
    EXPECT_EQ(refused.error().message,
              "A population total is too large to hold exactly; check the amounts of the import.");
  }
}

// The audit objective must be the same text, while a materiality is compared by value and may be
// left out. Every failure gives the same error.
TEST(PopulationBuild, AMethodologyMustRestateTheProjectsFactsExactly) {
  const EngagementMaterialities engagement{*Decimal::parse("96000"), *Decimal::parse("72000.50")};
  struct Case {
    MethodologyStatement methodology;
    bool passes;
  };
  // "96000.00" and "72000.5" pass because they equal 96000 and 72000.50 as decimals. A trailing
  // space in the objective fails, and so does 72000.51, one hundredth away. "96 000" is no decimal
  // and is refused as a mismatch, not with an error of its own.
  const std::vector<Case> cases = {
      {{"Occurrence of revenue", std::nullopt, std::nullopt}, true},
      {{"Occurrence of revenue", "96000.00", "72000.5"}, true},
      {{"Occurrence of revenue ", std::nullopt, std::nullopt}, false},
      {{"Occurrence of revenue", "96 000", std::nullopt}, false},
      {{"Occurrence of revenue", "95000", std::nullopt}, false},
      {{"Occurrence of revenue", std::nullopt, "72000.51"}, false},
  };
  for (const Case& c : cases) {
    auto checked = check_methodology_matches_project("Occurrence of revenue", engagement, c.methodology);
    ASSERT_EQ(bool(checked), c.passes) << c.methodology.audit_objective;
    // A result that passed has no error to read, so the comparison below is for refusals only.
    if (c.passes) continue;
    EXPECT_EQ(checked.error(),
              (ProjectFieldError{"AUDIT_METHODOLOGY_PROJECT_DETAILS_MISMATCH",
                                 "Risk methodology must use this account's audit objective, and must "
                                 "not restate a materiality that differs from the engagement's. Update "
                                 "the engagement or the account instead of supplying a conflicting "
                                 "second set of facts.",
                                 "riskConfig.methodology"}));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
