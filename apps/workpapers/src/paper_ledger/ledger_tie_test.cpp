// The tie of a paper's accounts to the cleaned ledger: which codes are kept,
// what each account moved, the notice, the refusals answered as "missing",
// the amount-basis sentence, and the commands as the page calls them.

#include "paper_ledger/ledger_tie.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/commands/ledger_fixtures.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"

namespace ledvik::workpapers {

// GoogleTest finds this function by argument-dependent lookup, so it stands in the type's own
// namespace and not in the unnamed one below. Failed comparisons then print readable accounts
// instead of raw bytes.
void PrintTo(const LedgerTieAccount& a, std::ostream* out) {
  *out << a.account_code << " " << a.account_name << " " << a.ledger_moved;
}

namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;

// The whole notice expected when the summary does not report an imbalance; further sentences are
// appended to it.
const std::string planner_sentence =
    "Ledger moved is the cleaned general ledger for these accounts — the same tie the Planner already proved.";

// The sides are raw JSON members with their leading comma, so a case can give a debit, a credit,
// both, or a text that is no amount.
std::string as_shown(std::string_view code, std::string_view name, std::string_view signed_amount,
                     std::string_view sides) {
  return posting(code, name, signed_amount, "2025-01-31", "", "", sides);
}

// Starts with a comma because it is placed after the ledger's other members. The raw strings need
// the delimiter j, since the header text itself contains a closing parenthesis followed by a
// quote, which would end a plain raw string.
std::string zar_basis() {
  return R"j(,"amountBasis":{"version":"ledvik-gl-amount-basis-v1","debit":{"header":"Debit (ZAR)"},)j"
         R"j("credit":{"header":"Credit (ZAR)"},"currency":"ZAR"})j";
}

TEST(LedgerTie, NoCodesAnswerAtOnceEvenWithoutALedger) {
  GlHome home;  // no ledger written
  // An empty list and a list of blanks must behave alike. As no ledger is written, an attempt to
  // read one would bring the notice of a missing ledger instead, and the comparison would fail.
  for (const std::vector<std::string>& codes : {std::vector<std::string>{}, {"", "  ", "\t"}}) {
    const LedgerTieResult tie = tie_paper_accounts(home.file(), codes);
    EXPECT_EQ(tie, (LedgerTieResult{std::string(no_account_codes_notice), "missing", {}, {}, {}, {}}));
  }
  // Unset members are written as null rather than left out, so the page finds the same keys in
  // this answer as in a full one.
  EXPECT_EQ(records::to_compact_text(tie_paper_accounts(home.file(), {})).value(),
            R"({"notice":"There are no account codes on this paper to tie to the general ledger.","source":"missing",)"
            R"("accounts":[],"balanced":null,"debitTotal":null,"creditTotal":null})");
}

TEST(LedgerTie, AccountsAreSummedExactlyUnderTheFirstCodeOfEachKey) {
  GlHome home;
  // The first record of the 4000 group has no name, so "Sales" comes from the second and "Other
  // name" is ignored. Account 2000 is not on the paper and must not appear.
  home.write(ledger_json(v2, {
                                 posting("4000 01", "", "-100.00"),
                                 posting("400001", "Sales", "-20.5"),
                                 posting("4000-01", "Other name", "-0.125"),
                                 // The as-shown pair moves, whatever the signed amount says.
                                 as_shown("1000", "Bank", "-999.00", R"(,"debitAsShown":"100.00")"),
                                 as_shown("1000", "Bank", "5.00", R"(,"creditAsShown":" 30 ")"),
                                 as_shown("1000", "Bank", "5.00", R"(,"debitAsShown":"","creditAsShown":"x")"),
                                 posting("1000", "Bank", "not a number"),
                                 posting("2000", "Creditors", "-50.00"),
                             }));
  // "400001" and the second "1000" repeat keys already kept, and 9999 has no records, so two
  // accounts remain. They follow the paper's order although the ledger lists the 4000 group first.
  const LedgerTieResult tie = tie_paper_accounts(home.file(), {"1000", " 4000/01 ", "400001", "9999", "1000"});
  // For 1000 the sum is 100.00 - 30 + 0 + 0 = 70.00: the empty and "x" sides count as zero, and so
  // does the signed amount that is not a number. For 4000/01 it is -100.00 - 20.5 - 0.125 =
  // -120.625, under the paper's spelling of the code.
  const std::vector<LedgerTieAccount> expected = {
      {"1000", "Bank", "70.00"},
      {"4000/01", "Sales", "-120.625"},
  };
  EXPECT_EQ(tie.accounts, expected);
  EXPECT_EQ(tie.source, "cleaned-gl");
  EXPECT_EQ(tie.notice, planner_sentence);
  // The ledger was written without a summary, so the balance is unknown, which is distinct from
  // false.
  EXPECT_EQ(tie.balanced, std::nullopt);
  EXPECT_EQ(tie.debit_total, std::nullopt);
  EXPECT_EQ(tie.credit_total, std::nullopt);
}

// Built in memory to reach the summing without the reader. Adding 100.00 and 20.5 gives 120.50,
// not 120.5: the two decimals of the finer amount survive.
TEST(LedgerTie, TheDecimalSumKeepsTheMostPreciseScale) {
  CleanedLedgerFile ledger;
  ledger.version = "ledvik-gl-interchange-v1";
  WireRecord a;
  a.account_code = "4000";
  a.signed_amount = "100.00";
  WireRecord b = a;
  b.signed_amount = "20.5";
  ledger.records = {a, b};
  EXPECT_EQ(tie_ledger(ledger, {"4000"}).accounts, (std::vector<LedgerTieAccount>{{"4000", "", "120.50"}}));
}

// The summary steers the notice but not the figures, so the same single posting is used in every
// case.
TEST(LedgerTie, TheNoticeFollowsTheSummary) {
  struct Case {
    const char* name;
    // Raw JSON put after the records, with a leading comma; empty means that the ledger has no
    // summary.
    std::string tail;
    std::string notice;
    std::optional<bool> balanced;
  };
  const std::string not_balanced = "The cleaned general ledger does not balance.";
  // The leading space belongs to the sentence, because it is joined straight onto the one before
  // it. With one total missing, the sentence with the figures is dropped whole and this one
  // follows directly.
  const std::string still =
      " Ledger moved is still the cleaned ledger for these accounts, but the source is not balanced — resolve it in "
      "Ledger Tidy before concluding.";
  const std::vector<Case> cases = {
      {"not balanced with both totals", R"(,"summary":{"balanced":false,"debitTotal":"1000.00","creditTotal":"999.00"})",
       not_balanced + " Debits 1000.00 against credits 999.00." + still, false},
      {"not balanced with one total", R"(,"summary":{"balanced":false,"debitTotal":"1000.00"})", not_balanced + still,
       false},
      {"balanced", R"(,"summary":{"balanced":true,"debitTotal":"5.00","creditTotal":"5.00"})", planner_sentence, true},
      {"no summary", "", planner_sentence, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, so a case starts with its own home and not with the ledger of the one
    // before.
    GlHome home;
    home.write(ledger_json(v2, {posting("4000", "Sales", "-100.00")}, c.tail));
    const LedgerTieResult tie = tie_paper_accounts(home.file(), {"4000"});
    EXPECT_EQ(tie.notice, c.notice);
    EXPECT_EQ(tie.balanced, c.balanced);
    // An unbalanced ledger still answers with its accounts; the imbalance is told in the notice
    // and does not withhold the figures.
    EXPECT_EQ(tie.accounts, (std::vector<LedgerTieAccount>{{"4000", "Sales", "-100.00"}}));
  }
}

TEST(LedgerTie, AnAcceptedZarLedgerEndsWithTheAmountsSentence) {
  GlHome home;
  // Version 3 is accepted here because the file carries an amount basis in ZAR; the same version
  // without a basis is refused in the next test.
  home.write(ledger_json(v3, {as_shown("4000", "Sales", "-100.00", R"(,"creditAsShown":"100.00")")}, zar_basis()));
  const LedgerTieResult tie = tie_paper_accounts(home.file(), {"4000"});
  EXPECT_EQ(tie.notice, planner_sentence +
                            " Amounts are the selected ZAR amounts as shown. They do not declare functional currency, "
                            "and source-currency amounts stay in the cleaned ledger file.");
}

// Most of these files hold a posting for 4000, the very code asked for. Comparing the whole result
// therefore shows that a refused ledger yields no accounts or totals, not merely a different
// notice.
TEST(LedgerTie, EveryUnusableLedgerIsMissingWithItsNotice) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: not written
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt,
       "There is no cleaned general ledger in this client's folder. Run Ledger Tidy first so it writes "
       "cleaned-gl.interchange.json here, or import the trial balance as before."},
      {"unreadable", std::string("{not json"), "The cleaned general ledger in this folder could not be read."},
      {"unsupported version", ledger_json("ledvik-gl-interchange-v9", {posting("4000", "Sales", "1.00")}),
       "That file has an unsupported interchange version. This statement-paper GL lookup supports "
       "ledvik-gl-interchange-v1 or ledvik-gl-interchange-v2-dates."},
      {"signed source", ledger_json(v2, {posting("4000", "Sales", "1.00")}, R"(,"signedSourcePopulation":{})"),
       "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
       "relabelled."},
      {"qualified amount basis", ledger_json(v3, {posting("4000", "Sales", "1.00")}),
       "This Ledger Tidy file is not an explicit ZAR or LCY as-shown pair. Statement-paper lookup does not convert "
       "it or substitute a source-currency amount; saved ledger figures are historical only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlHome home;
    // The first case leaves the file unwritten, which is how a missing ledger is told from one
    // that cannot be read.
    if (c.file) home.write(*c.file);
    EXPECT_EQ(tie_paper_accounts(home.file(), {"4000"}),
              (LedgerTieResult{c.notice, "missing", {}, std::nullopt, std::nullopt, std::nullopt}));
  }
}

// Calls the sentence function directly, without the reader. That is how a version 3 ledger without
// a basis, or one in EUR, can reach it at all here; from a file, the former is refused as shown
// above.
TEST(InterchangeAmountBasis, TheSentenceByVersionAndBasis) {
  const auto ledger = [](std::string version, std::optional<AmountBasisWire> basis) {
    CleanedLedgerFile file;
    file.version = std::move(version);
    file.amount_basis = std::move(basis);
    return file;
  };
  const auto with_currency = [](std::string currency) {
    // The members are filled by position: version, debit header, credit header, currency, then two
    // left unset. "LCY" gives the headers "Debit (LCY)" and "Credit (LCY)".
    return AmountBasisWire{"ledvik-gl-amount-basis-v1", {"Debit (" + currency + ")"}, {"Credit (" + currency + ")"},
                           currency, std::nullopt, std::nullopt};
  };
  // The currency comes before this text, so ZAR and LCY share one tail.
  const std::string shown_tail =
      " amounts as shown. They do not declare functional currency, and source-currency amounts stay in the cleaned "
      "ledger file.";
  // Begins with a space, as the sentence is made to be appended to a notice.
  const std::string qualified =
      " This cleaned ledger has a qualified amount basis this paper cannot read. Source-currency amounts are not "
      "substituted.";
  struct Case {
    const char* name;
    CleanedLedgerFile file;
    std::string sentence;
  };
  // Versions 1 and 2 give no sentence even when a basis is present, so the version is decided
  // before the currency matters.
  const std::vector<Case> cases = {
      {"v1 with a basis", ledger(std::string(v1), with_currency("ZAR")), ""},
      {"v2 with a basis", ledger(std::string(v2), with_currency("ZAR")), ""},
      {"v3 without a basis", ledger(std::string(v3), std::nullopt), ""},
      {"v3 ZAR", ledger(std::string(v3), with_currency("ZAR")), " Amounts are the selected ZAR" + shown_tail},
      {"v3 LCY", ledger(std::string(v3), with_currency("LCY")), " Amounts are the selected LCY" + shown_tail},
      {"v3 EUR", ledger(std::string(v3), with_currency("EUR")), qualified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_interchange_amount_basis(c.file), c.sentence);
  }
}

// ---- The commands as the page calls them -------------------------------------------

TEST(LedgerTieCommand, AnswersTheTieAndRefusesBadArguments) {
  GlHome home;
  home.write(ledger_json(v2, {posting("4000", "Sales", "-100.00")},
                         R"(,"summary":{"balanced":true,"debitTotal":"100.00","creditTotal":"100.00"})"));
  // The arguments carry no path: the command finds the ledger from the client and the year end, so
  // these values must lead to the folder where the home wrote it.
  const platform::BridgeAnswer answer = call(
      "reconcile_population_to_gl", R"({"clientName":"Acme","yearEnd":"2025-02-28","accountCodes":["4000"]})");
  ASSERT_TRUE(answer.ok) << answer.json;
  // The text is compared whole, which also fixes the member names and their order as the page
  // receives them.
  EXPECT_EQ(answer.json, R"({"notice":")" + planner_sentence +
                             R"(","source":"cleaned-gl","accounts":[{"accountCode":"4000","accountName":"Sales",)"
                             R"("ledgerMoved":"-100.00"}],"balanced":true,"debitTotal":"100.00","creditTotal":"100.00"})");

  // The code is a JSON number here, and it is refused rather than turned into the text "4000".
  const platform::BridgeAnswer mistyped =
      call("reconcile_population_to_gl", R"({"clientName":"Acme","yearEnd":"2025-02-28","accountCodes":[4000]})");
  EXPECT_FALSE(mistyped.ok);
  // The year end takes part in finding the folder, so a value that climbs out with ".." has to be
  // refused before a file is looked for.
  const platform::BridgeAnswer unsafe =
      call("reconcile_population_to_gl", R"({"clientName":"Acme","yearEnd":"../x","accountCodes":["4000"]})");
  EXPECT_FALSE(unsafe.ok);
  // The start of the answer is enough to fix the error code while leaving the wording of the
  // message open.
  EXPECT_TRUE(unsafe.json.starts_with(R"({"code":"PATH_NOT_PERMITTED","message":)")) << unsafe.json;
}

TEST(CleanedGlTextCommand, AnswersTheTextNullOrTheSentenceAlone) {
  const std::string args = R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
  // 5 x 1024 x 1024 = 5,242,880 bytes. The limit itself is accepted and 5,242,881 is refused,
  // which the two cases of spaces below check from either side.
  const std::size_t limit = 5'242'880;
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: not written
    // Makes a directory where the ledger file would be; that is answered with null, just like no
    // file.
    bool folder = false;
    bool ok;
    // A refusal is a bare JSON string holding the sentence, not an object with a code and a
    // message.
    std::string json;
  };
  // The three bytes of the UTF-8 byte-order mark must come back unchanged in front of the text, so
  // the answer is the file's content and not a tidied copy.
  const std::string bom_text = "\xEF\xBB\xBF{\"version\": 1}\n";
  const std::vector<Case> cases = {
      {"no file", std::nullopt, false, true, "null"},
      {"a folder", std::nullopt, true, true, "null"},
      {"a byte-order mark kept", bom_text, false, true, "\"\xEF\xBB\xBF{\\\"version\\\": 1}\\n\""},
      {"exactly 5 MiB", std::string(limit, ' '), false, true, "\"" + std::string(limit, ' ') + "\""},
      {"one byte more", std::string(limit + 1, ' '), false, false,
       "\"The cleaned general ledger is larger than 5 MiB.\""},
      {"not UTF-8", std::string("{\"a\":\"\xff\"}"), false, false, "\"The cleaned general ledger is not text.\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlHome home;
    if (c.file) home.write(*c.file);
    if (c.folder) std::filesystem::create_directories(home.file());
    const platform::BridgeAnswer answer = call("read_cleaned_gl_text", args);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.json.size(), c.json.size());
    // Compared as a boolean, with at most 200 bytes printed, because an ordinary equality check
    // would print texts of 5 MiB on failure. The size check before it already reports a difference
    // in length.
    EXPECT_TRUE(answer.json == c.json) << answer.json.substr(0, 200);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
