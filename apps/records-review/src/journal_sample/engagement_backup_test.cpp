// The saved engagement's reader: what each field takes, leaves out and
// refuses, in object and positional form, and that a repeat is refused
// everywhere.
#include "journal_sample/engagement_backup.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// A saved engagement with `settings`, `parsed` and the rest as given.
std::string backup(const std::string& parsed = "null", const std::string& more = "",
                   const std::string& settings = R"({"entityName":"Acme","yearEnd":"2025-02-28",)"
                                                 R"("performanceMaterialityCents":1500000})") {
  // The arguments are pasted in as raw JSON. The extra members follow the parsed value directly,
  // so they must be empty or begin with a comma. The savedAt key is not in the schema, so cases
  // built here also rely on unknown keys being skipped.
  return R"({"kind":"ledvik.journalPicker.engagement","version":1,"savedAt":"x","settings":)" + settings +
         R"(,"parsed":)" + parsed + more + "}";
}

// The argument is the inside of the list, so a case can also pass a bare null or a positional
// array as the journal.
std::string parsed_with(const std::string& journal) { return R"({"ok":true,"journals":[)" + journal + "]}"; }

// The members must be empty or begin with a comma. The total is a key the schema does not have.
std::string journal_with(const std::string& members) {
  return R"({"journalId":"J1","debitTotalCents":5)" + members + "}";
}

// The template the line cases alter. It leaves out the three evidence keys, which therefore read
// as absent.
constexpr const char* kLine =
    R"({"sourceRow":4,"continuationRows":[5],"date":"2025-02-01","accountCode":"1000","accountName":"Bank",)"
    R"("description":"d","reference":"r","debitCents":1250,"creditCents":0})";

// Replaces the first match only, so the search text must pick out the right place: 4 hits the
// source row, 1250 the debit. It must also occur in the template, since replacing at a position
// that was not found throws.
std::string line_with(const std::string& replace_from, const std::string& replace_to) {
  std::string line = kLine;
  line.replace(line.find(replace_from), replace_from.size(), replace_to);
  return line;
}

// One table drives the whole test: each row gives a text, whether it must read, and what to look
// at if it does. Refusals are compared only as refusals, not by their message. The short settings
// form, A, Y and 1, is the positional one: entity name, year end and materiality, with both
// keyword lists left off.
TEST(EngagementBackupRecords, EachFieldReadsItsDefaultsAndRefusesWhatItMust) {
  using Check = std::function<void(const EngagementBackup&)>;
  // Used where a case is refused or where reading at all is the point. It has to be a real
  // function, because calling an empty std::function throws.
  const Check none = [](const EngagementBackup&) {};
  struct Case {
    const char* name;
    std::string text;
    bool reads;
    Check check;
  };
  // The explicit return type keeps this a reference; a deduced one would copy the journal. It
  // needs parsed to be present, while a missing first journal throws from at.
  const auto journal0 = [](const EngagementBackup& b) -> const BackupJournal& { return b.parsed->journals.at(0); };
  const Case cases[] = {
      {"parsed null", backup("null"), true, [](const EngagementBackup& b) { EXPECT_FALSE(b.parsed); }},
      {"parsed missing",
       R"({"kind":"k","settings":{"entityName":"A","yearEnd":"Y","performanceMaterialityCents":1}})", true,
       [](const EngagementBackup& b) {
         EXPECT_FALSE(b.parsed);
         // A missing version and a null one both leave the optional empty. The three collections
         // below differ: missing gives an empty one, but an explicit null is refused, as the next
         // cases show.
         EXPECT_FALSE(b.version);
         EXPECT_TRUE(b.kept_from_routine.empty());
         EXPECT_TRUE(b.unusual_ticks.empty());
         EXPECT_TRUE(b.no_date_reasons.empty());
       }},
      {"keptFromRoutine null", backup("null", R"(,"keptFromRoutine":null)"), false, none},
      {"unusualTicks null", backup("null", R"(,"unusualTicks":null)"), false, none},
      {"noDateReasons null", backup("null", R"(,"noDateReasons":null)"), false, none},
      {"lists given", backup("null", R"(,"keptFromRoutine":["A","B"],"unusualTicks":["C"],"noDateReasons":{"J":" x"})"),
       true,
       [](const EngagementBackup& b) {
         EXPECT_EQ(b.kept_from_routine, (std::vector<std::string>{"A", "B"}));
         EXPECT_EQ(b.unusual_ticks, (std::vector<std::string>{"C"}));
         // The leading space survives, so the reader does not trim reasons; judging a blank one is
         // left to the conversion.
         EXPECT_EQ(b.no_date_reasons.at("J"), " x");
       }},
      {"version 2", R"({"kind":"k","version":2,"settings":["A","Y",1]})", true,
       [](const EngagementBackup& b) { EXPECT_EQ(b.version, std::optional<std::uint64_t>(2)); }},
      {"version 2.0", R"({"kind":"k","version":2.0,"settings":["A","Y",1]})", false, none},
      {"version 2e0", R"({"kind":"k","version":2e0,"settings":["A","Y",1]})", false, none},
      {"version -1", R"({"kind":"k","version":-1,"settings":["A","Y",1]})", false, none},
      {"version text", R"({"kind":"k","version":"2","settings":["A","Y",1]})", false, none},
      {"version null", R"({"kind":"k","version":null,"settings":["A","Y",1]})", true,
       [](const EngagementBackup& b) { EXPECT_FALSE(b.version); }},
      {"kind missing", R"({"settings":["A","Y",1]})", false, none},
      {"kind null", R"({"kind":null,"settings":["A","Y",1]})", false, none},
      {"settings missing", R"({"kind":"k"})", false, none},
      {"settings null", R"({"kind":"k","settings":null})", false, none},
      {"settings without routineKeywords",
       backup("null", "", R"({"entityName":"A","yearEnd":"Y","performanceMaterialityCents":1,"unusualKeywords":["x"]})"),
       true,
       [](const EngagementBackup& b) {
         // One keyword list may be given without the other.
         EXPECT_TRUE(b.settings.routine_keywords.empty());
         EXPECT_EQ(b.settings.unusual_keywords, (std::vector<std::string>{"x"}));
       }},
      {"materiality with a fraction",
       backup("null", "", R"({"entityName":"A","yearEnd":"Y","performanceMaterialityCents":1500000.5})"), false, none},
      {"materiality as text",
       backup("null", "", R"({"entityName":"A","yearEnd":"Y","performanceMaterialityCents":"1500000"})"), false, none},
      {"materiality beyond 64 bits",
       backup("null", "", R"({"entityName":"A","yearEnd":"Y","performanceMaterialityCents":9223372036854775808})"),
       false, none},
      {"materiality at the signed floor",
       backup("null", "", R"({"entityName":"A","yearEnd":"Y","performanceMaterialityCents":-9223372036854775808})"),
       true,
       [](const EngagementBackup& b) {
         // The lowest signed 64-bit value still reads, while the case before it, one above the
         // highest, is refused. No amount is clamped into range.
         EXPECT_EQ(b.settings.performance_materiality_cents, std::numeric_limits<std::int64_t>::min());
       }},
      {"a reason that is a number", backup("null", R"(,"noDateReasons":{"J":1})"), false, none},
      {"a reason given twice", backup("null", R"(,"noDateReasons":{"J":"a","J":"b"})"), false, none},
      {"journals twice in parsed", backup(R"({"journals":[],"journals":[]})"), false, none},
      {"a key twice in an evidence value",
       backup(R"({"importEvidence":{"version":2,"version":2},"journals":[]})"), false, none},
      {"a key twice in line evidence",
       backup(parsed_with(journal_with(
           R"(,"lines":[)" +
           line_with(R"("date")", R"("companionEvidence":{"sourceRow":4,"sourceRow":4,"batchId":null},"date")") +
           "]"))),
       false, none},
      {"journal without balances or lines", backup(parsed_with(journal_with(""))), true,
       [&](const EngagementBackup& b) {
         // Leaving out balances means false, but a null there is refused by the next case.
         EXPECT_FALSE(journal0(b).balances);
         EXPECT_TRUE(journal0(b).lines.empty());
       }},
      {"balances null", backup(parsed_with(journal_with(R"(,"balances":null)"))), false, none},
      {"journalId null", backup(parsed_with(R"({"journalId":null})")), false, none},
      {"journal as five elements", backup(parsed_with(R"(["J9",null,null,null,null])")), true,
       [&](const EngagementBackup& b) {
         // Five elements are the shortest form: the id and the four texts after it. Source,
         // balances and lines may be left off the end. Four elements lack the description's place
         // and nine are one too many.
         const BackupJournal& j = journal0(b);
         EXPECT_EQ(j.journal_id, "J9");
         EXPECT_FALSE(j.date || j.posted_by || j.posted_on || j.description || j.source);
         EXPECT_FALSE(j.balances);
         EXPECT_TRUE(j.lines.empty());
       }},
      {"journal as four elements", backup(parsed_with(R"(["J9",null,null,null])")), false, none},
      {"journal as nine elements", backup(parsed_with(R"(["J9",null,null,null,null,null,true,[],1])")), false, none},
      {"a line read whole", backup(parsed_with(journal_with(std::string(R"(,"lines":[)") + kLine + "]"))), true,
       [&](const EngagementBackup& b) {
         // Compares values from both ends of the line, so a schema entry tied to the wrong member
         // would show up here.
         const BackupLine& l = journal0(b).lines.at(0);
         EXPECT_EQ(l.source_row, std::optional<std::uint32_t>(4));
         EXPECT_EQ(l.continuation_rows, (std::vector<std::uint32_t>{5}));
         EXPECT_EQ(l.account_name, std::optional<std::string>("Bank"));
         EXPECT_EQ(l.debit_cents, 1250);
         EXPECT_EQ(l.credit_cents, 0);
       }},
      {"a line without creditCents",
       backup(parsed_with(journal_with(R"(,"lines":[)" + line_with(R"(,"creditCents":0)", "") + "]"))), false, none},
      {"debitCents with a fraction",
       backup(parsed_with(journal_with(R"(,"lines":[)" + line_with("1250", "1250.5") + "]"))), false, none},
      {"continuationRows null",
       backup(parsed_with(journal_with(R"(,"lines":[)" + line_with("[5]", "null") + "]"))), false, none},
      {"a row number below zero",
       backup(parsed_with(journal_with(R"(,"lines":[)" + line_with("[5]", "[-5]") + "]"))), false, none},
      {"a null row in continuationRows",
       backup(parsed_with(journal_with(R"(,"lines":[)" + line_with("[5]", "[null]") + "]"))), false, none},
      {"sourceRow null", backup(parsed_with(journal_with(R"(,"lines":[)" + line_with("4", "null") + "]"))), true,
       [&](const EngagementBackup& b) { EXPECT_FALSE(journal0(b).lines.at(0).source_row); }},
      {"a line of twelve elements with nulls",
       backup(parsed_with(journal_with(R"(,"lines":[[null,[],null,null,null,null,null,null,null,null,7,-7]])"))), true,
       [&](const EngagementBackup& b) {
         // The twelve places are the source row, the continuation rows, three evidences, five
         // texts and two amounts, so 7 is the debit and -7 the credit. Eleven elements leave the
         // credit without a place, and thirteen overrun the record.
         const BackupLine& l = journal0(b).lines.at(0);
         EXPECT_FALSE(l.date || l.account_code || l.account_name || l.description || l.reference);
         EXPECT_FALSE(l.has_line_evidence());
         EXPECT_EQ(l.credit_cents, -7);
       }},
      {"a line of eleven elements",
       backup(parsed_with(journal_with(R"(,"lines":[[null,[],null,null,null,null,null,null,null,null,7]])"))), false,
       none},
      {"a line of thirteen elements",
       backup(parsed_with(journal_with(R"(,"lines":[[null,[],null,null,null,null,null,null,null,null,7,7,7]])"))),
       false, none},
      {"a null journal in the list", backup(parsed_with("null")), false, none},
      {"unknown keys at every level, and a key in another case",
       backup(R"({"formatLabel":"x","completeness":{},"journals":[{"journalId":"J","debitTotalCents":1,"Balances":7}]})",
              R"(,"preparerInitials":"ab","stage":"sample","clerkGlJournalCount":null)"),
       true, [&](const EngagementBackup& b) { EXPECT_FALSE(journal0(b).balances); }},
      {"the whole backup as three elements", R"(["k",null,["A","Y",1]])", true,
       [](const EngagementBackup& b) { EXPECT_EQ(b.settings.entity_name, "A"); }},
      {"the whole backup as two elements", R"(["k",null])", false, none},
      {"parsed as no elements", R"(["k",null,["A","Y",1],[]])", true,
       [](const EngagementBackup& b) { EXPECT_TRUE(b.parsed && b.parsed->journals.empty()); }},
      {"settings as two elements", R"(["k",null,["A","Y"]])", false, none},
      {"settings as a text", R"({"kind":"k","settings":"A"})", false, none},
      {"white space around", " \n\t" + backup() + "\r\n ", true, none},
      {"text after the document", backup() + " x", false, none},
      {"a second document", backup() + backup(), false, none},
      {"not JSON", "{", false, none},
  };
  for (const Case& c : cases) {
    // Names the case in every failure below, including those raised inside its check.
    SCOPED_TRACE(c.name);
    auto read = read_engagement_backup(c.text);
    // A fatal assertion: the first case with the wrong outcome ends the test, and later rows are
    // not run. The message asks for the error only when there is one.
    ASSERT_EQ(read.has_value(), c.reads) << (read ? std::string("read") : read.error());
    // Guards the dereference, as a refused text has no value to hand to the check.
    if (read) c.check(*read);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
