// The sample import over the journal picker's own packets: what imports,
// what each edit of a journal or its receipt makes of it, and the order in
// which faults are told.
#include "journal_sample/import.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "journal_sample/packet.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Value;

// Aborts on a value of another kind because there is no object to return a reference to. A fixture
// of the wrong shape thus stops the program instead of giving a misleading result.
json::Object& obj(Value& v) {
  json::Object* o = v.as_object();
  if (o == nullptr) std::abort();
  return *o;
}
json::Array& arr(Value& v) {
  json::Array* a = v.as_array();
  if (a == nullptr) std::abort();
  return *a;
}
const std::string& txt(const Value& v) {
  const std::string* t = v.as_text();
  if (t == nullptr) std::abort();
  return *t;
}
// Returns a reference into the packet, so assigning to a chain of these calls edits the packet in
// place.
Value& at(Value& v, const std::string& key) { return obj(v).at(key); }
Value& at(Value& v, std::size_t i) { return arr(v).at(i); }

std::string packet_text(const std::string& folder, const std::string& name) {
  const auto path = std::filesystem::path(LEDVIK_SOURCE_DIR) / folder / (name + "-packet.json");
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty text, on
  // which `packet_value` then aborts.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Value packet_value(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value.has_value());
  if (!value) std::abort();
  return *value;
}

// Reads the file anew on each call, so edits made in one case cannot reach the next.
Value fixture(const std::string& name) {
  return packet_value(packet_text("apps/records-review/src/journal_sample/fixtures", name));
}

std::string text_of(const Value& v) { return json::to_compact_text(v).value(); }

// Journals count from 0: in the paired fixture 0 is R1 and 1 is R2.
Value& material(Value& packet, std::size_t journal) { return at(at(at(packet, "sample"), "material"), journal); }
Value& line(Value& packet, std::size_t journal, std::size_t n) { return at(at(material(packet, journal), "lines"), n); }

enum class Outcome { Imports, EvidenceMismatch, NotAPacket };

// Refusals are told apart by message. An error that is neither of the two known ones fails the
// expectation here instead of passing as a mismatch.
Outcome outcome_of(const std::string& text) {
  auto result = import_sample_packet(text);
  if (result) return Outcome::Imports;
  if (result.error().message == sample_not_a_packet().message) return Outcome::NotAPacket;
  EXPECT_EQ(result.error().message, sample_evidence_mismatch().message);
  return Outcome::EvidenceMismatch;
}

std::vector<std::string> ids(const JournalBucket& bucket) {
  std::vector<std::string> out;
  for (const Journal& j : bucket.journals) out.push_back(j.id);
  return out;
}

TEST(SampleImport, FixturePacketsImportAndAnEditedAmountIsRefused) {
  // Each fixture stands for one kind of receipt. The flat and batch ids are themselves JSON array
  // texts, so they are compared as whole strings, brackets and quotes included.
  const struct {
    std::string name;
    std::vector<std::string> material;
  } cases[] = {
      {"paired", {"R1", "R2"}},
      {"flat", {R"(["D1","GENJNL"])", R"(["D1","PURCH"])", R"(["D2",""])"}},
      {"batch", {R"(["1","1"])", R"(["1","3"])", R"(["1","4"])"}},
  };
  for (const auto& c : cases) {
    Value packet = fixture(c.name);
    auto result = import_sample_packet(text_of(packet));
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
    ASSERT_EQ(result->buckets.size(), 3u) << c.name;
    EXPECT_EQ(result->buckets[0].bucket, "material");
    EXPECT_EQ(result->buckets[1].bucket, "yearEnd");
    EXPECT_EQ(result->buckets[2].bucket, "unusual");
    EXPECT_EQ(ids(result->buckets[0]), c.material) << c.name;
    EXPECT_TRUE(result->buckets[1].journals.empty() && result->buckets[2].journals.empty());
    ASSERT_TRUE(result->source_receipt.has_value());
    // The receipt has to come back exactly as the packet held it, not rebuilt from the checked
    // form.
    EXPECT_EQ(*result->source_receipt, at(at(packet, "source"), "importEvidence"));
    EXPECT_EQ(result->routine_count, 0u);
    for (const Journal& j : result->buckets[0].journals) {
      EXPECT_TRUE(j.source_provenance.has_value());
      for (const JournalLine& l : j.lines) EXPECT_TRUE(l.source_provenance.has_value());
    }
    // One line's amount changed by a cent, the balance flag left as it was.
    Value edited = fixture(c.name);
    Value& debit = at(line(edited, 0, 0), "debit");
    // A debit of 100 becomes 100.01 and any other value becomes 0.01, so the new amount differs
    // from a stored 100 or 0 by exactly one cent.
    debit = Value(debit == Value(100) ? 100.01 : 0.01);
    EXPECT_EQ(outcome_of(text_of(edited)), Outcome::EvidenceMismatch) << c.name;
  }
}

// The packets the journal picker's export writes (its own expected texts,
// keys in the export's order): each imports, bucket by bucket.
TEST(SampleImport, ThePickersExportedPacketsImport) {
  // The expected ids and counts are taken from each packet itself, so a fixture can change without
  // a list here having to follow.
  for (const std::string name : {"plain", "journal-id", "paired", "empty"}) {
    const std::string text = packet_text("apps/journal-picker/ui/src/export/fixtures", name);
    Value packet = packet_value(text);
    auto result = import_sample_packet(text);
    ASSERT_TRUE(result.has_value()) << name << ": " << result.error().message;
    Value& sample = at(packet, "sample");
    // Walks the buckets that were returned, whose names are also the sample's keys. An empty
    // "keptFromRoutine", which the import leaves out, therefore needs no special case.
    for (const JournalBucket& bucket : result->buckets) {
      std::vector<std::string> written;
      for (Value& journal : arr(at(sample, bucket.bucket))) written.push_back(txt(at(journal, "journalId")));
      EXPECT_EQ(ids(bucket), written) << name << " " << bucket.bucket;
    }
    EXPECT_EQ(result->routine_count, arr(at(packet, "excludedRoutine")).size()) << name;
    // Holds only while these fixtures have no null "importEvidence": a null would count as
    // contained here, yet yield no receipt.
    EXPECT_EQ(result->source_receipt.has_value(), obj(at(packet, "source")).contains("importEvidence")) << name;
  }
}

// One row of the table below: the edit is applied to a fresh copy of the named fixture, and the
// outcome is what importing the result must give.
struct Edit {
  std::string what;
  std::string fixture;
  std::function<void(Value&)> edit;
  Outcome outcome;
};

// Each row changes a packet that imports as it stands. Where one change would upset a second rule,
// the row adjusts that too, so that the refusal comes from the rule it names.
TEST(SampleImport, EditsOfJournalsAgainstTheirReceipt) {
  const Edit edits[] = {
      {"partial coverage", "paired",
       [](Value& p) {
         // With its last line gone the journal no longer balances. The flag is set to false to
         // agree with that, which leaves the lost line as the only fault.
         arr(at(material(p, 0), "lines")).pop_back();
         at(material(p, 0), "balances") = false;
       },
       Outcome::EvidenceMismatch},
      {"another journal's row", "paired",
       [](Value& p) {
         // All three row numbers move together, so the line stays consistent in itself: row 11,
         // continued on 12, with its companion evidence on 12. What is wrong is that these rows
         // belong to R2.
         Value& l = line(p, 0, 1);
         at(l, "sourceRow") = 11;
         at(l, "continuationRows") = Value(json::Array{Value(12)});
         at(at(l, "companionEvidence"), "sourceRow") = 12;
       },
       Outcome::EvidenceMismatch},
      {"a row used twice", "paired",
       [](Value& p) {
         // Rows 6 and 7 are already claimed by the first line of the same journal, so the set of
         // used rows has to refuse them here.
         Value& l = line(p, 0, 1);
         at(l, "sourceRow") = 6;
         at(l, "continuationRows") = Value(json::Array{Value(7)});
         at(at(l, "companionEvidence"), "sourceRow") = 7;
       },
       Outcome::EvidenceMismatch},
      {"a blank key", "paired", [](Value& p) { at(material(p, 1), "journalId") = " "; }, Outcome::EvidenceMismatch},
      {"no lines", "paired", [](Value& p) { at(material(p, 1), "lines") = Value(json::Array{}); },
       Outcome::EvidenceMismatch},
      {"no continuation row", "paired",
       [](Value& p) { at(line(p, 1, 0), "continuationRows") = Value(json::Array{}); }, Outcome::EvidenceMismatch},
      {"two continuation rows", "paired",
       [](Value& p) { at(line(p, 1, 0), "continuationRows") = Value(json::Array{Value(12), Value(13)}); },
       Outcome::EvidenceMismatch},
      {"a continuation row not the next", "paired",
       [](Value& p) { at(line(p, 1, 0), "continuationRows") = Value(json::Array{Value(13)}); },
       Outcome::EvidenceMismatch},
      {"a reference of another journal", "paired", [](Value& p) { at(line(p, 1, 0), "reference") = "R1"; },
       Outcome::EvidenceMismatch},
      {"a line dated apart from its journal", "paired", [](Value& p) { at(line(p, 1, 0), "date") = "2024-03-03"; },
       Outcome::EvidenceMismatch},
      {"a blank account code", "paired", [](Value& p) { at(line(p, 1, 0), "accountCode") = " "; },
       Outcome::EvidenceMismatch},
      {"two evidence kinds", "paired",
       [](Value& p) {
         // The member is new to this line, so it is inserted rather than reached through `at`. The
         // companion evidence stays, which gives the line two kinds at once.
         obj(line(p, 1, 0)).insert_or_assign(
             "hierarchicalEvidence",
             json::read_strict_json_value(R"({"batchNumber":"1","entryNumber":"1","postingDate":"2024-03-02"})")
                 .value());
       },
       Outcome::EvidenceMismatch},
      {"a Source Code without its role", "flat",
       [](Value& p) {
         // Only the receipt's column roles are edited. The lines keep their source codes, which no
         // declared column accounts for any more.
         Value& roles = at(at(at(p, "source"), "importEvidence"), "selectedColumnRoles");
         std::erase_if(arr(roles), [](Value& r) { return txt(at(r, "role")) == "sourceCode"; });
       },
       Outcome::EvidenceMismatch},
      {"a Source Code value apart from the evidence's", "flat",
       [](Value& p) { at(at(line(p, 0, 0), "flatRegisterEvidence"), "sourceCode") = "PURCH"; },
       Outcome::EvidenceMismatch},
      {"signed -150 as a debit", "flat",
       [](Value& p) {
         // A negative signed amount belongs on the credit side, so -150 cents shown as a debit of
         // 1.50 is refused even though the size agrees.
         Value& l = line(p, 2, 0);
         at(at(l, "flatRegisterEvidence"), "signedAmountCents") = -150;
         at(l, "debit") = 1.5;
       },
       Outcome::EvidenceMismatch},
      {"signed -150 as a credit of 1.50", "flat",
       [](Value& p) {
         // The accepted form of the case above: -150 cents is a credit of 1.50 with a debit of 0.
         // The journal is still unbalanced, so its flag can stay as it was.
         Value& l = line(p, 2, 0);
         at(at(l, "flatRegisterEvidence"), "signedAmountCents") = -150;
         at(l, "debit") = 0;
         at(l, "credit") = 1.5;
       },
       Outcome::Imports},
      {"signed 0 with both amounts 0", "flat",
       [](Value& p) {
         // With both amounts 0 the totals are equal, 0 == 0, so the flag has to become true or the
         // balance check would refuse the journal.
         at(at(line(p, 2, 0), "flatRegisterEvidence"), "signedAmountCents") = 0;
         at(line(p, 2, 0), "debit") = 0;
         at(material(p, 2), "balances") = true;
       },
       Outcome::Imports},
      {"signed 0 with a debit", "flat",
       [](Value& p) { at(at(line(p, 2, 0), "flatRegisterEvidence"), "signedAmountCents") = 0; },
       Outcome::EvidenceMismatch},
      {"reported amounts beside the signed one", "flat",
       [](Value& p) { at(at(line(p, 2, 0), "flatRegisterEvidence"), "reportedDebitCents") = 1000; },
       Outcome::EvidenceMismatch},
      {"a posted-on date apart from the journal date", "flat",
       [](Value& p) { at(material(p, 2), "postedOn") = "2024-03-04"; }, Outcome::EvidenceMismatch},
      {"an entry left out of the population", "batch",
       [](Value& p) {
         Value& j = material(p, 1);
         at(j, "journalId") = R"(["1","2"])";
       },
       Outcome::EvidenceMismatch},
      {"line totals a cent off the entry's", "batch",
       [](Value& p) {
         // Debit and credit change alike, from 0.01 to 0.02, so the journal still balances. Only a
         // comparison with the totals the receipt holds for the entry can find the difference.
         at(line(p, 2, 0), "debit") = 0.02;
         at(line(p, 2, 1), "credit") = 0.02;
       },
       Outcome::EvidenceMismatch},
      {"a batch line of another entry", "batch",
       [](Value& p) { at(at(line(p, 2, 0), "hierarchicalEvidence"), "entryNumber") = "3"; },
       Outcome::EvidenceMismatch},
      {"a document date that is no date", "batch",
       [](Value& p) { at(at(line(p, 0, 0), "hierarchicalEvidence"), "documentDate") = "2024-02-30"; },
       Outcome::EvidenceMismatch},
      {"the balance flag against the lines", "batch", [](Value& p) { at(material(p, 0), "balances") = false; },
       Outcome::EvidenceMismatch},
  };
  for (const Edit& e : edits) {
    // Loaded inside the loop, so every edit starts from the unedited fixture.
    Value packet = fixture(e.fixture);
    e.edit(packet);
    EXPECT_EQ(outcome_of(text_of(packet)), e.outcome) << e.what;
  }
}

// Numbers that cannot serve as cents are evidence faults, while values that are no number at all
// make the text no packet. 12.345 would be 1234.5 cents, and 90071992547409.92 is 9007199254740992
// cents, which is 2^53 and one above the largest safe integer. "0.05e2" is simply 5.
TEST(SampleImport, AmountsWithAReceipt) {
  // The paired fixture's R2 has one line of 5.00 debit, marked unbalanced.
  const struct {
    // JSON text, so its inner quotes decide whether the packet holds a string or a number.
    std::string debit;
    Outcome outcome;
  } cases[] = {
      {"5", Outcome::Imports},        {R"("5.00")", Outcome::Imports},     {R"("0.05e2")", Outcome::Imports},
      {"12.345", Outcome::EvidenceMismatch}, {R"("1e-40")", Outcome::EvidenceMismatch},
      {R"("1e40")", Outcome::EvidenceMismatch}, {"90071992547409.92", Outcome::EvidenceMismatch},
      {"true", Outcome::NotAPacket},  {R"("five")", Outcome::NotAPacket},  {"[5]", Outcome::NotAPacket},
  };
  for (const auto& c : cases) {
    Value packet = fixture("paired");
    at(line(packet, 1, 0), "debit") = json::read_strict_json_value(c.debit).value();
    EXPECT_EQ(outcome_of(text_of(packet)), c.outcome) << c.debit;
  }
  // null is 0 and "1.5e2" 15000 cents: the journal balances only so.
  Value packet = fixture("paired");
  // With the debit read as 0 the line is 0 against 0 and balances, so the flag, still false, is
  // what causes the first refusal. Setting it to true lets the same amounts import.
  at(line(packet, 1, 0), "debit") = nullptr;
  EXPECT_EQ(outcome_of(text_of(packet)), Outcome::EvidenceMismatch);
  at(material(packet, 1), "balances") = true;
  EXPECT_EQ(outcome_of(text_of(packet)), Outcome::Imports);
  // "1.5e2" is 150.00, or 15000 cents, and equals the credit of 150, so the flag set to true above
  // still holds.
  at(line(packet, 1, 0), "debit") = "1.5e2";
  at(line(packet, 1, 0), "credit") = 150;
  EXPECT_EQ(outcome_of(text_of(packet)), Outcome::Imports);
}

TEST(SampleImport, AnAmountFaultInTheLastJournalIsToldFirst) {
  Value packet = fixture("paired");
  at(material(packet, 0), "journalId") = "R9";  // not admitted by the receipt
  EXPECT_EQ(outcome_of(text_of(packet)), Outcome::EvidenceMismatch);
  // R2 comes after the journal that is not admitted, yet its fault is the one reported:
  // `check_against_receipt` converts the amounts of all journals before it asks the receipt about
  // the first.
  at(line(packet, 1, 0), "debit") = true;
  EXPECT_EQ(outcome_of(text_of(packet)), Outcome::NotAPacket);
}

TEST(SampleImport, RepeatedAndExcludedJournalsWithAReceipt) {
  Value packet = fixture("paired");
  Value sample = at(packet, "sample");
  const Value r1 = material(packet, 0);
  // An exact copy of R1 now stands under both "material" and "unusual". It is proved once, so its
  // rows are not claimed twice, but it must appear in both buckets.
  at(at(packet, "sample"), "unusual") = Value(json::Array{r1});
  auto twice = import_sample_packet(text_of(packet));
  ASSERT_TRUE(twice.has_value()) << twice.error().message;
  EXPECT_EQ(ids(twice->buckets[2]), std::vector<std::string>{"R1"});
  EXPECT_EQ(twice->buckets[0].journals[0], twice->buckets[2].journals[0]);

  // The repeat's debit written 100.0 instead of 100.
  obj(at(at(at(at(at(packet, "sample"), "unusual"), 0), "lines"), 0)).insert_or_assign("debit", Value(100.0));
  // Repeats are compared as the packet wrote them, before amounts become cents, so 100 and 100.0
  // count as different although their value is the same.
  EXPECT_EQ(outcome_of(text_of(packet)), Outcome::EvidenceMismatch);

  // R1 and R2 stay in the sample here, so an excluded journal with either id collides with a
  // sampled one.
  const auto with_excluded = [&](json::Array excluded) {
    Value p = fixture("paired");
    at(p, "excludedRoutine") = Value(std::move(excluded));
    return outcome_of(text_of(p));
  };
  const Value r2_bare = json::read_strict_json_value(R"({"journalId":"R2"})").value();
  const Value other = json::read_strict_json_value(R"({"journalId":"X9"})").value();
  EXPECT_EQ(with_excluded({r2_bare}), Outcome::EvidenceMismatch);
  // With a receipt, each excluded entry must read as a journal record, which a bare number does
  // not.
  EXPECT_EQ(with_excluded({Value(1)}), Outcome::EvidenceMismatch);
  EXPECT_EQ(with_excluded({other}), Outcome::EvidenceMismatch);  // no lines, not admitted
  {
    // An excluded journal with lines is proved like a sampled one.
    Value p = fixture("paired");
    const Value r2 = material(p, 1);
    // R2 leaves the sample before it is listed as excluded, because one id may not stand in both
    // places.
    arr(at(at(p, "sample"), "material")).pop_back();
    at(p, "excludedRoutine") = Value(json::Array{r2});
    auto result = import_sample_packet(text_of(p));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->routine_count, 1u);
    EXPECT_EQ(ids(result->buckets[0]), std::vector<std::string>{"R1"});
    // The first copy passes as before; the second is refused for its repeated id, before any
    // evidence is compared.
    at(p, "excludedRoutine") = Value(json::Array{r2, r2});
    EXPECT_EQ(outcome_of(text_of(p)), Outcome::EvidenceMismatch);
  }
}

TEST(SampleImport, WithoutAReceiptNothingIsCompared) {
  // The two journals share the id "J" but differ in date and debit, a conflict that would be
  // refused if there were a receipt.
  const std::string journal_a = R"({"journalId":"J","date":"2024-03-01","lines":[{"debit":1,"credit":0}]})";
  const std::string journal_b = R"({"journalId":"J","date":"2024-03-02","lines":[{"debit":2,"credit":0}]})";
  // The null "importEvidence" means no receipt. "unusual" is left out altogether and the excluded
  // entries are no journals, which shows that neither stops the import.
  const std::string text = R"({"schema":"ledvik.journalSample.v1","source":{"importEvidence":null},)"
                           R"("sample":{"material":[)" +
                           journal_a + R"(],"yearEnd":[)" + journal_b +
                           R"(],"keptFromRoutine":[)" + journal_a + R"(]},"excludedRoutine":[1,"two",null]})";
  auto result = import_sample_packet(text);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // Four buckets: "unusual" is returned empty although the packet has no such list, and
  // "keptFromRoutine" is added because it holds a journal.
  ASSERT_EQ(result->buckets.size(), 4u);
  EXPECT_EQ(result->buckets[3].bucket, "keptFromRoutine");
  EXPECT_EQ(result->buckets[0].journals[0].lines[0].debit, Decimal(1));
  EXPECT_EQ(result->buckets[1].journals[0].lines[0].debit, Decimal(2));
  // The entries 1, "two" and null are counted without being read as journals.
  EXPECT_EQ(result->routine_count, 3u);
  EXPECT_FALSE(result->source_receipt.has_value());
  EXPECT_FALSE(result->buckets[0].journals[0].source_provenance.has_value());
  EXPECT_FALSE(result->buckets[0].journals[0].lines[0].source_provenance.has_value());
  // Without a receipt an amount is read only by the conversion.
  auto refused = import_sample_packet(R"({"schema":"ledvik.journalSample.v1","sample":{"unusual":[{"journalId":"J",)"
                                      R"("lines":[{"debit":true,"credit":0}]}]}})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, sample_not_a_packet().message);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
