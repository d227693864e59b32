// The journal check against small receipts built in place: the rules that
// the picker's own packets do not reach.
#include "journal_sample/journal_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// A receipt whose rows 1..n are posting rows of the journals named.
CheckedReceipt receipt_of(ReceiptGrammar grammar, const std::vector<std::string>& row_journals,
                          std::unordered_set<std::string> roles) {
  CheckedReceipt r;
  r.grammar = grammar;
  r.role_names = std::move(roles);
  for (std::size_t i = 0; i < row_journals.size(); ++i) {
    RowDisposition d;
    d.row = i + 1;
    // An empty name makes a continuation row that belongs to no journal: {"R1", ""} is a posting
    // row 1 and its continuation on row 2.
    d.disposition = row_journals[i].empty() ? "continuationMetadata" : "posting";
    if (!row_journals[i].empty()) {
      d.journal_id = row_journals[i];
      r.posting_rows_by_journal[row_journals[i]].insert(i + 1);
    }
    r.receipt.row_dispositions.push_back(d);
  }
  return r;
}

// Owns the values of one line, to which record() hands out pointers. The default dates and account
// satisfy the check, so a test can state just what it is about.
struct Line {
  std::uint32_t row;
  std::vector<std::uint32_t> continuation;
  std::optional<PairedLineEvidence> companion;
  std::optional<FlatRegisterLineEvidence> flat;
  std::optional<std::string> date = "2024-03-01";
  std::optional<std::string> account = "1000";
  std::optional<std::string> reference = std::nullopt;
  std::int64_t debit = 0;
  std::int64_t credit = 0;
};

struct TestJournal {
  std::string key;
  std::optional<std::string> date = "2024-03-01";
  std::optional<std::string> posted_on = "2024-03-01";
  std::vector<Line> lines;

  // The record borrows from this object, so the journal must stay alive and unchanged while the
  // record is in use. Hierarchical evidence is left null, which keeps these tests to the paired
  // and flat grammars.
  [[nodiscard]] JournalEvidenceRecord record() const {
    JournalEvidenceRecord out{key, &date, &posted_on, {}};
    for (const Line& l : lines) {
      // Filled by position, so the order has to follow the members of LineEvidenceRecord.
      out.lines.push_back({l.row, &l.continuation, l.companion ? &*l.companion : nullptr, l.flat ? &*l.flat : nullptr,
                           nullptr, &l.date, &l.account, &l.reference, l.debit, l.credit});
    }
    return out;
  }
};

bool passes(const CheckedReceipt& receipt, const TestJournal& journal) {
  // A new set for each call keeps one expectation from using up the rows of the next.
  RowSet used;
  return check_journal_evidence(receipt, journal.record(), used).has_value();
}

// Builds a line the paired check accepts when the key calls for this reference: continuation and
// companion both sit on the next row.
Line paired_line(std::uint32_t row, std::string reference) {
  return {row, {row + 1}, PairedLineEvidence{row + 1, "B1", std::nullopt, "6100", std::nullopt}, std::nullopt,
          "2024-03-01", "1000", std::move(reference)};
}

TEST(JournalCheck, PairedReferenceKeysWithAndWithoutNamespaces) {
  const std::string key = R"(["Book A","2024","R1"])";
  const CheckedReceipt plain = receipt_of(ReceiptGrammar::PairedReferenceListing, {"R1", ""}, {"reference"});
  EXPECT_TRUE(passes(plain, {"R1", "2024-03-01", std::nullopt, {paired_line(1, "R1")}}));
  EXPECT_FALSE(passes(plain, {"R1", "2024-03-01", std::nullopt, {paired_line(1, "R2")}}));
  const CheckedReceipt spaced =
      receipt_of(ReceiptGrammar::PairedReferenceListing, {key, ""}, {"reference", "book", "fiscal year"});
  EXPECT_TRUE(passes(spaced, {key, "2024-03-01", std::nullopt, {paired_line(1, "R1")}}));
  // With namespaces the reference is compared with R1, the last part, so the full key as reference
  // fails.
  EXPECT_FALSE(passes(spaced, {key, "2024-03-01", std::nullopt, {paired_line(1, key)}}));
  // The book role calls for a list key, and plain R1 does not parse as one.
  const CheckedReceipt not_a_list = receipt_of(ReceiptGrammar::PairedReferenceListing, {"R1", ""}, {"book"});
  EXPECT_FALSE(passes(not_a_list, {"R1", "2024-03-01", std::nullopt, {paired_line(1, "R1")}}));
  // A blank key that the receipt knows.
  const CheckedReceipt blank = receipt_of(ReceiptGrammar::PairedReferenceListing, {" ", ""}, {});
  // The reference equals the key here, so it is the blank key that gets the journal refused.
  EXPECT_FALSE(passes(blank, {" ", "2024-03-01", std::nullopt, {paired_line(1, " ")}}));
}

TEST(JournalCheck, ARowServesOneJournalOfAnImport) {
  const CheckedReceipt receipt = receipt_of(ReceiptGrammar::PairedReferenceListing, {"R1", ""}, {});
  const TestJournal journal{"R1", "2024-03-01", std::nullopt, {paired_line(1, "R1")}};
  RowSet used;
  EXPECT_TRUE(check_journal_evidence(receipt, journal.record(), used).has_value());
  // The same journal fails the second time because the first call left row 1 in the shared set.
  EXPECT_FALSE(check_journal_evidence(receipt, journal.record(), used).has_value());
}

TEST(JournalCheck, TotalsPastTheSafeLimitAreRefused) {
  CheckedReceipt receipt = receipt_of(ReceiptGrammar::PairedReferenceListing, {"R1", "", "R1", ""}, {});
  Line first = paired_line(1, "R1");
  Line second = paired_line(3, "R1");
  first.debit = kSafeCentsLimit;
  second.debit = 1;
  // Each amount is within the limit, but the sum is one cent past it.
  EXPECT_FALSE(passes(receipt, {"R1", "2024-03-01", std::nullopt, {first, second}}));
  second.debit = 0;
  EXPECT_TRUE(passes(receipt, {"R1", "2024-03-01", std::nullopt, {first, second}}));
  first.debit = kSafeCentsLimit + 1;
  // Here a single amount is past the limit and is refused before it is added.
  EXPECT_FALSE(passes(receipt, {"R1", "2024-03-01", std::nullopt, {first, second}}));
}

// Leaves the amounts unset, so a test has to add a reported amount before the debit route can
// accept the line.
Line flat_line(std::optional<std::string> source_code, std::vector<FlatNamespaceValue> values) {
  FlatRegisterLineEvidence e;
  e.document_no = "D1";
  e.entry_no = "1";
  e.source_code = std::move(source_code);
  e.namespace_values = std::move(values);
  Line l{1, {}, std::nullopt, e};
  return l;
}

TEST(JournalCheck, FlatRegisterSourceCodeAndAmountRoutes) {
  using V = FlatNamespaceValue;
  const auto receipt = [](std::unordered_set<std::string> roles, std::vector<std::string> grouping,
                          const std::string& key) {
    CheckedReceipt r = receipt_of(ReceiptGrammar::FlatDocumentRegister, {key}, std::move(roles));
    r.receipt.grouping_fields = std::move(grouping);
    return r;
  };
  const std::string with_code = R"(["D1","GJ"])";
  // The first grouping field pairs with D1 in the key and the second with GJ.
  const CheckedReceipt coded = receipt({"debit", "sourceCode"}, {"Document No", "Source Code"}, with_code);
  const CheckedReceipt uncoded = receipt({"debit"}, {"Document No"}, R"(["D1"])");

  Line line = flat_line("GJ", {V{"Source Code", "GJ"}});
  line.flat->reported_debit_cents = 500;
  line.debit = 500;
  EXPECT_TRUE(passes(coded, {with_code, "2024-03-01", "2024-03-01", {line}}));
  // The debit route needs a reported amount, even for a line of nothing.
  Line nothing = flat_line("GJ", {V{"Source Code", "GJ"}});
  EXPECT_FALSE(passes(coded, {with_code, "2024-03-01", "2024-03-01", {nothing}}));
  // A reported zero is enough, because the rule asks for presence and not for a nonzero amount.
  nothing.flat->reported_credit_cents = 0;
  EXPECT_TRUE(passes(coded, {with_code, "2024-03-01", "2024-03-01", {nothing}}));
  // Source Code without its role, as a namespace value or on the evidence.
  Line stray_value = flat_line(std::nullopt, {V{"Source Code", "GJ"}});
  stray_value.flat->reported_credit_cents = 0;
  EXPECT_FALSE(passes(receipt({"debit"}, {"Document No", "Source Code"}, with_code),
                      {with_code, "2024-03-01", "2024-03-01", {stray_value}}));
  Line stray_code = flat_line("GJ", {});
  stray_code.flat->reported_credit_cents = 0;
  EXPECT_FALSE(passes(uncoded, {R"(["D1"])", "2024-03-01", "2024-03-01", {stray_code}}));
  // Removing the code turns the refusal into a pass, which shows that the code alone caused it.
  stray_code.flat->source_code.reset();
  EXPECT_TRUE(passes(uncoded, {R"(["D1"])", "2024-03-01", "2024-03-01", {stray_code}}));
}

TEST(JournalCheck, ABadJournalOrLineDateIsRefused) {
  const CheckedReceipt receipt = receipt_of(ReceiptGrammar::PairedReferenceListing, {"R1", ""}, {});
  TestJournal journal{"R1", "2024-02-30", std::nullopt, {paired_line(1, "R1")}};
  // Line and journal dates agree, so the refusal comes from 30 February not being a calendar date.
  journal.lines[0].date = "2024-02-30";
  EXPECT_FALSE(passes(receipt, journal));
  // Now posted_on is the bad date, its month lacking the leading zero; the line and journal dates
  // are both absent, which the paired check accepts.
  journal = {"R1", std::nullopt, "2024-3-01", {paired_line(1, "R1")}};
  journal.lines[0].date.reset();
  EXPECT_FALSE(passes(receipt, journal));
  journal.posted_on.reset();
  EXPECT_TRUE(passes(receipt, journal));
  // Without a companion the line has no evidence at all, and the common check refuses it.
  journal.lines[0].companion.reset();
  EXPECT_FALSE(passes(receipt, journal));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
