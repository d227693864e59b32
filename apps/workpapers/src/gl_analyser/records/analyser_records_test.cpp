/*
 * Checks the analyser's records as compact JSON and the summaries computed from a ledger. Unlike
 * tests that go through a stored ledger, these build one in memory from `LoadedPosting` values, or
 * fill a record by hand when only its written form matters. The JSON is compared as text, so the
 * order of members and the handling of absent values are part of what is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "gl_analyser/posting_view/posting_view.hpp"
#include "gl_analyser/records/account_summaries.hpp"
#include "ledvik/core/json/reader.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Amounts are passed as text, the way they are loaded: either may be empty or carry a thousands
// separator, as in "1,250.50". The remaining fields are fixed, so postings differ only in what a
// test names.
LoadedPosting loaded(std::string code, std::string name, std::string debit, std::string credit,
                     std::string reference = "") {
  LoadedPosting p;
  p.account_code = std::move(code);
  p.account_name = std::move(name);
  p.date = "2025-01-31";
  p.reference = std::move(reference);
  p.description = "Entry";
  p.debit = std::move(debit);
  p.credit = std::move(credit);
  p.sheet = "GL";
  p.source_row = 7;
  return p;
}

// The postings get the ids p0, p1 and so on in the order of the list.
std::shared_ptr<const AnalysedLedger> ledger_of(std::vector<LoadedPosting> postings, std::string fingerprint) {
  return build_analysed_ledger(std::move(fingerprint), LedgerFacts{}, std::move(postings));
}

// An empty debit stays empty in the view and in the JSON instead of becoming "0.00". The credit
// "1,250.50" loses its separator and turns into -125050 cents, negative because it is a credit.
TEST(AnalyserRecords, APostingWithoutADebit) {
  const auto ledger = ledger_of({loaded("1000", "Bank", "", "1,250.50", "EFT-9")}, std::string(64, 'a'));
  const auto view = build_posting_view(*ledger, "p0");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->posting.debit, "");
  EXPECT_EQ(view->risk.amount_cents, -125050);
  const std::string text = *records::to_compact_text(*view);
  EXPECT_NE(text.find(R"("debit":"","credit":"1250.50")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("amountCents":-125050,)"), std::string::npos) << text;
  // Only the presence of the member is checked here, not its value.
  EXPECT_NE(text.find(R"("unexplained":)"), std::string::npos) << text;
}

TEST(AnalyserRecords, ExplanationsWriteEveryMemberWithNulls) {
  // The members are filled by position, so a field added or moved in the record changes which
  // value lands where.
  const AnalyserPosting leg{"p3", "2000", "Sales", "2025-01-31", "INV-1", "Sale", "", "100.00", "GL", 9, "SJ"};
  const ContraExplanation contra{"B", "Same reference, same date.", false, 0, std::nullopt, {leg}};
  EXPECT_EQ(*records::to_compact_text(contra),
            R"({"rung":"B","words":"Same reference, same date.","batch":false,"batchSize":0,"unexplained":null,)"
            R"("legs":[{"postingId":"p3","accountCode":"2000","accountName":"Sales","date":"2025-01-31",)"
            R"("reference":"INV-1","description":"Sale","debit":"","credit":"100.00","sheet":"GL","sourceRow":9,)"
            R"("sourceType":"SJ"}]})");
  // An absent sentence is written as null and an empty list as [], so a reader finds each member
  // in either case.
  const ReversalExplanation none{"none", "No later posting reverses this one.", "2025-02-28", {}, std::nullopt,
                             std::nullopt};
  EXPECT_EQ(*records::to_compact_text(none),
            R"({"rung":"none","words":"No later posting reverses this one.","ledgerThrough":"2025-02-28",)"
            R"("matches":[],"reversesEarlier":null,"repostedTo":null})");

  const auto ledger = ledger_of({loaded("1000", "Bank", "10.00", "")}, std::string(64, 'b'));
  const auto view = build_posting_view(*ledger, "p0");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->reversal.rung, "none");
}

// The sample line has an empty debit beside a negative balance, and both must come out as they
// were given, without being formatted again.
TEST(AnalyserRecords, AccountLinesAndSummariesInOrder) {
  const AccountLine line{"p0", "2025-01-31", "R", "D", "", "5.00", "-5.00", "CB", true, "Sales", "GL", 4};
  EXPECT_EQ(*records::to_compact_text(line),
            R"({"postingId":"p0","date":"2025-01-31","reference":"R","description":"D","debit":"","credit":"5.00",)"
            R"("balance":"-5.00","sourceType":"CB","unusualSource":true,"contraWords":"Sales","sheet":"GL",)"
            R"("sourceRow":4})");
  const AccountSummary summary{"1000", "Bank", 2, "10.00", "0.00", "10.00"};
  EXPECT_EQ(*records::to_compact_text(summary),
            R"({"accountCode":"1000","accountName":"Bank","postings":2,"debit":"10.00","credit":"0.00",)"
            R"("balance":"10.00"})");
}

// Account 2 adds 100 and 1.25 to 101.25, less 0.25 gives 101.00, and it keeps the name met first,
// "Two". The second posting of account 100 has no amounts: it adds nothing but still counts, so
// that account shows 2 postings.
TEST(AccountSummaries, SortedByCodeBytesWithTwoDecimalTotals) {
  const auto ledger = ledger_of({loaded("2", "Two", "100", ""), loaded("100", "Hundred", "", "125"),
                                 loaded("10", "Ten", "0.5", ""), loaded("2", "Two again", "1.25", "0.25"),
                                 loaded("100", "", "", "")},
                                std::string(64, 'c'));
  auto accounts = account_summaries(*ledger);
  ASSERT_TRUE(accounts) << accounts.error();
  const std::vector<AccountSummary> expected = {
      {"10", "Ten", 1, "0.50", "0.00", "0.50"},
      {"100", "Hundred", 2, "0.00", "125.00", "-125.00"},
      {"2", "Two", 2, "101.25", "0.25", "101.00"},
  };
  EXPECT_EQ(*accounts, expected);

  // An account the name table does not hold gets an empty name.
  AnalysedLedger unnamed = *ledger;
  // The built ledger is shared as const, so the names are cleared in a copy.
  unnamed.account_names.clear();
  auto nameless = account_summaries(unnamed);
  ASSERT_TRUE(nameless);
  for (const AccountSummary& a : *nameless) EXPECT_EQ(a.account_name, "") << a.account_code;

  // A ledger without postings gives an empty list, not an error.
  auto empty = account_summaries(*ledger_of({}, std::string(64, 'd')));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// The trace outlives its posting: the notice says why there is nothing to show, and `transaction`
// is written as null instead of being left out.
TEST(Traces, AnEntryWhosePostingLeftTheLedger) {
  const TraceEntry entry{{"t1", "p9", "Ask", "2026-03-01", "ab", "AB"}, "The posting is no longer in the ledger.",
                         std::nullopt};
  EXPECT_EQ(*records::to_compact_text(entry),
            R"({"trace":{"id":"t1","postingId":"p9","note":"Ask","pinnedAt":"2026-03-01","fingerprint":"ab",)"
            R"("preparer":"AB"},"notice":"The posting is no longer in the ledger.","transaction":null})");
}

// Both outcomes share one column: a record that reads is written back and compared, and one that
// fails is compared by its error text.
TEST(Traces, ReadingFromTheTracesFile) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // An unknown member such as "extra" is dropped. The columns show where reading stopped: a
  // missing member is noticed at the closing brace (78), a duplicate at the end of its second key
  // (15) and a wrong type at the value itself (24). An array is taken as the fields in order, so
  // five values are one short.
  const std::vector<Case> cases = {
      {R"({"id":"t1","postingId":"p4","note":"Ask","pinnedAt":"2026-03-01T10:00:00+02:00","fingerprint":"ab",)"
       R"("preparer":"AB","extra":1})",
       R"({"id":"t1","postingId":"p4","note":"Ask","pinnedAt":"2026-03-01T10:00:00+02:00","fingerprint":"ab",)"
       R"("preparer":"AB"})"},
      {R"({"id":"t1","postingId":"p4","pinnedAt":"x","fingerprint":"ab","preparer":"AB"})", "missing field `note` at line 1 column 78"},
      {R"({"id":"t1","id":"t2","postingId":"p4","note":"","pinnedAt":"x","fingerprint":"ab","preparer":"AB"})",
       "duplicate field `id` at line 1 column 15"},
      {R"(["t1","p4","n","x","ab"])", "invalid length 5, expected struct Trace with 6 elements at line 1 column 24"},
      {R"({"id":"t1","postingId":4,"note":"","pinnedAt":"x","fingerprint":"ab","preparer":"AB"})",
       "invalid type: integer `4`, expected a string at line 1 column 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto trace = records::read_record_from_text<Trace>(c.text);
    EXPECT_EQ(trace ? *records::to_compact_text(*trace) : trace.error(), c.expected);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
