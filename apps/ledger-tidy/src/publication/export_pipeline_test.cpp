#include "publication/export_pipeline.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::ledger_tidy {
namespace {

namespace fs = std::filesystem;
namespace interchange = core::interchange;

ClassifiedRow row_at(std::uint32_t number, RowFate fate, std::string debit, std::string credit) {
  ClassifiedRow r = new_classified_row(make_source_identity("1a2b", "GL", number), fate, "1000", "Bank", false);
  r.debit = std::move(debit);
  r.credit = std::move(credit);
  r.date = "2024-03-31";
  return r;
}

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

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ledvik-export-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    source_ = folder_ / "gl.csv";
    put(source_, "Date,Debit,Credit\n");
    digest_ = *core::source_sha256_hex(std::string_view("Date,Debit,Credit\n"));
  }
  void TearDown() override { fs::remove_all(folder_); }
  static void put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::optional<std::string> get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
    return names;
  }
  Result<ExportResult, ExportError> run(ExportPopulation p, std::string_view name = "cleaned-gl.xlsx") {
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
  auto expected = assemble_interchange(ready_population());
  ASSERT_TRUE(expected);
  EXPECT_EQ(packet, *interchange::write_interchange_packet(*expected));
  ASSERT_EQ(expected->records.size(), 2u);
  EXPECT_EQ(expected->records[0].signed_amount, "1500.50");
  EXPECT_EQ(expected->records[1].signed_amount, "-20.00");
  EXPECT_EQ(expected->records[1].debit_as_shown, "");
  EXPECT_TRUE(get(folder_ / "cleaned-gl.xlsx")->starts_with("PK"));
}

TEST_F(ExportTest, AWorkbookNameWithoutExtensionGetsItsPacketBeside) {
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
  changed.rows[1].debit = "999";
  auto result = run(std::move(changed));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), source_changed());
  EXPECT_EQ(get(folder_ / "cleaned-gl.xlsx"), workbook);
  EXPECT_EQ(get(folder_ / "cleaned-gl.interchange.json"), packet);
  EXPECT_EQ(entries().size(), 3u);
}

TEST_F(ExportTest, APopulationThatIsNotReadyWritesNothing) {
  struct Case {
    std::string_view name;
    std::function<void(ExportPopulation&)> change;
    std::string_view message;
  };
  const std::string prefix = "This layout is not ready to clean yet. Still needed: ";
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
    EXPECT_EQ(entries(), std::set<std::string>{"gl.csv"});
  }
}

TEST_F(ExportTest, PopulationsNeedTheirChecks) {
  ExportPopulation legacy = ready_population();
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
  core::AmountEvidence first;
  first.source_row = 2;
  first.cells = {core::AmountCell{1, "Debit", "first"}};
  core::AmountEvidence later = first;
  later.cells[0].text = "later";
  core::AmountEvidence elsewhere = first;
  elsewhere.source_sheet = "Feb";
  p.amount_evidence = {first, later, elsewhere};
  core::LegacyPopulation legacy;
  core::BlockProof block;
  core::PostingProof proved;
  proved.row = 3;
  proved.debit = "1500.50";
  block.postings = {proved};
  legacy.proof.blocks = {block};
  p.legacy_population = legacy;
  auto file = assemble_interchange(p);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->records[0].amount_evidence);
  EXPECT_EQ(file->records[0].amount_evidence->cells[0].text, "later");
  EXPECT_FALSE(file->records[1].amount_evidence);
  EXPECT_EQ(file->records[1].signed_amount, "1500.5");  // proved legacy amounts are not padded
  EXPECT_EQ(file->version, interchange::version_plain);
  EXPECT_EQ(file->records[0].source_row_identity.normalized_row_id, "1a2b:GL:2");
}

}  // namespace
}  // namespace ledvik::ledger_tidy
