/*
 * Checks the reference look-up, mostly through the real `analyse_gl_entry` command and its JSON
 * answer. Ledgers are written by hand with the shared fixtures, or by the interchange writer where
 * the version needs more members. The last test calls analyse_gl_entry_in directly, to pair a file
 * with a ledger that does not hold its record.
 */
#include "gl_analyser/entry_lookup/gl_entry_lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "gl_analyser/commands/ledger_fixtures.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/sample_planning/testing/tidy_packets.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;
namespace packets = sample_planning::testing::tidy_packets;

// Passes the reference on untrimmed, so the trimming under test is the command's own.
platform::BridgeAnswer lookup(std::string_view reference) {
  return call("analyse_gl_entry",
              R"({"clientName":"Acme","yearEnd":"2025-02-28","reference":)" + platform::json_quote(reference) + "}");
}

std::string role(std::string_view r) { return ",\"dateRole\":" + platform::json_quote(r); }

// The reference points into `found`, so callers keep the answer in a named value while they use
// the legs.
const json::Array& legs_of(const json::Value& found) {
  static const json::Array none;
  const json::Array* legs = member(found, "legs").as_array();
  return legs != nullptr ? *legs : none;
}

TEST(GlEntryLookup, LegsNoticeAndTheFirstPostingsExplanations) {
  GlHome home;
  // Nothing has been written yet, so this shows that a blank reference is answered before the
  // ledger is looked for.
  const platform::BridgeAnswer blank = lookup("   ");
  EXPECT_EQ(blank.json, R"({"notice":"This line has no reference, so the general ledger cannot be searched by invoice number.","reference":"","legs":[]})")
      << "even without a ledger";
  const json::Value missing = GlHome::value_of(lookup(" INV-9 "));
  EXPECT_EQ(text_of(missing, "notice"), ledger_refusal_message(LedgerRefusal::Missing));
  EXPECT_EQ(text_of(missing, "reference"), "INV-9");
  EXPECT_TRUE(legs_of(missing).empty());

  // INV-9 balances (115.00 - 100.00 - 15.00 = 0) and its third record has no date role. The
  // lower-case "inv-9" must stay out of its legs. INV-7 has a padded reference, an undated record
  // and two different roles, so its notice has no sentence about dates. INV-1 stands alone and has
  // no role.
  home.write(ledger_json(v2, {posting("1100", "Debtors", "115.00", "2025-01-10", "INV-9", "Invoice", role("posting")),
                              posting("4000", "Sales", "-100.00", "2025-01-10", "INV-9", "", role("posting")),
                              posting("2200", "VAT", "-15.00", "2025-01-10", "INV-9"),
                              posting("1100", "Debtors", "50.00", "2025-01-11", "inv-9"),
                              posting("1000", "Bank", "10.00", "", " INV-7 ", "", role("posting")),
                              posting("4000", "Sales", "-10.00", "2025-01-12", "INV-7", "", role("document")),
                              posting("1000", "Bank", "5.00", "2025-01-13", "INV-1")}));
  struct Case {
    std::string reference;
    std::size_t legs;
    std::string notice;
    bool explained;
  };
  const Case cases[] = {
      {" INV-9 ", 3,
       "These postings share reference INV-9. Dates shown are posting dates, as mapped in Ledger Tidy.", true},
      {"INV-7", 2, "These postings share reference INV-7.", true},
      {"INV-1", 1, "Only this posting uses that reference, so there is no other leg.", true},
      {"NOPE", 0, "No posting in the cleaned general ledger uses reference NOPE.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const json::Value found = GlHome::value_of(lookup(c.reference));
    EXPECT_EQ(text_of(found, "notice"), c.notice);
    EXPECT_EQ(legs_of(found).size(), c.legs);
    // Both members are present whenever the reference has postings, even for the single leg of
    // INV-1; their presence does not mean that a counterpart was found.
    EXPECT_EQ(found.find("contra") != nullptr, c.explained);
    EXPECT_EQ(found.find("reversal") != nullptr, c.explained);
  }
  const json::Value inv9 = GlHome::value_of(lookup(" INV-9 "));
  ASSERT_EQ(legs_of(inv9).size(), 3u);
  // A positive amount fills the debit and leaves the credit empty; the -15.00 of the third leg
  // appears below as a credit without its sign.
  EXPECT_EQ(records::read_record_from_value<GlEntryLeg>(legs_of(inv9)[0]).value(),
            (GlEntryLeg{"1100", "Debtors", "2025-01-10", "Invoice", "115.00", ""}));
  EXPECT_EQ(text_of(legs_of(inv9)[2], "credit"), "15.00");
  EXPECT_EQ(text_of(member(inv9, "contra"), "rung"), "B");
  // The ids follow the records' places in the file, counted from zero, so these are the first
  // three written.
  EXPECT_EQ(ids_of(member(member(inv9, "contra"), "legs")), (std::vector<std::string>{"p0", "p1", "p2"}));
  // With no reversal found the member is still written, and its rung says "none".
  EXPECT_EQ(text_of(member(inv9, "reversal"), "rung"), "none");
  const json::Value inv7 = GlHome::value_of(lookup("INV-7"));
  ASSERT_FALSE(legs_of(inv7).empty());
  // A record without a date gives an empty text, not an absent member.
  EXPECT_EQ(text_of(legs_of(inv7)[0], "date"), "");
}

TEST(GlEntryLookup, AnAmountBasisAddsItsSentence) {
  GlHome home;
  auto first = packets::posting(2, 150);
  auto second = packets::posting(3, -150);
  // The loop goes through pointers so that the changes reach the two postings themselves before
  // they are put in the packet.
  for (auto* r : {&first, &second}) {
    r->reference = "INV-5";
    r->date_role = "posting";
  }
  // Written by the interchange writer because a bare posting() under this version is refused, as
  // the next test shows.
  home.write(core::interchange::write_interchange_packet(
                 packets::packet(core::interchange::version_amount_basis, {first, second}))
                 .value());
  EXPECT_EQ(text_of(GlHome::value_of(lookup("INV-5")), "notice"),
            "These postings share reference INV-5. Dates shown are posting dates, as mapped in Ledger Tidy. Amounts "
            "are the selected ZAR amounts as shown. They do not declare functional currency, and source-currency "
            "amounts stay in the cleaned ledger file.");
}

TEST(GlEntryLookup, ALedgerThatCannotBeReadIsANotice) {
  GlHome home;
  const std::string record = posting("1000", "Bank", "1.00", "2025-01-31", "INV-1");
  // One case for each kind of refusal: broken JSON, an unknown version, the signed-amount version
  // with a refusal of its own, and a v3 file whose record lacks the amount basis. The last gets
  // the look-up's own wording instead of the general message.
  const std::pair<std::string, std::string> cases[] = {
      {"{", ledger_refusal_message(LedgerRefusal::Unreadable)},
      {ledger_json("ledvik-gl-interchange-v5-legacy-alignment", {record}),
       "That file has an unsupported interchange version. GL Analyser reads ledvik-gl-interchange-v1, "
       "ledvik-gl-interchange-v2-dates or ledvik-gl-interchange-v3-amount-basis."},
      {ledger_json("ledvik-gl-interchange-v4-signed-amount", {record}), ledger_refusal_message(LedgerRefusal::Signed)},
      {ledger_json(v3, {record}),
       "This Ledger Tidy file is not an explicit ZAR or LCY as-shown pair. Statement-paper lookup does not convert "
       "it or substitute a source-currency amount; keep the original JSON."},
  };
  for (const auto& [bytes, notice] : cases) {
    SCOPED_TRACE(notice);
    home.write(bytes);
    const platform::BridgeAnswer a = lookup("INV-1");
    EXPECT_TRUE(a.ok);
    // Comparing the whole text also proves that contra and reversal are left out rather than
    // written as null.
    EXPECT_EQ(a.json, R"({"notice":)" + platform::json_quote(notice) + R"(,"reference":"INV-1","legs":[]})");
  }
}

TEST(GlEntryLookup, RecordsWithoutAReferenceGroupGiveLegsOnly) {
  CleanedLedgerFile file;
  file.version = std::string(v2);
  WireRecord r;
  r.account_code = "1000";
  r.account_name = "Bank";
  r.signed_amount = "-4.00";
  r.reference = "INV-4";
  file.records = {r};
  // Analysed from no postings, so it has no group for INV-4 although the file has a matching
  // record. The leg must still be returned, without explanations.
  const AnalysedLedger ledger = analyse_ledger(std::string(64, 'c'), LedgerFacts{}, {});
  const GlEntryAnalysis found = analyse_gl_entry_in(file, ledger, "INV-4");
  ASSERT_EQ(found.legs.size(), 1u);
  EXPECT_EQ(found.legs[0], (GlEntryLeg{"1000", "Bank", "", "", "", "4.00"}));
  EXPECT_FALSE(found.contra);
  EXPECT_FALSE(found.reversal);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
