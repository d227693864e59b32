/*
 * Checks the account list and the single-account view by their commands' JSON answers rather than
 * by calling the C++ functions. A test sets up a GlHome, writes a ledger made from walked_ledger
 * into it, sends a command through `call` and compares texts, flags and posting ids. The expected
 * ids are positions in walked_ledger, so adding, removing or moving a line there changes ids, sums
 * and groups in several tests at once. The last test writes no ledger and expects both commands to
 * fail alike.
 */
#include "gl_analyser/accounts/account_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "gl_analyser/commands/ledger_fixtures.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;

// The text starts with a comma because it is an extra member tacked on to those a posting already
// has. More members can follow it, as the cash sale does with contraAccount.
std::string src(std::string_view source) { return ",\"sourceType\":" + platform::json_quote(source); }

// Accounts walked by the tests: Bank back to zero, Sales explained by every
// rung, Misc without sources, three codes that sort as text, a batch line.
std::vector<std::string> walked_ledger() {
  // Ids count from p0 in this order, so Sales holds p3, p5, p7, p8 and p9. INV-1 and INV-2 each
  // net to zero, while INV-3 sets 50.00 against 40.00 and leaves 10.00 open. The cash sale has no
  // reference but names its contra account, and the adjustment has neither.
  std::vector<std::string> out = {
      posting("1000", "Bank", "100.00", "2025-01-05", "", "Deposit", src("CB")),
      posting("1000", "Bank", "-100.00", "2025-01-06", "", "Withdrawal", src("CB")),
      posting("1100", "Debtors", "100.00", "2025-01-10", "INV-1", "Sale", src("SJ")),
      posting("4000", "Sales", "-100.00", "2025-01-10", "INV-1", "Sale", src("SJ")),
      posting("1100", "Debtors", "200.00", "2025-01-11", "INV-2", "Sale", src("SJ")),
      posting("4000", "Sales", "-200.00", "2025-01-11", "INV-2", "Sale", src("SJ")),
      posting("1100", "Debtors", "50.00", "2025-01-12", "INV-3", "Sale", src("SJ")),
      posting("4000", "Sales", "-40.00", "2025-01-12", "INV-3", "Sale", src("SJ")),
      posting("4000", "Sales", "-30.00", "2025-01-13", "", "Cash sale", src("GJ") + R"(,"contraAccount":"1000 Bank")"),
      posting("4000", "Sales", "5.00", "2025-01-14", "", "Adjustment", src("SJ")),
      posting("9000", "Misc", "1.00", "2025-01-15"),
      posting("9000", "Misc", "2.00", "2025-01-16"),
      posting("2", "Two", "1.00", "2025-01-17"),
      posting("100", "Hundred", "1.00", "2025-01-17"),
      posting("10", "Ten", "1.00", "2025-01-17"),
      posting("4000-01", "Sales sub", "3.00", "2025-01-18"),
      posting("5000", "Other", "1.00", "2025-01-19", "BATCH-9"),
  };
  // With the 5000 line these make 51 postings under BATCH-9, the size the grouping test needs to
  // see the "batch" rung on account 5000. They are all credits, which also gives the list test an
  // account with an empty debit side.
  for (int n = 0; n < 50; ++n) out.push_back(posting("3000", "Fill", "-1.00", "2025-01-19", "BATCH-9"));
  return out;
}

// Members without the outer braces, so that each call can add its own after them.
const std::string client = R"("clientName":"Acme","yearEnd":"2025-02-28")";

json::Value account(std::string_view code) {
  return GlHome::value_of(call("gl_analyser_account", "{" + client + ",\"accountCode\":" + platform::json_quote(code) + "}"));
}

// Returns a reference into `value`, so the caller must keep that value alive while it uses the
// array; the tests hold answers in named variables for this. When the value is no array the test
// is marked failed and an empty list comes back, so that loops over it still end normally.
const json::Array& elements(const json::Value& value) {
  static const json::Array none;
  const json::Array* list = value.as_array();
  EXPECT_NE(list, nullptr);
  return list != nullptr ? *list : none;
}
const json::Array& array_of(const json::Value& value, std::string_view name) { return elements(member(value, name)); }

// Codes are ordered as text, not as numbers: "10", "100" and "1000" come before "2". The Sales
// sums come from credits of 100 + 200 + 40 + 30 = 370.00 and one debit of 5.00, which gives a
// balance of -365.00.
TEST(AccountList, EveryAccountInByteOrderWithTwoDecimalSums) {
  GlHome home;
  home.write(ledger_json(v2, walked_ledger()));
  const json::Value rows = GlHome::value_of(call("gl_analyser_accounts", "{" + client + "}"));
  std::vector<std::string> codes;
  const json::Array& list = elements(rows);
  for (const json::Value& row : list) codes.push_back(text_of(row, "accountCode"));
  // Stops the test here on a wrong count, because the rows are read by fixed position below.
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(codes, (std::vector<std::string>{"10", "100", "1000", "1100", "2", "3000", "4000", "4000-01", "5000",
                                             "9000"}));
  const json::Value& bank = list[2];
  EXPECT_EQ(*records::to_compact_text(*records::read_record_from_value<AccountSummary>(bank)),
            R"({"accountCode":"1000","accountName":"Bank","postings":2,"debit":"100.00","credit":"100.00","balance":"0.00"})");
  const json::Value& sales = list[6];
  EXPECT_EQ(text_of(sales, "debit"), "5.00");
  EXPECT_EQ(text_of(sales, "credit"), "370.00");
  EXPECT_EQ(text_of(sales, "balance"), "-365.00");
  EXPECT_EQ(text_of(list[5], "debit"), "0.00") << "a side without postings";

  // Overwrites the ledger in the same home with one that has no postings: the answer is an empty
  // list, not a failure.
  home.write(ledger_json(v2, {}));
  EXPECT_EQ(call("gl_analyser_accounts", "{" + client + "}").json, "[]");
}

TEST(AccountView, SourcesRunningBalanceAndLines) {
  GlHome home;
  home.write(ledger_json(v2, walked_ledger()));
  struct Case {
    std::string code;
    std::string note;
    std::vector<std::string> unusual;  // "true"/"false" per line
  };
  // Four of the five Sales lines carry SJ, so only the fourth, the GJ cash sale p8, is flagged.
  // Without any source there is no usual one to differ from, so account 9000 flags nothing.
  const Case cases[] = {
      {"1000", "The usual source on this account is CB. A different source is highlighted.", {"false", "false"}},
      {"9000", "The source is not available with this ledger.", {"false", "false"}},
      {"4000", "The usual source on this account is SJ. A different source is highlighted.",
       {"false", "false", "false", "true", "false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const json::Value view = account(c.code);
    EXPECT_EQ(text_of(view, "sourceNote"), c.note);
    std::vector<std::string> unusual;
    for (const json::Value& line : array_of(view, "lines")) unusual.push_back(bool_of(line, "unusualSource"));
    EXPECT_EQ(unusual, c.unusual);
  }
  const json::Value bank = account("1000");
  const json::Array& lines = array_of(bank, "lines");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text_of(lines[0], "balance"), "100.00");
  // A zero is blank on a line but "0.00" in the totals, so 100.00 - 100.00 shows as "" here and as
  // "0.00" in `net` below.
  EXPECT_EQ(text_of(lines[1], "balance"), "") << "back to exactly zero";
  EXPECT_EQ(text_of(lines[1], "credit"), "100.00");
  EXPECT_EQ(text_of(lines[1], "debit"), "");
  EXPECT_EQ(text_of(bank, "debitTotal"), "100.00");
  EXPECT_EQ(text_of(bank, "net"), "0.00");
  EXPECT_EQ(text_of(lines[0], "contraWords"), "No other side found in this ledger.");
  EXPECT_EQ(number_of(lines[0], "sourceRow"), 2);
  const json::Value& group = array_of(bank, "byContra")[0];
  EXPECT_EQ(text_of(group, "net"), "0.00");
  EXPECT_EQ(text_of(group, "debit"), "100.00");

  // The typed code only has to match by key, and the answer carries the code as the ledger spells
  // it.
  EXPECT_EQ(text_of(account("4000 01"), "accountCode"), "4000-01");
  // On failure the answer's JSON is the message itself as a quoted string, not an object.
  const platform::BridgeAnswer unknown = call("gl_analyser_account", "{" + client + R"(,"accountCode":"7777"})");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.json, R"("That account is not in the ledger that is open.")");
}

TEST(AccountView, PostingsGroupByTheirOtherSide) {
  GlHome home;
  home.write(ledger_json(v2, walked_ledger()));
  const json::Value sales = account("4000");
  struct Group {
    std::string label, rung, unusual, debit, credit, net;
    std::int64_t postings;
    std::vector<std::string> ids;
  };
  // The groups are compared by position, so their order is tested too; these labels rise in byte
  // order. INV-1 and INV-2 have the same label and rung and so merge into one group: 100 + 200 =
  // 300.00 with p3 and p5. The label of such a group names the viewed account as well. The four
  // nets, -30 - 300 + 5 - 40, add up to the account's -365.00.
  const std::vector<Group> expected = {
      {"1000 Bank", "A", "true", "0.00", "30.00", "-30.00", 1, {"p8"}},
      {"1100 Debtors, 4000 Sales", "B", "false", "0.00", "300.00", "-300.00", 2, {"p3", "p5"}},
      {"No matching other side", "F", "false", "5.00", "0.00", "5.00", 1, {"p9"}},
      {"Part of the other side is not in this ledger", "D", "true", "0.00", "40.00", "-40.00", 1, {"p7"}},
  };
  const json::Array& groups = array_of(sales, "byContra");
  ASSERT_EQ(groups.size(), expected.size());
  for (std::size_t n = 0; n < groups.size(); ++n) {
    const Group& e = expected[n];
    SCOPED_TRACE(e.label);
    EXPECT_EQ(text_of(groups[n], "contraAccount"), e.label);
    EXPECT_EQ(text_of(groups[n], "rung"), e.rung);
    EXPECT_EQ(bool_of(groups[n], "unusual"), e.unusual);
    EXPECT_EQ(text_of(groups[n], "debit"), e.debit);
    EXPECT_EQ(text_of(groups[n], "credit"), e.credit);
    EXPECT_EQ(text_of(groups[n], "net"), e.net);
    EXPECT_EQ(number_of(groups[n], "postings"), e.postings);
    EXPECT_EQ(ids_of(member(groups[n], "lines")), e.ids);
  }
  EXPECT_EQ(ids_of(member(sales, "lines")), (std::vector<std::string>{"p3", "p5", "p7", "p8", "p9"}));
  EXPECT_EQ(text_of(sales, "net"), "-365.00");

  const json::Value batch = account("5000");
  const json::Value& only = array_of(batch, "byContra")[0];
  EXPECT_EQ(text_of(only, "contraAccount"), "No matching other side");
  // The label is the one p9 gets, so only the rung tells a posting in a big batch from one with
  // nothing to match.
  EXPECT_EQ(text_of(only, "rung"), "batch");
  const std::string view = call("gl_analyser_account", "{" + client + R"(,"accountCode":"1000"})").json;
  // These checks search the raw text, since reading members by name would not notice a change in
  // their order or spacing.
  EXPECT_TRUE(view.starts_with(R"({"accountCode":"1000","accountName":"Bank","debitTotal":"100.00","creditTotal":"100.00","net":"0.00","sourceNote":)"))
      << view;
  EXPECT_NE(view.find(R"("lines":[{"postingId":"p0","date":"2025-01-05","reference":"","description":"Deposit","debit":"100.00","credit":"","balance":"100.00","sourceType":"CB","unusualSource":false,"contraWords":)"),
            std::string::npos)
      << view;
  EXPECT_NE(view.find(R"("byContra":[{"contraAccount":"No matching other side","debit":"100.00","credit":"100.00","net":"0.00","postings":2,"rung":"F","unusual":false,"lines":[)"),
            std::string::npos)
      << view;
}

// Nothing is written to the home, so both commands must report the missing ledger before the
// account code matters; the list command is handed the code too.
TEST(AccountView, ALedgerThatCannotBeReadIsTheFailure) {
  GlHome home;
  for (const char* name : {"gl_analyser_accounts", "gl_analyser_account"}) {
    const platform::BridgeAnswer a = call(name, "{" + client + R"(,"accountCode":"1000"})");
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.json, platform::json_quote(ledger_refusal_message(LedgerRefusal::Missing))) << name;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
