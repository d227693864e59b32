/*
 * Checks the view of one posting through the JSON that the GL analyser answers with. Each test
 * writes a small ledger through `GlHome`, asks for a posting by id and compares the rung, the
 * words and the ids of the postings named. Ids follow the order of the written list, starting at
 * "p0", and start over with each `write`, so inserting a posting in the middle of a list shifts
 * the expected ids after it. The request helpers take no ledger, so they answer from the one
 * written last and need a `write` before them.
 */
#include "gl_analyser/posting_view/posting_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/commands/ledger_fixtures.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;

// The parts of the `contra` member that the ladder tests compare. `unexplained` is not copied, so
// a test that needs it reads the JSON itself.
struct Side {
  std::string rung;
  std::string words;
  std::vector<std::string> legs;
  bool batch = false;
  std::int64_t batch_size = 0;
};

// Fetches the view anew on each call, so a result taken before a second `write` still describes
// the earlier ledger. `bool_of` gives text, which is why the flag is compared with "true".
Side other_side_of(std::string_view id) {
  const json::Value view = GlHome::transaction(id);
  const json::Value& contra = member(view, "contra");
  return Side{text_of(contra, "rung"), text_of(contra, "words"), ids_of(member(contra, "legs")),
              bool_of(contra, "batch") == "true", number_of(contra, "batchSize")};
}

using Ids = std::vector<std::string>;

// A batch of `size` postings under one reference: the first posting, the
// candidates, then debits of 1.00 (the posting's own side) to fill it.
std::vector<std::string> batch(std::string_view first, const std::vector<std::string>& candidates, std::size_t size) {
  // The first posting is p0 and the candidates follow from p1. With "1150.00", two candidates and
  // a size of 51, p1 and p2 are the candidates and p3 to p50 are 48 fillers.
  std::vector<std::string> out{posting("1000", "Bank", std::string(first), "2025-01-31", "BATCH-1")};
  // The minus sign puts a candidate on the credit side, opposite the first posting. The fillers
  // stay on the debit side, so they can't be taken for its other side.
  for (const std::string& c : candidates) out.push_back(posting("2000", "Sales", "-" + c, "2025-01-31", "BATCH-1"));
  while (out.size() < size) out.push_back(posting("3000", "Other", "1.00", "2025-01-31", "BATCH-1"));
  return out;
}

// One ledger serves rungs A to D: p0 to p2 are about a named contra account, p3 to p5 are INV-7,
// p6 to p8 INV-8, p9 to p11 INV-9, and p12 and p13 INV-10.
TEST(OtherSideLadder, ContraAccountAndReferences) {
  GlHome home;
  home.write(ledger_json(
      v2, {posting("1000", "Bank", "100.00", "2025-01-31", "", "", R"(,"contraAccount":" Debtors control ")"),
           posting("1100", "DEBTORS CONTROL", "-100.00", "2025-02-01"),
           posting("1000", "Bank", "5.00", "2025-01-31", "", "", R"(,"contraAccount":"9999")"),
           // INV-7 on one date; INV-8 with one line moved; INV-9 with a moved zero line.
           posting("1100", "Debtors", "100.00", "2025-01-10", "INV-7"),
           posting("4000", "Sales", "-87.00", "2025-01-10", "INV-7"),
           posting("2200", "VAT", "-13.00", "2025-01-10", "INV-7"),
           posting("1100", "Debtors", "100.00", "2025-01-10", "INV-8"),
           posting("4000", "Sales", "-87.00", "2025-01-10", "INV-8"),
           posting("2200", "VAT", "-13.00", "2025-01-11", "INV-8"),
           posting("1100", "Debtors", "100.00", "2025-01-10", "INV-9"),
           posting("4000", "Sales", "-100.00", "2025-01-10", "INV-9"),
           posting("2200", "VAT", "0.00", "2025-01-12", "INV-9"),
           posting("1100", "Debtors", "1500.00", "2025-01-10", "INV-10"),
           posting("4000", "Sales", "-250.00", "2025-01-10", "INV-10")}));
  // " Debtors control " finds the account named "DEBTORS CONTROL", so the name is trimmed and
  // compared without regard to case. The match is dated a day later, which rung A accepts.
  const Side a = other_side_of("p0");
  EXPECT_EQ(a.rung, "A");
  EXPECT_EQ(a.words, "Contra per the ledger: account Debtors control.");
  EXPECT_EQ(a.legs, Ids{"p1"}) << "matched by name";
  // Account 9999 is not in the ledger. The posting still stays on rung A, with no legs, instead of
  // moving on to a lower rung.
  const Side a_empty = other_side_of("p2");
  EXPECT_EQ(a_empty.rung, "A");
  EXPECT_TRUE(a_empty.legs.empty());

  // 100.00 - 87.00 - 13.00 is zero on one date. The legs are the whole transaction in ledger
  // order, including p4, the posting that was asked about.
  const Side b = other_side_of("p4");
  EXPECT_EQ(b.rung, "B");
  EXPECT_EQ(b.words, "Balanced transaction.");
  EXPECT_EQ(b.legs, (Ids{"p3", "p4", "p5"}));
  // On 10 January INV-8 holds 100.00 - 87.00 = 13.00, and on 11 January only -13.00. Neither date
  // balances, but the reference as a whole does, so both sides of the date split land on C.
  EXPECT_EQ(other_side_of("p8").rung, "C") << "the line on the odd date";
  EXPECT_EQ(other_side_of("p6").rung, "C") << "the other two do not balance alone";
  // The zero line is alone on 12 January. Its own sum is zero, yet that does not count as a
  // balanced transaction, so it goes on to the whole reference.
  const Side c = other_side_of("p11");
  EXPECT_EQ(c.rung, "C");
  EXPECT_EQ(c.words, "Balanced under this reference, over several dates.");
  EXPECT_EQ(c.legs, (Ids{"p9", "p10", "p11"}));
  // The same reference gives another rung from this end: 100.00 and -100.00 balance on 10 January,
  // so rung B is reached first and the zero line p11 is left out of the legs.
  const Side two = other_side_of("p9");
  EXPECT_EQ(two.rung, "B") << "these two balance alone";
  EXPECT_EQ(two.legs, (Ids{"p9", "p10"}));

  // 1500.00 - 250.00 leaves 1250.00. The words group the thousands, while the `unexplained` member
  // holds the plain amount.
  const json::Value d_view = GlHome::transaction("p12");
  const json::Value& d = member(d_view, "contra");
  EXPECT_EQ(text_of(d, "rung"), "D");
  EXPECT_EQ(text_of(d, "words"), "Part of the other side is not in this ledger: R 1,250.00 unexplained.");
  EXPECT_EQ(text_of(d, "unexplained"), "1250.00");
  EXPECT_EQ(bool_of(d, "batch"), "false");
  // A balanced reference has nothing left over, and the member is then null instead of "0.00".
  EXPECT_TRUE(member(member(GlHome::transaction("p3"), "contra"), "unexplained").is_null());
}

// Pins the limit from both sides, then the kinds of match tried inside a batch. Each ledger holds
// 51 postings under BATCH-1, except the first, which holds 50.
TEST(OtherSideLadder, BatchesOfMoreThanFifty) {
  GlHome home;
  home.write(ledger_json(v2, batch("10.00", {"10.00"}, 50)));
  // The 10.00 pair cancels and the 48 fillers of 1.00 remain, so the reference does not balance
  // and falls to D.
  EXPECT_EQ(other_side_of("p0").rung, "D") << "50 postings are a transaction";
  home.write(ledger_json(v2, batch("10.00", {"10.00"}, 51)));
  const Side one = other_side_of("p0");
  EXPECT_EQ(one.rung, "batch");
  EXPECT_TRUE(one.batch);
  EXPECT_EQ(one.batch_size, 51);
  EXPECT_EQ(one.words,
            "This reference is a batch of 51 postings. Matches inside it are possible, not chosen. Possible "
            "one-to-one match on the amount.");
  EXPECT_EQ(one.legs, Ids{"p1"});

  // 1000.00 plus 15% of it, 150.00, makes 1150.00. No single candidate equals the amount, so the
  // one-to-one match can't answer first.
  home.write(ledger_json(v2, batch("1150.00", {"1000.00", "150.00"}, 51)));
  const Side vat = other_side_of("p0");
  EXPECT_EQ(vat.words,
            "This reference is a batch of 51 postings. Matches inside it are possible, not chosen. Possible net and "
            "VAT split (15%).");
  EXPECT_EQ(vat.legs, (Ids{"p1", "p2"}));

  // 500.00 + 400.00 + 250.00 makes 1150.00. No two of them add up to it, so neither the one-to-one
  // nor the net and VAT match can apply.
  home.write(ledger_json(v2, batch("1150.00", {"500.00", "400.00", "250.00"}, 51)));
  const Side several = other_side_of("p0");
  EXPECT_EQ(several.words,
            "This reference is a batch of 51 postings. Matches inside it are possible, not chosen. Possible split of "
            "several amounts that add up.");
  EXPECT_EQ(several.legs, (Ids{"p1", "p2", "p3"}));

  // The candidates add up to 1150.00, half a cent short of the posting. The amount must not be
  // rounded to make them fit.
  home.write(ledger_json(v2, batch("1150.005", {"1000.00", "150.00"}, 51)));
  const Side fraction = other_side_of("p0");
  EXPECT_EQ(fraction.words,
            "This reference is a batch of 51 postings. Matches inside it are possible, not chosen. No other side "
            "found inside this batch.")
      << "a fraction of a cent reaches no split";
  EXPECT_TRUE(fraction.legs.empty());

  // The candidates add up exactly to the posting, which is 9,000,000,000,000,000,000 in cents, and
  // still no split is reported. The request itself must succeed all the same.
  home.write(ledger_json(v2, batch("90000000000000000.00", {"80000000000000000.00", "10000000000000000.00"}, 51)));
  const Side huge = other_side_of("p0");
  EXPECT_TRUE(huge.words.ends_with(" No other side found inside this batch.")) << "cents too large to split safely";
  EXPECT_EQ(GlHome::transaction_answer("p0").ok, true);
}

// These postings carry no reference and no contra account, so only the search for the same amount
// on the same date is left.
TEST(OtherSideLadder, SameDayAmountsAndNothing) {
  GlHome home;
  home.write(ledger_json(v2, {posting("1000", "Bank", "100.00", "2025-01-31"),
                              posting("1000", "Bank", "-100.00", "2025-01-31"),
                              posting("5000", "Rent", "40.00", "2025-01-31"),
                              posting("1000", "Bank", "-40.00", "2025-01-31"),
                              posting("1000", "Bank", "-40.00", "2025-02-01"),
                              posting("6000", "Fees", "0.005", "2025-01-31"),
                              posting("1000", "Bank", "-0.005", "2025-01-31")}));
  EXPECT_EQ(other_side_of("p0").rung, "F") << "only its own account";
  EXPECT_EQ(other_side_of("p0").words, "No other side found in this ledger.");
  // Of the two credits of 40.00, p3 shares the date and p4 is a day later, so only p3 is listed.
  const Side e = other_side_of("p2");
  EXPECT_EQ(e.rung, "E");
  EXPECT_EQ(e.words,
            "Possible contra. The same amount is on the other side, on the same date, in another account. Listed, "
            "not chosen.");
  EXPECT_EQ(e.legs, Ids{"p3"});
  // p6 is the exact opposite on the same date in another account, but 0.005 is not a whole number
  // of cents and is not matched.
  EXPECT_EQ(other_side_of("p5").rung, "F") << "no whole cents";
}

// The `reversal` member as text. Both optional sentences, `reverses_earlier` and `reposted_to`,
// use the word "null" for a JSON null, so a test can compare them like the other strings.
struct Reversal {
  std::string rung;
  std::string words;
  std::vector<std::string> matches;
  std::string reverses_earlier;  // "null" when absent
  std::string reposted_to;
  std::string ledger_through;
};

// Turns the JSON nulls into text while building the struct, so an absent sentence can't be
// mistaken for an empty one.
Reversal reversal_of(std::string_view id) {
  const json::Value view = GlHome::transaction(id);
  const json::Value& r = member(view, "reversal");
  const auto or_null = [&](std::string_view name) {
    return member(r, name).is_null() ? std::string("null") : text_of(r, name);
  };
  return Reversal{text_of(r, "rung"),         text_of(r, "words"),      ids_of(member(r, "matches")),
                  or_null("reversesEarlier"), or_null("repostedTo"),    text_of(r, "ledgerThrough")};
}

// Two ledgers with the same account and amounts differ in the text of the credit, and that text
// alone decides between R2 and R4.
TEST(PostingReversals, LineReversedAndPossible) {
  GlHome home;
  home.write(ledger_json(v2, {posting("1100", "Debtors", "500.00", "2025-03-01", "INV-88", "Invoice"),
                              posting("1100", "Debtors", "-500.00", "2025-03-08", "", "Reversal INV-88")}));
  // The credit has no reference of its own. Its description holds a reversal word and INV-88,
  // which links it, and the words then name it by account code and description.
  const Reversal invoice = reversal_of("p0");
  EXPECT_EQ(invoice.rung, "R2");
  EXPECT_EQ(invoice.words, "Line reversed by 1100 Reversal INV-88 on 08/03/2025.");
  EXPECT_EQ(invoice.matches, Ids{"p1"});
  EXPECT_EQ(invoice.reverses_earlier, "null");
  EXPECT_EQ(invoice.reposted_to, "null");
  // Seen from the later side, the link gives the `reversesEarlier` sentence. The rung stays "none"
  // because it speaks only of whether p1 itself was reversed, and the words join both statements.
  const Reversal later = reversal_of("p1");
  EXPECT_EQ(later.rung, "none");
  EXPECT_EQ(later.reverses_earlier, "This is a reversal of INV-88 on 01/03/2025.");
  EXPECT_EQ(later.words,
            "This is a reversal of INV-88 on 01/03/2025. Not reversed in this ledger, which runs to 08/03/2025.");

  // "Credit note" has no reversal word and does not name INV-88, so the credit is only possible.
  // The third posting is there to move the end of the ledger to 20 March, past the credit.
  home.write(ledger_json(v2, {posting("1100", "Debtors", "500.00", "2025-03-01", "INV-88", "Invoice"),
                              posting("1100", "Debtors", "-500.00", "2025-03-08", "", "Credit note"),
                              posting("9000", "Other", "1.00", "2025-03-20")}));
  const Reversal possible = reversal_of("p0");
  EXPECT_EQ(possible.rung, "R4");
  EXPECT_EQ(possible.words,
            "Possible reversal, nearest date first, not chosen: 1100 Credit note on 08/03/2025. Not reversed in this "
            "ledger, which runs to 20/03/2025.");
  EXPECT_EQ(possible.matches, Ids{"p1"});
  // A merely possible match is not carried back to the later posting.
  EXPECT_EQ(reversal_of("p1").reverses_earlier, "null");
}

TEST(PostingReversals, PartlyReversedAndNearestFive) {
  GlHome home;
  home.write(ledger_json(v2, {posting("1100", "Debtors", "1000.00", "2025-03-01", "INV-5"),
                              posting("1100", "Debtors", "-300.00", "2025-03-02", "", "Reversal INV-5"),
                              posting("1100", "Debtors", "-200.00", "2025-03-03", "", "Reversal INV-5")}));
  // 300.00 + 200.00 makes 500.00, less than the 1000.00 posted, so both linked credits count as
  // parts.
  const Reversal part = reversal_of("p0");
  EXPECT_EQ(part.rung, "R3");
  EXPECT_EQ(part.words, "Partly reversed: R 500.00 of R 1,000.00.");
  EXPECT_EQ(part.matches, (Ids{"p1", "p2"}));

  // 600.00 + 400.00 equals the whole 1000.00. R3 needs a sum below the whole, and no single credit
  // has the full amount for R2 or R4.
  home.write(ledger_json(v2, {posting("1100", "Debtors", "1000.00", "2025-03-01", "INV-5"),
                              posting("1100", "Debtors", "-600.00", "2025-03-02", "", "Reversal INV-5"),
                              posting("1100", "Debtors", "-400.00", "2025-03-03", "", "Reversal INV-5")}));
  EXPECT_EQ(reversal_of("p0").rung, "none") << "the whole amount is no part";

  std::vector<std::string> six{posting("1100", "Debtors", "100.00", "2025-01-10", "INV-6")};
  // The days are out of order on purpose, so that ledger order and date order differ: p1 is the
  // 16th, p2 the 11th, p3 the 15th, p4 the 12th, p5 the 14th and p6 the 13th.
  for (std::string_view day : {"16", "11", "15", "12", "14", "13"}) {
    six.push_back(posting("1100", "Debtors", "-100.00", "2025-01-" + std::string(day), "CN-" + std::string(day)));
  }
  home.write(ledger_json(v2, six));
  const Reversal nearest = reversal_of("p0");
  EXPECT_EQ(nearest.rung, "R4");
  // Sorted by date this runs from the 11th to the 15th. The 16th, p1, is the sixth and is cut off
  // by `max_possible_reversals`, though it still sets the end date in the words.
  EXPECT_EQ(nearest.matches, (Ids{"p2", "p4", "p6", "p5", "p3"}));
  EXPECT_EQ(nearest.words,
            "Possible reversal, nearest date first, not chosen: CN-11 on 11/01/2025, CN-12 on 12/01/2025, CN-13 on "
            "13/01/2025, CN-14 on 14/01/2025, CN-15 on 15/01/2025. Not reversed in this ledger, which runs to "
            "16/01/2025.");
}

// p2 and p3 undo both lines of JV-1, which makes it R1 instead of R2. p4 then brings the debit of
// 100.00 back in account 6100 and names JV-1, so it is the posting made again.
TEST(PostingReversals, ReversedInFullAndPostedAgain) {
  GlHome home;
  home.write(ledger_json(
      v2, {posting("6000", "Repairs", "100.00", "2025-03-01", "JV-1", "", R"(,"sourceType":"JNL")"),
           posting("1000", "Bank", "-100.00", "2025-03-01", "JV-1"),
           posting("6000", "Repairs", "-100.00", "2025-03-05", "Reverse JV-1", "", R"(,"sourceType":"GL")"),
           posting("1000", "Bank", "100.00", "2025-03-05", "Reverse JV-1"),
           posting("6100", "Maintenance", "100.00", "2025-03-06", "", "Correction of JV-1 rev"),
           posting("6000", "Repairs", "7.00", "2025-02-01", "", "", R"(,"sourceType":" GL ","enteredBy":" anna ")")}));
  const json::Value view = GlHome::transaction("p0");
  const json::Value& r = member(view, "reversal");
  EXPECT_EQ(text_of(r, "rung"), "R1");
  EXPECT_EQ(text_of(r, "words"), "Reversed in full by Reverse JV-1 on 05/03/2025.");
  EXPECT_EQ(ids_of(member(r, "matches")), (Ids{"p2", "p3"}));
  // The date is in ISO form here, unlike the day/month/year dates in the words.
  EXPECT_EQ(text_of(r, "repostedTo"), "Reversed and posted again to 6100 Maintenance on 2025-03-06.");

  // Account 6000 holds p0, p2 and p5. Their sources are "JNL", "GL" and " GL ", and trimming makes
  // the last two one source, so "GL" is usual and the "JNL" of p0 is not.
  const json::Value& risk = member(view, "risk");
  EXPECT_EQ(number_of(risk, "amountCents"), 10000);
  EXPECT_EQ(number_of(risk, "accountPostings"), 3);
  EXPECT_EQ(number_of(risk, "ledgerPostings"), 6);
  EXPECT_EQ(number_of(risk, "pairPostings"), 2) << "JV-1 and its reversal both balance 1000 against 6000";
  EXPECT_EQ(text_of(risk, "usualSource"), "GL");
  EXPECT_EQ(bool_of(risk, "unusualSource"), "true");
  const json::Value bank = GlHome::transaction("p1");
  EXPECT_EQ(number_of(member(bank, "risk"), "amountCents"), -10000) << "negative on the credit side";
  // p5 has " GL " as its source and is not unusual, so both sides of that comparison are trimmed.
  // With no other side found, there is no account pair to count.
  const json::Value own = GlHome::transaction("p5");
  EXPECT_EQ(text_of(member(own, "risk"), "enteredBy"), "anna");
  EXPECT_EQ(bool_of(member(own, "risk"), "unusualSource"), "false");
  EXPECT_EQ(number_of(member(own, "risk"), "pairPostings"), 0);

  // The view's members in their order.
  const platform::BridgeAnswer answer = GlHome::transaction_answer("p5");
  // The text is compared as written, so moving or renaming a member fails here. `sourceType` keeps
  // its spaces, while `enteredBy` and `usualSource` further on are trimmed.
  EXPECT_TRUE(answer.json.starts_with(
      R"({"posting":{"postingId":"p5","accountCode":"6000","accountName":"Repairs","date":"2025-02-01",)"
      R"("reference":"","description":"","debit":"7.00","credit":"","sheet":"","sourceRow":7,"sourceType":" GL "},)"
      R"("contra":{"rung":"F","words":"No other side found in this ledger.","batch":false,"batchSize":0,)"
      R"("unexplained":null,"legs":[]},"reversal":{"rung":"none",)"))
      << answer.json;
  EXPECT_NE(answer.json.find(R"("risk":{"date":"2025-02-01","sourceType":" GL ","description":"","reference":"",)"
                             R"("amountCents":700,"accountCode":"6000","accountName":"Repairs","accountPostings":3,)"
                             R"("ledgerPostings":6,"pairPostings":0,"enteredBy":"anna","transactionNumber":"",)"
                             R"("usualSource":"GL","unusualSource":false}})"),
            std::string::npos)
      << answer.json;
}

// With no dated posting in the ledger there is no end date to give. The zero posting p0 has
// nothing to reverse, although p1 carries a reversal word.
TEST(PostingReversals, ZeroUndatedAndTextLinks) {
  GlHome home;
  home.write(ledger_json(v2, {posting("1000", "Bank", "0.00"), posting("1000", "Bank", "-5.00", "", "", "Reversal")}));
  const Reversal zero = reversal_of("p0");
  EXPECT_EQ(zero.rung, "none");
  EXPECT_EQ(zero.reverses_earlier, "null");
  EXPECT_EQ(zero.ledger_through, "an unknown date");
  EXPECT_EQ(zero.words, "Not reversed in this ledger, which runs to an unknown date.");

  struct Link {
    std::string a, b;
    bool linked;
  };
  // A link needs the same words in the same order once the reversal wording is set aside. "credit"
  // is not such wording, so it breaks the link, and so does the changed order in "88 INV". Either
  // side may carry the reversal wording, and two empty references are not linked.
  for (const Link& c : std::vector<Link>{{"INV-88", "Reversal of INV-88", true},
                                         {"INV-88", "INV-88 credit", false},
                                         {" INV-88 ", "INV-88", true},
                                         {"", "", false},
                                         {"Reversal of INV-88", "INV-88", true},
                                         {"INV-88", "Reversal of INV-89", false},
                                         {"88 INV", "teenboeking INV 88", false}}) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(references_linked(c.a, c.b), c.linked);
  }
  // Case and the colon after the word do not matter, but the word must be whole: "Revenue" only
  // begins with "rev".
  EXPECT_TRUE(holds_reversal_word("Omkering: INV-1"));
  EXPECT_FALSE(holds_reversal_word("Revenue"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
