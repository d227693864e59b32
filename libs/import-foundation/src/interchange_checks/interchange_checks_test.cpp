/*
 * Runs the interchange checks over small hand-made packets and compares each outcome with its
 * exact error text. The builders give postings and a packet that pass as they stand, and most
 * tables then change one thing per case so that the expected refusal has a single cause. The last
 * tests compare the typed retention check with the check of the whole written packet. No state
 * passes between tests.
 */
#include "ledvik/import/interchange_checks/interchange_checks.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/import/retention/retention.hpp"

#include <functional>
#include <string>
#include <vector>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

namespace interchange = core::interchange;
using interchange::GeneralLedgerRecord;
using interchange::InterchangeFile;

// These repeat the error texts of the checks word for word, so a change of wording there must be
// made here too.
constexpr std::string_view kOwner = "CSV provenance has a missing or conflicting source/record owner.";
constexpr std::string_view kCrossing = "CSV provenance changes, repeats or crosses original record/line ownership.";
constexpr std::string_view kPartial = "CSV provenance is missing from part of the posting population.";
constexpr std::string_view kOverlap = "CSV provenance overlaps original source lines or bytes.";
constexpr std::string_view kOwnership = "The v3 packet repeats or changes physical source-row ownership.";
constexpr std::string_view kContinuation =
    "The v3 packet has conflicting/nonadjacent physical continuation ownership.";
constexpr std::string_view kSummary =
    "The typed packet summary disagrees with the exact retained posting population.";

// Folds success and refusal into one string, so that a table needs a single expected column.
std::string outcome(const Result<void>& r) { return r ? "ok" : r.error(); }

// Builds a posting that passes the typed checks with the basis from typed_packet: debit 1, credit
// 0, and evidence cells that say the same. A change to one of these values must be matched in the
// others, or unrelated cases will start to fail.
GeneralLedgerRecord posting(std::uint32_t row, std::vector<std::uint32_t> continuation = {}) {
  GeneralLedgerRecord r;
  r.account_code = "1000";
  r.account_name = "Bank";
  r.signed_amount = "1";
  r.debit_as_shown = "1";
  r.credit_as_shown = "0";
  auto& id = r.source_row_identity;
  id.workbook_fingerprint = core::NativeFingerprint{"1a2b"};
  id.sheet_name = "General Ledger";
  id.original_row_number = row;
  id.continuation_rows = std::move(continuation);
  // Computed from the same three values that check_typed_postings uses, so the id holds for any
  // row passed in.
  id.normalized_row_id = interchange::normalized_row_id(id.workbook_fingerprint, id.sheet_name, row);
  core::AmountEvidence evidence;
  evidence.source_row = row;
  // Columns and headings repeat those of the basis in typed_packet, and the texts repeat the shown
  // debit and credit.
  evidence.cells = {core::AmountCell{1, "Debit (ZAR)", "1"}, core::AmountCell{2, "Credit (ZAR)", "0"}};
  r.amount_evidence = evidence;
  return r;
}

// Takes the posting by value, so the entries are attached to a copy and the caller's posting is
// unchanged. The first entry belongs to the posting's own row and the next ones to its
// continuation rows, in order.
GeneralLedgerRecord with_csv(GeneralLedgerRecord r, std::vector<core::CsvRecordSource> entries) {
  r.source_row_identity.csv_records = std::move(entries);
  return r;
}

// Both the line range and the byte range include their ends, so bytes 0-9 are followed by byte 10
// at the earliest.
core::CsvRecordSource csv(std::uint32_t number, std::uint32_t first_line, std::uint32_t last_line,
                          std::uint64_t start, std::uint64_t end) {
  return core::CsvRecordSource{number, first_line, last_line, start, end};
}

// Covers the outcomes of the provenance check: no provenance, a proved owner, a wrong owner, a
// crossing inside or between postings, a partial population and an overlap.
TEST(InterchangeCsvProvenance, ProvesOneOwnerAndNoOverlap) {
  struct Case {
    std::string_view name;
    std::vector<GeneralLedgerRecord> records;
    std::string_view expected;
  };
  // Its own entry is sound, so only the sheet name sets it apart from the posting it is paired
  // with.
  GeneralLedgerRecord other_sheet = with_csv(posting(9), {csv(9, 9, 9, 50, 60)});
  other_sheet.source_row_identity.sheet_name = "Other";
  // The fingerprint is cleared after the posting is built; the entry itself stays valid, which
  // leaves the empty owner as the only fault.
  GeneralLedgerRecord no_fingerprint = with_csv(posting(5), {csv(5, 5, 5, 0, 9)});
  no_fingerprint.source_row_identity.workbook_fingerprint.hex.clear();
  const std::vector<Case> cases = {
      {"no record has provenance", {posting(2), posting(3)}, "ok"},
      {"lines 5-6 and 7-7, bytes 0-9 and 10-19",
       {with_csv(posting(5, {6}), {csv(5, 5, 6, 0, 9), csv(6, 7, 7, 10, 19)})}, "ok"},
      {"lines 5-5 and 7-8 are not adjacent",
       {with_csv(posting(5, {6}), {csv(5, 5, 5, 0, 9), csv(6, 7, 8, 10, 19)})}, kCrossing},
      {"bytes of a continuation do not move forward",
       {with_csv(posting(5, {6}), {csv(5, 5, 6, 0, 9), csv(6, 7, 7, 9, 19)})}, kCrossing},
      {"records 3 and 9 of two postings overlap on lines 3-10 and 9-12",
       {with_csv(posting(3), {csv(3, 3, 10, 0, 99)}), with_csv(posting(9), {csv(9, 9, 12, 100, 140)})}, kOverlap},
      {"neighbours overlap on bytes only",
       {with_csv(posting(3), {csv(3, 3, 3, 0, 20)}), with_csv(posting(4), {csv(4, 4, 4, 20, 30)})}, kOverlap},
      {"one record number claimed by two postings",
       {with_csv(posting(7), {csv(7, 7, 7, 0, 1)}), with_csv(posting(7), {csv(7, 8, 8, 2, 3)})}, kCrossing},
      {"record number differs from its row", {with_csv(posting(7), {csv(6, 7, 7, 0, 1)})}, kCrossing},
      {"record starts on a line before its row", {with_csv(posting(7), {csv(7, 6, 7, 0, 1)})}, kCrossing},
      {"row zero", {with_csv(posting(0), {csv(0, 0, 0, 0, 1)})}, kCrossing},
      {"one entry for two rows", {with_csv(posting(7, {8}), {csv(7, 7, 7, 0, 1)})}, kOwner},
      {"an empty fingerprint", {no_fingerprint}, kOwner},
      {"a second sheet", {with_csv(posting(5), {csv(5, 5, 5, 0, 9)}), other_sheet}, kOwner},
      {"part of the population without provenance", {with_csv(posting(7), {csv(7, 7, 7, 0, 1)}), posting(8)},
       kPartial},
      {"the last line number cannot be followed",
       {with_csv(posting(5, {6}), {csv(5, 5, 0xFFFFFFFFu, 0, 9), csv(6, 0, 0, 10, 19)})}, kCrossing},
  };
  for (const Case& c : cases) {
    // The trace names the failing case, since all cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(check_interchange_csv_provenance(c.records)), c.expected);
  }
}

// Builds a packet that passes the population and posting checks when its records come from
// posting() on distinct rows. The summary totals are left at their defaults, so this packet is not
// meant for the totals check.
InterchangeFile typed_packet(std::vector<GeneralLedgerRecord> records) {
  InterchangeFile file;
  file.version = std::string(interchange::version_amount_basis);
  // The population check requires these two versions to be equal, so the summary copies the file's
  // value.
  file.summary.interchange_version = file.version;
  interchange::AmountBasis basis;
  // Fingerprint and sheet are those that posting() writes, so that basis, evidence and row
  // identity name one source.
  basis.source_fingerprint = core::NativeFingerprint{"1a2b"};
  basis.source_sheet = "General Ledger";
  basis.header_row = 1;
  basis.debit = core::AmountColumn{1, "Debit (ZAR)"};
  basis.credit = core::AmountColumn{2, "Credit (ZAR)"};
  basis.currency = "ZAR";
  file.amount_basis = basis;
  file.records = std::move(records);
  return file;
}

// Each case starts from a valid packet with one posting on row 2 and changes it, either by
// replacing the records or by editing one field.
TEST(InterchangeTypedPostings, OwnRowsOnceAndCarryTheirEvidence) {
  struct Case {
    std::string_view name;
    std::function<void(InterchangeFile&)> change;
    std::string_view expected;
  };
  // Rows 12, 11 after row 10 stop at once because 12 is not 11; rows 11, 13 stop at the second
  // step because 13 is not 12. Where row 11 is already a posting of its own, the sequence is right
  // but the row cannot be claimed again. Two postings on row 2 carry correct ids, so the repeated
  // row alone causes the ownership refusal.
  const std::vector<Case> cases = {
      {"continuation rows 11 and 12 after row 10", [](auto& f) { f.records = {posting(10, {11, 12}), posting(13)}; },
       "ok"},
      {"continuation rows 12, 11", [](auto& f) { f.records = {posting(10, {12, 11})}; }, kContinuation},
      {"continuation rows 11, 13", [](auto& f) { f.records = {posting(10, {11, 13})}; }, kContinuation},
      {"continuation row beyond the last sheet row",
       [](auto& f) { f.records = {posting(1048576, {1048577})}; }, kContinuation},
      {"a continuation row another posting owns", [](auto& f) { f.records = {posting(11), posting(10, {11})}; },
       kContinuation},
      {"two postings on one row", [](auto& f) { f.records = {posting(2), posting(2)}; }, kOwnership},
      {"row id that names another row",
       [](auto& f) { f.records[0].source_row_identity.normalized_row_id = "1a2b:General Ledger:02"; }, kOwnership},
      {"no basis", [](auto& f) { f.amount_basis.reset(); }, "The v3 packet is missing its selected amount basis"},
      {"a basis whose headings do not prove it", [](auto& f) { f.amount_basis->debit.header = "Amount"; },
       "Selected amount columns must have distinct physical identities and compatible explicit ZAR/unit "
       "qualifiers."},
      {"no evidence", [](auto& f) { f.records[0].amount_evidence.reset(); },
       "The v3 posting is missing raw source amount evidence"},
      {"no debit as shown", [](auto& f) { f.records[0].debit_as_shown.reset(); }, "Missing debit as shown"},
      {"no credit as shown", [](auto& f) { f.records[0].credit_as_shown.reset(); }, "Missing credit as shown"},
      {"evidence that disagrees with the packet side",
       [](auto& f) { f.records[0].amount_evidence->cells[0].text = "2"; },
       "Selected raw source amount evidence disagrees with the unchanged packet side."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, because the change edits the packet in place.
    InterchangeFile file = typed_packet({posting(2)});
    c.change(file);
    EXPECT_EQ(outcome(check_typed_postings(file)), c.expected);
  }
}

// Both faults give the same text, so each is tried on its own: first a summary version that
// differs from the file's, then a packet with matching versions but no postings.
TEST(InterchangeTypedPostings, PopulationNamesItsVersionAndIsNotEmpty) {
  InterchangeFile file = typed_packet({posting(2)});
  EXPECT_EQ(outcome(check_typed_population(file)), "ok");
  file.summary.interchange_version = std::string(interchange::version_dates);
  EXPECT_EQ(outcome(check_typed_population(file)),
            "The amount-basis packet version/summary or posting population is inconsistent.");
  // The packet is rebuilt so that the version changed above does not cause this refusal.
  file = typed_packet({});
  EXPECT_EQ(outcome(check_typed_population(file)),
            "The amount-basis packet version/summary or posting population is inconsistent.");
}

// Pins the measured sizes to the length of the JSON written out by hand, including the member
// names and the absence of spaces.
TEST(InterchangeTypedPostings, MeasuresTheCompactForms) {
  InterchangeFile file = typed_packet({posting(2)});
  // With a shift of 0 and no sheet set, the expected text has neither member.
  file.records[0].amount_evidence->column_shift = 0;
  auto evidence = measure_amount_evidence_json(*file.records[0].amount_evidence);
  ASSERT_TRUE(evidence);
  EXPECT_EQ(*evidence, std::string(R"j({"sourceRow":2,"cells":[{"column":1,"header":"Debit (ZAR)","text":"1"},)j"
                                   R"j({"column":2,"header":"Credit (ZAR)","text":"0"}]})j")
                           .size());
  // Setting both optional members adds exactly their own text, 35 bytes including the leading
  // comma.
  file.records[0].amount_evidence->column_shift = 3;
  file.records[0].amount_evidence->source_sheet = "GL";
  auto shifted = measure_amount_evidence_json(*file.records[0].amount_evidence);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(*shifted, *evidence + std::string(R"j(,"sourceSheet":"GL","columnShift":3)j").size());

  auto basis = measure_amount_basis_json(*file.amount_basis);
  ASSERT_TRUE(basis);
  // The version member is expected although typed_packet never sets it; it comes from the default
  // value of the basis.
  EXPECT_EQ(*basis, std::string(R"j({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"1a2b",)j"
                                R"j("sourceSheet":"General Ledger","headerRow":1,)j"
                                R"j("debit":{"column":1,"header":"Debit (ZAR)"},)j"
                                R"j("credit":{"column":2,"header":"Credit (ZAR)"},"currency":"ZAR"})j")
                        .size());
}

// Runs each population under both rules for an empty side, so a case shows whether the rule
// matters to it.
TEST(InterchangeTypedTotals, SumExactlyAndHonourTheEmptySideRule) {
  struct Case {
    std::string_view name;
    // Debit and credit of each posting. An absent side and an empty one are different inputs:
    // absent counts as zero under both rules.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> sides;
    std::string debit_total;
    std::string credit_total;
    bool balanced;
    std::string_view with_zero;    // EmptyAsShown::Zero
    std::string_view with_refuse;  // EmptyAsShown::Refuse
  };
  using S = std::optional<std::string>;
  // Totals are compared as values, so 1500.50 agrees with 1500.5. Texts with a grouping comma or
  // an exponent are refused even though the summary states the matching amount. The 29-digit debit
  // is 2^96 - 1, the largest 96-bit value, so adding 1 leaves the range; that is reported before
  // the summary is read, and its totals there do not matter.
  const std::vector<Case> cases = {
      {"totals with other trailing zeros", {{S("1500.50"), S("0")}, {std::nullopt, S("1500.5")}}, "1500.5",
       "1500.50", true, "ok", "ok"},
      {"equal sums but balanced false", {{S("10"), S("0")}, {S("0"), S("10")}}, "10", "10", false, kSummary,
       kSummary},
      {"unequal sums but balanced true", {{S("10"), S("0")}, {S("0"), S("9")}}, "10", "9", true, kSummary, kSummary},
      {"an empty credit", {{S("10"), S("")}, {S("0"), S("10")}}, "10", "10", true, "ok", "Invalid typed credit"},
      {"an empty debit", {{S(""), S("0")}}, "0", "0", true, "ok", "Invalid typed debit"},
      {"a grouped debit", {{S("1,500.50"), S("0")}}, "1500.5", "0", false, "Invalid typed debit",
       "Invalid typed debit"},
      {"an exponent", {{S("1e3"), S("0")}}, "1000", "0", false, "Invalid typed debit", "Invalid typed debit"},
      {"a debit total beyond the decimal range",
       {{S("79228162514264337593543950335"), S("0")}, {S("1"), S("0")}}, "0", "0", true,
       "Typed debit total exceeds decimal bounds", "Typed debit total exceeds decimal bounds"},
      {"a stated total that is not a decimal", {{S("1"), S("1")}}, "one", "1", true, kSummary, kSummary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GeneralLedgerRecord> records;
    for (const auto& [debit, credit] : c.sides) {
      // Rows start at 2 and rise by one, giving each posting its own row.
      GeneralLedgerRecord r = posting(static_cast<std::uint32_t>(records.size() + 2));
      r.debit_as_shown = debit;
      r.credit_as_shown = credit;
      records.push_back(r);
    }
    interchange::LedgerImportSummary summary;
    summary.transactions = records.size();
    summary.debit_total = c.debit_total;
    summary.credit_total = c.credit_total;
    summary.balanced = c.balanced;
    EXPECT_EQ(outcome(check_typed_packet_totals(records, summary, EmptyAsShown::Zero)), c.with_zero);
    EXPECT_EQ(outcome(check_typed_packet_totals(records, summary, EmptyAsShown::Refuse)), c.with_refuse);
  }
  // Totals and balanced flag are right for this single posting, 1 against 0. Only the count of 2
  // is wrong, so the refusal comes from the count alone.
  std::vector<GeneralLedgerRecord> one = {posting(2)};
  interchange::LedgerImportSummary summary;
  summary.transactions = 2;
  summary.debit_total = "1";
  summary.credit_total = "0";
  summary.balanced = false;
  EXPECT_EQ(outcome(check_typed_packet_totals(one, summary, EmptyAsShown::Zero)), kSummary);
}

// The typed retention check answers exactly what the check of the whole
// written packet answers, for every packet without a population.
TEST(InterchangePlainRetention, AgreesWithTheCheckOfTheWholePacket) {
  // Builds a new packet on each call, with two postings and a default basis. The retention check
  // does not need the basis to match the postings, so it is left unfilled.
  const auto plain = [] {
    InterchangeFile file;
    file.version = std::string(interchange::version_amount_basis);
    file.summary.interchange_version = file.version;
    file.records = {posting(2), posting(3)};
    file.amount_basis = interchange::AmountBasis{};
    return file;
  };
  struct Case {
    std::string_view name;
    std::function<void(InterchangeFile&)> change;
    std::string_view expected;  // "ok" or the refusal
  };
  // The same version text is refused in the summary or the basis but accepted in a description:
  // the position of the text decides, not its presence. The legacy and signed file versions are
  // refused because each calls for a population that the packet lacks.
  const std::vector<Case> cases = {
      {"a plain packet", [](InterchangeFile&) {}, "ok"},
      {"no postings", [](InterchangeFile& f) { f.records.clear(); }, "ok"},
      {"the legacy version without its population",
       [](InterchangeFile& f) { f.version = std::string(legacy_interchange_version); },
       "Legacy packet lacks original evidence."},
      {"the signed version without its population",
       [](InterchangeFile& f) { f.version = std::string(signed_interchange_version); },
       "Signed packet lacks its complete source population."},
      {"a signed summary version",
       [](InterchangeFile& f) { f.summary.interchange_version = "ledvik-gl-interchange-v4-signed-amount"; },
       core::signed_artifacts_message},
      {"a signed basis version",
       [](InterchangeFile& f) { f.amount_basis->version = "ledvik-gl-signed-amount-basis-v2"; },
       core::signed_artifacts_message},
      {"a signed prefix in a posting's text is only text",
       [](InterchangeFile& f) { f.records[1].description = "ledvik-gl-interchange-v4-signed-amount"; }, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterchangeFile file = plain();
    c.change(file);
    const Result<void> typed = check_plain_interchange_retention(file);
    EXPECT_EQ(outcome(typed), c.expected);
    // The second opinion writes the complete packet as a value, postings included, and must give
    // the same answer and the same error text.
    const auto whole = check_gl_interchange_retention(interchange::interchange_to_value(file));
    EXPECT_EQ(outcome(typed), whole ? std::string("ok") : whole.error());
    EXPECT_TRUE(!whole || !whole->has_value());  // never a population retained
  }
}

// Either population alone is enough for a refusal, even when it is empty.
TEST(InterchangePlainRetention, RefusesAPacketCarryingAPopulation) {
  InterchangeFile file;
  file.records = {posting(2)};
  file.signed_source_population = core::SignedPopulation{};
  EXPECT_FALSE(check_plain_interchange_retention(file));
  // Cleared first, so that the second refusal can come only from the legacy population.
  file.signed_source_population.reset();
  file.legacy_alignment_population = core::LegacyPopulation{};
  EXPECT_FALSE(check_plain_interchange_retention(file));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
