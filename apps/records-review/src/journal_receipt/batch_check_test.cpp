// The batch listing's check against the journal picker's own batch receipt
// (fixtures/batch.json: one batch of four entries, entry 2 Open and left out
// with its lines on rows 13 and 14), each changed in one place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "journal_receipt/receipt_check.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Array;
using json::Object;
using json::Value;

// Stops the run with abort when the value is no object, so a fixture of another shape cannot pass
// for a refused receipt. The reference points into the value handed in and lasts no longer than it
// does.
Object& obj(Value& v) {
  Object* o = v.as_object();
  if (o == nullptr) std::abort();
  return *o;
}
Array& arr(Value& v) {
  Array* a = v.as_array();
  if (a == nullptr) std::abort();
  return *a;
}

// Reads the fixture anew at each call, so no case sees another's changes. Only the importEvidence
// member is returned, since that is the value check_receipt_evidence takes; the rest of the sample
// is dropped.
Value batch_receipt() {
  const auto path = std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/records-review/src/journal_receipt/fixtures/batch.json";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::read_strict_json_value(text.str());
  if (!value) std::abort();
  return obj(*value).at("importEvidence");
}

// One receipt of a case's own, with short paths to the parts that get changed. The accessors look
// their part up at each call and return references into v, so a change through them alters the
// receipt itself. Indexes count from 0, except in row().
struct Receipt {
  Value v = batch_receipt();
  Object& top() { return obj(v); }
  Object& batch(std::size_t i = 0) { return obj(arr(top().at("batches")).at(i)); }
  Object& entry(std::size_t i) { return obj(arr(top().at("entries")).at(i)); }
  Array& excluded() { return arr(top().at("excludedSourceJournals")); }
  Object& x(std::size_t i = 0) { return obj(excluded().at(i)); }
  Object& line(std::size_t i) { return obj(arr(x().at("lines")).at(i)); }
  // Takes the sheet's own row number, which counts from 1, so row(15) is element 14 of
  // rowDispositions.
  Object& row(std::size_t number) { return obj(arr(top().at("rowDispositions")).at(number - 1)); }
};

// The fixed arguments (a version 2 envelope, format6, line evidence present) demand a version 2
// receipt, so whatever a case changes is judged by the version 2 rules and never by those of
// version 1.
ReceiptCheck check(const Receipt& r) { return check_receipt_evidence(true, "format6", r.v, true); }

// Asks for two things: no error, and a filled optional inside. A success with an empty optional,
// which check_receipt_evidence gives for a version 1 receipt or for none, does not count as
// passing.
bool passes(const Receipt& r) {
  const auto result = check(r);
  return result.has_value() && result->has_value();
}
// Checks the error code too, so a receipt that fails in some other way counts neither as passing
// nor as refused.
bool refused(const Receipt& r) {
  const auto result = check(r);
  return !result.has_value() && result.error().code == "SAMPLE_JSON_READ_FAILED";
}

// Entry 2 as excluded under another status of its own (the excluded journal follows).
void entry_2_status(Receipt& r, Value status, const char* reason) {
  // The status stands in the entry and again in its excluded journal, and the reason is worded
  // from it. All three change together; otherwise the case would fail on their disagreement and
  // not on the status under test.
  r.entry(1)["status"] = status;
  r.x()["entryStatus"] = status;
  r.x()["exclusionReason"] = Value(reason);
}

// One change to a fresh receipt and what must come of it. With passes false the receipt has to be
// refused with the sample error code; merely not passing is not enough. The text in what is
// printed when the expectation fails.
struct Case {
  const char* what;
  std::function<void(Receipt&)> change;
  bool passes;
};

// Where a case changes the batch's status it changes batchStatus of the excluded journal as well,
// so that the two still agree and only the reading of the status is tried.
TEST(BatchListing, StatusesEligibilityAndExclusion) {
  const std::vector<Case> cases{
      {"the page's receipt", [](Receipt&) {}, true},
      {"batch status ' Posted '", [](Receipt& r) { r.batch()["status"] = Value(" Posted "); r.x()["batchStatus"] = Value(" Posted "); }, true},
      {"batch status U+FEFF posted", [](Receipt& r) { r.batch()["status"] = Value("\xEF\xBB\xBFposted"); r.x()["batchStatus"] = Value("\xEF\xBB\xBFposted"); }, true},
      {"entry status 'posted.' reads not posted", [](Receipt& r) {
         // The entry stays marked eligible, while a status with a trailing full stop does not
         // count as posted; the contradiction is what gets refused.
         r.entry(0)["status"] = Value("posted.");
       }, false},
      {"entry status Draft", [](Receipt& r) { entry_2_status(r, Value("Draft"), "Entry Status is Draft."); }, true},
      {"entry status empty: missing, and not eligible", [](Receipt& r) { entry_2_status(r, Value(""), "Entry Status is missing."); }, true},
      {"entry status empty given as Entry Status is .", [](Receipt& r) { entry_2_status(r, Value(""), "Entry Status is ."); }, false},
      {"a wrong reason", [](Receipt& r) { r.x()["exclusionReason"] = Value("Entry Status is open."); }, false},
      {"an eligible entry that is excluded too", [](Receipt& r) {
         // Copies the excluded journal under the identity of entry 1, which is still among the
         // eligible entries.
         Value copy = r.excluded().at(0);
         obj(copy)["journalId"] = Value(R"(["1","1"])");
         r.excluded().push_back(copy);
       }, false},
      {"an excluded journal no entry names", [](Receipt& r) {
         Value copy = r.excluded().at(0);
         // The batch has entries 1 to 4 only, so this identity matches none of them.
         obj(copy)["journalId"] = Value(R"(["1","9"])");
         r.excluded().push_back(copy);
       }, false},
      {"two excluded journals of one identity", [](Receipt& r) { r.excluded().push_back(r.excluded().at(0)); }, false},
      {"an entry marked eligible against its status", [](Receipt& r) { r.entry(1)["eligible"] = Value(true); }, false},
      {"journal id 0001 against entry 1", [](Receipt& r) { r.entry(0)["journalId"] = Value(R"(["1","0001"])"); }, false},
      {"an excluded line with flat evidence", [](Receipt& r) { r.line(0)["flatRegisterEvidence"] = Value(0); }, false},
      {"an excluded line without batch evidence", [](Receipt& r) { r.line(0).erase("hierarchicalEvidence"); }, false},
      {"an excluded line with companion evidence null", [](Receipt& r) { r.line(0)["companionEvidence"] = Value(nullptr); }, true},
      {"an excluded line of another date", [](Receipt& r) { r.line(0)["date"] = Value("2024-03-03"); }, false},
      {"an excluded line without account", [](Receipt& r) { r.line(0)["accountCode"] = Value(" "); }, false},
      {"an excluded line one cent off", [](Receipt& r) { r.line(0)["debitCents"] = Value(501); }, false},
      {"an excluded journal without lines", [](Receipt& r) { r.x()["lines"] = Value(Array{}); }, false},
      {"excluded lines 13 while the map links 13 and 14", [](Receipt& r) {
         // Row 14 is dropped and its credit of 500 put on the line of row 13. The journal keeps
         // its credit total, and the difference left is the row that the map still links to the
         // entry.
         arr(r.x().at("lines")).pop_back();
         r.line(0)["creditCents"] = Value(500);
       }, false},
      {"excluded lines 13, 14 while the map links 13 to 15", [](Receipt& r) {
         // Turns row 15 into a third posting row of entry 2. The entry's control total is cleared
         // in the same step, so the extra row, for which no excluded line exists, is what remains
         // to be found.
         r.row(15) = Object{{"row", Value(15)}, {"disposition", Value("posting")}, {"batchNumber", Value("1")}, {"journalId", Value(R"(["1","2"])")}};
         r.entry(1)["entryTotal"] = Value(nullptr);
       }, false},
      {"one row twice among an excluded journal's lines", [](Receipt& r) {
         // The repeated line carries a debit of 0, so it adds nothing to the debit total and the
         // case rests on the row number appearing twice.
         Value again = arr(r.x().at("lines")).at(0);
         obj(again)["debitCents"] = Value(0);
         arr(r.x().at("lines")).push_back(again);
       }, false},
      {"one row in two excluded journals", [](Receipt& r) {
         // entry 3 left out too, its excluded lines claiming row 13 again
         r.entry(2)["status"] = Value("Open");
         // An entry that is not posted must be marked ineligible and needs an excluded journal, so
         // entry 3 gets both before the row clash is tried.
         r.entry(2)["eligible"] = Value(false);
         Value copy = r.excluded().at(0);
         Object& o = obj(copy);
         o["journalId"] = Value(R"(["1","3"])");
         o["entryNumber"] = Value("3");
         o["postingDate"] = Value("2024-03-03");
         // The copied lines still carry entry 2's date and entry number; they are moved to entry 3
         // so that they agree with their new journal.
         for (Value& l : arr(o.at("lines"))) {
           obj(l)["date"] = Value("2024-03-03");
           obj(obj(l).at("hierarchicalEvidence"))["entryNumber"] = Value("3");
           obj(obj(l).at("hierarchicalEvidence"))["postingDate"] = Value("2024-03-03");
         }
         // Both sides become 700, so the copied journal balances. The second line moves to row 19,
         // but the first keeps row 13, which entry 2's excluded journal already holds.
         obj(arr(o.at("lines")).at(0))["debitCents"] = Value(700);
         obj(arr(o.at("lines")).at(1))["creditCents"] = Value(700);
         obj(arr(o.at("lines")).at(1))["sourceRow"] = Value(19);
         r.excluded().push_back(copy);
       }, false},
  };
  // Builds a new receipt for each case, so changes do not add up. EXPECT and not ASSERT is used,
  // so one failing case does not hide those after it.
  for (const Case& c : cases) {
    Receipt r;
    c.change(r);
    if (c.passes) {
      EXPECT_TRUE(passes(r)) << c.what;
    } else {
      EXPECT_TRUE(refused(r)) << c.what;
    }
  }
}

// A control total may leave one side null, but not both, and each control row belongs to exactly
// one entry or batch. The fixture's sheet ends at row 24, its batch total, which is why row 25
// lies beyond it.
TEST(BatchListing, ControlTotalsBatchesAndRowMap) {
  const std::vector<Case> cases{
      {"credit-only entry total", [](Receipt& r) { obj(r.entry(0).at("entryTotal"))["debitCents"] = Value(nullptr); }, true},
      {"an entry total showing no totals", [](Receipt& r) {
         obj(r.entry(0).at("entryTotal"))["debitCents"] = Value(nullptr);
         obj(r.entry(0).at("entryTotal"))["creditCents"] = Value(nullptr);
       }, false},
      {"an entry total off by a cent", [](Receipt& r) { obj(r.entry(0).at("entryTotal"))["creditCents"] = Value(9999); }, false},
      {"an entry total on the batch total row", [](Receipt& r) { obj(r.entry(0).at("entryTotal"))["sourceRow"] = Value(24); }, false},
      {"an entry total beyond the sheet", [](Receipt& r) { obj(r.entry(0).at("entryTotal"))["sourceRow"] = Value(25); }, false},
      {"one control row claimed by an entry and the batch", [](Receipt& r) {
         // Row 24 is relabelled as the total of entry 4, while the batch's own batchTotal still
         // points at it, so two claims meet on one row.
         r.row(24) = Object{{"row", Value(24)}, {"disposition", Value("entryTotal")}, {"batchNumber", Value("1")}, {"journalId", Value(R"(["1","4"])")}};
         r.entry(3)["entryTotal"] = Value(Object{{"sourceRow", Value(24)}, {"debitCents", Value(100)}, {"creditCents", Value(100)}});
       }, false},
      {"an entry total row no entry claims", [](Receipt& r) { r.entry(0)["entryTotal"] = Value(nullptr); }, false},
      {"a batch total no batch claims", [](Receipt& r) { r.batch()["batchTotal"] = Value(nullptr); }, false},
      {"a batch total of the wrong sum", [](Receipt& r) { obj(r.batch().at("batchTotal"))["debitCents"] = Value(11200); }, false},
      {"a batch without entries", [](Receipt& r) {
         arr(r.top().at("batches")).push_back(Value(Object{{"batchNumber", Value("2")}, {"status", Value("Posted")}}));
       }, false},
      {"two batches with one number", [](Receipt& r) { arr(r.top().at("batches")).push_back(arr(r.top().at("batches")).at(0)); }, false},
      {"an empty batch number", [](Receipt& r) {
         arr(r.top().at("batches")).push_back(Value(Object{{"batchNumber", Value("")}}));
       }, false},
      {"a posting row of no entry", [](Receipt& r) { r.row(19)["journalId"] = Value(R"(["1","9"])"); }, false},
      {"a posting row without batch", [](Receipt& r) { r.row(19).erase("batchNumber"); }, false},
      {"a posting row of another batch", [](Receipt& r) { r.row(19)["batchNumber"] = Value("2"); }, false},
      {"an entry without posting rows", [](Receipt& r) {
         // Links rows 20 to 23 to entry 3, so that an entry in the list is left without a posting
         // row in the map.
         for (std::size_t n : {22, 23}) r.row(n)["journalId"] = Value(R"(["1","3"])");
         r.row(20)["journalId"] = Value(R"(["1","3"])");
         r.row(21)["journalId"] = Value(R"(["1","3"])");
       }, false},
      {"no batches key", [](Receipt& r) { r.top().erase("batches"); }, false},
      {"a grouping other than batchEntry", [](Receipt& r) { r.top()["grouping"] = Value("reference"); }, false},
      {"posting headers unlike headerRows", [](Receipt& r) { r.top()["headerRows"] = Value(Array{Value(7), Value(12), Value(17)}); }, false},
      {"a creation date of 30 February", [](Receipt& r) {
         // Both places get the same date, so they agree and only the calendar is at fault:
         // February 2024 has 29 days.
         r.batch()["creationDate"] = Value("2024-02-30");
         r.x()["creationDate"] = Value("2024-02-30");
       }, false},
      {"a posting date with a one-digit month", [](Receipt& r) { r.entry(0)["postingDate"] = Value("2024-3-01"); }, false},
      {"a document date in the year 0000", [](Receipt& r) { r.entry(0)["documentDate"] = Value("0000-03-01"); }, false},
  };
  for (const Case& c : cases) {
    Receipt r;
    c.change(r);
    if (c.passes) {
      EXPECT_TRUE(passes(r)) << c.what;
    } else {
      EXPECT_TRUE(refused(r)) << c.what;
    }
  }
}

// Entries 1 and 3 of the receipt given the debit totals (and their lines
// and control rows left out of the comparison).
void debit_totals(Receipt& r, std::int64_t first, std::int64_t third) {
  // Entry 1's control total is rewritten to show the same debit and a null credit, since it would
  // otherwise still show the old amount.
  r.entry(0)["postingDebitTotalCents"] = Value(first);
  r.entry(0)["entryTotal"] = Value(Object{{"sourceRow", Value(10)}, {"debitCents", Value(first)}, {"creditCents", Value(nullptr)}});
  r.entry(2)["postingDebitTotalCents"] = Value(third);
  // The null debit keeps the batch's control row from being compared with the new debit sum; the
  // credit side stays at 11300.
  r.batch()["batchTotal"] = Value(Object{{"sourceRow", Value(24)}, {"debitCents", Value(nullptr)}, {"creditCents", Value(11300)}});
}

// Entry 2 (left out) and entry 4 without debits, so that entries 1 and 3
// alone make the batch's debit sum.
void only_first_and_third_debits(Receipt& r) {
  // Entry 2's excluded lines must add up to its posting total, so the lines and the total go to 0
  // together.
  for (std::size_t i = 0; i < 2; ++i) r.line(i)["debitCents"] = Value(0);
  r.entry(1)["postingDebitTotalCents"] = Value(0);
  obj(r.entry(1).at("entryTotal"))["debitCents"] = Value(0);
  r.entry(3)["postingDebitTotalCents"] = Value(0);
}

// The limit is 9,007,199,254,740,991, or 2^53 - 1, the largest whole number up to which a double
// holds every integer exactly. It applies to either sign, to single totals and to the batch's sum.
TEST(BatchListing, SafeCents) {
  // Gives a receipt whose batch debit sum is exactly first plus third. So 9,007,199,254,740,990
  // and 1 land on the limit and pass, while 9,007,199,254,740,991 and 1 go one beyond it.
  const auto with = [](std::int64_t first, std::int64_t third) {
    Receipt r;
    only_first_and_third_debits(r);
    debit_totals(r, first, third);
    return r;
  };
  EXPECT_TRUE(passes(with(9'007'199'254'740'991, 0)));
  EXPECT_TRUE(passes(with(-9'007'199'254'740'991, 0)));
  EXPECT_TRUE(refused(with(9'007'199'254'740'992, 0)));
  EXPECT_TRUE(refused(with(-9'007'199'254'740'992, 0)));
  EXPECT_TRUE(passes(with(9'007'199'254'740'990, 1)));
  EXPECT_TRUE(refused(with(9'007'199'254'740'991, 1)));  // the batch's sum passes the limit
  // Each amount is 2^52 and within the limit by itself; only their sum, 2^53, is one too many.
  EXPECT_TRUE(refused(with(4'503'599'627'370'496, 4'503'599'627'370'496)));
  // Adding these two would overflow std::int64_t, so the refusal must not hang on the result of
  // that addition.
  EXPECT_TRUE(refused(with(INT64_MAX, INT64_MAX)));
  // The page's other entries count towards the batch's sum as well.
  Receipt r;
  // Entries 2 and 4 keep their debits of 500 and 100 and entry 3 gets 0, so 600 is already taken:
  // the limit less 600 just fits, less 599 is one over. The receipt can be used twice because
  // debit_totals overwrites the same fields.
  debit_totals(r, 9'007'199'254'740'991 - 600, 0);
  EXPECT_TRUE(passes(r));
  debit_totals(r, 9'007'199'254'740'991 - 599, 0);
  EXPECT_TRUE(refused(r));
}

// Letter case does not matter, and blanks and U+FEFF are dropped at the ends but not inside the
// word. In the reasons the batch's status is judged before the entry's.
TEST(BatchStatus, PostedAndReasons) {
  using T = std::optional<std::string>;
  EXPECT_TRUE(is_posted_status(T(" Posted ")));
  EXPECT_TRUE(is_posted_status(T("\xEF\xBB\xBF" "POSTED\xEF\xBB\xBF ")));
  EXPECT_FALSE(is_posted_status(T("posted.")));
  EXPECT_FALSE(is_posted_status(std::nullopt));
  EXPECT_FALSE(is_posted_status(T("p\xEF\xBB\xBFosted")));
  EXPECT_EQ(exclusion_reason_text(T("Open"), std::nullopt), "Batch Status is Open.");
  // The missing batch status decides, though the entry's Draft would be a reason as well.
  EXPECT_EQ(exclusion_reason_text(std::nullopt, T("Draft")), "Batch Status is missing.");
  EXPECT_EQ(exclusion_reason_text(T("  "), T("Draft")), "Batch Status is missing.");
  EXPECT_EQ(exclusion_reason_text(T("\xEF\xBB\xBF"), T("Draft")), "Batch Status is missing.");
  // A status is quoted as it came, not trimmed, hence the two spaces before Draft.
  EXPECT_EQ(exclusion_reason_text(T("Posted"), T(" Draft")), "Entry Status is  Draft.");
  EXPECT_EQ(exclusion_reason_text(T("Posted"), T("")), "Entry Status is missing.");
  EXPECT_EQ(exclusion_reason_text(T("Posted"), std::nullopt), "Entry Status is missing.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
