/*
 * Checks that the text and value readers agree on which accounting system forms they accept, and
 * that the two writers order members differently. One helper builds a full record around a given
 * accounting system, and the other turns a reading into its reply or its refusal for failure
 * messages.
 */
#include "ledvik/program_kit/client_folder/engagement_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

// The system is pasted in as raw JSON, so a text must bring its own quotes. Members stand in
// declaration order because the last test compares the reply with this exact text.
std::string engagement_with_system(std::string_view system) {
  return R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":"ifrs","accountingSystem":)" +
         std::string(system) +
         R"(,"materiality":{"overall":"250000.00","performance":"187500","clearlyTrivial":"12500",)"
         R"("workingPaperRef":"10.60"},"preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2025-03-01",)"
         R"("revision":0})";
}

// What each reading gives: the reply text, or the refusal.
std::string reading(const Result<Engagement>& read) {
  return read ? engagement_reply_text(*read).value() : "refused: " + read.error();
}

// The accounting system in each form, read by each reader from text and from
// a parsed value: a named object only where the caller allows it (each form
// refuses in its own words); the record is always written as its text.
TEST(EngagementRecord, TheAccountingSystemInTheFormsTheCallerNames) {
  struct Case {
    std::string_view system;
    bool texts_only_reads;
    bool named_objects_read;
  };
  // Names match by case, so "Sage" is refused under both settings. An object is accepted with one
  // known name holding null; the value 1 or a second name makes it refused.
  const std::vector<Case> cases = {
      {R"("sage")", true, true},        {R"({"sage":null})", false, true}, {R"({"xero":null})", false, true},
      {R"("Sage")", false, false},      {R"({"sage":1})", false, false},   {R"({"Sage":null})", false, false},
      {R"({"sage":null,"xero":null})", false, false}, {"null", false, false}, {"3", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    const std::string text = engagement_with_system(c.system);
    const json::Value value = json::read_strict_json_value(text).value();
    // Nine cases under two settings give eighteen readings from each source.
    for (const AccountingSystemForms forms : {AccountingSystemForms::TextsOnly, AccountingSystemForms::TextsOrNamedObjects}) {
      const bool reads = forms == AccountingSystemForms::TextsOnly ? c.texts_only_reads : c.named_objects_read;
      const Result<Engagement> from_text = read_engagement_text(text, forms);
      const Result<Engagement> from_value = engagement_from_value(value, forms);
      EXPECT_EQ(bool(from_text), reads) << reading(from_text);
      EXPECT_EQ(bool(from_value), reads) << reading(from_value);
      if (reads) {
        EXPECT_EQ(*from_text, *from_value);
        // The quote after the colon proves that an accepted object was written back as text.
        EXPECT_NE(reading(from_text).find(R"("accountingSystem":")"), std::string::npos) << reading(from_text);
      }
    }
  }
}

TEST(EngagementRecord, StoredInNameOrderAndRepliedInDeclarationOrder) {
  const Engagement e = read_engagement_text(engagement_with_system(R"("xero")"), AccountingSystemForms::TextsOnly).value();
  EXPECT_EQ(json::to_compact_text(engagement_to_value(e)).value(),
            R"({"accountingSystem":"xero","clientName":"Acme","framework":"ifrs","materiality":{"clearlyTrivial":"12500",)"
            R"("overall":"250000.00","performance":"187500","workingPaperRef":"10.60"},"preparedOn":"2025-03-01",)"
            R"("preparer":{"fullName":"A B","initials":"AB"},"revision":0,"yearEnd":"2025-02-28"})");
  // The reply repeats the input byte for byte, so 250000.00 keeps its two decimals.
  EXPECT_EQ(engagement_reply_text(e).value(), engagement_with_system(R"("xero")"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
