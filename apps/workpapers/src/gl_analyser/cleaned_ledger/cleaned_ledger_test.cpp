/*
 * Tests the cleaned-ledger reader mostly through the commands that use it: a scratch client folder
 * gets a hand-made file, the command is called, and its JSON answer is compared member by member
 * or as whole text. The derivation of sides, the amount parser and the count formatter are called
 * directly instead. The decoded file and the analysed ledger are kept between calls, so the cache
 * test compares counter differences rather than absolute counts. Within a test the steps are
 * ordered, because each write replaces the file that the next call reads.
 */
#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gl_analyser/commands/gl_analyser_commands.hpp"
#include "gl_analyser/commands/ledger_fixtures.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/sample_planning/testing/tidy_packets.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;

// One sound record shared by many cases, so that the version, the basis or a marker decides the
// state and not the record.
const std::string plain_record = posting("1000", "Bank", "100.00", "2025-01-31");

// Gives an amountBasis member to append after the records. It starts with its own comma, and
// `more` lands inside the basis object just before its closing brace, so `more` must be empty or
// start with a comma too.
std::string basis(std::string_view debit, std::string_view credit, std::string_view currency,
                  std::string_view more = "") {
  return ",\"amountBasis\":{\"version\":\"ledvik-gl-amount-basis-v1\",\"debit\":{\"header\":" +
         platform::json_quote(debit) + "},\"credit\":{\"header\":" + platform::json_quote(credit) +
         "},\"currency\":" + platform::json_quote(currency) + std::string(more) + "}";
}

// Built from the import module's own constant, so the accepted case follows the text that module
// defines. The leading comma makes it fit the `more` argument of basis().
const std::string reason_member =
    ",\"selectionReason\":" + platform::json_quote(import::currency_column_selection_reason);

// Every refusal and acceptance of the reader, as gl_analyser_open answers it.
TEST(CleanedLedgerReader, RefusesAndAcceptsAsTheOpeningSays) {
  // This packet comes from the real interchange writer, not from hand-made JSON, so the reader is
  // also held to what that writer produces. Its two postings of 150 and -150 cancel out, which the
  // notice and the debit total checked further down rely on.
  const std::string v3_packet = core::interchange::write_interchange_packet(
                                    sample_planning::testing::tidy_packets::packet(
                                        core::interchange::version_amount_basis,
                                        {sample_planning::testing::tidy_packets::posting(2, 150),
                                         sample_planning::testing::tidy_packets::posting(3, -150)}))
                                    .value();
  // The name only labels a failure, `bytes` is the whole content of the file, and `state` is the
  // code the opening must answer.
  struct Case {
    std::string name;
    std::string bytes;
    std::string state;
  };
  // A signed-amount marker decides the state even in a v2 file, and even when its value is null.
  // The currency rule binds v3 and not v1: USD opens in v1 while EUR is qualified in v3. A v3 file
  // is ready in two ways, either with headings that carry the currency in brackets and no
  // denomination, or with plain headings plus the denomination "Currency" and the exact selection
  // reason. Mixing the two is qualified. Case and outer spaces are ignored, so " debit " with
  // "CREDIT" passes.
  const std::vector<Case> cases = {
      {"empty", "", "unreadable"},
      {"white space", " \n\t ", "unreadable"},
      {"wrong shape", "[1,2]", "unreadable"},
      {"no signedAmount", ledger_json(v2, {R"({"accountCode":"1000","accountName":"Bank"})"}), "unreadable"},
      {"repeated key", R"({"version":"ledvik-gl-interchange-v2-dates","version":"x","records":[]})", "unreadable"},
      {"repeated key in a record",
       ledger_json(v2, {R"({"accountCode":"1","accountCode":"2","accountName":"B","signedAmount":"1"})"}),
       "unreadable"},
      {"no records", R"({"version":"ledvik-gl-interchange-v2-dates"})", "unreadable"},
      {"basis without currency", ledger_json(v1, {plain_record}, R"(,"amountBasis":{"version":"v","debit":{"header":"D"},"credit":{"header":"C"}})"),
       "unreadable"},
      {"v4 signed", ledger_json("ledvik-gl-interchange-v4-signed-amount", {plain_record}), "signed"},
      {"signed marker in v2", ledger_json(v2, {plain_record}, R"(,"extra":{"signedAmountBasis":null})"), "signed"},
      {"v5 without markers", ledger_json("ledvik-gl-interchange-v5-legacy-alignment", {plain_record}), "version"},
      {"v1 in USD", ledger_json(v1, {plain_record}, basis("Debit (USD)", "Credit (USD)", "USD")), "ready"},
      {"v3 from the ledger tidy", v3_packet, "ready"},
      {"v3 ZAR headings", ledger_json(v3, {plain_record}, basis("Debit (ZAR)", "Credit (ZAR)", "ZAR")), "ready"},
      {"v3 EUR", ledger_json(v3, {plain_record}, basis("Debit (EUR)", "Credit (EUR)", "EUR")), "qualified"},
      {"v3 plain headings, no denomination", ledger_json(v3, {plain_record}, basis("Debit", "Credit", "ZAR")),
       "qualified"},
      {"v3 without a basis", ledger_json(v3, {plain_record}), "qualified"},
      {"v3 denomination in LCY",
       ledger_json(v3, {plain_record}, basis("Debit", "Credit", "LCY", ",\"denomination\":\"Currency\"" + reason_member)),
       "qualified"},
      {"v3 denomination with another reason",
       ledger_json(v3, {plain_record}, basis("Debit", "Credit", "ZAR", R"(,"denomination":"Currency","selectionReason":"ZAR")")),
       "qualified"},
      {"v3 denomination, bracketed headings",
       ledger_json(v3, {plain_record},
                   basis("Debit (ZAR)", "Credit (ZAR)", "ZAR", ",\"denomination\":\"Currency\"" + reason_member)),
       "qualified"},
      {"v3 denomination accepted",
       ledger_json(v3, {plain_record},
                   basis(" debit ", "CREDIT", "ZAR", ",\"denomination\":\"  Currency \"" + reason_member)),
       "ready"},
  };
  GlHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one home, so an opening that answered from the previous case's bytes would
    // show up wherever the expected state changes.
    home.write(c.bytes);
    const json::Value opening = GlHome::open();
    EXPECT_EQ(text_of(opening, "state"), c.state);
    // A refused opening carries a state and a notice only. The texts stay empty and the optional
    // members are null, so a caller cannot take an old fingerprint or period for a current one.
    if (c.state != "ready") {
      EXPECT_EQ(text_of(opening, "fingerprint"), "");
      EXPECT_TRUE(member(opening, "periodFrom").is_null());
      EXPECT_TRUE(member(opening, "readOn").is_null());
      EXPECT_EQ(text_of(opening, "currencyNote"), "");
    } else {
      // Only the lengths are checked, as the values depend on the bytes and on the day: 64
      // characters is a SHA-256 in hex, and 10 is a date such as 2025-01-31.
      EXPECT_EQ(text_of(opening, "fingerprint").size(), 64u);
      EXPECT_EQ(text_of(opening, "readOn").size(), 10u);
    }
  }

  // The sentences of the refusals.
  home.write(ledger_json("ledvik-gl-interchange-v5-legacy-alignment", {plain_record}));
  EXPECT_EQ(text_of(GlHome::open(), "notice"),
            "That file has an unsupported interchange version. GL Analyser reads ledvik-gl-interchange-v1, "
            "ledvik-gl-interchange-v2-dates or ledvik-gl-interchange-v3-amount-basis.");
  home.write(ledger_json(v3, {plain_record}, basis("Debit (EUR)", "Credit (EUR)", "EUR")));
  EXPECT_EQ(text_of(GlHome::open(), "notice"),
            "This Ledger Tidy file is not an explicit ZAR or LCY as-shown pair. GL Analyser does not convert it.");
  // A v1 ledger in USD is ready, but the note names a currency only for ZAR and LCY, so the
  // general sentence is expected here.
  home.write(ledger_json(v1, {plain_record}, basis("Debit (USD)", "Credit (USD)", "USD")));
  EXPECT_EQ(text_of(GlHome::open(), "currencyNote"),
            "Amounts are shown as they stand on the cleaned ledger. Nothing is converted.");
  home.write(v3_packet);
  // The one opening in this test whose notice joins all three parts: the count, a recorded verdict
  // and a named currency.
  const json::Value v3_opening = GlHome::open();
  EXPECT_EQ(text_of(v3_opening, "notice"),
            "2 postings. Ledger Tidy reported this ledger as balanced. Amounts are ZAR as shown on the cleaned "
            "ledger. Nothing is converted.");
  EXPECT_EQ(text_of(v3_opening, "debitTotal"), "150");

  // A folder where the file should be.
  std::filesystem::remove(home.file());
  // A missing file and a folder standing in its place give the same state, so the user is told to
  // run Ledger Tidy rather than that a file is unreadable.
  const json::Value none = GlHome::open();
  EXPECT_EQ(text_of(none, "state"), "missing");
  std::filesystem::create_directories(home.file());
  const json::Value folder = GlHome::open();
  EXPECT_EQ(text_of(folder, "state"), "missing");
  EXPECT_EQ(text_of(folder, "notice"),
            "There is no cleaned general ledger in this client's folder. Run Ledger Tidy first so it writes "
            "cleaned-gl.interchange.json here.");
  EXPECT_EQ(number_of(folder, "postings"), 0);
}

// Compares the answer as raw text, since looking members up by name would not notice a changed
// order or a null member that was left out.
TEST(CleanedLedgerReader, WritesTheOpeningInItsOrder) {
  GlHome home;
  // The file has no summary, so the period must come from the first and last posting dates while
  // the totals and the verdict stay null. Both records name the same date role, which is what lets
  // the opening report one.
  home.write(ledger_json(v2, {posting("1000", "Bank", "5", "2025-01-02", "", "", R"(,"dateRole":"posting")"),
                              posting("1000", "Bank", "-5", "2025-01-09", "", "", R"(,"dateRole":"posting")")}));
  const platform::BridgeAnswer answer = GlHome::open_answer();
  ASSERT_TRUE(answer.ok);
  const json::Value opening = GlHome::value_of(answer);
  // The fingerprint and the reading date are taken from the answer itself and spliced into the
  // expected text, so the comparison fixes their place and not their value.
  const std::string read_on = text_of(opening, "readOn");
  EXPECT_EQ(answer.json,
            R"({"state":"ready","notice":"2 postings. Ledger Tidy did not record a balanced or unbalanced verdict on )"
            R"(this file. Amounts are shown as they stand on the cleaned ledger. Nothing is converted.",)"
            R"("periodFrom":"2025-01-02","periodTo":"2025-01-09","postings":2,"debitTotal":null,"creditTotal":null,)"
            R"("balanced":null,"fingerprint":")" +
                text_of(opening, "fingerprint") +
                R"(","firstDate":"2025-01-02","lastDate":"2025-01-09","readOn":")" + read_on +
                R"(","currencyNote":"Amounts are shown as they stand on the cleaned ledger. Nothing is converted.",)"
                R"("dateRole":"posting"})");

  // A summary's period, totals and verdict hold over the dates.
  home.write(ledger_json(
      v2, {posting("1000", "Bank", "5", "2025-01-02")},
      R"(,"summary":{"balanced":false,"debitTotal":"5.00","creditTotal":"0.00","periodFrom":"2024-03-01","periodTo":"2025-02-28"})"));
  // The only posting is dated 2025-01-02, yet the period starts at 2024-03-01. The credit total
  // stays "0.00" as written in the summary.
  const json::Value summarised = GlHome::open();
  EXPECT_EQ(text_of(summarised, "periodFrom"), "2024-03-01");
  EXPECT_EQ(text_of(summarised, "periodTo"), "2025-02-28");
  EXPECT_EQ(text_of(summarised, "creditTotal"), "0.00");
  EXPECT_EQ(text_of(summarised, "notice"),
            "1 postings. Ledger Tidy reported this ledger as not balanced. Amounts are shown as they stand on the "
            "cleaned ledger. Nothing is converted.");
  EXPECT_TRUE(member(summarised, "dateRole").is_null()) << "a record without a date role";

  // One record with another date role; an undated ledger has no period.
  home.write(ledger_json(v2, {posting("1", "B", "5", "", "", "", R"(,"dateRole":"posting")"),
                              posting("1", "B", "5", "", "", "", R"(,"dateRole":"document")")}));
  const json::Value mixed = GlHome::open();
  EXPECT_TRUE(member(mixed, "dateRole").is_null());
  EXPECT_TRUE(member(mixed, "periodFrom").is_null());
  // The first date is answered as an empty text when no posting has a date, while the period built
  // from it is null.
  EXPECT_EQ(text_of(mixed, "firstDate"), "");

  // Commas fall after every third digit from the right: three digits get none, and 1000 is the
  // smallest count that gets one.
  EXPECT_EQ(grouped_count(1234567), "1,234,567");
  EXPECT_EQ(grouped_count(123), "123");
  EXPECT_EQ(grouped_count(1000), "1,000");
}

// The pair is debit then credit, and the side that does not apply is an empty text, not a zero.
TEST(CleanedLedgerReader, DerivesSidesAndAmounts) {
  const auto sides = [](std::string signed_amount, std::optional<std::string> debit, std::optional<std::string> credit) {
    WireRecord r;
    r.signed_amount = std::move(signed_amount);
    r.debit_as_shown = std::move(debit);
    r.credit_as_shown = std::move(credit);
    return derive_posting_sides(r);
  };
  using Sides = std::pair<std::string, std::string>;
  // Without as-shown texts the sign picks the side and is then dropped along with the outer
  // spaces, so " -12.50 " becomes a credit of "12.50".
  EXPECT_EQ(sides(" -12.50 ", std::nullopt, std::nullopt), Sides("", "12.50"));
  EXPECT_EQ(sides(" 12.50 ", std::nullopt, std::nullopt), Sides("12.50", ""));
  // The signed amount alone would make this a debit of 99.00, but the as-shown credit decides both
  // the side and the text.
  EXPECT_EQ(sides("99.00", std::nullopt, "12.50"), Sides("", "12.50")) << "an as-shown text wins";
  EXPECT_EQ(sides("1", " 7 ", std::nullopt), Sides(" 7 ", "")) << "as given, not trimmed";

  // Commas and spaces between digits are taken as grouping and removed. Text that is still not a
  // plain number gives zero and no error, so "(12.00)" is read as 0 and not as -12.
  const std::vector<std::pair<std::string, std::string>> amounts = {
      {"1,234.50", "1234.50"}, {"1 234.50", "1234.50"}, {" 12.5 ", "12.5"}, {"-3", "-3"},
      {"R 12.00", "0"},        {"(12.00)", "0"},        {"", "0"},         {"abc", "0"}};
  for (const auto& [text, value] : amounts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_amount_text(text), Decimal::parse(value).value());
  }
}

// Posting ids follow the position in the file from zero, so p0, p1 and p2 are the three records in
// the order written here.
TEST(CleanedLedgerReader, NumbersRowsAndKeepsTexts) {
  GlHome home;
  home.write(ledger_json(
      v2, {posting("1000", "Bank", "1", "2025-01-01", "", "", R"(,"sourceRowIdentity":{"sheetName":"GL","originalRowNumber":17})"),
           posting("1000", "Bank", "-1", "2025-01-01", "", "", R"(,"sourceRowIdentity":{"sheetName":"GL","originalRowNumber":0})"),
           posting("1000", "Bank", "2", "2025-01-01")}));
  EXPECT_EQ(text_of(GlHome::open(), "state"), "ready");
  const auto row_of = [](std::string_view id) {
    const json::Value view = GlHome::transaction(id);
    const json::Value& p = member(view, "posting");
    return std::pair(text_of(p, "sheet"), number_of(p, "sourceRow"));
  };
  EXPECT_EQ(row_of("p0"), std::pair(std::string("GL"), std::int64_t{17}));
  // The second record has index 1, so its row is 1 + 2 = 3. The sheet name is kept even though the
  // row number is not usable.
  EXPECT_EQ(row_of("p1"), std::pair(std::string("GL"), std::int64_t{3})) << "row 0 falls back to position + 2";
  EXPECT_EQ(row_of("p2"), std::pair(std::string(""), std::int64_t{4})) << "the third record without identity";
  // A signed "-1" shows as a credit of "1.00": the view writes two decimals, and the debit stays
  // empty.
  const json::Value p1_view = GlHome::transaction("p1");
  const json::Value& p1 = member(p1_view, "posting");
  EXPECT_EQ(text_of(p1, "debit"), "");
  EXPECT_EQ(text_of(p1, "credit"), "1.00");
}

// The two caches: unchanged bytes are decoded and analysed once, a changed
// byte gives a new fingerprint and a new build, and eight calls at once
// share one build.
TEST(CleanedLedgerCaches, BuildOncePerDigest) {
  GlHome home;
  home.write(ledger_json(v2, {posting("1000", "Bank", "10", "2025-01-01"), posting("2000", "Sales", "-10", "2025-01-01")}));
  // The counters are read first and only their growth is checked, because earlier tests in the
  // same process may already have moved them.
  const std::uint64_t builds = analysed_ledger_builds();
  const std::uint64_t parsed = interchange_parses();
  const std::string first = text_of(GlHome::open(), "fingerprint");
  home.write(ledger_json(v2, {posting("1000", "Bank", "10", "2025-01-01"), posting("2000", "Sales", "-10", "2025-01-01")}));
  EXPECT_EQ(text_of(GlHome::open(), "fingerprint"), first) << "the same bytes saved again";
  // Asking for a transaction must use the ledger kept by the openings, so the counts below still
  // stand at one after three calls.
  EXPECT_EQ(text_of(member(GlHome::transaction("p0"), "contra"), "rung"), "E");
  EXPECT_EQ(analysed_ledger_builds() - builds, 1u);
  EXPECT_EQ(interchange_parses() - parsed, 1u);

  // Only the last digit of the second date differs, from 01 to 02, which must be enough to miss
  // both caches.
  home.write(ledger_json(v2, {posting("1000", "Bank", "10", "2025-01-01"), posting("2000", "Sales", "-10", "2025-01-02")}));
  const std::string second = text_of(GlHome::open(), "fingerprint");
  EXPECT_NE(second, first);
  EXPECT_EQ(analysed_ledger_builds() - builds, 2u);
  EXPECT_EQ(interchange_parses() - parsed, 2u);

  // New bytes again, so none of the eight calls can find a finished build waiting.
  home.write(ledger_json(v2, {posting("1000", "Bank", "10", "2025-01-01"), posting("2000", "Sales", "-10", "2025-01-03")}));
  std::vector<std::future<platform::BridgeAnswer>> answers;
  // The async policy gives each call a thread of its own. Under the default policy the calls could
  // be deferred and run one by one in get(), and sharing a build would not be tested.
  for (int n = 0; n < 8; ++n) answers.push_back(std::async(std::launch::async, [] { return GlHome::open_answer(); }));
  std::string shared;
  for (auto& a : answers) {
    const json::Value opening = GlHome::value_of(a.get());
    // The first answer sets the fingerprint that the others must match.
    if (shared.empty()) shared = text_of(opening, "fingerprint");
    EXPECT_EQ(text_of(opening, "fingerprint"), shared);
  }
  EXPECT_NE(shared, second);
  // Eight calls add one build to the two before, so the growth is 3 and not 10.
  EXPECT_EQ(analysed_ledger_builds() - builds, 3u);
  EXPECT_EQ(interchange_parses() - parsed, 3u);
}

TEST(CleanedLedgerCommands, FailWithPlainSentences) {
  GlHome home;
  home.write(ledger_json(v2, {posting("1000", "Bank", "10", "2025-01-01")}));
  // The ledger holds one posting, p0, so p9 is well formed but absent. The failure is the sentence
  // itself as a quoted JSON string.
  const platform::BridgeAnswer unknown = GlHome::transaction_answer("p9");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.json, "\"That posting is not in the ledger that is open.\"");
  // The same file was read successfully a moment ago, so this also shows that a kept ledger is not
  // served once its file is gone.
  std::filesystem::remove(home.file());
  const platform::BridgeAnswer missing = GlHome::transaction_answer("p0");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, platform::json_quote(ledger_refusal_message(LedgerRefusal::Missing)));
  // The file is still missing here, yet the failure names the argument: arguments are read before
  // the ledger is looked for.
  const platform::BridgeAnswer no_id = call("gl_analyser_transaction", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_FALSE(no_id.ok);
  EXPECT_NE(no_id.json.find("postingId"), std::string::npos) << no_id.json;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
