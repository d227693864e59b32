/*
 * Exercises the packet and workbook checks on small records built in memory, from the CSV and
 * summary checks they rely on up to a whole signed pair. The helpers build a starting point, a
 * case changes it, and most refusals are compared by their exact text, so a reworded refusal or a
 * changed order of checks fails here. Signed cases build a workbook from a fixture and check it
 * against a packet, with stubs for reading the population and verifying the original source.
 */
#include "publication/packet_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/import/interchange_checks/interchange_checks.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "publication/evidence_fixtures.hpp"
#include "template/cleaned_workbook.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace interchange = core::interchange;
using interchange::GeneralLedgerRecord;

// A posting of debit 1 and credit 0 with no date, date role, CSV records or amount evidence, so a
// test adds just what it needs. Continuation rows are taken as given and may be invalid on
// purpose.
GeneralLedgerRecord record_at(std::uint32_t row, std::vector<std::uint32_t> continuation = {}) {
  GeneralLedgerRecord r;
  r.account_code = "1000";
  r.account_name = "Bank";
  r.signed_amount = "1.00";
  r.debit_as_shown = "1";
  r.credit_as_shown = "0";
  r.source_row_identity.workbook_fingerprint = core::NativeFingerprint{"1a2b"};
  r.source_row_identity.sheet_name = "General Ledger";
  r.source_row_identity.original_row_number = row;
  r.source_row_identity.continuation_rows = std::move(continuation);
  r.source_row_identity.normalized_row_id =
      interchange::normalized_row_id(r.source_row_identity.workbook_fingerprint, "General Ledger", row);
  return r;
}

core::CsvRecordSource csv(std::uint32_t number, std::uint32_t first_line, std::uint32_t last_line,
                          std::uint64_t start, std::uint64_t end) {
  return core::CsvRecordSource{number, first_line, last_line, start, end};
}

TEST(PacketChecks, CsvProvenance) {
  struct Case {
    std::string_view name;
    std::function<std::vector<GeneralLedgerRecord>()> records;
    std::string_view refusal;  // empty: accepted
  };
  auto with = [](GeneralLedgerRecord r, std::vector<core::CsvRecordSource> records) {
    r.source_row_identity.csv_records = std::move(records);
    return r;
  };
  const std::vector<Case> cases = {
      {"consecutive records", [&] { return std::vector{with(record_at(7, {8}), {csv(7, 7, 7, 100, 120), csv(8, 8, 9, 121, 150)}),
                                                       with(record_at(9), {csv(9, 10, 10, 151, 160)})}; }, ""},
      {"no CSV at all", [&] { return std::vector{record_at(2), record_at(3)}; }, ""},
      {"records share a line across postings",
       [&] { return std::vector{with(record_at(7), {csv(7, 7, 8, 100, 120)}), with(record_at(8), {csv(8, 8, 8, 121, 130)})}; },
       "CSV provenance overlaps original source lines or bytes."},
      {"records share a line inside a posting",
       [&] { return std::vector{with(record_at(7, {8}), {csv(7, 7, 8, 100, 120), csv(8, 8, 8, 121, 130)})}; },
       "CSV provenance changes, repeats or crosses original record/line ownership."},
      {"record number differs from the row", [&] { return std::vector{with(record_at(7), {csv(6, 7, 7, 0, 1)})}; },
       "CSV provenance changes, repeats or crosses original record/line ownership."},
      {"record claimed twice",
       [&] { return std::vector{with(record_at(7), {csv(7, 7, 7, 0, 1)}), with(record_at(7), {csv(7, 7, 7, 0, 1)})}; },
       "CSV provenance changes, repeats or crosses original record/line ownership."},
      {"one record for two rows", [&] { return std::vector{with(record_at(7, {8}), {csv(7, 7, 7, 0, 1)})}; },
       "CSV provenance has a missing or conflicting source/record owner."},
      {"part of the population without CSV",
       [&] { return std::vector{with(record_at(7), {csv(7, 7, 7, 0, 1)}), record_at(8)}; },
       "CSV provenance is missing from part of the posting population."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto records = c.records();
    auto result = import::check_interchange_csv_provenance(records);
    if (c.refusal.empty()) {
      EXPECT_TRUE(result) << result.error();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.refusal);
    }
  }
}

// Debits are 1500.50 plus an absent amount and credits are 0 plus 1500.5, so both sides total
// 1500.5 and the trailing zero must not matter.
TEST(PacketChecks, SummaryAgreesByValue) {
  std::vector<GeneralLedgerRecord> records = {record_at(2), record_at(3)};
  records[0].debit_as_shown = "1500.50";
  records[1].debit_as_shown.reset();  // counts as zero
  records[1].credit_as_shown = "1500.5";
  records[0].credit_as_shown = "0";
  interchange::LedgerImportSummary summary;
  summary.transactions = 2;
  summary.debit_total = "1500.5";
  summary.credit_total = "1500.50";
  summary.balanced = true;
  EXPECT_TRUE(import::check_typed_packet_totals(records, summary, import::EmptyAsShown::Refuse));
  // Both sides are still equal, so the false flag alone contradicts the totals.
  summary.balanced = false;
  EXPECT_EQ(import::check_typed_packet_totals(records, summary, import::EmptyAsShown::Refuse).error(),
            "The typed packet summary disagrees with the exact retained posting population.");
  summary.balanced = true;
  summary.transactions = 3;
  EXPECT_FALSE(import::check_typed_packet_totals(records, summary, import::EmptyAsShown::Refuse));
  // A grouping comma is not accepted in a typed amount. The count is still 3 here, so this also
  // shows that a bad amount is reported ahead of a summary that disagrees.
  records[0].debit_as_shown = "1,500.50";
  EXPECT_EQ(import::check_typed_packet_totals(records, summary, import::EmptyAsShown::Refuse).error(), "Invalid typed debit");
}

// A packet with a basis but no records or totals; the caller adds those. The version is written in
// both the file and its summary so that the two agree, and the fingerprint and sheet match those
// of record_at.
interchange::InterchangeFile amount_basis_packet() {
  interchange::InterchangeFile file;
  file.version = std::string(interchange::version_amount_basis);
  file.summary.interchange_version = file.version;
  interchange::AmountBasis basis;
  basis.source_fingerprint = core::NativeFingerprint{"1a2b"};
  basis.source_sheet = "General Ledger";
  basis.header_row = 1;
  basis.debit = core::AmountColumn{1, "Debit (ZAR)"};
  basis.credit = core::AmountColumn{2, "Credit (ZAR)"};
  basis.currency = "ZAR";
  file.amount_basis = basis;
  return file;
}

// A posting whose raw cells give its amounts unchanged.
GeneralLedgerRecord evidenced(std::uint32_t row, std::vector<std::uint32_t> continuation = {}) {
  GeneralLedgerRecord r = record_at(row, std::move(continuation));
  core::AmountEvidence evidence;
  evidence.source_row = row;
  // Column numbers and headings repeat those of the basis, and the texts 1 and 0 equal the debit
  // and credit shown by record_at.
  evidence.cells = {core::AmountCell{1, "Debit (ZAR)", "1"}, core::AmountCell{2, "Credit (ZAR)", "0"}};
  r.amount_evidence = evidence;
  return r;
}

TEST(PacketChecks, AmountBasisPacketOwnershipAndRoles) {
  struct Case {
    std::string_view name;
    std::function<void(interchange::InterchangeFile&)> build;
    std::string_view refusal;
  };
  // Several cases break more than one rule, and the expected text shows which is reported first:
  // row ownership, date roles and a missing basis all come before the missing evidence of a plain
  // record_at posting.
  const std::vector<Case> cases = {
      {"no records", [](auto&) {}, "The amount-basis packet version/summary or posting population is inconsistent."},
      {"repeated row", [](auto& f) { f.records = {evidenced(2), evidenced(2)}; },
       "The v3 packet repeats or changes physical source-row ownership."},
      {"changed row id",
       [](auto& f) {
         // Row 2 written as 02 is not the id derived from the row number, so the id has to match
         // as exact text.
         f.records = {record_at(2)};
         f.records[0].source_row_identity.normalized_row_id = "1a2b:General Ledger:02";
       },
       "The v3 packet repeats or changes physical source-row ownership."},
      {"gap in continuation", [](auto& f) { f.records = {record_at(10, {11, 13})}; },
       "The v3 packet has conflicting/nonadjacent physical continuation ownership."},
      {"continuation owned by the next posting", [](auto& f) { f.records = {evidenced(10, {11}), evidenced(11)}; },
       "The v3 packet repeats or changes physical source-row ownership."},
      {"mixed date roles",
       [](auto& f) {
         // The second posting has no role at all, which counts as mixed.
         f.records = {record_at(2), record_at(3)};
         f.records[0].date_role = "posting";
       },
       "The typed packet has mixed or unsupported date roles."},
      {"no basis",
       [](auto& f) {
         f.records = {record_at(2)};
         f.amount_basis.reset();
       },
       "The v3 packet is missing its selected amount basis"},
      {"no evidence", [](auto& f) { f.records = {record_at(2)}; }, "The v3 posting is missing raw source amount evidence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interchange::InterchangeFile file = amount_basis_packet();
    c.build(file);
    auto result = check_amount_basis_packet(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.refusal);
  }

  // The first posting owns rows 2 and 3, so the next starts at 4. Two debits of 1 give 2 and the
  // credits give 0; the ledger is out of balance, which is accepted because the summary says so.
  interchange::InterchangeFile sound = amount_basis_packet();
  sound.records = {evidenced(2, {3}), evidenced(4)};
  sound.summary.transactions = 2;
  sound.summary.debit_total = "2";
  sound.summary.credit_total = "0.00";
  sound.summary.balanced = false;
  auto accepted = check_amount_basis_packet(sound);
  EXPECT_TRUE(accepted) << accepted.error();
  // The raw cell now says 2 while the posting still shows 1, so the evidence no longer yields the
  // amount.
  sound.records[1].amount_evidence->cells[0].text = "2";
  EXPECT_FALSE(check_amount_basis_packet(sound));
}

// The cases fail at successive stages: not JSON, an unknown version, a version that is not text, a
// known version whose file cannot be read, and a basis under an older version. None gets as far as
// the workbook, so an empty one is passed and no source verifier is set.
TEST(PacketChecks, SignedPacketVersionGate) {
  SignedEvidenceServices services;
  services.read_signed_population = [](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
    return std::optional<core::SignedPopulation>();
  };
  struct Case {
    std::string packet;
    std::string_view refusal;
  };
  interchange::InterchangeFile v2;
  v2.version = std::string(interchange::version_dates);
  v2.amount_basis = amount_basis_packet().amount_basis;
  const std::vector<Case> cases = {
      {"{", "That file is not JSON."},
      {R"({"version": "ledvik-gl-interchange-v5-legacy-alignment"})",
       "That file is not a Ledger Tidy interchange. Export JSON from Ledger Tidy (ledvik-gl-interchange-v1)."},
      {R"({"version": 1})",
       "That file is not a Ledger Tidy interchange. Export JSON from Ledger Tidy (ledvik-gl-interchange-v1)."},
      {R"({"version": "ledvik-gl-interchange-v1", "records": []})", "That interchange file could not be read."},
      {*interchange::write_interchange_packet(v2),
       "Typed amount evidence requires the compatible v3 Tidy packet; legacy versions cannot acquire or drop basis "
       "authority."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    auto result = check_signed_packet(c.packet, "", services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "SIGNED_SOURCE_INVALID");
    EXPECT_EQ(result.error().message, c.refusal);
  }
}

// A signed export: the three occurrences of a real signed ledger, two kept postings.
struct SignedFixture {
  // The packet and the rows shown in the workbook are held apart, so a test can change what the
  // workbook says and compare it with a packet that did not change.
  interchange::InterchangeFile file;
  std::vector<ClassifiedRow> rows;
  SignedEvidenceServices services;

  SignedFixture() {
    core::SignedPopulation population =
        *testing::read_signed_ledger(testing::kSignedLedger, "/clients/gl.csv").signed_population;
    file.version = std::string(interchange::version_signed_amount);
    file.signed_source_population = population;
    for (std::uint32_t row : {2u, 3u}) {
      GeneralLedgerRecord r = record_at(row);
      r.date = "2024-03-31";
      file.records.push_back(r);
      ClassifiedRow c = new_classified_row(make_source_identity("1a2b", "General Ledger", row), RowFate::keep,
                                           "1000", "Bank", false);
      c.date = "2024-03-31";
      // These amounts must equal the occurrences' projections as text: 1500.5 and 0 for row 2, 0
      // and 20 for row 3. The records keep record_at's 1 and 0, which the workbook check does not
      // look at.
      c.debit = row == 3 ? "0" : "1500.5";
      c.credit = row == 3 ? "20" : "0";
      rows.push_back(c);
    }
    // Reading a population is left unset; a test that goes through check_signed_packet_value has
    // to supply it or gets export_failed().
    services.verify_signed_original_source = [](const core::SignedPopulation&) -> Result<void> { return ok(); };
  }
  std::string workbook() const {
    return *build_cleaned_workbook({rows, rows, nullptr, {}, &*file.signed_source_population});
  }
};

TEST(PacketChecks, SignedWorkbookMustCarryThePopulationAndThePostings) {
  SignedFixture f;
  EXPECT_TRUE(check_signed_workbook(f.workbook(), f.file, f.services));

  struct Case {
    std::string_view name;
    std::function<void(SignedFixture&)> tamper;  // changes the workbook, not the packet
    std::string_view refusal;
  };
  // An amount of 1500.50 where the projection reads 1500.5 is refused although the values are
  // equal, since displayed text is compared exactly.
  const std::vector<Case> cases = {
      {"one GL row more", [](SignedFixture& s) { s.rows.push_back(s.rows.back()); },
       "Signed workbook changed the posting count."},
      {"an amount shown differently", [](SignedFixture& s) { s.rows[0].debit = "1500.50"; },
       "Signed workbook changed a displayed posting or its exact derived values."},
      {"an occurrence lost",
       [](SignedFixture& s) {
         // Two occurrences fill 6 rows of the evidence sheet where the packet's three call for 7.
         // That sheet is judged before the postings, so the emptied rows do not change the
         // refusal.
         auto population = *s.file.signed_source_population;
         population.occurrences.pop_back();
         s.rows.clear();
         s.file.signed_source_population = population;
       },
       "Signed workbook lost its version, source binding or complete population."},
      {"a raw cell rewritten to the same value",
       [](SignedFixture& s) {
         // The evidence sheet keeps its shape, version, path and basis here, so it takes the
         // comparison of the occurrences read back to notice the new spelling.
         auto population = *s.file.signed_source_population;
         population.occurrences[2].source.amount_evidence.cells[0].text = "1480.50";
         s.file.signed_source_population = population;
       },
       "Signed export does not retain every exact source occurrence, raw cell and projection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignedFixture tampered;
    c.tamper(tampered);
    const std::string bytes = tampered.workbook();
    // The untouched packet is the reference; with the tampered fixture's own, a changed population
    // would agree with itself.
    auto result = check_signed_workbook(bytes, f.file, f.services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "SIGNED_SOURCE_INVALID");
    EXPECT_EQ(result.error().message, c.refusal);
  }

  // The pair itself is sound, so the refusal comes from the verifier and its text is passed on
  // unchanged.
  SignedFixture moved;
  auto refusing = moved.services;
  refusing.verify_signed_original_source = [](const core::SignedPopulation&) -> Result<void> {
    return fail("Signed original source is unavailable.");
  };
  auto gone = check_signed_workbook(moved.workbook(), moved.file, refusing);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "Signed original source is unavailable.");
  EXPECT_EQ(check_signed_workbook("not a workbook", f.file, f.services).error(), export_failed());
}

// Publication reads the pair back. A packet the export already proved against
// the same workbook is not proved again; any difference in the packet or the
// workbook runs every check.
TEST(PacketChecks, APacketProvedBeforeWritingIsNotProvedAgainUnlessItDiffers) {
  SignedFixture f;
  const std::string workbook = f.workbook();
  SignedFixture shown_otherwise;
  shown_otherwise.rows[0].account_name = "Cash";
  const std::string other_workbook = shown_otherwise.workbook();
  interchange::InterchangeFile other_packet = f.file;
  other_packet.records[0].account_name = "Cash";

  struct Case {
    std::string_view name;
    const interchange::InterchangeFile* proved;
    std::string_view proved_workbook;
    std::string_view published_workbook;
    int proofs;                // times the population is read and the original source verified
    std::string_view refusal;  // empty: accepted
  };
  // In the third case the published pair is sound, so a proof of a different packet leads to a
  // full run but not to a refusal. In the last one the packet matches but the workbook bytes
  // differ, which is enough to bring back the workbook check and find Cash where Bank is expected.
  const std::vector<Case> cases = {
      {"the pair proved", &f.file, workbook, workbook, 0, ""},
      {"nothing proved", nullptr, "", workbook, 1, ""},
      {"another packet proved", &other_packet, workbook, workbook, 1, ""},
      {"another workbook published", &f.file, workbook, other_workbook, 1,
       "Signed workbook changed a displayed posting or its exact derived values."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0;
    int verified = 0;
    SignedEvidenceServices services = f.services;
    services.read_signed_population = [&](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
      ++reads;
      return f.file.signed_source_population;
    };
    services.verify_signed_original_source = [&](const core::SignedPopulation&) -> Result<void> {
      ++verified;
      return ok();
    };
    // Parsed again for each case because the check takes the value over and empties it.
    auto packet = json::read_strict_json_value(*interchange::write_interchange_packet(f.file));
    ASSERT_TRUE(packet);
    // A proof is recognised by the packet pointer and the workbook bytes, the two fields the cases
    // vary.
    auto result = check_signed_packet_value(std::move(packet).value(), c.published_workbook, services,
                                            ProvedSignedPacket{c.proved, {}, nullptr, c.proved_workbook});
    EXPECT_EQ(reads, c.proofs);
    EXPECT_EQ(verified, c.proofs);
    if (c.refusal.empty()) {
      EXPECT_TRUE(result) << result.error().message;
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, "SIGNED_SOURCE_INVALID");
      EXPECT_EQ(result.error().message, c.refusal);
    }
  }
}

// Our own workbook is read back under limits that fit what we write, while
// the same bytes as a source stay under the source limits.
TEST(PacketChecks, SignedWorkbookIsReadBackUnderLimitsThatFitWhatWeWrote) {
  const SignedFixture f;
  const std::string bytes = f.workbook();
  const std::span written(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto occurrences = static_cast<std::uint32_t>(f.file.signed_source_population->occurrences.size());
  struct Case {
    const char* name;
    std::function<void(import::SourceLimits&)> limit;
    bool accepted;
  };
  // Three occurrences need 7 rows on the evidence sheet, so a row limit of 3 refuses the bytes as
  // a source but fits once the fixed rows are added. The last case limits grid cells, which
  // written_workbook_limits leaves as they are, so the workbook stays unreadable.
  const std::vector<Case> cases = {
      {"as many rows as occurrences", [&](import::SourceLimits& l) { l.max_rows = occurrences; }, true},
      {"a package larger than a source may be",
       [&](import::SourceLimits& l) {
         l.max_source_bytes = bytes.size() / 2;
         l.max_expanded_bytes = bytes.size();
       },
       true},
      {"a grid wider than the limits allow", [&](import::SourceLimits& l) { l.max_grid_cells = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignedEvidenceServices services = f.services;
    c.limit(services.source_limits);
    // Confirms that the case's limit really refuses these bytes as a source; otherwise an accepted
    // workbook would say nothing about the wider limits.
    EXPECT_FALSE(import::workbook::read_workbook(written, services.source_limits)) << "a source this size is refused";
    auto result = check_signed_workbook(bytes, f.file, services);
    if (c.accepted) {
      EXPECT_TRUE(result) << result.error().message;
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), export_failed());
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
