// The paper, the engagement and the preparer read from stored text and from a
// command's parsed arguments side by side, their refusals, and their stored
// and reply forms.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "model/engagement.hpp"
#include "model/paper.hpp"

// The case tables leave the trailing texts out where they do not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// Changes the first match only, so `from` must be long enough to hit the intended place:
// "documentNo":"D1" stands in both the journal and its line. A piece that is not found fails the
// test, which keeps a case from passing on an unchanged text after the sample has been edited.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // std::string::replace throws std::out_of_range for npos, so the text goes back unchanged and
  // the failure above stays the one reported.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A paper's text with `line` as its one journal line and `receipt` as its receipt.
std::string paper_text(std::string_view line, std::string_view journals_tail = R"("routineCount":3)") {
  // `journals_tail` supplies the last members of the journals object, after the comma that follows
  // importedAt. It therefore has to hold routineCount, which is required, and must not begin or
  // end with a comma. The procedure leaves out its hint on purpose, as the cases rely on seeing it
  // written back empty.
  return std::string(R"({"reference":"10.70","title":"Journals","auditRisk":"Override","assertions":"Occurrence",)"
                     R"("performedOn":"2025-03-01","system":{"listingStatus":"obtained","posters":[],)"
                     R"("discussedWith":"","discussedCapacity":"","routineTypes":[],"documentedPolicy":true,)"
                     R"("narrativeOverride":""},"procedures":[{"id":"p1","wording":"w","source":"ISA 240",)"
                     R"("scope":"perDocument","response":"","custom":false}],"journals":{"buckets":[{"bucket":)"
                     R"("material","journals":[{"id":"J1","documentNo":"D1","postingDate":"2025-02-28","userId":"u",)"
                     R"("lines":[)") +
         std::string(line) + R"(],"balanced":true,"ticks":["a"],"comment":""}]}],"sourceFileName":"s.json",)" +
         R"("importedAt":"2025-03-01",)" + std::string(journals_tail) + R"(},"revision":4})";
}

// Other helpers cut into this text: line_with_provenance looks for the closing "credit":"0"} and
// with_debit for "debit":"12.50". Changing either piece means changing the helper too.
constexpr std::string_view kLine =
    R"({"postingDate":"2025-02-28","sourceCode":"GJ","documentNo":"D1","accountNo":"1000","description":"x",)"
    R"("userId":"u","debit":"12.50","credit":"0"})";

// Swaps the line's closing brace for one more member and a new brace. `provenance` is raw JSON, so
// null gives "credit":"0","sourceProvenance":null} and an object or an array goes in the same way.
std::string line_with_provenance(std::string_view provenance) {
  return replaced(std::string(kLine), R"("credit":"0"})",
                  std::string(R"("credit":"0","sourceProvenance":)") + std::string(provenance) + "}");
}

// The three amounts are spelled differently so that their handling shows: 250000.00 keeps its two
// decimals, 187500 has none, and 1.25e4 has to come back as 12500. The revision stands last, which
// lets cases append a yearEndConfirmation by replacing "revision":0.
constexpr std::string_view kEngagement =
    R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":"ifrs","accountingSystem":"sage",)"
    R"("materiality":{"overall":"250000.00","performance":"187500","clearlyTrivial":"1.25e4",)"
    R"("workingPaperRef":"<10.60>"},"preparer":{"initials":"AB","fullName":"Ann Bee"},"preparedOn":"2025-03-01",)"
    R"("revision":0})";

// Picks the pair of readers and the writer that a text goes through in from_text and from_value.
enum class Doc { Paper, Engagement, Preparer };

// Reads `text` as the stored file and as a parsed argument; the stored
// value's compact text, or the refusal.
struct Reading {
  // False by default, so the empty Reading returned after a switch fails its case either way: it
  // is no successful read, and its empty text holds no expected refusal.
  bool ok = false;
  std::string text;  // refusal, or the stored form written compactly
};
// Without white space, neighbouring members can be searched for as one piece. Finding
// "custom":false,"hint":"","id":"p1" thus shows the key order as well as the values.
std::string compact(const json::Value& v) {
  json::TextWriter w(json::TextStyle::Compact);
  w.value(v);
  return *std::move(w).finish();
}
// Takes the path of a stored file: the text goes straight to the record reader, whose refusals
// carry a line and a column. A record that reads is turned back into its stored value, so the
// cases look at what would be written, with keys sorted and unknown keys gone, and not at the
// input.
Reading from_text(Doc doc, std::string_view text) {
  switch (doc) {
    case Doc::Paper: {
      auto r = parse_records_paper_json(text);
      return r ? Reading{true, compact(paper_to_value(*r))} : Reading{false, r.error()};
    }
    case Doc::Engagement: {
      auto r = read_engagement_text(text, engagement_forms);
      return r ? Reading{true, compact(engagement_to_value(*r))} : Reading{false, r.error()};
    }
    case Doc::Preparer: {
      auto r = parse_preparer_json(text);
      return r ? Reading{true, compact(preparer_to_value(*r))} : Reading{false, r.error()};
    }
  }
  return {};
}
// The same text as the kit's strict request parse gives it to a command.
Reading from_value(Doc doc, std::string_view text) {
  // Two stages can refuse here. The strict parse stops repeated keys, a byte-order mark, trailing
  // characters and too deep nesting before a record reader sees the value; wrong types, ranges and
  // missing fields are left to the record reader.
  auto v = json::read_strict_json_value(text);
  // The prefix tells the two stages apart. A repeated reference must fail with "request refused",
  // whereas revision -1 must fail with the record reader's own message, which has no prefix.
  if (!v) return {false, "request refused: " + v.error()};
  switch (doc) {
    case Doc::Paper: {
      auto r = paper_from_value(*v);
      return r ? Reading{true, compact(paper_to_value(*r))} : Reading{false, r.error()};
    }
    case Doc::Engagement: {
      auto r = engagement_from_value(*v, engagement_forms);
      return r ? Reading{true, compact(engagement_to_value(*r))} : Reading{false, r.error()};
    }
    case Doc::Preparer: {
      auto r = preparer_from_value(*v);
      return r ? Reading{true, compact(preparer_to_value(*r))} : Reading{false, r.error()};
    }
  }
  return {};
}

// An aggregate whose trailing texts may be left out of a table row; they are then empty strings,
// and an empty text means there is nothing to look for. The order of the members matters, since
// the rows fill them by position.
struct Case {
  const char* what;
  Doc doc;
  std::string text;
  // Refusal of each reader (a text the refusal must hold), or, when both
  // are empty, a read whose stored form holds `kept` (when given).
  std::string text_refusal;
  // Kept apart from text_refusal because the two readers may refuse the same text at different
  // stages and in different words: an array with a value too many is "trailing characters" to one
  // and "fewer elements in array" to the other.
  std::string value_refusal;
  std::string kept;
  std::string gone;  // a text the stored form must not hold
};

// Runs one row through both readers before judging either. An ASSERT in here returns from this
// function only, so the remaining rows of the table still run, and the trace puts the row's name
// on each failure.
void check(const Case& c) {
  SCOPED_TRACE(c.what);
  const Reading t = from_text(c.doc, c.text);
  const Reading v = from_value(c.doc, c.text);
  // `kept` and `gone` are looked up in the text reader's result alone. The comparison with the
  // other reader's result further down extends them to that reader, because both stored forms must
  // be the same text.
  if (c.text_refusal.empty()) {
    // Has to stop the row: after a failed read t.text holds the refusal, and searching it for
    // stored members would only add misleading failures.
    ASSERT_TRUE(t.ok) << t.text;
    if (!c.kept.empty()) {
      EXPECT_NE(t.text.find(c.kept), std::string::npos) << t.text;
    }
    if (!c.gone.empty()) {
      EXPECT_EQ(t.text.find(c.gone), std::string::npos) << t.text;
    }
  } else {
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.text.find(c.text_refusal), std::string::npos) << t.text;
  }
  if (c.value_refusal.empty()) {
    ASSERT_TRUE(v.ok) << v.text;
    EXPECT_EQ(v.text, t.text);  // both readers keep the same values
  } else {
    EXPECT_FALSE(v.ok);
    EXPECT_NE(v.text.find(c.value_refusal), std::string::npos) << v.text;
  }
}

// Counts the innermost empty array as a level: nested(3) is [[[]]]. With 0 the result is an empty
// string, which is no JSON value, so callers need at least 1.
std::string nested(int levels) {
  std::string inner;
  for (int i = 0; i < levels; ++i) inner += "[";
  for (int i = 0; i < levels; ++i) inner += "]";
  return inner;
}

TEST(PaperRecords, ReadFromTextAndFromValueSideBySide) {
  const std::string paper = paper_text(kLine);
  // Cuts from the journals key up to and including the comma before "revision"; the + 1 takes that
  // comma, without which two commas would meet and the text would no longer be JSON. The first
  // match of "journals": is the paper's own member, as the bucket's key of the same name comes
  // later in the text.
  const std::string no_journals = replaced(
      paper, paper.substr(paper.find(R"("journals":)"), paper.find(R"(,"revision")") - paper.find(R"("journals":)") + 1),
      "");
  // Puts the member back as an explicit null. Both spellings must end up as "journals":null, since
  // the paper writes a missing sample as null instead of leaving the key out.
  const std::string null_journals = replaced(no_journals, R"("revision")", R"("journals":null,"revision")");
  // The revision rows stand on both sides of the u32 range: 4294967295 is kept, 4294967296 and -1
  // are refused by value, and 1.0 by type although it is whole. With title and system both
  // missing, the refusal names title, the first in declaration order. The nesting row adds 126
  // levels to the two around the receipt, which makes 128. The array of 8 values fails because
  // revision, the ninth, is required, even though journals before it may be null.
  const Case cases[] = {
      {"journals missing", Doc::Paper, no_journals, "", "", R"("journals":null)"},
      {"journals null", Doc::Paper, null_journals, "", "", R"("journals":null)"},
      {"hint missing is written empty", Doc::Paper, paper, "", "", R"("custom":false,"hint":"","id":"p1")"},
      {"an unknown key is gone after a round trip", Doc::Paper, replaced(paper, R"("title")", R"("note":[1],"title")"),
       "", "", R"("title":"Journals")", R"("note")"},
      {"reference twice", Doc::Paper, replaced(paper, R"("title")", R"("reference":"10.70","title")"),
       "duplicate field `reference` at line 1 column", "request refused", ""},
      {"revision 4294967295", Doc::Paper, replaced(paper, R"("revision":4)", R"("revision":4294967295)"), "", "",
       R"("revision":4294967295)"},
      {"revision 4294967296", Doc::Paper, replaced(paper, R"("revision":4)", R"("revision":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1", "invalid value: integer `4294967296`", ""},
      {"revision -1", Doc::Paper, replaced(paper, R"("revision":4)", R"("revision":-1)"),
       "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32", ""},
      {"revision 1.0", Doc::Paper, replaced(paper, R"("revision":4)", R"("revision":1.0)"),
       "invalid type: floating point `1.0`, expected u32", "invalid type: floating point", ""},
      {"Obtained", Doc::Paper, replaced(paper, R"("obtained")", R"("Obtained")"),
       "unknown variant `Obtained`, expected one of `obtained`, `requested`, `notAvailable`", "unknown variant", ""},
      {"not available", Doc::Paper, replaced(paper, R"("obtained")", R"("not available")"),
       "unknown variant `not available`", "unknown variant", ""},
      {"notAvailable", Doc::Paper, replaced(paper, R"("obtained")", R"("notAvailable")"), "", "",
       R"("listingStatus":"notAvailable")"},
      {"title and system missing names title", Doc::Paper,
       R"({"reference":"r","auditRisk":"","assertions":"","performedOn":"","procedures":[],"revision":0})",
       "missing field `title`", "missing field `title`", ""},
      {"128 levels", Doc::Paper, replaced(paper, R"("routineCount":3)", R"("routineCount":3,"sourceReceipt":)" + nested(126)),
       "recursion limit exceeded", "request refused: recursion limit exceeded", ""},
      {"a byte-order mark", Doc::Paper, "\xEF\xBB\xBF" + paper, "expected value at line 1 column 1", "request refused",
       ""},
      {"trailing characters", Doc::Paper, paper + " x", "trailing characters", "request refused", ""},
      {"positional paper of 8 values", Doc::Paper, R"(["r","t","a","s","p",{"listingStatus":"requested","posters":[],)"
                                                   R"("discussedWith":"","discussedCapacity":"","routineTypes":[],)"
                                                   R"("documentedPolicy":false,"narrativeOverride":""},[],null])",
       "invalid length 8, expected struct Paper with 9 elements", "invalid length 8, expected struct Paper with 9", ""},
  };
  for (const Case& c : cases) check(c);
}

TEST(PaperRecords, TheNestingLimitCountsFromThePapersOutermostObject) {
  // The receipt stands inside the journals object, two levels deep, so 125
  // levels of its own make 127.
  const std::string at_limit =
      replaced(paper_text(kLine), R"("routineCount":3)", R"("routineCount":3,"sourceReceipt":)" + nested(125));
  ASSERT_TRUE(parse_records_paper_json(at_limit)) << parse_records_paper_json(at_limit).error();
  // One level more, 126 + 2 = 128, must be refused. Together with the accepted text above this
  // fixes the limit exactly; either check alone would let it drift in one direction.
  const std::string over =
      replaced(paper_text(kLine), R"("routineCount":3)", R"("routineCount":3,"sourceReceipt":)" + nested(126));
  auto refused = parse_records_paper_json(over);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("recursion limit exceeded"), std::string::npos) << refused.error();
}

TEST(JournalRecords, ReadFromTextAndFromValueSideBySide) {
  // `debit` is raw JSON including its quotes, so 12.5 puts a number into the line and "12.50" in
  // quotes puts a string there. That difference is what the first two rows test.
  auto with_debit = [](std::string_view debit) {
    return paper_text(replaced(std::string(kLine), R"("debit":"12.50")", std::string(R"("debit":)") + std::string(debit)));
  };
  // Replaces the whole default tail, so a row that is about the receipt has to repeat
  // routineCount, or the read would fail on the missing field instead.
  auto with_tail = [](std::string_view tail) { return paper_text(kLine, tail); };
  // Serves twice: with_journal searches for it to find where the journal starts, and rows build
  // new journals upon it. It must therefore match the wording in paper_text character for
  // character. It ends in a comma and leaves the object open, so a row adds the other members and
  // the closing brace.
  const std::string journal_object = R"({"id":"J1","documentNo":"D1","postingDate":"2025-02-28","userId":"u",)";
  // Replaces the one journal, whatever its shape, so that a row can put an array in place of the
  // object.
  auto with_journal = [&](std::string_view journal) {
    std::string p = paper_text(kLine);
    const std::size_t from = p.find(journal_object);
    // Lands on the bracket that closes the journals array, so the replaced range ends with the
    // journal's own closing brace and the array around it stays whole.
    const std::size_t to = p.find(R"(]}],"sourceFileName")");
    p.replace(from, to - from, journal);
    return p;
  };
  // The eight required values of a line in declaration order, with debit 1 and credit 0. No ninth
  // value is given, so the line has no provenance.
  const std::string line_array = R"(["2025-02-28","GJ","D1","1000","x","u","1","0"])";
  // Amounts are read from strings only: 1e3 in quotes becomes 1000, while an empty string and abc
  // are refused. The receipt has no schema, yet a key repeated inside it is still refused, and its
  // 2.0 is not shortened to 2. A journal array may stop after eight values; seven are too few, and
  // in the row with ten the ninth is a valid null, so the refusal comes from the tenth. An empty
  // provenance object is kept as {}, whereas a null comment is refused because comment is a
  // required text.
  const Case cases[] = {
      {"debit 12.5 as a number", Doc::Paper, with_debit("12.5"),
       "invalid type: floating point `12.5`, expected a Decimal type representing a fixed-point number at line 1",
       "invalid type: floating point `12.5`, expected a Decimal type representing a fixed-point number", ""},
      {"debit 12.50 kept at its scale", Doc::Paper, with_debit(R"("12.50")"), "", "", R"("debit":"12.50")"},
      {"debit 1e3 written plain", Doc::Paper, with_debit(R"("1e3")"), "", "", R"("debit":"1000")"},
      {"debit empty", Doc::Paper, with_debit(R"("")"), "invalid value: string \"\", expected a Decimal",
       "invalid value: string \"\"", ""},
      {"debit abc", Doc::Paper, with_debit(R"("abc")"), "invalid value: string \"abc\"", "invalid value", ""},
      {"routineCount -1", Doc::Paper, with_tail(R"("routineCount":-1)"), "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`", ""},
      {"routineCount 4294967296", Doc::Paper, with_tail(R"("routineCount":4294967296)"),
       "invalid value: integer `4294967296`", "invalid value", ""},
      {"routineCount 2.0", Doc::Paper, with_tail(R"("routineCount":2.0)"), "invalid type: floating point `2.0`",
       "invalid type: floating point", ""},
      {"receipt keys z, a come back a, z", Doc::Paper, with_tail(R"("routineCount":3,"sourceReceipt":{"z":1,"a":[2.0,null]})"),
       "", "", R"("sourceReceipt":{"a":[2.0,null],"z":1})"},
      {"a key repeated inside the receipt", Doc::Paper,
       with_tail(R"("routineCount":3,"sourceReceipt":{"rows":1,"rows":2})"), "duplicate field `rows`",
       "request refused", ""},
      {"receipt null is none", Doc::Paper, with_tail(R"("routineCount":3,"sourceReceipt":null)"), "", "", "",
       "sourceReceipt"},
      {"journal of 8 values has no provenance", Doc::Paper,
       with_journal(R"(["J1","D1","2025-02-28","u",[)" + line_array + R"(],true,["t"],"c"])"), "", "",
       R"("balanced":true,"comment":"c","documentNo":"D1","id":"J1","lines":[{"accountNo":"1000","credit":"0",)"
       R"("debit":"1","description":"x","documentNo":"D1","postingDate":"2025-02-28","sourceCode":"GJ","userId":"u"}],)"
       R"("postingDate":"2025-02-28","ticks":["t"],"userId":"u"})"},
      {"journal of 7 values", Doc::Paper, with_journal(R"(["J1","D1","2025-02-28","u",[],true,["t"]])"),
       "invalid length 7, expected struct Journal with 9 elements", "invalid length 7, expected struct Journal", ""},
      {"journal of 10 values", Doc::Paper, with_journal(R"(["J1","D1","2025-02-28","u",[],true,[],"c",null,1])"),
       "trailing characters", "fewer elements in array", ""},
      {"journal sourceProvenance {} kept", Doc::Paper,
       with_journal(journal_object + R"("lines":[],"balanced":false,"ticks":[],"comment":"","sourceProvenance":{}})"),
       "", "", R"("sourceProvenance":{},"ticks":[])"},
      {"journal comment null", Doc::Paper,
       with_journal(journal_object + R"("lines":[],"balanced":false,"ticks":[],"comment":null})"),
       "invalid type: null, expected a string", "invalid type: null", ""},
      {"comment twice in a journal", Doc::Paper,
       with_journal(journal_object + R"("lines":[],"balanced":false,"ticks":[],"comment":"a","comment":"a"})"),
       "duplicate field `comment`", "request refused", ""},
  };
  for (const Case& c : cases) check(c);
}

TEST(ProvenanceRecords, ReadFromTextAndFromValueSideBySide) {
  auto with = [](std::string_view provenance) { return paper_text(line_with_provenance(provenance)); };
  // Deliberately unfinished: it ends after the colon of signedAmountCents. A row appends the
  // number and two closing braces, the first for this record and the second for the provenance
  // object around it.
  const std::string flat = R"({"documentNo":"D1","entryNo":"7","namespaceValues":[],"signedAmountCents":)";
  // The amounts go to the edges of a signed 64-bit integer: -9223372036854775808 is kept to the
  // last digit, and 9223372036854775808, one above the largest value, is refused. An empty
  // continuationRows is left out on writing, but null is refused because it is not a list. A
  // missing userId is written as null, while postingUserId keeps its three states apart: left out,
  // null and text. In the array form the paired record has five places, so an array of four leaves
  // postingUserId out.
  const Case cases[] = {
      {"sourceProvenance {} kept", Doc::Paper, with("{}"), "", "", R"("sourceProvenance":{},"userId":"u")"},
      {"sourceProvenance null is none", Doc::Paper, with("null"), "", "", "", "sourceProvenance"},
      {"continuationRows null", Doc::Paper, with(R"({"continuationRows":null})"),
       "invalid type: null, expected a sequence", "invalid type: null", ""},
      {"continuationRows empty left out", Doc::Paper, with(R"({"continuationRows":[],"originalDate":null})"), "", "",
       R"("sourceProvenance":{})"},
      {"sourceRow 12.0", Doc::Paper, with(R"({"sourceRow":12.0})"), "invalid type: floating point `12.0`, expected u32",
       "invalid type: floating point", ""},
      {"sourceRow 4294967295", Doc::Paper, with(R"({"sourceRow":4294967295})"), "", "", R"({"sourceRow":4294967295})"},
      {"signedAmountCents -9223372036854775808", Doc::Paper,
       with(R"({"flatRegisterEvidence":)" + flat + R"(-9223372036854775808}})"), "", "",
       R"({"flatRegisterEvidence":{"documentNo":"D1","documentType":null,"entryNo":"7","namespaceValues":[],)"
       R"("reportedCreditCents":null,"reportedDebitCents":null,"signedAmountCents":-9223372036854775808,)"
       R"("sourceCode":null,"userId":null}})"},
      {"signedAmountCents 9223372036854775808", Doc::Paper,
       with(R"({"flatRegisterEvidence":)" + flat + R"(9223372036854775808}})"),
       "invalid value: integer `9223372036854775808`, expected i64", "invalid value", ""},
      {"signedAmountCents 100.5", Doc::Paper, with(R"({"flatRegisterEvidence":)" + flat + R"(100.5}})"),
       "invalid type: floating point `100.5`, expected i64", "invalid type", ""},
      {"namespaceValues missing", Doc::Paper, with(R"({"flatRegisterEvidence":{"documentNo":"D1","entryNo":"7"}})"),
       "missing field `namespaceValues`", "missing field `namespaceValues`", ""},
      {"postingUserId left out, userId written null", Doc::Paper,
       with(R"({"companionEvidence":{"sourceRow":3,"batchId":"B","contraAccount":"9000"}})"), "", "",
       R"({"companionEvidence":{"batchId":"B","contraAccount":"9000","sourceRow":3,"userId":null}})"},
      {"postingUserId null kept null", Doc::Paper,
       with(R"({"companionEvidence":{"sourceRow":3,"batchId":"B","contraAccount":"9000","postingUserId":null}})"), "",
       "", R"("postingUserId":null,"sourceRow":3)"},
      {"postingUserId text kept", Doc::Paper,
       with(R"({"companionEvidence":[3,"B","u1","9000","poster"]})"), "", "",
       R"({"companionEvidence":{"batchId":"B","contraAccount":"9000","postingUserId":"poster","sourceRow":3,"userId":"u1"}})"},
      {"two evidence records on one line kept", Doc::Paper,
       with(R"({"companionEvidence":[3,"B",null,"9000"],"hierarchicalEvidence":{"batchNumber":"1","entryNumber":"2",)"
            R"("postingDate":"2025-02-28"}})"),
       "", "",
       R"({"companionEvidence":{"batchId":"B","contraAccount":"9000","sourceRow":3,"userId":null},)"
       R"("hierarchicalEvidence":{"batchNumber":"1","documentDate":null,"entryNumber":"2","postingDate":"2025-02-28"}})"},
  };
  for (const Case& c : cases) check(c);
}

TEST(EngagementRecords, ReadFromTextAndFromValueSideBySide) {
  const std::string e(kEngagement);
  // An engagement in array form, with its materiality and preparer as arrays too, in declaration
  // order. The ninth value, the year-end confirmation, is missing. The closing ,2] occurs once,
  // which lets the rows below shorten or lengthen the array by replacing it.
  const std::string array8 =
      R"(["Acme","2025-02-28","ifrsForSmes","xero",["1","2","3","<10.60>"],["AB","Ann"],"2025-03-01",2])";
  // Variant names are matched with their case, so IFRS and Xero are refused where ifrs and xero
  // are read. An amount given as a number is refused even when it is whole. The array of ten puts
  // [true] in the confirmation's place, so the refusal comes from the extra tenth value. A
  // confirmation without a note gets an empty one, and a confirmation of null is left out of the
  // stored form, unlike the paper's journals.
  const Case cases[] = {
      {"IFRS", Doc::Engagement, replaced(e, R"("ifrs")", R"("IFRS")"),
       "unknown variant `IFRS`, expected `ifrsForSmes` or `ifrs`", "unknown variant `IFRS`", ""},
      {"Xero", Doc::Engagement, replaced(e, R"("sage")", R"("Xero")"),
       "unknown variant `Xero`, expected one of `businessCentral`, `sage`, `pastel`, `xero`, `other`",
       "unknown variant `Xero`", ""},
      {"overall the number 250000", Doc::Engagement, replaced(e, R"("250000.00")", "250000"),
       "invalid type: integer `250000`, expected a Decimal type representing a fixed-point number",
       "invalid type: integer `250000`", ""},
      {"overall 250000.00 kept, 1.25e4 written plain", Doc::Engagement, e, "", "",
       R"({"clearlyTrivial":"12500","overall":"250000.00","performance":"187500","workingPaperRef":"<10.60>"})"},
      {"clientName twice", Doc::Engagement, replaced(e, R"("yearEnd")", R"("clientName":"Acme","yearEnd")"),
       "duplicate field `clientName`", "request refused", ""},
      {"preparedOn missing", Doc::Engagement, replaced(e, R"("preparedOn":"2025-03-01",)", ""),
       "missing field `preparedOn`", "missing field `preparedOn`", ""},
      {"an array of 8 values has no confirmation", Doc::Engagement, array8, "", "",
       R"({"accountingSystem":"xero","clientName":"Acme","framework":"ifrsForSmes","materiality":{"clearlyTrivial":"3",)"
       R"("overall":"1","performance":"2","workingPaperRef":"<10.60>"},"preparedOn":"2025-03-01","preparer":)"
       R"({"fullName":"Ann","initials":"AB"},"revision":2,"yearEnd":"2025-02-28"})"},
      {"an array of 7 values", Doc::Engagement, replaced(array8, R"(,2])", "]"),
       "invalid length 7, expected struct Engagement with 9 elements",
       "invalid length 7, expected struct Engagement with 9 elements", ""},
      {"an array of 10 values", Doc::Engagement, replaced(array8, R"(,2])", R"(,2,[true],1])"), "trailing characters",
       "fewer elements in array", ""},
      {"a confirmation without note", Doc::Engagement,
       replaced(e, R"("revision":0)", R"("revision":0,"yearEndConfirmation":{"confirmedNonMonthEnd":true})"), "", "",
       R"("yearEndConfirmation":{"confirmedNonMonthEnd":true,"note":""})"},
      {"confirmation null is left out", Doc::Engagement,
       replaced(e, R"("revision":0)", R"("revision":0,"yearEndConfirmation":null)"), "", "", "", "yearEndConfirmation"},
      {"preparer empty texts", Doc::Preparer, R"({"initials":"","fullName":""})", "", "",
       R"({"fullName":"","initials":""})"},
      {"preparer as an array", Doc::Preparer, R"(["AB","Ann Bee"])", "", "", R"({"fullName":"Ann Bee","initials":"AB"})"},
      {"preparer of one value", Doc::Preparer, R"(["AB"])", "invalid length 1, expected struct Preparer with 2 elements",
       "invalid length 1, expected struct Preparer with 2 elements", ""},
      {"preparer with a BOM", Doc::Preparer, "\xEF\xBB\xBF{\"initials\":\"\",\"fullName\":\"\"}", "expected value",
       "request refused", ""},
  };
  for (const Case& c : cases) check(c);
}

// The stored file byte for byte, the reply in declaration order, and each
// record read back equal from both.
TEST(StoredForms, KeysInByteOrderRepliesInDeclarationOrder) {
  // The input gives sourceRow before continuationRows and the receipt's z before a. Neither pair
  // is in byte order, so the stored form and the reply below can show where sorting takes place
  // and where it does not.
  auto paper = parse_records_paper_json(paper_text(line_with_provenance(R"({"sourceRow":5,"continuationRows":[6]})"),
                                                   R"("routineCount":3,"sourceReceipt":{"z":true,"a":"x"})"));
  ASSERT_TRUE(paper) << paper.error();
  json::TextWriter pretty;
  pretty.value(paper_to_value(*paper));
  const std::string stored = *std::move(pretty).finish();
  // Compares the entire file, so indentation, empty lists on one line and the lack of a final line
  // break are fixed along with the key order. The hint appears although the input has none, and
  // continuationRows now stands before sourceRow.
  EXPECT_EQ(stored, R"({
  "assertions": "Occurrence",
  "auditRisk": "Override",
  "journals": {
    "buckets": [
      {
        "bucket": "material",
        "journals": [
          {
            "balanced": true,
            "comment": "",
            "documentNo": "D1",
            "id": "J1",
            "lines": [
              {
                "accountNo": "1000",
                "credit": "0",
                "debit": "12.50",
                "description": "x",
                "documentNo": "D1",
                "postingDate": "2025-02-28",
                "sourceCode": "GJ",
                "sourceProvenance": {
                  "continuationRows": [
                    6
                  ],
                  "sourceRow": 5
                },
                "userId": "u"
              }
            ],
            "postingDate": "2025-02-28",
            "ticks": [
              "a"
            ],
            "userId": "u"
          }
        ]
      }
    ],
    "importedAt": "2025-03-01",
    "routineCount": 3,
    "sourceFileName": "s.json",
    "sourceReceipt": {
      "a": "x",
      "z": true
    }
  },
  "performedOn": "2025-03-01",
  "procedures": [
    {
      "custom": false,
      "hint": "",
      "id": "p1",
      "response": "",
      "scope": "perDocument",
      "source": "ISA 240",
      "wording": "w"
    }
  ],
  "reference": "10.70",
  "revision": 4,
  "system": {
    "discussedCapacity": "",
    "discussedWith": "",
    "documentedPolicy": true,
    "listingStatus": "obtained",
    "narrativeOverride": "",
    "posters": [],
    "routineTypes": []
  },
  "title": "Journals"
})");
  auto reply = paper_reply_text(*paper);
  ASSERT_TRUE(reply);
  // Here the keys follow the schemas, so sourceRow comes before continuationRows again. The
  // receipt's a still stands before z: it is held as a raw value whose object keys are already
  // sorted, and the order of the input is gone by then.
  EXPECT_EQ(*reply,
            R"({"reference":"10.70","title":"Journals","auditRisk":"Override","assertions":"Occurrence",)"
            R"("performedOn":"2025-03-01","system":{"listingStatus":"obtained","posters":[],"discussedWith":"",)"
            R"("discussedCapacity":"","routineTypes":[],"documentedPolicy":true,"narrativeOverride":""},)"
            R"("procedures":[{"id":"p1","wording":"w","source":"ISA 240","scope":"perDocument","response":"",)"
            R"("custom":false,"hint":""}],"journals":{"buckets":[{"bucket":"material","journals":[{"id":"J1",)"
            R"("documentNo":"D1","postingDate":"2025-02-28","userId":"u","lines":[{"postingDate":"2025-02-28",)"
            R"("sourceCode":"GJ","documentNo":"D1","accountNo":"1000","description":"x","userId":"u",)"
            R"("debit":"12.50","credit":"0","sourceProvenance":{"sourceRow":5,"continuationRows":[6]}}],)"
            R"("balanced":true,"ticks":["a"],"comment":""}]}],"sourceFileName":"s.json","importedAt":"2025-03-01",)"
            R"("routineCount":3,"sourceReceipt":{"a":"x","z":true}},"revision":4})");
  // Both forms read back equal.
  auto from_stored = parse_records_paper_json(stored);
  ASSERT_TRUE(from_stored) << from_stored.error();
  EXPECT_EQ(*from_stored, *paper);
  // The reply is parsed strictly and read as a page argument, while the stored text above went
  // through the file reader. Between them the two checks cover both ways in, and equality takes in
  // the receipt as well.
  auto from_reply = paper_from_value(*json::read_strict_json_value(*reply));
  ASSERT_TRUE(from_reply) << from_reply.error();
  EXPECT_EQ(*from_reply, *paper);

  // The note is given before confirmedNonMonthEnd, the reverse of both outward forms, so neither
  // expected text can come from merely copying the input order.
  auto engagement = read_engagement_text(
      replaced(std::string(kEngagement), R"("revision":0)",
               R"("revision":0,"yearEndConfirmation":{"note":"52 weeks","confirmedNonMonthEnd":true})"), engagement_forms);
  ASSERT_TRUE(engagement) << engagement.error();
  json::TextWriter stored_engagement;
  stored_engagement.value(engagement_to_value(*engagement));
  const std::string engagement_file = *std::move(stored_engagement).finish();
  // A key that is the beginning of another sorts first, hence yearEnd before yearEndConfirmation.
  // The amount given as 1.25e4 is stored as 12500, while 250000.00 keeps its decimals.
  EXPECT_EQ(engagement_file, R"({
  "accountingSystem": "sage",
  "clientName": "Acme",
  "framework": "ifrs",
  "materiality": {
    "clearlyTrivial": "12500",
    "overall": "250000.00",
    "performance": "187500",
    "workingPaperRef": "<10.60>"
  },
  "preparedOn": "2025-03-01",
  "preparer": {
    "fullName": "Ann Bee",
    "initials": "AB"
  },
  "revision": 0,
  "yearEnd": "2025-02-28",
  "yearEndConfirmation": {
    "confirmedNonMonthEnd": true,
    "note": "52 weeks"
  }
})");
  auto engagement_reply = engagement_reply_text(*engagement);
  ASSERT_TRUE(engagement_reply);
  // The confirmation closes the reply because it is the last member declared, and its own keys
  // follow their declaration as well. The amounts are spelled as in the stored file.
  EXPECT_EQ(*engagement_reply,
            R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":"ifrs","accountingSystem":"sage",)"
            R"("materiality":{"overall":"250000.00","performance":"187500","clearlyTrivial":"12500",)"
            R"("workingPaperRef":"<10.60>"},"preparer":{"initials":"AB","fullName":"Ann Bee"},)"
            R"("preparedOn":"2025-03-01","revision":0,"yearEndConfirmation":{"confirmedNonMonthEnd":true,)"
            R"("note":"52 weeks"}})");
  auto back = read_engagement_text(engagement_file, engagement_forms);
  ASSERT_TRUE(back) << back.error();
  // The first record was read from 1.25e4 and this one from 12500, so equality also shows that
  // rewriting the amount did not change it.
  EXPECT_EQ(*back, *engagement);
  // Has to be read with the same engagement_forms as the first record, since that argument decides
  // in which forms the accounting system is accepted.
  auto back_from_reply = engagement_from_value(*json::read_strict_json_value(*engagement_reply), engagement_forms);
  ASSERT_TRUE(back_from_reply) << back_from_reply.error();
  EXPECT_EQ(*back_from_reply, *engagement);

  const Preparer preparer{"AB", "Ann Bee"};
  EXPECT_EQ(*preparer_reply_text(preparer), R"({"initials":"AB","fullName":"Ann Bee"})");
  // Goes from record to value and back with no text in between, so it tests the value writer and
  // the value reader without the JSON parser.
  auto preparer_back = preparer_from_value(preparer_to_value(preparer));
  ASSERT_TRUE(preparer_back);
  EXPECT_EQ(*preparer_back, preparer);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
#pragma GCC diagnostic pop
