/*
 * Tests the setup paper from two sides: through files on disk, for reading, refusing and writing
 * back, and directly on papers in memory, for the validation rules. The file tests share a fixture
 * that gives each test its own folder, and they start from one small valid text into which a case
 * splices its change. The validation tests start from a valid paper and edit it, so a refusal
 * points to the edit. The last tests pin the amounts of a journal review and the date worked out
 * for the prior closing.
 */
#include "opening_balance/storage/setup_paper.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "opening_balance/storage/setup_validation.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

// These must equal the client and year end written into the paper text below, since the reader
// refuses a paper of another engagement.
constexpr std::string_view kClient = "Acme";
constexpr std::string_view kYearEnd = "2025-03-31";

// A valid version 1 paper with no sources; `extra` is spliced in before the
// closing brace.
std::string paper_text(std::string_view extra = "", std::string_view version = "1") {
  // The version goes in as raw text, so a case can pass 2.0, -1 or a quoted "2". Extra text must
  // bring its own leading comma.
  return std::string(R"({"schemaVersion":)") + std::string(version) +
         R"(,"revision":3,"clientName":"Acme","yearEnd":"2025-03-31","yearEndConfirmed":false,)"
         R"("priorClosingDate":"","engagementType":"","priorAuditStatus":"","provider":"","comparativeBasis":"")" +
         std::string(extra) + "}";
}

// Owns one folder per test and process, so tests running side by side do not meet in the same
// file.
class SetupPaperReading : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("setup-paper-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a stopped run with the same process number may have left; a leftover file would
    // spoil the test that expects none.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path file() const { return folder_ / setup_paper_file_name; }
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the reader opens it. Binary mode keeps the bytes as given.
  void write(std::string_view text) const { std::ofstream(file(), std::ios::binary) << text; }
  std::string contents() const {
    return platform::read_regular_file(file(), 1 << 20).value();
  }
  std::filesystem::path folder_;
};

TEST_F(SetupPaperReading, NoFileIsNoPaper) {
  auto read = read_setup_paper(file(), kClient, kYearEnd);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  // A missing parent folder also counts as no paper, not as damage.
  auto in_missing_folder = read_setup_paper(folder_ / "gone" / setup_paper_file_name, kClient, kYearEnd);
  ASSERT_TRUE(in_missing_folder);
  EXPECT_FALSE(in_missing_folder->has_value());
}

TEST_F(SetupPaperReading, RefusalsLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string text;
    std::string_view code;
  };
  // Most cases add one fault to a text that is otherwise valid. The first holds nothing but its
  // version, which shows that a future schema is told before the missing members are noticed.
  const Case cases[] = {
      {"only a future version", R"({"schemaVersion":7})", setup_future_schema_code},
      {"version 4", paper_text("", "4"), setup_future_schema_code},
      {"version as float", paper_text("", "2.0"), setup_corrupt_code},
      {"version as text", paper_text("", "\"2\""), setup_corrupt_code},
      {"version negative", paper_text("", "-1"), setup_corrupt_code},
      {"version zero", paper_text("", "0"), setup_corrupt_code},
      {"no version", R"({"revision":1})", setup_corrupt_code},
      {"not an object", "[1]", setup_corrupt_code},
      {"not JSON", "{", setup_corrupt_code},
      {"trailing text", paper_text() + "x", setup_corrupt_code},
      {"not UTF-8", paper_text(",\"engagementType\":\"\xff\""), setup_corrupt_code},
      {"extra key", paper_text(R"(,"extra":1)"), setup_corrupt_code},
      {"null history", paper_text(R"(,"mappingHistory":null)"), setup_corrupt_code},
      {"null journal reviews", paper_text(R"(,"journalReviews":null)", "2"), setup_corrupt_code},
      {"null required", R"({"schemaVersion":1,"revision":null})", setup_corrupt_code},
      {"repeated key", paper_text(R"(,"revision":4)"), setup_corrupt_code},
      {"version 1 with a journal review",
       paper_text(R"(,"journalReviews":{"d1":{"destinations":{},"currency":"ZAR","units":"whole","basisEvidence":""}})"),
       setup_corrupt_code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.text);
    auto read = read_setup_paper(file(), kClient, kYearEnd);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.code);
    // Compared after the refusal, so a reader that repaired, emptied or moved the file would fail
    // here.
    EXPECT_EQ(contents(), c.text);
  }
}

TEST_F(SetupPaperReading, AnotherClientByCaseOrSpaceIsCorrupt) {
  write(paper_text());
  // Names are compared exactly, so a change of case or one trailing space makes it another client.
  for (std::string_view client : {"acme", "Acme ", "ACME"}) {
    auto read = read_setup_paper(file(), client, kYearEnd);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), setup_corrupt_code);
  }
  // The right client with a year end one day off is refused as well.
  EXPECT_FALSE(read_setup_paper(file(), kClient, "2025-03-30"));
}

TEST_F(SetupPaperReading, AFifoIsCorruptWithoutWaiting) {
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever and
  // hang the test.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  auto read = read_setup_paper(file(), kClient, kYearEnd);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), setup_corrupt_code);
  EXPECT_TRUE(std::filesystem::is_fifo(file()));
}

TEST_F(SetupPaperReading, AbsentAndNullOverrideReadAlikeAndBytesAreKept) {
  // The two texts differ only in whether the override is missing or null. Both must read as unset,
  // yet the bytes returned must still be the text that was written and not a normalised form.
  for (std::string text : {paper_text(), paper_text(R"(,"priorYearEndOverride":null)")}) {
    write(text);
    auto read = read_setup_paper(file(), kClient, kYearEnd);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->has_value());
    EXPECT_FALSE((*read)->paper.prior_year_end_override.has_value());
    EXPECT_TRUE((*read)->paper.mapping_history.empty());
    EXPECT_EQ((*read)->bytes, text);
    EXPECT_EQ((*read)->paper.revision, 3u);
  }
}

TEST_F(SetupPaperReading, TheFileFormReadsBackAndSortsItsKeys) {
  // The added text brings its own prior closing date, so the empty one has to go or the key would
  // be repeated and refused. The 22 characters removed are that member with its comma. Its
  // position can be looked up in a fresh text because additions come after it. The date 2024-03-31
  // is the one derived from the year end 2025-03-31, as an override of false demands.
  write(paper_text(R"(,"priorYearEndOverride":false,"priorClosingDate":"2024-03-31")").replace(
      paper_text().find(R"("priorClosingDate":"",)"), 22, ""));
  auto read = read_setup_paper(file(), kClient, kYearEnd);
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->has_value());
  const json::Value file_form = serialize_setup_paper((*read)->paper);
  const std::string pretty = json::to_pretty_text(file_form).value();
  // The input text has these two keys the other way round, so this order comes from the writer.
  EXPECT_LT(pretty.find("\"clientName\""), pretty.find("\"schemaVersion\""));
  EXPECT_EQ(pretty.find("priorSourceHistory"), std::string::npos);
  write(pretty);
  auto again = read_setup_paper(file(), kClient, kYearEnd);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->has_value());
  // The empty histories left out of the file must read back as empty lists for the two papers to
  // be equal.
  EXPECT_EQ((*again)->paper, (*read)->paper);
  auto reply = write_setup_paper_json((*read)->paper);
  ASSERT_TRUE(reply);
  // A reverse search limited to position 0 tests that the reply starts with this text, which fixes
  // the declaration order and the compact style.
  EXPECT_EQ(reply->rfind(R"({"journalReviews":{},"journalReviewHistory":[],"schemaVersion":1,"revision":3,)", 0), 0u)
      << *reply;
  EXPECT_NE(reply->find(R"("priorSource":null,"priorSourceHistory":[],)"), std::string::npos) << *reply;
  // The reply writes nulls and empty lists where the file form leaves members out; decoding must
  // bring both back to the same paper.
  auto decoded = decode_setup_paper(json::read_strict_json_value(*reply).value());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, (*read)->paper);
}

// ---- Validation ---------------------------------------------------------------

SetupPaper base_paper() {
  // Schema version 2 is chosen because it admits journal reviews, which version 1 does not, and
  // still refuses their precision, which needs version 3. The cases below rely on both limits.
  SetupPaper p;
  p.schema_version = 2;
  p.client_name = "Acme";
  p.year_end = "2025-03-31";
  return p;
}

TEST(SetupPaperValidation, EnvelopeRules) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the edits capture nothing.
    void (*edit)(SetupPaper&);
    bool valid;
  };
  const Case cases[] = {
      {"base", [](SetupPaper&) {}, true},
      {"version 0", [](SetupPaper& p) { p.schema_version = 0; }, false},
      {"version 4", [](SetupPaper& p) { p.schema_version = 4; }, false},
      {"client with trailing space", [](SetupPaper& p) { p.client_name = "Acme "; }, false},
      {"year end not a date", [](SetupPaper& p) { p.year_end = "2025-02-30"; }, false},
      {"override false, derived date", [](SetupPaper& p) {
         // One year before 2025-03-31 is 2024-03-31, so the stored date agrees with the derived
         // one.
         p.prior_year_end_override = false;
         p.prior_closing_date = "2024-03-31";
       }, true},
      {"override false, other date", [](SetupPaper& p) {
         // One day off the derived date; with the override at false, no other date is taken.
         p.prior_year_end_override = false;
         p.prior_closing_date = "2024-03-30";
       }, false},
      {"override false, empty date", [](SetupPaper& p) { p.prior_year_end_override = false; }, false},
      {"override true, empty date", [](SetupPaper& p) { p.prior_year_end_override = true; }, false},
      {"override unset, empty date", [](SetupPaper& p) { p.prior_closing_date = ""; }, true},
      {"prior closing on the year end", [](SetupPaper& p) { p.prior_closing_date = "2025-03-31"; }, false},
      {"prior closing after the year end", [](SetupPaper& p) { p.prior_closing_date = "2025-04-01"; }, false},
      {"caseware unaudited", [](SetupPaper& p) {
         // Neither value is wrong by itself: the next case keeps the unaudited status, drops the
         // provider and passes.
         p.provider = "caseware";
         p.prior_audit_status = "unaudited";
       }, false},
      {"no provider unaudited", [](SetupPaper& p) { p.prior_audit_status = "unaudited"; }, true},
      {"engagement type unknown", [](SetupPaper& p) { p.engagement_type = "Initial"; }, false},
      {"comparative basis known", [](SetupPaper& p) { p.comparative_basis = "restated"; }, true},
      {"journal review key empty", [](SetupPaper& p) { p.journal_reviews[""].units = "whole"; }, false},
      {"journal review valid", [](SetupPaper& p) { p.journal_reviews["d1"].units = "whole"; }, true},
      {"journal review in version 1", [](SetupPaper& p) {
         // The same review passes in the case before this one, so the version alone causes the
         // refusal.
         p.schema_version = 1;
         p.journal_reviews["d1"].units = "whole";
       }, false},
      {"journal review precision in version 2", [](SetupPaper& p) {
         p.journal_reviews["d1"].units = "whole";
         p.journal_reviews["d1"].precision_version = 1;
       }, false},
      {"journal review precision in version 3", [](SetupPaper& p) {
         // The counterpart of the case above: the same review with precision is accepted once the
         // schema version is 3.
         p.schema_version = 3;
         p.journal_reviews["d1"].units = "whole";
         p.journal_reviews["d1"].precision_version = 1;
       }, true},
      {"journal review units", [](SetupPaper& p) { p.journal_reviews["d1"].units = "millions"; }, false},
      {"journal history over 20", [](SetupPaper& p) { p.journal_review_history.resize(21); }, false},
      {"mapping without sources", [](SetupPaper& p) {
         p.mapping = MappingPaper{0, "a", "b", {}, {}};
       }, false},
      {"movement without closing", [](SetupPaper& p) {
         // An empty movement section of this form is valid by itself, so it is refused here for
         // lack of the closing it depends on.
         p.movement = MovementPaper{"opening-balance-movements-v1", 0, "b", {}, {}};
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh paper, so no edit carries over into the next one.
    SetupPaper p = base_paper();
    c.edit(p);
    EXPECT_EQ(validate_setup_paper(p, "Acme", "2025-03-31"), c.valid);
  }
}

// A paper without an override holds the derived prior closing date; one saved
// before the last day of February was derived as such keeps the clamped date.
TEST(SetupPaperValidation, FebruaryYearEndPriorClosingDate) {
  struct Case {
    const char* prior;
    bool valid;
  };
  // The last day of February 2024 is the 29th, which is the derived date. The 28th is the same day
  // one year back and is still accepted, while a day to either side of this pair is refused.
  const Case cases[] = {{"2024-02-29", true}, {"2024-02-28", true}, {"2024-02-27", false}, {"2024-03-01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prior);
    SetupPaper p = base_paper();
    // The year end is changed in the paper and in the call below; if they differed, each case
    // would fail for that reason instead.
    p.year_end = "2025-02-28";
    p.prior_year_end_override = false;
    p.prior_closing_date = c.prior;
    EXPECT_EQ(validate_setup_paper(p, "Acme", "2025-02-28"), c.valid);
  }
}

TEST(SetupPaperValidation, JournalAmountsAndProcessedIds) {
  JournalReview review;
  review.units = "whole";
  Adjustment adjustment;
  // One leading sign is allowed, so +12.50 passes, while ++12.50 and +-12.50 below do not.
  adjustment.portions["a"].supported = "+12.50";
  adjustment.portions["a"].processed.push_back({"p1", "-3", ""});
  // The review holds its own copy, so later edits have to go through the review and not through
  // the local adjustment.
  review.adjustment = adjustment;
  EXPECT_TRUE(check_journal_review(review, nullptr));
  review.adjustment->portions["a"].supported = "++12.50";
  EXPECT_FALSE(check_journal_review(review, nullptr));
  review.adjustment->portions["a"].supported = "+-12.50";
  EXPECT_FALSE(check_journal_review(review, nullptr));
  // Puts a good amount back first, so that the next refusal can come only from the repeated id.
  review.adjustment->portions["a"].supported = "12.50";
  // The id p1 is already used in portion a. Ids must be unique across the portions of an
  // adjustment, not just inside one of them.
  review.adjustment->portions["b"].processed.push_back({"p1", "1", ""});
  EXPECT_FALSE(check_journal_review(review, nullptr));
}

TEST(SetupPaperValidation, DerivedPriorClosingDate) {
  // A year end on the last day of February moves to the last day of the previous February: the
  // 29th becomes the 28th here, and 2021-02-28 becomes 2020-02-29 below.
  EXPECT_EQ(derive_prior_closing_date("2024-02-29"), "2023-02-28");
  EXPECT_EQ(derive_prior_closing_date("2025-03-31"), "2024-03-31");
  EXPECT_EQ(derive_prior_closing_date("2021-02-28"), "2020-02-29");
  EXPECT_EQ(derive_prior_closing_date("2025-02-28"), "2024-02-29");
  // The 27th is not the end of the month, so the day is kept even though the earlier year is a
  // leap year.
  EXPECT_EQ(derive_prior_closing_date("2025-02-27"), "2024-02-27");
  // The year before would be 1899, and no date is given for it.
  EXPECT_EQ(derive_prior_closing_date("1900-12-31"), std::nullopt);
  // 2023 has no 29 February, so there is no date to start from.
  EXPECT_EQ(derive_prior_closing_date("2023-02-29"), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
