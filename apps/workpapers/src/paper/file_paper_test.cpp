/*
 * Checks the four paper descriptors, the amount text and the opening of a file paper against real
 * files in a scratch home. The opening tests plant an engagement file and a paper file in the
 * folder the opening is expected to look in, then compare one flattened line holding either the
 * failure sentence or the opened figures. Saved papers are also read back afterwards to show that
 * opening left their bytes alone.
 */
#include "paper/file_paper.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// These must agree with the names inside engagement_text and with the folder name in the fixture,
// or the opening would look elsewhere.
constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2026-02-28";

// The amounts go in as JSON strings, so a test can pass any decimal text, such as "0.015" or
// "-0.001".
std::string engagement_text(std::string_view overall = "500000", std::string_view performance = "375000.5",
                            std::string_view trivial = "25000", std::string_view framework = "ifrs") {
  return R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","framework":")" + std::string(framework) +
         R"(","accountingSystem":"sage","materiality":{"overall":")" + std::string(overall) + R"(","performance":")" +
         std::string(performance) + R"(","clearlyTrivial":")" + std::string(trivial) +
         R"(","workingPaperRef":"10.60"},"preparer":{"initials":"AB","fullName":"Anna Botha"},)"
         R"("preparedOn":"2026-03-01","revision":3})";
}

// Members initialise in the order declared: root is taken from home and folder from root, so the
// order must stay.
struct Engagement {
  ScratchHome home{"workpapers"};
  fs::path root = home.papers();
  fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
};

// Turns either outcome into one string, so a single comparison covers success and failure. A paper
// that is absent shows as "null".
std::string opening_outcome(const Result<FilePaperOpening>& opened) {
  if (!opened) return opened.error();
  const FilePaperOpening& o = *opened;
  return o.client_name + "|" + o.year_end + "|" + o.overall + "|" + o.performance + "|" + o.clearly_trivial + "|" +
         o.preparer_name + "|" + o.framework + "|" + (o.paper ? *json::to_compact_text(*o.paper) : "null");
}

TEST(FilePaperKinds, TheFourDescriptors) {
  const std::vector<FilePaperKind> expected = {
      {"cash-and-bank-paper.json", "ledvik.cashAndBank.v1", "cash-and-bank", "cash and bank paper",
       "a cash and bank paper"},
      {"capital-and-reserves-paper.json", "ledvik.capitalAndReserves.v1", "capital-and-reserves",
       "capital and reserves paper", "a capital and reserves paper"},
      {"borrowings-and-loans-paper.json", "ledvik.borrowingsAndLoans.v1", "borrowings-and-loans",
       "borrowings and loans paper", "a borrowings and loans paper"},
      {"analytical-review-paper.json", "ledvik.analyticalReview.v1", "analytical-review", "analytical review",
       "an analytical review paper"},
  };
  // Compares all five texts of each descriptor and also the order of the array.
  EXPECT_EQ(std::vector<FilePaperKind>(file_paper_kinds.begin(), file_paper_kinds.end()), expected);
}

TEST(MaterialityAmountText, CentsHalfToEvenWithTwoDecimals) {
  // Ties go to the even cent: 0.005 falls to 0.00 and 0.015 rises to 0.02, while 0.025 stays at
  // 0.02. Negatives follow the same rule, so -12.345 gives -12.34 and -12.355 gives -12.36.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"500000", "500000.00"}, {"1234.5", "1234.50"}, {"0.005", "0.00"},  {"0.015", "0.02"},
      {"0.025", "0.02"},       {"-0.001", "0.00"},    {"-12.345", "-12.34"}, {"-12.355", "-12.36"},
      {"7.10", "7.10"},        {"0", "0.00"},         {"-0", "0.00"}};
  for (const auto& [amount, text] : cases) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(materiality_amount_text(*Decimal::parse(amount)), text);
  }
}

// The steps share one folder and build on each other, so their order matters: no engagement, then
// an engagement alone, then one with a paper, a folder in the paper's place, and last a broken
// engagement.
TEST(OpenFilePaper, TheEngagementAndItsSavedPaper) {
  Engagement e;
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, "   ", cash_and_bank_paper)),
            "Open this paper from the Engagement Setup on a client.");
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, "\t", year_end, cash_and_bank_paper)),
            "Open this paper from the Engagement Setup on a client.");
  EXPECT_FALSE(fs::exists(e.root / "engagements")) << "nothing touched before the names are checked";

  // The names are good now but nothing has been written, which is answered differently from an
  // engagement that cannot be read.
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, year_end, cash_and_bank_paper)),
            "This client has no engagement yet. Create it in the Engagement Setup first.");

  write_text(e.folder / "engagement.json", engagement_text("1234.5", "0.015", "-0.001"));
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, year_end, cash_and_bank_paper)),
            "Acme Trading|2026-02-28|1234.50|0.02|0.00|Anna Botha|ifrs|null");

  write_text(e.folder / "engagement.json", engagement_text("0.005", "1", "2", "ifrsForSmes"));
  // The outcome is compared as text, so the paper has to be spelled just as the compact writer
  // gives it back.
  const std::string paper = R"({"accounts":[],"kind":"cash-and-bank","schema":"ledvik.cashAndBank.v1"})";  // in key order
  write_text(e.folder / "cash-and-bank-paper.json", paper);
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, year_end, cash_and_bank_paper)),
            "Acme Trading|2026-02-28|0.00|1.00|2.00|Anna Botha|ifrsForSmes|" + paper);

  fs::remove(e.folder / "cash-and-bank-paper.json");
  // The earlier writes have already put the engagement folder in place, which create_directory
  // needs because it makes one level only.
  fs::create_directory(e.folder / "cash-and-bank-paper.json");  // a folder is no paper
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, year_end, cash_and_bank_paper)),
            "Acme Trading|2026-02-28|0.00|1.00|2.00|Anna Botha|ifrsForSmes|null");

  write_text(e.folder / "engagement.json", "{");
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, year_end, cash_and_bank_paper)),
            "The engagement could not be read.");
}

TEST(OpenFilePaper, ASavedPaperThatCannotBeUsedIsLeftAsItIs) {
  const std::string refused = "The saved cash and bank paper could not be read. It was left as it is.";
  // {bytes, accepted}
  const std::string padding_start = R"({"schema":"ledvik.cashAndBank.v1","kind":"cash-and-bank","pad":")";
  // Pads to an exact byte count: the start is 64 bytes and the closing quote and brace are 2, so
  // 2,000,000 bytes need 1,999,934 letters. A size below 66 would wrap the subtraction.
  const auto of_size = [&](std::size_t size) { return padding_start + std::string(size - padding_start.size() - 2, 'x') + "\"}"; };
  struct Case {
    std::string name;
    std::string bytes;
    bool accepted;
  };
  // The two sizes sit on either side of the read limit. The array is valid JSON but not an object,
  // and the repeated key fails in the strict reader although the schema and kind are right.
  const std::vector<Case> cases = {
      {"exactly 2,000,000 bytes", of_size(2'000'000), true},
      {"one byte more", of_size(2'000'001), false},
      {"another file paper's schema",
       R"({"schema":"ledvik.capitalAndReserves.v1","kind":"capital-and-reserves"})", false},
      {"the schema with another kind", R"({"schema":"ledvik.cashAndBank.v1","kind":"capital-and-reserves"})", false},
      {"a schema that is not text", R"({"schema":["ledvik.cashAndBank.v1"],"kind":"cash-and-bank"})", false},
      {"not JSON", "{", false},
      {"an array", "[]", false},
      {"a repeated key",
       R"({"schema":"ledvik.cashAndBank.v1","kind":"cash-and-bank","accounts":[],"accounts":["1000"]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so its two files are the ones the opening reads.
    Engagement e;
    write_text(e.folder / "engagement.json", engagement_text());
    write_text(e.folder / "cash-and-bank-paper.json", c.bytes);
    auto opened = open_file_paper(e.root, client, year_end, cash_and_bank_paper);
    if (c.accepted) {
      ASSERT_TRUE(opened) << opened.error();
      ASSERT_TRUE(opened->paper);
      // The whole value is kept, including members the opening knows nothing about, such as the
      // padding.
      EXPECT_EQ(*opened->paper, *json::read_strict_json_value(c.bytes));
    } else {
      EXPECT_EQ(opening_outcome(opened), refused);
    }
    // Runs for accepted and refused papers alike.
    EXPECT_EQ(read_text(e.folder / "cash-and-bank-paper.json"), c.bytes);
  }

  Engagement e;  // the sentence names the kind's own paper
  write_text(e.folder / "engagement.json", engagement_text());
  write_text(e.folder / "analytical-review-paper.json", "{");
  EXPECT_EQ(opening_outcome(open_file_paper(e.root, client, year_end, analytical_review_paper)),
            "The saved analytical review could not be read. It was left as it is.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
