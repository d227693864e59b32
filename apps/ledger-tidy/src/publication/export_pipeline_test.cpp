/*
 * Runs the export against real files in temporary folders and looks at the folder afterwards,
 * since a refused export must leave it as it was. Small populations built by hand go through
 * ExportTest with no evidence services, while EvidenceLedger writes a signed CSV or legacy ledger,
 * reads it and exports it with the shared evidence checks. Between these, the packet tests work in
 * memory and hold plain_packet_text to the bytes that assemble_interchange and
 * write_interchange_packet give. Tests of a refusal start from input that would pass and change
 * one thing, so the error they see belongs to that change.
 */
#include "publication/export_pipeline.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "publication/evidence_fixtures.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace fs = std::filesystem;
namespace interchange = core::interchange;

// The fingerprint, sheet, account and date are the same for all rows, so rows differ by number,
// fate and amounts. The number goes into the row's identity, where row 2 becomes "1a2b:GL:2", and
// later tests attach amount evidence and legacy proofs to a posting by that number.
ClassifiedRow row_at(std::uint32_t number, RowFate fate, std::string debit, std::string credit) {
  ClassifiedRow r = new_classified_row(make_source_identity("1a2b", "GL", number), fate, "1000", "Bank", false);
  r.debit = std::move(debit);
  r.credit = std::move(credit);
  r.date = "2024-03-31";
  return r;
}

// The summary is written by hand to agree with the rows and is not counted from them: two kept
// rows give 2 transactions with totals of 1500.5 and 20, and the opening balance gives one
// discarded row. The totals differ, so balanced is false, which does not stop an export. A test
// that changes a row has to change the summary too if it needs them to agree.
ExportPopulation ready_population() {
  ExportPopulation p;
  p.readable = true;
  p.rows = {row_at(1, RowFate::discardOpeningBalance, "0", "0"), row_at(2, RowFate::keep, "1500.5", ""),
            row_at(3, RowFate::keep, "", "20")};
  p.summary.interchange_version = std::string(interchange::version_plain);
  p.summary.accounts = 1;
  p.summary.transactions = 2;
  p.summary.debit_total = "1500.5";
  p.summary.credit_total = "20";
  p.summary.balanced = false;
  p.summary.discarded = {{"OPENING_BALANCE", 1}};
  p.summary.discarded_total = 1;
  return p;
}

// The source file serves the check that its digest still holds. The populations exported here are
// made by hand and are not read from it.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ledvik-export-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    source_ = folder_ / "gl.csv";
    put(source_, "Date,Debit,Credit\n");
    // This must cover exactly the bytes written on the line above, because run() hands it to the
    // export as the digest of what was read. A source that no longer matches it is refused with
    // source_changed.
    digest_ = *core::source_sha256_hex(std::string_view("Date,Debit,Credit\n"));
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and the
  // next line can read it. An existing file is truncated first.
  static void put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  // A file that cannot be opened gives nullopt, which keeps a missing output apart from an empty
  // one.
  static std::optional<std::string> get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Lists whatever the folder holds, hidden names included, so a staged file or a lock file left
  // behind shows up as an extra entry.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
    return names;
  }
  // The services are empty, so only populations without signed or legacy evidence can succeed
  // through this helper; PopulationsNeedTheirChecks relies on that.
  Result<ExportResult, CommandError> run(ExportPopulation p, std::string_view name = "cleaned-gl.xlsx") {
    return export_cleaned_ledger(std::move(p), source_.string(), digest_, (folder_ / name).string(), {});
  }
  fs::path folder_;
  fs::path source_;
  std::string digest_;
};

TEST_F(ExportTest, PublishesTheWorkbookAndThePacketTogether) {
  auto result = run(ready_population());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->template_path, (folder_ / "cleaned-gl.xlsx").string());
  EXPECT_EQ(result->interchange_path, (folder_ / "cleaned-gl.interchange.json").string());
  EXPECT_EQ(result->summary.transactions, 2u);
  EXPECT_EQ(entries(), (std::set<std::string>{"gl.csv", "cleaned-gl.xlsx", "cleaned-gl.interchange.json"}));

  const auto packet = get(folder_ / "cleaned-gl.interchange.json");
  // Assembling an equal population a second time must give the same bytes as the file on disk, so
  // the packet may not depend on the time or the folder of the export.
  auto expected = assemble_interchange(ready_population());
  ASSERT_TRUE(expected);
  EXPECT_EQ(packet, *interchange::write_interchange_packet(*expected));
  // Three rows give two records, because the discarded opening balance is not a posting.
  ASSERT_EQ(expected->records.size(), 2u);
  EXPECT_EQ(expected->records[0].signed_amount, "1500.50");
  // An empty debit counts as zero, so 0 less 20 is -20, then padded to two fraction digits.
  EXPECT_EQ(expected->records[1].signed_amount, "-20.00");
  // The side as shown keeps the blank of the source, although the calculation took it as zero.
  EXPECT_EQ(expected->records[1].debit_as_shown, "");
  // An xlsx file is a zip archive, and those begin with the letters PK.
  EXPECT_TRUE(get(folder_ / "cleaned-gl.xlsx")->starts_with("PK"));
}

TEST_F(ExportTest, AWorkbookNameWithoutExtensionGetsItsPacketBeside) {
  // There is no extension to replace here, so the packet's ending is added to the whole name,
  // while the workbook keeps the name exactly as given.
  auto result = run(ready_population(), "ledger");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(fs::exists(folder_ / "ledger.interchange.json"));
  EXPECT_TRUE(fs::exists(folder_ / "ledger"));
}

TEST_F(ExportTest, ASourceChangedOnDiskLeavesThePreviousOutputsUnchanged) {
  ASSERT_TRUE(run(ready_population()));
  const auto workbook = get(folder_ / "cleaned-gl.xlsx");
  const auto packet = get(folder_ / "cleaned-gl.interchange.json");
  put(source_, "Date,Debit,Credit\n2024-03-31,1,\n");  // saved again by the user
  ExportPopulation changed = ready_population();
  // A different debit makes the new pair differ from the old one. Without it, a wrongly published
  // pair could have the same bytes and the comparisons below would not notice.
  changed.rows[1].debit = "999";
  auto result = run(std::move(changed));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), source_changed());
  EXPECT_EQ(get(folder_ / "cleaned-gl.xlsx"), workbook);
  EXPECT_EQ(get(folder_ / "cleaned-gl.interchange.json"), packet);
  EXPECT_EQ(entries().size(), 3u);
}

// An export that stops at any moment of its publication, or whose workbook
// is refused after its packet was staged: the previous pair whole, and
// nothing else left beside it once the program has recovered.
TEST_F(ExportTest, AnExportStoppedPartWayLeavesThePreviousPair) {
  // This first export runs without a probe, and its pair is what each stopped export below must
  // leave in place.
  ASSERT_TRUE(run(ready_population()));
  const auto workbook = get(folder_ / "cleaned-gl.xlsx");
  const auto packet = get(folder_ / "cleaned-gl.interchange.json");
  const fs::path workbook_path = folder_ / "cleaned-gl.xlsx";
  const fs::path packet_path = folder_ / "cleaned-gl.interchange.json";
  const std::set<std::string> pair = {"gl.csv", "cleaned-gl.xlsx", "cleaned-gl.interchange.json"};
  ExportPopulation changed = ready_population();
  changed.rows[1].debit = "999";
  // The loop walks the steps by their integer values, from Locked to PacketMoved. A step declared
  // after PacketMoved would not be tried until this bound is moved.
  const auto last = static_cast<int>(program_kit::PublicationStep::PacketMoved);
  // The two outcomes promise different things: a failed step cleans up before the export returns,
  // while a crash may leave files behind until recover_publication runs.
  for (const auto outcome : {program_kit::StepOutcome::Fail, program_kit::StepOutcome::Crash}) {
    for (int at = static_cast<int>(program_kit::PublicationStep::Locked); at <= last; ++at) {
      SCOPED_TRACE(std::string(outcome == program_kit::StepOutcome::Fail ? "failed" : "crashed") + " at step " +
                   std::to_string(at));
      ExportServices services;
      // Stops at the one step under test and lets the others go on. The captures are copies, so
      // the probe does not depend on the loop variables.
      services.probe = [at, outcome](program_kit::PublicationStep s) {
        return static_cast<int>(s) == at ? outcome : program_kit::StepOutcome::Continue;
      };
      // The population is copied into the call and not moved, because the next round needs it
      // again.
      auto result = export_cleaned_ledger(changed, source_.string(), digest_, workbook_path.string(), services);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), export_failed());
      if (outcome == program_kit::StepOutcome::Fail) {
        EXPECT_EQ(entries(), pair);  // undone at once, the lock file too
      }
      // Recovery runs after a plain failure as well, where there is nothing left to undo, and must
      // then succeed without changing the pair. It also gives the next round a clean folder to
      // start from.
      ASSERT_TRUE(program_kit::recover_publication(workbook_path, packet_path));
      EXPECT_EQ(get(workbook_path), workbook);
      EXPECT_EQ(get(packet_path), packet);
      EXPECT_EQ(entries(), pair);
    }
  }
  // A text the workbook cannot hold is refused after the packet is written.
  ExportPopulation too_long = ready_population();
  // Excel holds at most 32,767 characters in a cell, so 40,000 is too long for the workbook, while
  // the packet has no trouble with it.
  too_long.rows[1].description = std::string(40000, 'x');
  auto refused = run(std::move(too_long));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), export_failed());
  EXPECT_EQ(get(workbook_path), workbook);
  EXPECT_EQ(get(packet_path), packet);
  EXPECT_EQ(entries(), pair);
}

TEST_F(ExportTest, APopulationThatIsNotReadyWritesNothing) {
  struct Case {
    std::string_view name;
    // Each change is applied to a fresh ready population, so a case holds one obstacle and its
    // message cannot come from another.
    std::function<void(ExportPopulation&)> change;
    std::string_view message;
  };
  const std::string prefix = "This layout is not ready to clean yet. Still needed: ";
  // The texts also fix how a message is put together. "Summary totals only" gains a full stop,
  // "Choose a sheet." does not get a second one, and two needs are joined with a comma. The last
  // case selects a signed basis but supplies no signed population.
  const std::vector<Case> cases = {
      {"preview", [](ExportPopulation& p) { p.readable = false; },
       "Read and apply the original source natively before publication; deserialized or UI-only results have no "
       "native publication receipt."},
      {"refusal", [](ExportPopulation& p) { p.refusal = "Summary totals only"; }, "Summary totals only."},
      {"review only", [](ExportPopulation& p) { p.review_only = true; },
       "The original signed amount with a separate D/C indicator is review only; a supported evidence-backed "
       "resolution is required before confirmation or publication."},
      {"two needs", [](ExportPopulation& p) { p.still_needed = {"Choose date order", "Map a debit column"}; },
       "Complete the layout before saving: Choose date order, Map a debit column."},
      {"need with stop", [](ExportPopulation& p) { p.still_needed = {"Choose a sheet."}; },
       "Complete the layout before saving: Choose a sheet."},
      {"blocked", [](ExportPopulation& p) { p.summary.blocked = 3; }, "Resolve 3 blocked row(s) before export."},
      {"no posting", [](ExportPopulation& p) { p.summary.transactions = 0; }, "Retain at least one posting before export."},
      {"diverged", [](ExportPopulation& p) { p.summary.accounts_diverged = 2; },
       "Resolve source-control differences for 2 account(s) before export."},
      {"signed basis without evidence", [](ExportPopulation& p) { p.signed_amount_basis = core::SignedAmountBasis{}; },
       "Complete native signed evidence is unavailable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportPopulation p = ready_population();
    c.change(p);
    auto result = run(std::move(p));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "MAPPING_INCOMPLETE");
    EXPECT_EQ(result.error().message, prefix + std::string(c.message));
    // The source is the only entry, so readiness was refused before any output, staged file or
    // lock was left in the folder.
    EXPECT_EQ(entries(), std::set<std::string>{"gl.csv"});
  }
}

TEST_F(ExportTest, PopulationsNeedTheirChecks) {
  ExportPopulation legacy = ready_population();
  // Even an empty population counts as present. With no service to verify it, the export must fail
  // instead of publishing evidence that nobody checked.
  legacy.legacy_population = core::LegacyPopulation{};
  EXPECT_EQ(run(std::move(legacy)).error(), export_failed());
  ExportPopulation signed_population = ready_population();
  signed_population.signed_population = core::SignedPopulation{};
  EXPECT_EQ(run(std::move(signed_population)).error(), export_failed());
  EXPECT_EQ(entries(), std::set<std::string>{"gl.csv"});
}

TEST(ExportPacket, SignedAmountsAndEvidence) {
  struct Amount {
    std::string_view debit;
    std::string_view credit;
    std::string_view signed_amount;
  };
  // The cases cover how the sides are read. "1,500.00" less "(20)" is 1500 + 20 = 1520.00, since
  // parentheses mean a negative; "n/a" counts as zero, leaving -5.50; "0.125" keeps its third
  // digit because padding adds digits and does not round.
  for (const Amount& a : std::vector<Amount>{{"1500.5", "", "1500.50"},
                                             {"", "20", "-20.00"},
                                             {"100", "0", "100.00"},
                                             {"0.125", "", "0.125"},
                                             {"1,500.00", "(20)", "1520.00"},
                                             {"n/a", "5.5", "-5.50"},
                                             {"", "", "0.00"}}) {
    SCOPED_TRACE(std::string(a.debit) + " / " + std::string(a.credit));
    EXPECT_EQ(padded_signed_amount(a.debit, a.credit), a.signed_amount);
  }

  ExportPopulation p = ready_population();
  interchange::AmountBasis basis;
  basis.source_sheet = "GL";
  p.amount_basis = basis;
  // This evidence names no sheet of its own, yet it must reach the record of row 2 on sheet GL.
  core::AmountEvidence first;
  first.source_row = 2;
  first.cells = {core::AmountCell{1, "Debit", "first"}};
  core::AmountEvidence later = first;
  later.cells[0].text = "later";
  core::AmountEvidence elsewhere = first;
  elsewhere.source_sheet = "Feb";
  // The order matters. Of two entries for the same row the later one wins, and the entry for sheet
  // Feb comes last with the text "first", so ignoring the sheet would put "first" on the record
  // and fail the check for "later".
  p.amount_evidence = {first, later, elsewhere};
  core::LegacyPopulation legacy;
  core::BlockProof block;
  core::PostingProof proved;
  proved.row = 3;
  // Row 3 itself shows a credit of 20, which would give -20.00. Expecting 1500.5 below shows that
  // the proved amount replaces the row's own sides.
  proved.debit = "1500.50";
  block.postings = {proved};
  legacy.proof.blocks = {block};
  p.legacy_population = legacy;
  auto file = assemble_interchange(p);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->records[0].amount_evidence);
  EXPECT_EQ(file->records[0].amount_evidence->cells[0].text, "later");
  // No evidence names row 3, so its record carries none, and it does not borrow that of its
  // neighbour.
  EXPECT_FALSE(file->records[1].amount_evidence);
  EXPECT_EQ(file->records[1].signed_amount, "1500.5");  // proved legacy amounts are not padded
  EXPECT_EQ(file->version, interchange::version_plain);
  // The identity reads fingerprint, sheet and row number, joined by colons.
  EXPECT_EQ(file->records[0].source_row_identity.normalized_row_id, "1a2b:GL:2");
}

// ---- The packet text written a piece at a time ----------------------------------

// `kept` postings among discarded rows, with texts that need escaping, a date
// role, optional members and amount evidence on some of them.
ExportPopulation mixed_population(std::uint32_t kept) {
  ExportPopulation p = ready_population();
  p.rows.clear();
  interchange::AmountBasis basis;
  basis.source_sheet = "GL";
  p.amount_basis = basis;
  std::uint32_t number = 1;
  // The row number runs ahead of the posting index, because a discarded row goes in before
  // postings 0, 3, 6 and so on. Two postings therefore sit on rows 2 and 3, after a discarded row
  // 1.
  for (std::uint32_t i = 0; i < kept; ++i) {
    if (i % 3 == 0) p.rows.push_back(row_at(number++, RowFate::discardAuditTrailTotal, "5", ""));
    // Even postings carry a debit of their index and a half, such as 0.5 and 2.5; odd ones carry a
    // credit of 20.
    ClassifiedRow r = row_at(number++, RowFate::keep, i % 2 ? "" : std::to_string(i) + ".5", i % 2 ? "20" : "");
    // Every fourth text holds a tab, a quote, a backslash, a two-byte UTF-8 letter and a control
    // character, which JSON must escape or carry through unchanged.
    r.description = i % 4 == 1 ? "Tab\tquote\" \\ caf\xc3\xa9 \x01" : "Posting " + std::to_string(i);
    if (i % 5 == 2) r.date.reset();
    if (i % 2 == 0) r.date_role = DateRole::posting;
    if (i % 3 == 1) r.reference = "INV" + std::to_string(i);
    if (i % 7 == 3) r.entered_by = "MARY";
    if (i % 2 == 0) {
      core::AmountEvidence e;
      // Evidence finds its posting by this number, so it is taken from the row itself and not from
      // the index. It has to be read before the row is moved into the population below.
      e.source_row = r.identity.original_row_number;
      e.cells = {core::AmountCell{5, "Debit", r.debit}};
      p.amount_evidence.push_back(e);
    }
    p.rows.push_back(std::move(r));
  }
  // Only the posting count is brought up to date. The totals and the discard count stay those of
  // ready_population, so use this population for the packet's text and not for its sums.
  p.summary.transactions = kept;
  return p;
}

TEST(PlainPacketText, PiecesGiveTheBytesOfTheWholePacket) {
  for (const std::uint32_t kept : {1u, 2u, 7u, 40u}) {
    const ExportPopulation p = mixed_population(kept);
    const auto whole = interchange::write_interchange_packet(*assemble_interchange(p));
    ASSERT_TRUE(whole);
    // The sizes put the joins between pieces in different places. Seven postings in pieces of 3
    // split into 3, 3 and 1; a piece of exactly `kept` ends on the last record; and the default
    // size is larger than each population here, so everything fits in one piece.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{kept},
                                    packet_piece_records}) {
      SCOPED_TRACE(std::to_string(kept) + " postings, pieces of " + std::to_string(piece));
      // Without checks nothing can be refused, so `checked` keeps its initial success.
      PlainPacketText text = plain_packet_text(p, nullptr, piece);
      ASSERT_TRUE(text.assembled);
      EXPECT_TRUE(text.checked);
      ASSERT_TRUE(text.text) << text.text.error();
      EXPECT_EQ(*text.text, *whole);
    }
  }
  // No amount basis, no evidence, nothing but postings.
  const auto plain = interchange::write_interchange_packet(*assemble_interchange(ready_population()));
  // Pieces of one record put a separator between each pair of neighbours, here without the
  // optional amount basis.
  EXPECT_EQ(*plain_packet_text(ready_population(), nullptr, 1).text, *plain);
}

TEST(PlainPacketText, FailsAsTheWholePacketFails) {
  // A difference beyond exact decimals, and a text that is not UTF-8.
  ExportPopulation beyond = mixed_population(9);
  // The exact difference would need the credit's 29 whole digits and the debit's last fraction
  // digit in one number, which is more than the decimals can hold. It must fail and not be
  // rounded.
  beyond.rows[9].debit = "0.0000000000000000000000000001";
  beyond.rows[9].credit = "79228162514264337593543950335";
  // Guards the index. A discarded row gives no record, so an amount changed on one would make no
  // difference to the packet.
  ASSERT_EQ(beyond.rows[9].fate, RowFate::keep);
  ASSERT_EQ(assemble_interchange(beyond).error(), export_failed());
  ExportPopulation broken = mixed_population(9);
  // The last byte opens a two-byte UTF-8 letter whose second byte is missing. Assembling does not
  // look at this, so the failure belongs to writing the text.
  broken.rows[10].description = "caf\xc3";
  ASSERT_FALSE(interchange::write_interchange_packet(*assemble_interchange(broken)));
  // The changed rows are the seventh and eighth postings, so with pieces of 1 or 4 the failure
  // comes after earlier pieces have succeeded, and with the default size it comes in the only
  // piece.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4}, packet_piece_records}) {
    SCOPED_TRACE(piece);
    const PlainPacketText refused = plain_packet_text(beyond, nullptr, piece);
    ASSERT_FALSE(refused.assembled);
    EXPECT_EQ(refused.assembled.error(), export_failed());
    const PlainPacketText unwritten = plain_packet_text(broken, nullptr, piece);
    // `assembled` and `text` report separate stages: the records were built, and only their
    // writing failed.
    EXPECT_TRUE(unwritten.assembled);
    EXPECT_FALSE(unwritten.text);
  }
  // Populations are assembled whole, never in pieces.
  ExportPopulation legacy = mixed_population(2);
  // An empty legacy population is enough to be turned away, since its presence decides and not its
  // contents.
  legacy.legacy_population = core::LegacyPopulation{};
  EXPECT_EQ(plain_packet_text(legacy, nullptr).assembled.error(), export_failed());
}

TEST(PlainPacketText, EachPieceIsCheckedUntilOneIsRefused) {
  struct Case {
    std::size_t piece;
    std::optional<std::uint32_t> refused_row;  // the row of the posting the check refuses
    std::vector<std::size_t> pieces_seen;      // records in each piece the check sees
  };
  // 10 postings on rows 2-4, 6-8, 10-12 and 14 (a discarded row before every third).
  for (const Case& c : std::vector<Case>{{4, std::nullopt, {4, 4, 2}},
                                         {3, std::nullopt, {3, 3, 3, 1}},
                                         {3, 7, {3, 3}},
                                         {1, 2, {1}},
                                         {100, 14, {10}}}) {
    SCOPED_TRACE(std::to_string(c.piece) + " refusing " + std::to_string(c.refused_row.value_or(0)));
    const ExportPopulation p = mixed_population(10);
    std::vector<std::size_t> seen;
    std::vector<std::uint32_t> rows;
    PublicationChecks checks;
    // Answers that there is no signed population, whatever the packet, which leaves the plain
    // packet check as the one that decides.
    checks.read_signed_population = [](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
      return std::optional<core::SignedPopulation>();
    };
    checks.check_plain_packet = [&](const interchange::InterchangeFile& piece) -> Result<void> {
      // Each piece carries the summary and amount basis of the whole population, so a check must
      // not expect the totals to match the records of its one piece.
      EXPECT_EQ(piece.summary, p.summary);
      EXPECT_EQ(piece.amount_basis, p.amount_basis);
      seen.push_back(piece.records.size());
      for (const auto& r : piece.records) {
        rows.push_back(r.source_row_identity.original_row_number);
        // An empty optional equals no number, so a case without a refused row lets every record
        // pass.
        if (r.source_row_identity.original_row_number == c.refused_row) return fail("refused here");
      }
      return ok();
    };
    const PlainPacketText text = plain_packet_text(p, &checks, c.piece);
    // Checking stops with the refused piece. In pieces of 3, rows 2, 3, 4 pass, then 6, 7, 8 are
    // refused because of row 7, so the third and fourth pieces are not shown to the check and the
    // sizes seen are 3 and 3.
    EXPECT_EQ(seen, c.pieces_seen);
    // Holds for refused cases too: a refusal ends the checking but not the writing, so the caller
    // has to look at `checked` before it uses the text.
    EXPECT_EQ(*text.text, *interchange::write_interchange_packet(*assemble_interchange(p)));
    if (!c.refused_row) {
      EXPECT_TRUE(text.checked);
      // With nothing refused, each posting reaches the check once and in population order, across
      // the joins between pieces.
      EXPECT_EQ(rows, (std::vector<std::uint32_t>{2, 3, 4, 6, 7, 8, 10, 11, 12, 14}));
      continue;
    }
    ASSERT_FALSE(text.checked);
    // The refusal keeps the check's own words and is given the signed source code, although this
    // packet is a plain one.
    EXPECT_EQ(text.checked.error().code, signed_source_unsupported_code);
    EXPECT_EQ(text.checked.error().message, "refused here");
  }
}

// ---- Exports that carry original source evidence -------------------------------

using testing::PrivateFolder;

enum class Evidence : std::uint8_t { signed_csv, legacy };

// A signed or legacy ledger written to a private folder and read from it.
struct EvidenceLedger {
  // Declared first and so destroyed last, which keeps the folder in place for as long as the other
  // members exist.
  PrivateFolder folder;
  Evidence kind;
  std::filesystem::path source;
  std::string source_bytes;
  MappedPopulation population;

  // `signed_text` matters for a signed CSV only; a legacy ledger takes its bytes from the fixture.
  explicit EvidenceLedger(Evidence k, std::string_view signed_text = testing::kSignedLedger) : kind(k) {
    if (kind == Evidence::signed_csv) {
      source_bytes = std::string(signed_text);
      // The file is written before the population is read, and its path goes into the reading,
      // because the evidence checks later open the original again.
      source = folder.write("gl.csv", source_bytes);
      population = testing::read_signed_ledger(source_bytes, source.string());
    } else {
      const std::vector<std::uint8_t> bytes = testing::legacy_ledger_bytes();
      // The same bytes are kept as a string, so that run() can take their digest without going
      // back to the disk.
      source_bytes.assign(bytes.begin(), bytes.end());
      source = folder.write("ledger.xls", bytes);
      population = testing::read_legacy_ledger(bytes, source.string());
    }
  }
  [[nodiscard]] std::filesystem::path output(std::string_view name) const { return folder.path() / name; }
  // The shared services are the default; tests that count the checks or lower a limit pass their
  // own copy.
  Result<ExportResult, CommandError> run(ExportPopulation p, std::string_view name = "cleaned-gl.xlsx",
                                         const ExportServices& services = shared_evidence_services()) const {
    // The digest comes from the bytes in memory. If it were taken from the file, a source changed
    // after reading would seem to match.
    return export_cleaned_ledger(std::move(p), source.string(), *core::source_sha256_hex(source_bytes),
                                 output(name).string(), services);
  }
  Result<ExportResult, CommandError> run(std::string_view name = "cleaned-gl.xlsx") const {
    return run(testing::export_population(population), name);
  }
};

const char* kind_name(Evidence kind) { return kind == Evidence::signed_csv ? "signed CSV" : "legacy"; }

TEST(EvidenceExport, BothLedgersAreReadyAndPublishTheirPopulation) {
  for (Evidence kind : {Evidence::signed_csv, Evidence::legacy}) {
    SCOPED_TRACE(kind_name(kind));
    const EvidenceLedger ledger(kind);
    ASSERT_EQ(cleaned_ledger_readiness(testing::export_population(ledger.population)), std::nullopt);
    auto result = ledger.run();
    ASSERT_TRUE(result) << result.error().message;
    auto value = json::read_strict_json_value(PrivateFolder::read(result->interchange_path));
    ASSERT_TRUE(value);
    auto file = interchange::read_interchange_value(*value);
    ASSERT_TRUE(file) << file.error();
    // Both populations are compared for both kinds of ledger, so a packet that lost its own
    // evidence or gained the other kind would fail.
    EXPECT_EQ(file->signed_source_population, ledger.population.signed_population);
    EXPECT_EQ(file->legacy_alignment_population, ledger.population.legacy_population);
  }
}

// The signed workbook holds one evidence row per posting plus its fixed rows,
// so a ledger at the source row limit writes more rows than a source may hold.
// A smaller source limit stands in for the real one; the ledger's evidence
// sheet is taller than the Cover.
TEST(EvidenceExport, ASignedLedgerAtTheRowLimitIsReadBackAndPublished) {
  std::string text = "Date,Account code,Account name,Description,Amount,D/C,Currency\n";
  // Four pairs of an equal debit and credit give eight balanced postings.
  for (int pair = 0; pair < 4; ++pair) {
    text += "2024-03-31,1000,Bank,Deposit,15.5,D,ZAR\n2024-03-31,4000,Sales,Deposit,15.5,C,ZAR\n";
  }
  struct Case {
    const char* name;
    std::int64_t limit_less_postings;  // the source row limit, against the number of postings
    bool published;
  };
  const std::vector<Case> cases = {
      {"as many postings as the limit", 0, true},
      {"evidence rows over even the read-back allowance", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EvidenceLedger ledger(Evidence::signed_csv, text);
    const std::size_t postings = ledger.population.signed_population->occurrences.size();
    ASSERT_EQ(postings, 8u);
    ExportServices services = shared_evidence_services();
    // Only the export sees the lowered limit, as the ledger was already read above. The sum is
    // done in signed numbers so that -1 works: the limits are 8, which publishes, and 7, which is
    // one row too few for reading the workbook back.
    services.signed_evidence.source_limits.max_rows = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(postings) + c.limit_less_postings);
    const std::vector<std::string> before = ledger.folder.entries();
    auto result = ledger.run(testing::export_population(ledger.population), "cleaned-gl.xlsx", services);
    if (c.published) {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_TRUE(fs::is_regular_file(result->template_path));
      EXPECT_TRUE(fs::is_regular_file(result->interchange_path));
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, "EXPORT_FAILED");
      EXPECT_EQ(ledger.folder.entries(), before);
    }
  }
}

// The signed pair is proved once before it is published: one retention
// check of the packet's bytes, one proof against the original source and one
// read-back of the workbook, however many steps rely on them.
TEST(EvidenceExport, ASignedPairIsProvedOnce) {
  const EvidenceLedger ledger(Evidence::signed_csv);
  // The wrappers below call this untouched copy. If they called the member of `services` they
  // replace, they would call themselves without end.
  const ExportServices shared = shared_evidence_services();
  ExportServices services = shared;
  int reads = 0;
  int verified = 0;
  services.signed_evidence.read_signed_population = [&](const json::Value& packet) {
    ++reads;
    return shared.signed_evidence.read_signed_population(packet);
  };
  services.signed_evidence.verify_signed_original_source = [&](const core::SignedPopulation& population) {
    ++verified;
    return shared.signed_evidence.verify_signed_original_source(population);
  };
  auto result = ledger.run(testing::export_population(ledger.population), "cleaned-gl.xlsx", services);
  ASSERT_TRUE(result) << result.error().message;
  // The counters cover the whole export, from readiness to publication, so a step that repeated a
  // proof instead of reusing the first would raise them.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(verified, 1);
  auto value = json::read_strict_json_value(PrivateFolder::read(result->interchange_path));
  ASSERT_TRUE(value);
  auto file = interchange::read_interchange_value(*value);
  ASSERT_TRUE(file);
  // Shows that the single proof was not reached by leaving the evidence out of the packet.
  EXPECT_EQ(file->signed_source_population, ledger.population.signed_population);
}

TEST(EvidenceExport, ASourceChangedAfterReadingIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    Evidence kind;
    std::function<void(const EvidenceLedger&)> change;
    std::string_view code;
    std::string message;
  };
  const std::string not_ready = "This layout is not ready to clean yet. Still needed: ";
  auto resaved = [](const EvidenceLedger& l) {
    std::string bytes = l.source_bytes;
    // Swaps the last byte between newline and space, so the content always changes while the
    // length stays the same and a comparison of sizes would not notice.
    bytes.back() = bytes.back() == '\n' ? ' ' : '\n';
    l.folder.write(l.source.filename().string(), bytes);
  };
  auto removed = [](const EvidenceLedger& l) { fs::remove(l.source); };
  auto linked = [](const EvidenceLedger& l) {  // the same bytes, behind a link
    // The copy comes from the bytes in memory, and the source is removed next because a link
    // cannot be created over an existing name.
    const fs::path copy = l.folder.write("copy", l.source_bytes);
    fs::remove(l.source);
    fs::create_symlink(copy, l.source);
  };
  // The two kinds fail at different points. A signed source is refused with its own code, while a
  // legacy source is proved again as part of readiness and so appears as something the layout
  // still needs.
  const std::vector<Case> cases = {
      {"signed source saved again", Evidence::signed_csv, resaved, "SIGNED_SOURCE_INVALID",
       "Source bytes disagree with the bound native fingerprint or SHA-256 digest."},
      {"signed source removed", Evidence::signed_csv, removed, "SIGNED_SOURCE_INVALID",
       "Signed original source is unavailable."},
      {"signed source behind a link", Evidence::signed_csv, linked, "SIGNED_SOURCE_INVALID",
       "Signed original source is not a bounded regular file."},
      {"legacy source saved again", Evidence::legacy, resaved, "MAPPING_INCOMPLETE",
       not_ready + "Legacy alignment original source identity changed."},
      {"legacy source removed", Evidence::legacy, removed, "MAPPING_INCOMPLETE",
       not_ready + "Legacy original source is unavailable."},
      {"legacy source behind a link", Evidence::legacy, linked, "MAPPING_INCOMPLETE",
       not_ready + "Legacy source is not a bounded regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EvidenceLedger ledger(c.kind);
    c.change(ledger);
    // Listed after the change, so a removed source or the extra copy and link belong to the
    // starting state.
    const std::vector<std::string> before = ledger.folder.entries();
    auto result = ledger.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(ledger.folder.entries(), before);
  }
}

TEST(EvidenceExport, APopulationThatDisagreesWithItsEvidenceIsRefusedBeforeWriting) {
  struct Case {
    const char* name;
    Evidence kind;
    std::function<void(ExportPopulation&)> tamper;
    std::string_view code;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"a proved description reworded", Evidence::legacy,
       [](ExportPopulation& p) {
         for (ClassifiedRow& row : p.rows) {
           // Rewords the kept rows and leaves the proof alone, so the postings no longer say what
           // the original workbook shows.
           if (row.fate == RowFate::keep) row.description = "Reworded";
         }
       },
       "MAPPING_INCOMPLETE",
       "This layout is not ready to clean yet. Still needed: Legacy posting differs from its proved original "
       "observation."},
      {"a proved posting left out", Evidence::legacy,
       [](ExportPopulation& p) {
         for (ClassifiedRow& row : p.rows) {
           if (row.fate == RowFate::keep) {
             row.fate = RowFate::discardTitle;
             // One missing posting is enough, since the packet must cover each proved posting of
             // the source.
             break;
           }
         }
       },
       "MAPPING_INCOMPLETE",
       "This layout is not ready to clean yet. Still needed: Legacy packet changed complete source coverage."},
      {"a signed projection changed", Evidence::signed_csv,
       [](ExportPopulation& p) { p.signed_population->occurrences[0].projected.signed_value = "1500.50"; },
       "SIGNED_SOURCE_INVALID", ""},
      {"a signed posting left out", Evidence::signed_csv,
       [](ExportPopulation& p) { p.rows.back().fate = RowFate::discardTitle; }, "SIGNED_SOURCE_INVALID",
       "Signed packet cannot omit source occurrences or claim an original debit/credit pair."},
      {"a summary total changed", Evidence::signed_csv, [](ExportPopulation& p) { p.summary.debit_total = "1500"; },
       "SIGNED_SOURCE_INVALID", "The typed packet summary disagrees with the exact retained posting population."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EvidenceLedger ledger(c.kind);
    ExportPopulation p = testing::export_population(ledger.population);
    // The file on disk is untouched here, so the refusal comes from the population disagreeing
    // with its evidence and not from a changed source.
    c.tamper(p);
    const std::vector<std::string> before = ledger.folder.entries();
    auto result = ledger.run(std::move(p));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    // A case without a message fixes the code alone.
    if (!c.message.empty()) {
      EXPECT_EQ(result.error().message, c.message);
    }
    EXPECT_EQ(ledger.folder.entries(), before);
  }
}

TEST(EvidenceExport, PublicationRefusesATamperedPacket) {
  struct Case {
    const char* name;
    Evidence kind;
    std::function<void(interchange::InterchangeFile&)> tamper;
    std::string_view code;
    std::string_view message;
  };
  // The codes show which comparison caught the change. A signed amount disagrees with the packet's
  // own evidence, while a changed account code passes that check and is found only against the
  // workbook.
  const std::vector<Case> cases = {
      {"a signed amount changed", Evidence::signed_csv,
       [](interchange::InterchangeFile& f) { f.records[0].signed_amount = "1500.50"; }, "SIGNED_SOURCE_UNSUPPORTED",
       "Signed record changed occurrence ownership/projection or invented original paired evidence."},
      {"a debit as shown invented", Evidence::signed_csv,
       [](interchange::InterchangeFile& f) { f.records[0].debit_as_shown = "1500.5"; }, "SIGNED_SOURCE_UNSUPPORTED",
       "Signed record changed occurrence ownership/projection or invented original paired evidence."},
      {"a signed record dropped", Evidence::signed_csv,
       [](interchange::InterchangeFile& f) { f.records.pop_back(); }, "SIGNED_SOURCE_UNSUPPORTED",
       "Signed packet cannot omit source occurrences or claim an original debit/credit pair."},
      {"a signed account that the workbook does not show", Evidence::signed_csv,
       [](interchange::InterchangeFile& f) { f.records[0].account_code = "1001"; }, "SIGNED_SOURCE_INVALID",
       "Signed workbook changed a displayed posting or its exact derived values."},
      {"a legacy reference changed", Evidence::legacy,
       [](interchange::InterchangeFile& f) { f.records[0].reference = "INV9"; }, "LEGACY_SOURCE_INVALID",
       "Legacy posting differs from its proved original observation."},
      {"a legacy proof changed with its record", Evidence::legacy,
       [](interchange::InterchangeFile& f) {
         // Proof and record are changed alike, so the packet agrees with itself and only a new
         // proof from the original workbook can reveal it.
         f.legacy_alignment_population->proof.blocks[0].postings[0].reference = "INV9";
         f.records[0].reference = "INV9";
       },
       "LEGACY_SOURCE_INVALID", "Legacy alignment evidence differs from the original source proof."},
      {"a legacy total changed", Evidence::legacy,
       [](interchange::InterchangeFile& f) { f.summary.credit_total = "31"; }, "LEGACY_SOURCE_INVALID",
       "Legacy summary differs from complete exact postings."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EvidenceLedger ledger(c.kind);
    auto exported = ledger.run();
    ASSERT_TRUE(exported) << exported.error().message;
    auto value = json::read_strict_json_value(PrivateFolder::read(exported->interchange_path));
    ASSERT_TRUE(value);
    auto file = interchange::read_interchange_value(*value);
    ASSERT_TRUE(file);
    c.tamper(*file);
    // The changed packet is written out properly again, so it is well formed and must be refused
    // for what it says and not for its syntax.
    auto packet = interchange::write_interchange_packet(*file);
    ASSERT_TRUE(packet);
    const std::string workbook = PrivateFolder::read(exported->template_path);
    const std::vector<std::string> before = ledger.folder.entries();
    // Goes straight to publication, past the export's own self-checks, to show that publication
    // refuses by itself. No proved packet is passed to publication_checks_for, so nothing is taken
    // as already proved. The new names keep the earlier valid pair out of the way.
    auto published = publish_cleaned_ledger(
        {ledger.output("again.xlsx"), ledger.output("again.interchange.json"), workbook, *packet},
        publication_checks_for(shared_evidence_services()));
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().code, c.code);
    EXPECT_EQ(published.error().message, c.message);
    // The valid pair from the first export was already listed, so an equal listing means that
    // neither new file nor any leftover was written.
    EXPECT_EQ(ledger.folder.entries(), before);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
