// The program's table of source operations, read through as the commands
// use it: a real CSV ledger read, reviewed and written, a legacy inspection's
// facts, and the column shift of continuation sheets.

#include "services/source_services.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "publication/evidence_fixtures.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace fs = std::filesystem;

// The span borrows the string's memory, so the string must outlive its use. A temporary passed
// here lasts only to the end of the calling statement.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Two balanced postings around a row that is neither a posting nor furniture.
constexpr std::string_view kLedger =
    "Date,Account,Account name,Description,Debit,Credit\n"
    "2025-01-10,4000,Sales,Invoice 1,,100.00\n"
    "2025-01-11,,,Carried forward,,\n"
    "2025-01-10,1200,Bank,Invoice 1,100.00,\n";

// The layout that fits kLedger. Columns count from 0 but the header row counts from 1, so the
// first line of the text is row 1 and its postings are rows 2 and 4.
LayoutMapping ledger_mapping() {
  LayoutMapping m;
  m.sheet_name = "General Ledger";
  m.header_row = 1;
  m.kind = LayoutKind::flat;
  m.columns = {{0, AssignmentRole::date},        {1, AssignmentRole::accountCode}, {2, AssignmentRole::accountName},
               {3, AssignmentRole::description}, {4, AssignmentRole::debit},       {5, AssignmentRole::credit}};
  m.date_order = DateOrder::iso;
  m.year_end = "2025-02-28";
  m.client_name = "Acme Ltd";
  return m;
}

class ProgramSourceServices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "ledger-tidy-services-XXXXXX";
    // mkdtemp writes the folder's real name over the X characters, so it needs a string it may
    // change, and root_ is taken from that string afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path write(const std::string& name, std::string_view text) {
    const fs::path path = root_ / name;
    // Binary mode keeps the bytes exactly as given, which the digest checks depend on. The stream
    // is a temporary, so the file is closed before the path is returned, and writing the same name
    // again replaces the content.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path root_;
  const SourceServices& services_ = program_source_services();
};

// Takes one opened book through three readings: one blocked by an undecided row, one made ready by
// an override but refused because its source changed, and one that is written.
TEST_F(ProgramSourceServices, AReadingShowsItsKeptRowsAndWritesThePairOnceReady) {
  const std::string text(kLedger);
  const fs::path source = write("gl.csv", text);
  auto book = services_.open_source_book(bytes_of(text), "gl.csv");
  ASSERT_TRUE(book) << book.error().message;
  services_.record_source_path(*book, source.string());
  EXPECT_EQ(book->source_path, source.string());

  auto blocked = services_.read_mapped_population(*book, ledger_mapping(), {});
  ASSERT_TRUE(blocked);
  ASSERT_EQ(blocked->rows().size(), 4u);  // the header row has its fate too
  const LayoutReading reading = blocked->reading();
  // The kept postings are the rows they point at, in population order.
  ASSERT_EQ(reading.keeps_for_review.size(), 2u);
  // Row 1 is the header and row 3 is the line with no account or amount, which leaves rows 2 and 4
  // as the kept postings.
  EXPECT_EQ(reading.keeps_for_review[0].identity.original_row_number, 2u);
  EXPECT_EQ(reading.keeps_for_review[1].identity.original_row_number, 4u);
  EXPECT_EQ(reading.keeps_for_review[1].account_code, "1200");
  EXPECT_TRUE(reading.rows.empty());
  ASSERT_EQ(reading.blocked.size(), 1u);
  EXPECT_EQ(reading.blocked[0].identity.original_row_number, 3u);
  // The two checks differ on purpose: the blocked row stops publication but not confirmation.
  EXPECT_TRUE(blocked->supports_confirmation());
  EXPECT_EQ(blocked->publication_readiness(), "Resolve 1 blocked row(s) before export.");

  // The override names the row by its number in the sheet, 3, and gives it a fate. That was the
  // one blocked row, so nothing is left to resolve.
  auto ready = services_.read_mapped_population(*book, ledger_mapping(), {{3, RowFate::discardPageHeader}});
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->publication_readiness(), std::nullopt);
  auto digest = core::source_sha256_hex(text);
  ASSERT_TRUE(digest);

  // A source that changed since it was read is refused and nothing is written.
  const fs::path out = root_ / "out" / "ledger.xlsx";
  fs::create_directories(out.parent_path());
  // One more line break adds no posting, but it changes the bytes, so the digest taken above no
  // longer matches the file.
  write("gl.csv", text + "\n");
  auto refused = ready->write_cleaned_ledger(source.string(), *digest, out);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "SOURCE_CHANGED");
  EXPECT_FALSE(fs::exists(out));

  write("gl.csv", text);
  // Putting the source back is not enough: the refused write had already moved the rows out of the
  // earlier reading, so the population is read again.
  ready = services_.read_mapped_population(*book, ledger_mapping(), {{3, RowFate::discardPageHeader}});
  auto receipt = ready->write_cleaned_ledger(source.string(), *digest, out);
  ASSERT_TRUE(receipt) << receipt.error().message;
  EXPECT_EQ(receipt->template_path, out.string());
  EXPECT_EQ(receipt->interchange_path, (root_ / "out" / "ledger.interchange.json").string());
  // Only the two postings count as transactions, not the header or the discarded row.
  EXPECT_EQ(receipt->summary.transactions, 2u);
  EXPECT_TRUE(fs::exists(out));
  std::ifstream in(receipt->interchange_path);
  std::stringstream packet;
  packet << in.rdbuf();
  auto value = json::read_strict_json_value(packet.str());
  ASSERT_TRUE(value);
  auto file = core::interchange::read_interchange_value(*value);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->summary.transactions, 2u);
  EXPECT_EQ(file->summary.debit_total, "100.00");
}

// The display reading is the full reading trimmed, whatever the counts of
// kept, negative and blocked rows.
TEST_F(ProgramSourceServices, ThePreviewReadingIsTheFullReadingTrimmed) {
  struct Case {
    int postings;
    int negative_every;  // 0: none
    int blocked_every;   // 0: none
  };
  // The counts run from a few rows to many, with and without negatives and blocked rows. The last
  // case has 200 postings, of which 18 are negative (11 to 198), and 50 blocked rows (200 / 4).
  const Case cases[] = {{3, 0, 0}, {8, 2, 0}, {9, 0, 0}, {30, 3, 0}, {60, 7, 1}, {200, 11, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.postings);
    std::string text = "Date,Account,Account name,Description,Debit,Credit\n";
    for (int i = 1; i <= c.postings; ++i) {
      // The test for zero comes first, so a case without negatives does not divide by zero. With
      // negative_every at 11, posting 22 becomes -22.00 and posting 23 stays 23.00.
      const std::string amount = (c.negative_every && i % c.negative_every == 0 ? "-" : "") + std::to_string(i) + ".00";
      text += "2025-01-10,1200,Bank,Posting " + std::to_string(i) + "," + amount + ",\n";
      // The blocked row follows the posting that triggers it, so blocked rows lie scattered among
      // the kept ones. It is the same kind of line that blocks kLedger.
      if (c.blocked_every && i % c.blocked_every == 0) text += "2025-01-11,,,Carried forward,,\n";
    }
    auto book = services_.open_source_book(bytes_of(text), "gl.csv");
    ASSERT_TRUE(book) << book.error().message;
    auto population = services_.read_mapped_population(*book, ledger_mapping(), {});
    ASSERT_TRUE(population);
    LayoutReading trimmed = population->reading();
    trim_for_preview(trimmed);
    // Comparing the JSON checks the two readings in the form the replies carry, field by field and
    // in order.
    EXPECT_EQ(layout_reading_json(population->preview_reading()), layout_reading_json(trimmed));
    EXPECT_LE(trimmed.blocked.size(), kBlockedShown);
  }
}

TEST_F(ProgramSourceServices, LegacyFactsComeFromTheInspection) {
  const std::vector<std::uint8_t> bytes = import::testing::biff4_sheet(import::testing::sample_ledger_cells());
  auto legacy = services_.inspect_legacy_workbook(bytes, "ledger.xls");
  ASSERT_TRUE(legacy) << legacy.error().message;
  // The path is only text in this test, which writes no file there; the bytes were built in
  // memory.
  services_.record_source_path(*legacy, "/clients/acme/ledger.xls");
  ASSERT_TRUE(legacy->legacy_inspection);
  // The path has to reach the inspection inside the book as well as the book itself.
  EXPECT_EQ(legacy->legacy_inspection->source_path, "/clients/acme/ledger.xls");

  std::optional<LegacyFacts> facts = services_.legacy_facts(*legacy);
  ASSERT_TRUE(facts);
  EXPECT_TRUE(facts->proof);
  EXPECT_EQ(facts->explicit_cells, legacy->legacy_inspection->cell_count);
  EXPECT_EQ(facts->physical_rows, legacy->legacy_inspection->row_count);
  // Every cell is one record, between the opening and the end-of-file records.
  EXPECT_GE(facts->records, facts->explicit_cells + 2);
  EXPECT_FALSE(facts->mapping_confirmed);
  EXPECT_FALSE(is_unproved_legacy(services_, *legacy));

  // With its path recorded, the proved ledger reads from its proof: postings
  // kept, none blocked; without it every row would stay blocked.
  const LayoutMapping proved = services_.legacy_proof_mapping(*facts->proof);
  auto reading = services_.read_mapped_population(*legacy, proved, {});
  ASSERT_TRUE(reading);
  EXPECT_GT(reading->reading().summary.transactions, 0u);
  EXPECT_EQ(reading->reading().summary.blocked, 0u);
  EXPECT_TRUE(reading->supports_confirmation());

  auto csv = services_.open_source_book(bytes_of(std::string(kLedger)), "gl.csv");
  ASSERT_TRUE(csv);
  // A CSV book carries no legacy inspection, so there are no facts to give, as opposed to facts
  // without a proof.
  EXPECT_FALSE(services_.legacy_facts(*csv));
}

// Writes the cleaned ledger of a reading that is ready and reads its packet back.
struct Written {
  core::interchange::InterchangeFile file;
  // The parsed JSON is kept beside the typed file because the retention check takes the JSON
  // value.
  json::Value value;
  fs::path workbook;
};

// Failures are thrown because the fatal gtest assertions cannot be used in a function that returns
// a value; the exception fails the calling test with its message. The reading is spent afterwards,
// since the write moves its rows out.
Written write_ready(PopulationReading& reading, const fs::path& source, const fs::path& out) {
  if (auto gap = reading.publication_readiness()) throw std::runtime_error("not ready: " + *gap);
  // The digest is taken from the file as it is on disk now, so the write finds its source
  // unchanged.
  const std::string digest = *core::source_sha256_hex(testing::PrivateFolder::read(source));
  auto receipt = reading.write_cleaned_ledger(source.string(), digest, out);
  if (!receipt) throw std::runtime_error(receipt.error().code + ": " + receipt.error().message);
  auto value = json::read_strict_json_value(testing::PrivateFolder::read(receipt->interchange_path));
  if (!value) throw std::runtime_error(value.error());
  auto file = core::interchange::read_interchange_value(*value);
  if (!file) throw std::runtime_error(file.error());
  return Written{std::move(*file), std::move(*value), receipt->template_path};
}

TEST_F(ProgramSourceServices, ASignedCsvLedgerExportsItsCompleteSignedPopulation) {
  const std::string text(testing::kSignedLedger);
  const fs::path source = write("signed.csv", text);
  auto book = services_.open_source_book(bytes_of(text), "signed.csv");
  ASSERT_TRUE(book) << book.error().message;
  // This has to come before the read, which passes the book's path on to a signed population
  // without one; the exported population is checked for it below.
  services_.record_source_path(*book, source.string());
  auto reading = services_.read_mapped_population(*book, testing::signed_ledger_mapping(), {});
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading->supports_confirmation());

  const Written written = write_ready(*reading, source, root_ / "signed-gl.xlsx");
  const core::interchange::InterchangeFile& file = written.file;
  EXPECT_EQ(file.version, "ledvik-gl-interchange-v4-signed-amount");
  ASSERT_TRUE(file.signed_source_population);
  const core::SignedPopulation& population = *file.signed_source_population;
  EXPECT_EQ(population.source_path, source.string());
  EXPECT_EQ(population.signed_amount_basis.version, "ledvik-gl-amount-side-basis-v1");
  ASSERT_EQ(population.occurrences.size(), 3u);
  ASSERT_EQ(file.records.size(), 3u);
  // The three amounts sum to zero (1500.5 - 20 - 1480.5), so the summary is balanced, and the
  // single positive one makes up the whole debit total of 1500.5.
  const char* signed_amounts[] = {"1500.5", "-20", "-1480.5"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.records[i].signed_amount, signed_amounts[i]);
    // Records and occurrences share one order, so the same index must give the same posting in
    // both lists.
    EXPECT_EQ(file.records[i].signed_amount, population.occurrences[i].projected.signed_value);
    // The sides live in the occurrence's projection; a signed record claims none as shown.
    EXPECT_FALSE(file.records[i].debit_as_shown);
    EXPECT_FALSE(file.records[i].credit_as_shown);
    ASSERT_EQ(file.records[i].source_row_identity.csv_records.size(), 1u);
    EXPECT_EQ(file.records[i].source_row_identity.csv_records[0], population.occurrences[i].source.csv_record);
  }
  // The basis travels inside the signed population, so the packet's own field stays empty.
  EXPECT_FALSE(file.amount_basis);
  EXPECT_EQ(file.summary.debit_total, "1500.5");
  EXPECT_TRUE(file.summary.balanced);

  // The sample planner's reading of the packet keeps the same population.
  auto retained = import::check_gl_interchange_retention(written.value);
  ASSERT_TRUE(retained) << retained.error();
  // There are two layers here: the check succeeded, and it found a signed population to keep. The
  // double dereference below goes through both.
  ASSERT_TRUE(*retained);
  EXPECT_EQ(**retained, population);
}

TEST_F(ProgramSourceServices, AProvedLegacyLedgerExportsItsAlignmentProof) {
  const std::vector<std::uint8_t> bytes = testing::legacy_ledger_bytes();
  // The length is passed explicitly because the bytes are binary, and a view made from the pointer
  // alone would stop at the first zero byte.
  const fs::path source = write("ledger.xls", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  auto book = services_.inspect_legacy_workbook(bytes, "ledger.xls");
  ASSERT_TRUE(book) << book.error().message;
  services_.record_source_path(*book, source.string());
  const std::optional<LegacyFacts> facts = services_.legacy_facts(*book);
  ASSERT_TRUE(facts && facts->proof);
  // The layout comes from the proof itself and no override is given, so the export rests on the
  // proof alone.
  auto reading = services_.read_mapped_population(*book, services_.legacy_proof_mapping(*facts->proof), {});
  ASSERT_TRUE(reading);

  const Written written = write_ready(*reading, source, root_ / "legacy-gl.xlsx");
  const core::interchange::InterchangeFile& file = written.file;
  EXPECT_EQ(file.version, "ledvik-gl-interchange-v5-legacy-alignment");
  ASSERT_TRUE(file.legacy_alignment_population);
  const core::LegacyPopulation& population = *file.legacy_alignment_population;
  EXPECT_EQ(population.source_path, source.string());
  // The proof must come through the export and the reading back unchanged from what the inspection
  // found.
  EXPECT_EQ(population.proof, *facts->proof);
  EXPECT_EQ(population.source_identity.native_fingerprint, core::native_source_fingerprint(bytes));
  // One record per proved posting, in proof order, with the proved amounts.
  std::vector<const core::PostingProof*> postings;
  // The proof groups its postings in blocks while the records form one flat list, so the postings
  // are flattened in block order to be compared by index. The pointers lead into `written`, which
  // outlives them.
  for (const core::BlockProof& block : population.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) postings.push_back(&posting);
  }
  ASSERT_EQ(file.records.size(), postings.size());
  // The fixed count keeps the loop below from passing on an empty list.
  ASSERT_EQ(postings.size(), 2u);
  EXPECT_EQ(file.records[0].signed_amount, "50");
  EXPECT_EQ(file.records[1].signed_amount, "-30");
  for (std::size_t i = 0; i < postings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.records[i].source_row_identity.original_row_number, postings[i]->row);
    EXPECT_EQ(file.records[i].source_row_identity.sheet_name, "Legacy worksheet");
    EXPECT_FALSE(file.records[i].amount_evidence);
  }
  EXPECT_FALSE(file.signed_source_population);
  EXPECT_FALSE(file.amount_basis);

  // The sample planner's reading accepts it: fully proved, nothing signed retained.
  auto retained = import::check_gl_interchange_retention(written.value);
  ASSERT_TRUE(retained) << retained.error();
  // Success with an empty value: the packet was accepted, but unlike the signed ledger it holds no
  // signed population to keep.
  EXPECT_FALSE(*retained);
}

// Rows are numbered from 1, so the first one given can serve as header row 1. Empty strings are
// added as cells too, so that the cells after them keep their columns.
SourceSheet sheet_of(std::string name, const std::vector<std::vector<std::string>>& rows) {
  SourceSheet sheet(std::move(name), SourceSheetVisibility::visible);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    sheet.begin_row(static_cast<std::uint32_t>(r + 1));
    for (const std::string& text : rows[r]) sheet.add_cell(text);
  }
  return sheet;
}

TEST(ContinuationColumnShift, TakesTheFirstDatedShiftUnlessTheSheetRepeatsTheMainOne) {
  std::vector<std::vector<std::string>> main_rows = {{"Date", "Description", "Debit", "Credit"}};
  std::vector<std::vector<std::string>> later, copy, words;
  for (int i = 1; i <= 10; ++i) {
    // Days are padded to two digits, so 3 gives 2025-01-03 and 10 gives 2025-01-10.
    const std::string day = "2025-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    main_rows.push_back({day, "Posting", std::to_string(i) + ".00", ""});
    // The date stands in column 2 where the main sheet has it in column 0, hence the expected
    // shift of 2. The month and the .50 amounts differ from the main sheet, so these rows are not
    // taken for a repeat of it.
    later.push_back({"4000", "Sales", "2025-02-" + day.substr(8), "Later", std::to_string(i) + ".50", ""});
    // The same days, text and amounts one column over. A shift of 1 would line the dates up, but
    // the rows only repeat the main sheet, so no shift is expected.
    copy.push_back({"", day, "Posting", std::to_string(i) + ".00", ""});
    words.push_back({"note", "more words", "none"});
  }
  const SourceSheet main = sheet_of("GL", main_rows);
  LayoutMapping mapping;
  mapping.sheet_name = "GL";
  mapping.header_row = 1;
  mapping.columns = {{0, AssignmentRole::date}, {1, AssignmentRole::description}, {2, AssignmentRole::debit},
                     {3, AssignmentRole::credit}};
  // The reference points into the program's table, which lasts as long as the program.
  const auto& shift = program_source_services().continuation_column_shift;

  struct Case {
    const char* name;
    SourceSheet other;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"dated amounts two columns over", sheet_of("Later", later), 2u},
      {"a shifted copy of the main sheet", sheet_of("Copy", copy), std::nullopt},
      {"no dated amounts at any shift", sheet_of("Notes", words), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shift(main, mapping, c.other), c.expected);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
