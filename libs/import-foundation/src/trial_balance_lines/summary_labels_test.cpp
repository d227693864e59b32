/*
 * Checks label recognition, summary-row decisions and the forming of account codes and keys. The
 * main label table runs one text through three functions, because a text can be a summary label
 * without being a balance label. Several row cases start from one accepted posting and change a
 * single field at a time. The key cases state exact results where the text is plain and mostly
 * compare the readable part before the hash elsewhere.
 */
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// Each table case gives the expected total, balance and summary answers. "Closing balance 2024"
// begins with a balance phrase and so counts as summary, but "2024" is neither "s" nor "asat", so
// it is no balance label. "Totals" fails all three, since total labels must match in full.
TEST(SummaryLabels, FoldTotalAndBalanceLabels) {
  EXPECT_EQ(fold_heading_text("  Grand Total: "), "grandtotal");
  EXPECT_EQ(fold_heading_text("Balance b/f"), "balancebf");
  EXPECT_EQ(fold_heading_text("Doc. No."), "docno");
  // The dash and the accented capital are outside ASCII and leave nothing in the folded text.
  EXPECT_EQ(fold_heading_text("Saldo – Ü"), "saldo");

  struct Case {
    std::string text;
    bool total;
    bool balance;
    bool summary;
  };
  const std::vector<Case> cases = {
      {"Total", true, false, true},
      {"SUB-TOTAL", true, false, true},
      {"Grand total", true, false, true},
      {"End of report", true, false, true},
      {"Totals", false, false, false},
      {"Closing balance", false, true, true},
      {"Closing balances", false, true, true},
      {"Closing balance as at 30 June 2024", false, true, true},
      {"Closing balance 2024", false, false, true},
      {"Balance b/f", false, false, false},
      {"Opening saldo", false, true, true},
      // Punctuation and spaces never count towards a label's length.
      {"  T . o . t . a . l  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ", true, false, true},
      {"Net change and ending balance for the year of account number 1234567890", false, false, true},
      {"Net change and ending balanc", false, false, false},
      {"Grand total of every account of this long report here", false, false, false},
      {"Totalsubtotalgrandtotalendofreportreportfooter", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_total_label(c.text), c.total);
    EXPECT_EQ(is_balance_label(c.text), c.balance);
    EXPECT_EQ(is_summary_label(c.text), c.summary);
  }
}

// A balance label is read from the text's ASCII letters and digits, lower
// case; a long text is decided by its first ones, the way its whole folded
// form would decide it.
TEST(SummaryLabels, BalanceLabelsOfEveryLength) {
  // Covers texts around the ends of a phrase: "s" and "as at" are accepted after it, other words
  // are not, and a phrase must stand at the start of the text.
  struct Case {
    std::string text;
    bool balance;
  };
  const std::vector<Case> table = {
      {"Opening balance", true},
      {"  OPENING-BALANCE: ", true},
      {"Opening balances", true},
      {"Opening balance x", false},
      {"Opening balance as", false},        // "as" alone is not "as at"
      {"Opening balance as at", true},
      {"Opening balance as at 1", true},
      {"Balance brought forward as at 28 February 2025 for the whole financial year", true},
      {"Balance brought forward and a very long note that runs on past any word", false},
      {"Net change and ending balance", true},
      {"Net change and ending balance as at 2025-02-28", true},
      {"Net change and ending balance, and more words after", false},
      {"Net change and ending balances", true},
      {"Sluitingsaldo", true},
      {"Openingsaldo per 1 Maart", false},
      {"Op\xC3\xA9" "ning balance", false},    // the accented letter is left out, so "opning..."
      {"Opening\xC2\xA0" "balance", true},      // a no-break space is left out
      {"", false},
      {"Opening", false},
      {std::string(40, 'x') + "opening balance", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_balance_label(c.text), c.balance);
  }
}

TEST(SummaryLabels, SummaryRows) {
  // The reference begins with a balance phrase, yet the row is kept as a posting because the
  // remaining fields support it. The next three copies each take away one support: the date, the
  // single side, then the ordinary entry type.
  SummaryRowCandidate posting{"2024-03-01", "JNL", "Accrual", "Opening balance adjustment", "", "", true};
  EXPECT_FALSE(is_summary_row(posting));
  SummaryRowCandidate undated = posting;
  undated.date = " ";
  EXPECT_TRUE(is_summary_row(undated));
  SummaryRowCandidate two_sided = posting;
  two_sided.single_nonzero_side = false;
  EXPECT_TRUE(is_summary_row(two_sided));
  SummaryRowCandidate summary_type = posting;
  summary_type.entry_type = "Total";
  EXPECT_TRUE(is_summary_row(summary_type));

  // A balance label in the description decides without regard to the date or amount side.
  SummaryRowCandidate opening{"2024-03-01", "JNL", "Opening balance", "", "", "", true};
  EXPECT_TRUE(is_summary_row(opening));
  // Here the label is in the account field, which also decides alone.
  SummaryRowCandidate by_account{"2024-03-01", "JNL", "Fees", "", "Closing balance", "", true};
  EXPECT_TRUE(is_summary_row(by_account));
  SummaryRowCandidate plain{"2024-03-01", "JNL", "Fees", "INV-1", "4000", "Sales", true};
  EXPECT_FALSE(is_summary_row(plain));
}

TEST(AccountCodes, CanonicalCodesAndKeys) {
  // Shows separators collapsing, the four-piece limit, the fallback for a code without letters or
  // digits, and the cut to 32 characters. In "École 12" the first letter is dropped and leaves no
  // leading dash.
  const std::vector<std::pair<std::string, std::string>> canonical = {
      {"1000/200", "1000-200"},
      {"a.b.c.d.e", "A-B-C-D"},
      {"---", "UNCODED"},
      {" 40-100 / a ", "40-100-A"},
      {"École 12", "COLE-12"},
      {std::string(40, '9'), std::string(32, '9')},
  };
  for (const auto& [code, expected] : canonical) {
    SCOPED_TRACE(code);
    EXPECT_EQ(canonical_account_code(code), expected);
  }
  EXPECT_EQ(account_key("1000 200"), "1000-200");
  EXPECT_EQ(account_key(" 1000 - 200 "), "1000-200");
  EXPECT_EQ(account_key("Sales"), "SALES");
  // FNV-1a of "1000/200".
  EXPECT_EQ(account_key("1000/200"), "1000-200-42c024b16bbd58e1");
  EXPECT_NE(account_key("1000/200"), account_key("1000.200"));
  // Two spaces are not a plain separator, so a hash follows; only the part before it is compared.
  EXPECT_EQ(account_key("1000  200").substr(0, 9), "1000-200-");
  EXPECT_EQ(account_key("---").substr(0, 8), "UNCODED-");
  // The full key keeps the fifth piece that the short form drops.
  EXPECT_EQ(account_key("a.b.c.d.e").substr(0, 10), "A-B-C-D-E-");
}

TEST(AccountCodes, NameKeysOfAnAccountName) {
  // The name "Bank charges & fees" keys short as BANK-CHARGES-FEES and full
  // as that with a hash of the name (the "&" is not a plain separator).
  const std::string name = "Bank charges & fees";
  const std::string short_key = canonical_account_code(name);
  const std::string full_key = account_key(name);
  ASSERT_EQ(short_key, "BANK-CHARGES-FEES");
  ASSERT_NE(short_key, full_key);
  // Capitals in the hash must not matter, since both sides are upper-cased before comparison.
  std::string upper_full_key = full_key;  // its hash suffix in capitals
  for (char& c : upper_full_key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string code;
    std::string key;
    std::string name;
    bool expected;
  };
  const std::vector<Case> cases = {
      {short_key, full_key, name, true},
      {" bank-charges-fees ", " " + upper_full_key, name, true},  // trimmed and upper-cased
      {full_key, short_key, "  " + name + " ", true},
      {short_key, short_key, name, true},
      {"6100", full_key, name, false},                 // a real code
      {short_key, "BANK-CHARGES", name, false},        // a key of another name
      {short_key, full_key, "   ", false},             // no name
      {"BANK CHARGES FEES", full_key, name, false},    // spaces are not the key's dashes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + " / " + c.key + " / " + c.name);
    EXPECT_EQ(is_name_key_of(c.code, c.key, c.name), c.expected);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
