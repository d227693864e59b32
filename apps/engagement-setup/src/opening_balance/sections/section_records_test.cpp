/*
 * Checks that each setup-paper section decodes from its stored form and from the form the page
 * sends, writes back to exact expected text, and refuses malformed input with words. Fixture texts
 * are edited by string replacement, and `read_each_way` runs each edited text through three
 * decoders that must agree, then hands back one `Outcome`. The round-trip tests compare both
 * written forms and histories against the fixtures. The decoding table and the missing-member
 * table share `Outcome`: the first looks at the reply text, the second at which member the refusal
 * names. The last tests fix what equality means, with maps compared without regard to order and
 * lists compared in order.
 */
#include "opening_balance/sections/section_forms.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "opening_balance/sections/section_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = fixtures;

// Parses test text that is meant to be valid JSON. A text that fails marks the test as failed but
// does not stop it: the caller gets a default `json::Value` and goes on, so later failures in the
// same test may only be consequences of this one.
json::Value parsed(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// The text with one piece replaced; the piece must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced, so a pattern that occurs more than once has to carry
  // enough of its surroundings to pick the right one.
  const auto at = text.find(from);
  // Without this check a pattern that no longer matches the fixture would leave the text
  // unchanged, and a case expecting acceptance could pass without testing its edit.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// What reading one record from text gives: its reply text, or the refusal.
struct Outcome {
  // Set when the text was read and written back. When it is nullopt, `refusal` holds the words of
  // the parse or of the record reader. If only the writing failed, both are empty.
  std::optional<std::string> reply;
  std::string refusal;
};

// Reads the text by each of the three ways a record arrives (the stored
// file's value, the save argument's value, straight from the text), which
// must agree, and writes the record back in the reply form.
template <class T>
Outcome read_each_way(const std::string& text) {
  // A text the strict parse refuses ends here with the parser's own words. The three record
  // readers are then not compared, so a refused case does not by itself show which layer refused
  // it.
  auto value = json::read_strict_json_value(text);
  if (!value) return {std::nullopt, value.error()};
  // The first two readers share one parsed value, while the third starts again from the raw text.
  // It has to reach the same result without the parsed value, including for extra, repeated and
  // missing members.
  auto from_file = records::read_record<T>(*value);
  auto from_argument = records::read_record_from_value<T>(*value);
  auto from_text = records::read_record_from_text<T>(text);
  // Agreement covers whether the text is accepted and, further down, the record itself. The words
  // of a refusal may differ between the readers, as nothing compares them.
  EXPECT_EQ(from_file.has_value(), from_argument.has_value()) << text;
  EXPECT_EQ(from_file.has_value(), from_text.has_value()) << text;
  if (!from_file) {
    EXPECT_FALSE(from_file.error().empty());
    // The refusal handed on is that of the stored-file reader, so tests that look inside the words
    // are checking `read_record`, not the other two.
    return {std::nullopt, from_file.error()};
  }
  // `EXPECT_EQ` above does not stop the function, so the readers may still disagree here. The
  // guard keeps an empty result from being dereferenced after that failure has been recorded.
  if (from_argument) {
    EXPECT_EQ(*from_argument, *from_file) << text;
  }
  if (from_text) {
    EXPECT_EQ(*from_text, *from_file) << text;
  }
  // One record is enough for the reply, as the other two have just been compared with it.
  auto reply = write_section_json(*from_file);
  EXPECT_TRUE(reply.has_value());
  return {reply ? std::optional<std::string>(*reply) : std::nullopt, {}};
}

using Reader = std::function<Outcome(const std::string&)>;

// ---- Each family read and written back --------------------------------------------

// Reads the file form and writes it back in both forms.
template <class T>
void expect_both_forms(const std::string& file_text, const std::string& reply_text) {
  // `T` appears in no parameter, so each caller has to name it. The `ASSERT` lines return from
  // this helper only, and the calling test carries on after it.
  const json::Value file_value = parsed(file_text);
  auto current = read_current_section<T>(file_value);
  // Two layers are checked. The outer one says whether decoding succeeded, the inner one whether
  // there was a record at all, since a JSON null decodes successfully to none.
  ASSERT_TRUE(current.has_value()) << current.error();
  ASSERT_TRUE(current->has_value());
  const T& record = **current;
  // The comparison is byte for byte, so the fixture must be compact and have its members and map
  // keys in the order the writer gives them. A fixture that is merely equivalent JSON would fail
  // here.
  EXPECT_EQ(json::to_compact_text(section_to_value(record)).value(), file_text);
  EXPECT_EQ(write_section_json(record).value(), reply_text);

  // The reply form, as the page sends it back, reads to the same record.
  auto decoded = decode_current_section<T>(parsed(reply_text));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(**decoded, record);
  // An optional string is compared with a plain one, so this fails both when the text is refused
  // and when the reply differs. It also shows that the reply form is stable: read and written
  // again, it gives the same bytes.
  EXPECT_EQ(read_each_way<T>(reply_text).reply, reply_text);

  // A history of it, in both places and both forms.
  const std::string history_file = "[" + file_text + "," + file_text + "]";
  auto history = read_section_history<T>(parsed(history_file));
  ASSERT_TRUE(history.has_value()) << history.error();
  // The size is asserted rather than expected because the next line indexes the second entry.
  ASSERT_EQ(history->size(), 2u);
  EXPECT_EQ((*history)[1], record);
  EXPECT_EQ(json::to_compact_text(section_history_to_value(*history)).value(), history_file);
  EXPECT_EQ(write_section_history_json(*history).value(),
            "[" + reply_text + "," + reply_text + "]");
  // This reader is given the file form, whereas the single record above went to it in the reply
  // form. The save-argument side therefore has to accept both.
  auto decoded_history = decode_section_history<T>(parsed(history_file));
  ASSERT_TRUE(decoded_history.has_value());
  EXPECT_EQ(*decoded_history, *history);
}

TEST(SectionRecords, MappingPaperInBothForms) {
  expect_both_forms<MappingPaper>(fx::kMappingFile, fx::kMappingReply);
}

TEST(SectionRecords, MovementPaperInBothForms) {
  expect_both_forms<MovementPaper>(fx::kMovementFile, fx::kMovementReply);
}

TEST(SectionRecords, ExplanationPaperInBothForms) {
  expect_both_forms<ExplanationPaper>(fx::kExplanationFile, fx::kExplanationReply);
}

TEST(SectionRecords, ProcedurePaperInBothForms) {
  expect_both_forms<ProcedurePaper>(fx::kProcedureFile, fx::kProcedureReply);
}

// Besides the shared round trip, the closing paper has named functions of its own. They are held
// to the same fixture texts, so the named functions and the templates cannot drift apart
// unnoticed.
TEST(SectionRecords, ClosingPaperInBothForms) {
  expect_both_forms<ClosingPaper>(fx::kClosingFile, fx::kClosingReply);

  // The closing paper's own names for the same forms.
  auto paper = read_closing_paper(parsed(fx::kClosingFile));
  ASSERT_TRUE(paper.has_value() && paper->has_value());
  EXPECT_EQ(json::to_compact_text(closing_paper_to_value(**paper)).value(), fx::kClosingFile);
  EXPECT_EQ(write_closing_paper_json(**paper).value(), fx::kClosingReply);
  auto decoded = decode_closing_paper(parsed(fx::kClosingReply));
  ASSERT_TRUE(decoded.has_value() && decoded->has_value());
  EXPECT_EQ(**decoded, **paper);
  // A history of one entry is the smallest that still shows the brackets being written, and here
  // without a separating comma.
  auto history = read_closing_history(parsed("[" + fx::kClosingFile + "]"));
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(json::to_compact_text(closing_history_to_value(*history)).value(),
            "[" + fx::kClosingFile + "]");
  EXPECT_EQ(write_closing_history_json(*history).value(), "[" + fx::kClosingReply + "]");
  // Here the history goes to the argument reader in the reply form, which `expect_both_forms` does
  // not do: it hands that reader the file form.
  auto decoded_history = decode_closing_history(parsed("[" + fx::kClosingReply + "]"));
  ASSERT_TRUE(decoded_history.has_value());
  EXPECT_EQ(*decoded_history, *history);
}

// Journal reviews are a map from a key to a review, not a single record, so they cannot go through
// `expect_both_forms`. There is also no inner optional: the decoded result is the map itself.
TEST(SectionRecords, JournalReviewsInBothForms) {
  auto reviews = read_journal_reviews(parsed(fx::kJournalReviewsFile));
  ASSERT_TRUE(reviews.has_value()) << reviews.error();
  ASSERT_EQ(reviews->size(), 1u);
  EXPECT_EQ(json::to_compact_text(journal_reviews_to_value(*reviews)).value(),
            fx::kJournalReviewsFile);
  EXPECT_EQ(write_journal_reviews_json(*reviews).value(), fx::kJournalReviewsReply);

  auto decoded = decode_journal_reviews(parsed(fx::kJournalReviewsReply));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, *reviews);
  // The map has no record type to select a reader by, so the codec is passed explicitly to read
  // straight from the text.
  auto direct = records::read_from_text(journal_reviews_codec, fx::kJournalReviewsReply);
  ASSERT_TRUE(direct.has_value()) << direct.error();
  EXPECT_EQ(*direct, *reviews);

  // The first entry is an empty set of reviews. It must survive as an entry of its own, so the
  // history has size 2 and the fixture's reviews sit at index 1.
  const std::string history_text = "[{}," + fx::kJournalReviewsFile + "]";
  // Both readers go through the same checks. The braced list compiles only while the two have the
  // same type, so changing the signature of one means changing the other or splitting this loop.
  for (auto read : {read_journal_review_history, decode_journal_review_history}) {
    auto history = read(parsed(history_text));
    ASSERT_TRUE(history.has_value()) << history.error();
    ASSERT_EQ(history->size(), 2u);
    EXPECT_TRUE((*history)[0].empty());
    EXPECT_EQ((*history)[1], *reviews);
  }
}

// ---- The section keys -------------------------------------------------------------

TEST(SectionRecords, CurrentSectionNullIsNoneHistoryNullRefused) {
  // Null under a current section's key means that there is no such section: the read succeeds and
  // the inner optional is empty. Code that checks only the outer result would go on to dereference
  // nothing.
  const json::Value null_value(nullptr);
  auto closing = read_closing_paper(null_value);
  ASSERT_TRUE(closing.has_value());
  EXPECT_FALSE(closing->has_value());
  auto decoded = decode_closing_paper(null_value);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->has_value());
  auto mapping = read_current_section<MappingPaper>(null_value);
  ASSERT_TRUE(mapping.has_value());
  EXPECT_FALSE(mapping->has_value());

  // A history has no such empty state. Null in its place is refused, and an empty history has to
  // be written as an empty list or it will not read back.
  EXPECT_FALSE(read_closing_history(null_value).has_value());
  EXPECT_FALSE(decode_closing_history(null_value).has_value());
  EXPECT_FALSE(read_section_history<ProcedurePaper>(null_value).has_value());
  EXPECT_FALSE(read_journal_reviews(null_value).has_value());
  EXPECT_FALSE(decode_journal_reviews(null_value).has_value());
  EXPECT_FALSE(read_journal_review_history(null_value).has_value());
  // Null is also refused as an entry, so the rule that null means none holds only for the current
  // section and not for the records inside a history.
  EXPECT_FALSE(read_journal_review_history(parsed("[null]")).has_value());
  EXPECT_FALSE(read_closing_history(parsed("[null]")).has_value());

  // A current section that is neither a record nor null.
  EXPECT_FALSE(read_closing_paper(parsed("\"closing\"")).has_value());
  // An empty array is neither null nor a record, so it must not be taken for an absent section.
  EXPECT_FALSE(decode_current_section<MovementPaper>(parsed("[]")).has_value());
}

// ---- Decoding: value and outcome ----------------------------------------------------

const std::string kAfsWithout = replaced(fx::kAfsReply, R"(,"versionConfirmed":true)", "");
// The expected reply for two inputs: the object that leaves the flag out and the array that stops
// after eight values. The default of false is written out explicitly, so the reply differs from
// the input.
const std::string kAfsFalse = replaced(fx::kAfsReply, R"("versionConfirmed":true)",
                                       R"("versionConfirmed":false)");

// The revision is raw JSON text, not a number, so the spelling reaches the reader untouched:
// `1e3`, `3.0`, a quoted `"3"` or a value beyond 64 bits.
std::string closing_with_revision(const std::string& revision) {
  return replaced(fx::kClosingReply, R"("revision":3)", R"("revision":)" + revision);
}

// One journal review (the fixture's, without `precisionVersion`) with the
// member text put first.
std::string review_with(const std::string& member) {
  // Only the length of this prefix is used, and nothing checks that the fixture really starts with
  // it. It is 38 characters long, so `substr` begins right after `"precisionVersion":1,`. If the
  // fixture's first key or first member changes, this text has to change with it.
  const std::string head = R"({"allocation:1":{"precisionVersion":1,)";
  const std::string& all = fx::kJournalReviewsReply;
  // The 2 taken off the length are the closing braces of the review and of the map around it, and
  // one brace is put back for the review. `member` must be empty or end in a comma, because the
  // fixture's next member follows it directly.
  return "{" + member + all.substr(head.size(), all.size() - head.size() - 2) + "}";
}

// The base text of the journal cases, with no `precisionVersion` at all. It is also the expected
// reply when that member is given as null, because none is left out when written.
const std::string kReviewReply = review_with("");

// One row of the decoding table. `read` hides the record type behind a common signature, which
// lets cases for different records sit in one vector.
struct Case {
  const char* name;
  Reader read;
  std::string input;
  std::optional<std::string> expected;  // the reply text; nullopt: refused
};

// Builds the whole table of inputs and expected replies. Where the two texts differ, the
// difference is the rule under test, such as a default filled in, an empty value left out or keys
// put in order. Where they are the same, the value must be kept exactly as it came.
std::vector<Case> decoding_cases() {
  // Revisions are unsigned 64-bit whole numbers: 18446744073709551615 (2^64 - 1) is kept digit for
  // digit and one more is refused. `3.0` and `1e3` are refused too, although their values are
  // whole, so the spelling counts as well as the value. Revision 0 is accepted when read.
  const Reader closing = read_each_way<ClosingPaper>;
  // `versionConfirmed` may be missing, which gives false, but it may not be null. In the array
  // form it is the ninth and last value, so eight values are accepted and seven are refused.
  const Reader afs = read_each_way<AfsInput>;
  // `profitPortions`, `profitOwnership` and `accountClasses` may be missing and are left out when
  // empty, yet null is refused for each. `equityEvidence` is required and is written even as `{}`.
  // `reportOnly` may be missing from the object form, but the array form needs all eighteen
  // values, so seventeen are refused.
  const Reader basis = read_each_way<BasisReview>;
  // Absent optionals are written in two ways. `precisionVersion`, `priorBinding` and
  // `explanationKey` disappear, while `retainedDestination` and `adjustment` come out as null.
  // `destinations` may be missing or empty, but not null. `precisionVersion` refuses 4294967296
  // (2^32), so its range is narrower than a revision's. `units` is kept as given, so `Thousands`
  // is not turned into lower case.
  const Reader journal = read_each_way<JournalReview>;
  // A missing `additional` is written as an empty list, but null is refused. A missing
  // `confirmationKey` is written as null. Unlike the closing paper, this one is refused as an
  // array.
  const Reader procedure = read_each_way<ProcedurePaper>;
  // `treatment` may be missing or null, and both are written as null. The array form is refused
  // even with one value for each member.
  const Reader movement = read_each_way<MovementDecision>;
  const Reader mapping_group = read_each_way<MappingGroup>;
  const Reader mapping = read_each_way<MappingPaper>;
  // Null for `evidence`, `draftAmounts` or `needsEvidence` means none and is left out when
  // written. An empty `draftAmounts` is something else: `{}` is kept, so having no draft amounts
  // and having an empty set of them must stay distinct.
  const Reader explanation = read_each_way<ExplanationDecision>;
  // `allocated` is the one optional member tried here, and null for it is left out of the reply.
  // `incomeStatement` has no default, so leaving it out is refused instead of being read as false.
  const Reader member = read_each_way<ExplanationMember>;
  const Reader processed = read_each_way<Processed>;
  const Reader conclusion = read_each_way<ProcedureConclusion>;

  // Serves as an input and as the expected reply. Text with these members set to null must come
  // back unchanged, and text without them must come back as this.
  const std::string kClosingNulls =
      replaced(replaced(fx::kClosingReply,
                        R"("manualProfit":{"amount":"-5","period":"2024-02-29","reference":"Board pack"})",
                        R"("manualProfit":null)"),
               R"("confirmationKey":"[\"opening-balance-closing-basis-v1\"]")",
               R"("confirmationKey":null)");
  // The last replacement removes `reportOnly` from inside a review, as the closing paper has no
  // such member itself. Only the first review that ends with it loses it. All three removed
  // members must come back as null.
  const std::string kClosingMissing =
      replaced(replaced(replaced(kClosingNulls, R"("manualProfit":null,)", ""),
                        R"(,"confirmationKey":null)", ""),
               R"(,"reportOnly":null})", "}");

  // Each replacement empties one of the members that the writer may leave out. `equityEvidence`
  // keeps its entry, so the null case for it further down still finds its text.
  const std::string kEmptyReview = replaced(
      replaced(replaced(fx::kPriorReviewReply,
                        R"("profitPortions":{"aa:TB:7":{"amount":"-40.00","evidence":"Ledger"}},)",
                        R"("profitPortions":{},)"),
               R"("profitOwnership":[{"summaryRowId":"aa:TB:8","detailRowIds":["aa:TB:7"],"evidence":"Subtotal"}],)",
               R"("profitOwnership":[],)"),
      R"("accountClasses":{"aa:TB:2":"balanceSheet","aa:TB:7":"incomeStatement"},)",
      R"("accountClasses":{},)");
  // One pattern removes all three members, which works only while they stand next to each other in
  // this order.
  const std::string kEmptyReviewWritten = replaced(
      kEmptyReview, R"("profitPortions":{},"profitOwnership":[],"accountClasses":{},)", "");

  // The leading comma goes with the entry, so the remaining responses are still valid JSON. The
  // `M01` response stays.
  const std::string kProcedureFewer =
      replaced(fx::kProcedureReply, R"(,"M02":)" + fx::response_reply("M02"), "");
  std::string twenty_five = R"({"methodVersion":"m","approvalState":"a","revision":0,"responses":{)";
  for (int n = 1; n <= 25; ++n) {
    // The padding makes number order and byte order agree: `M09` comes before `M10`, where `M9`
    // would sort after it. The input is therefore already in the order of a map sorted by bytes,
    // and the same text can serve as the expected reply.
    const std::string id = (n < 10 ? "M0" : "M") + std::to_string(n);
    // The comma goes before every entry but the first, so the list never ends in one. The inner
    // parentheses join the id into a string before the comma is put in front of it.
    twenty_five += (n > 1 ? "," : "") + ("\"" + id + "\":") + fx::response_reply(id);
  }
  twenty_five += R"(},"additional":[],"conclusion":)" + fx::kConclusionReply + "}";

  // Deliberately incomplete: it ends in a comma, and each movement case supplies the remaining
  // members and the closing brace.
  const std::string kDecision = R"({"candidateId":"g1|g2","groupIds":["g1","g2"],"status":"rejected",)";
  const std::string kGroup =
      R"({"id":"manual:1","priorRowIds":["aa:TB:3"],"clientRowIds":[],"origin":"manual","note":"n"})";
  const std::string kMember =
      R"({"key":"exact:1000","auditedRowIds":["aa:TB:2"],"clientRowIds":[],"difference":"100","incomeStatement":false})";
  // The ten values stand in declared order: method version, revision, two reviews, `afs`,
  // `manualProfit`, `note`, `confirmationKey`, `confirmedBy` and `confirmedOn`. The nested records
  // are still objects, so one text may mix the two shapes. The nulls are needed as placeholders,
  // as nine values are refused.
  const std::string kPositionalClosing =
      R"(["opening-balance-closing-basis-v2",1,)" + fx::kPriorReviewReply + "," +
      fx::kClientReviewReply + "," + fx::kAfsReply + R"(,null,"",null,"",""])";
  // The reply is in the object form whatever shape the input had, so an array is accepted when
  // read but not given back.
  const std::string kPositionalClosingReply =
      R"({"methodVersion":"opening-balance-closing-basis-v2","revision":1,"priorReview":)" +
      fx::kPriorReviewReply + R"(,"clientReview":)" + fx::kClientReviewReply + R"(,"afs":)" +
      fx::kAfsReply +
      R"(,"manualProfit":null,"note":"","confirmationKey":null,"confirmedBy":"","confirmedOn":""})";

  // For a new row, a text as the last value means accepted and written as exactly that text, and
  // `std::nullopt` means refused. The names appear in the failure output, so they should stay
  // distinct.
  return {
      // Closing paper and its reviews: absence as the records say.
      {"closing nulls written", closing, kClosingNulls, kClosingNulls},
      {"closing missing optionals written null", closing, kClosingMissing, kClosingNulls},
      {"closing extra closingNote", closing,
       replaced(fx::kClosingReply, R"("note":"Bridged",)", R"("note":"Bridged","closingNote":"x",)"),
       std::nullopt},
      {"closing repeated member", closing,
       replaced(fx::kClosingReply, R"("note":"Bridged",)", R"("note":"Bridged","note":"Again",)"),
       std::nullopt},
      {"closing null note", closing,
       replaced(fx::kClosingReply, R"("note":"Bridged")", R"("note":null)"), std::nullopt},
      {"closing null priorReview", closing,
       replaced(fx::kClosingReply, fx::kPriorReviewReply, "null"), std::nullopt},
      {"closing revision 0 read", closing, closing_with_revision("0"), closing_with_revision("0")},
      {"closing revision u64 max read", closing, closing_with_revision("18446744073709551615"),
       closing_with_revision("18446744073709551615")},
      {"closing revision 2^64", closing, closing_with_revision("18446744073709551616"),
       std::nullopt},
      {"closing revision -1", closing, closing_with_revision("-1"), std::nullopt},
      {"closing revision 1.5", closing, closing_with_revision("1.5"), std::nullopt},
      {"closing revision 1e3", closing, closing_with_revision("1e3"), std::nullopt},
      {"closing revision 3.0", closing, closing_with_revision("3.0"), std::nullopt},
      {"closing revision text", closing, closing_with_revision("\"3\""), std::nullopt},
      {"closing array of ten", closing, kPositionalClosing, kPositionalClosingReply},
      {"closing array of eleven", closing,
       kPositionalClosing.substr(0, kPositionalClosing.size() - 1) + R"(,""])", std::nullopt},
      {"closing array of nine", closing,
       replaced(kPositionalClosing, R"(,null,"",""])", R"(,null,""])"), std::nullopt},
      {"afs versionConfirmed missing is false", afs, kAfsWithout, kAfsFalse},
      {"afs versionConfirmed null", afs,
       replaced(fx::kAfsReply, R"("versionConfirmed":true)", R"("versionConfirmed":null)"),
       std::nullopt},
      {"afs array of eight", afs,
       R"(["1000.00","credit","whole","cents","ZAR","2024-02-29","Signed","AFS p4"])", kAfsFalse},
      {"afs array of nine", afs,
       R"(["1000.00","credit","whole","cents","ZAR","2024-02-29","Signed","AFS p4",true])",
       fx::kAfsReply},
      {"afs array of seven", afs,
       R"(["1000.00","credit","whole","cents","ZAR","2024-02-29","Signed"])", std::nullopt},
      {"review empty maps and lists left out", basis, kEmptyReview, kEmptyReviewWritten},
      {"review missing maps and lists", basis, kEmptyReviewWritten, kEmptyReviewWritten},
      {"review null profitPortions", basis,
       replaced(kEmptyReview, R"("profitPortions":{})", R"("profitPortions":null)"),
       std::nullopt},
      {"review null profitOwnership", basis,
       replaced(kEmptyReview, R"("profitOwnership":[])", R"("profitOwnership":null)"),
       std::nullopt},
      {"review null accountClasses", basis,
       replaced(kEmptyReview, R"("accountClasses":{})", R"("accountClasses":null)"),
       std::nullopt},
      {"review null equityEvidence", basis,
       replaced(kEmptyReview, R"("equityEvidence":{"aa:TB:6":"Dividend minute"})",
                R"("equityEvidence":null)"),
       std::nullopt},
      {"review repeated accountClasses key", basis,
       replaced(fx::kPriorReviewReply, R"("aa:TB:2":"balanceSheet",)",
                R"("aa:TB:2":"balanceSheet","aa:TB:2":"unknown",)"),
       std::nullopt},
      {"review misspelt key", basis,
       replaced(fx::kPriorReviewReply, R"("coverageConfirmed")", R"("coverageconfirmed")"),
       std::nullopt},
      {"review array of eighteen", basis,
       R"([{},[],{},"s","2024-02-29","completeLedger","detail","closed",["r"],[],[],{},true,"e","AB","",true,null])",
       R"({"sourceBinding":"s","period":"2024-02-29","scope":"completeLedger","representation":"detail","basis":"closed","retainedRowIds":["r"],"profitRowIds":[],"equityRowIds":[],"equityEvidence":{},"coverageConfirmed":true,"evidence":"e","actor":"AB","reviewedOn":"","confirmed":true,"reportOnly":null})"},
      {"review array without reportOnly", basis,
       R"([{},[],{},"s","2024-02-29","completeLedger","detail","closed",["r"],[],[],{},true,"e","AB","",true])",
       std::nullopt},
      {"review array with null profitPortions", basis,
       R"([null,[],{},"s","2024-02-29","completeLedger","detail","closed",["r"],[],[],{},true,"e","AB","",true,null])",
       std::nullopt},
      {"review profit portion value text", basis,
       replaced(fx::kPriorReviewReply, R"({"amount":"-40.00","evidence":"Ledger"})", R"("-40")"),
       std::nullopt},

      // Journal reviews.
      {"journal full", journal, kReviewReply, kReviewReply},
      {"journal precisionVersion 1", journal, review_with(R"("precisionVersion":1,)"),
       review_with(R"("precisionVersion":1,)")},
      {"journal precisionVersion 0 read", journal, review_with(R"("precisionVersion":0,)"),
       review_with(R"("precisionVersion":0,)")},
      {"journal precisionVersion null is none", journal,
       review_with(R"("precisionVersion":null,)"), kReviewReply},
      {"journal precisionVersion 1.0", journal, review_with(R"("precisionVersion":1.0,)"),
       std::nullopt},
      {"journal precisionVersion 1e0", journal, review_with(R"("precisionVersion":1e0,)"),
       std::nullopt},
      {"journal precisionVersion -1", journal, review_with(R"("precisionVersion":-1,)"),
       std::nullopt},
      {"journal precisionVersion 2^32", journal,
       review_with(R"("precisionVersion":4294967296,)"), std::nullopt},
      {"journal priorBinding and explanationKey null left out", journal,
       replaced(replaced(kReviewReply, R"("priorBinding":"priorAuditedClosing:aa:bb:1")",
                         R"("priorBinding":null)"),
                R"("explanationKey":"{\"id\":\"allocation:1\"}")", R"("explanationKey":null)"),
       replaced(replaced(kReviewReply, R"("priorBinding":"priorAuditedClosing:aa:bb:1",)", ""),
                R"("explanationKey":"{\"id\":\"allocation:1\"}",)", "")},
      {"journal units Thousands read", journal,
       replaced(kReviewReply, R"("units":"thousands")", R"("units":"Thousands")"),
       replaced(kReviewReply, R"("units":"thousands")", R"("units":"Thousands")")},
      {"journal nulls", journal,
       R"({"priorBinding":null,"explanationKey":null,"retainedDestination":null,"adjustment":null,"currency":"ZAR","units":"whole","basisEvidence":""})",
       R"({"retainedDestination":null,"adjustment":null,"currency":"ZAR","units":"whole","basisEvidence":""})"},
      {"journal missing optionals", journal,
       R"({"currency":"ZAR","units":"whole","basisEvidence":"","destinations":{}})",
       R"({"retainedDestination":null,"adjustment":null,"currency":"ZAR","units":"whole","basisEvidence":""})"},
      {"journal null destinations", journal,
       R"({"destinations":null,"currency":"ZAR","units":"whole","basisEvidence":""})",
       std::nullopt},
      {"journal missing currency named first", journal, R"({"basisEvidence":""})", std::nullopt},
      {"journal extra key", journal,
       R"({"currency":"ZAR","units":"whole","basisEvidence":"","reviewedBy":"AB"})", std::nullopt},
      {"journal array of nine", journal,
       R"([null,null,null,null,{},null,"ZAR","whole",""])",
       R"({"retainedDestination":null,"adjustment":null,"currency":"ZAR","units":"whole","basisEvidence":""})"},
      {"journal array of eight", journal, R"([null,null,null,null,{},null,"ZAR","whole"])",
       std::nullopt},
      {"journal array leaving off the optionals", journal, R"(["ZAR","whole",""])",
       std::nullopt},
      {"journal split null left out", journal,
       R"({"adjustment":{"split":null,"priorJournalId":"J","evidence":"","reviewedBy":"","reviewedOn":"","portions":{}},"currency":"ZAR","units":"whole","basisEvidence":""})",
       R"({"retainedDestination":null,"adjustment":{"priorJournalId":"J","evidence":"","reviewedBy":"","reviewedOn":"","portions":{}},"currency":"ZAR","units":"whole","basisEvidence":""})"},
      {"journal adjustment without portions", journal,
       R"({"adjustment":{"priorJournalId":"J","evidence":"","reviewedBy":"","reviewedOn":""},"currency":"ZAR","units":"whole","basisEvidence":""})",
       std::nullopt},
      {"processed extra key", processed, R"({"id":"J","amount":"1","evidence":"","note":""})",
       std::nullopt},
      {"processed array", processed, R"(["J","1",""])", R"({"id":"J","amount":"1","evidence":""})"},
      {"portion without processed", journal,
       R"({"adjustment":{"priorJournalId":"J","evidence":"","reviewedBy":"","reviewedOn":"","portions":{"k":{"supported":"1","remaining":"1"}}},"currency":"ZAR","units":"whole","basisEvidence":""})",
       std::nullopt},

      // Procedure paper.
      {"procedure additional missing written []", procedure,
       replaced(kProcedureFewer,
                R"(,"additional":[{"action":"Inspect the bank letter","response":)" +
                    fx::response_reply("X01") + "}]",
                ""),
       replaced(kProcedureFewer,
                R"("additional":[{"action":"Inspect the bank letter","response":)" +
                    fx::response_reply("X01") + "}]",
                R"("additional":[])")},
      {"procedure additional null", procedure,
       replaced(kProcedureFewer,
                R"("additional":[{"action":"Inspect the bank letter","response":)" +
                    fx::response_reply("X01") + "}]",
                R"("additional":null)"),
       std::nullopt},
      {"procedure confirmationKey missing written null", procedure,
       replaced(kProcedureFewer, R"(,"confirmationKey":"[\"M01\"]")", ""),
       replaced(kProcedureFewer, R"("confirmationKey":"[\"M01\"]")", R"("confirmationKey":null)")},
      {"procedure 25 responses read", procedure, twenty_five, twenty_five},
      {"procedure revision 3.0", procedure,
       replaced(kProcedureFewer, R"("revision":3)", R"("revision":3.0)"), std::nullopt},
      {"procedure responses array", procedure,
       replaced(kProcedureFewer, R"("responses":{"M01":)" + fx::kPerformedReply + "}",
                R"("responses":[)" + fx::kPerformedReply + "]"),
       std::nullopt},
      {"procedure evidenceRefs null entry", procedure,
       replaced(kProcedureFewer, R"(["WP 1",""])", R"(["WP 1",null])"), std::nullopt},
      {"procedure paper array", procedure, R"(["m","a",0,{},[],)" + fx::kConclusionReply + "]",
       std::nullopt},
      {"conclusion extra key", conclusion,
       replaced(fx::kConclusionReply, R"("date":"")", R"("date":"","reviewer":"")"), std::nullopt},
      {"conclusion confirmationKey missing", conclusion,
       replaced(fx::kConclusionReply, R"(,"confirmationKey":null)", ""), fx::kConclusionReply},
      {"conclusion evidenceSufficient text", conclusion,
       replaced(fx::kConclusionReply, R"("evidenceSufficient":false)",
                R"("evidenceSufficient":"false")"),
       std::nullopt},

      // Movement decisions.
      {"movement treatment missing written null", movement,
       kDecision + R"("note":"n","revision":1})",
       kDecision + R"("treatment":null,"note":"n","revision":1})"},
      {"movement treatment null", movement, kDecision + R"("treatment":null,"note":"n","revision":1})",
       kDecision + R"("treatment":null,"note":"n","revision":1})"},
      {"movement note null", movement, kDecision + R"("note":null,"revision":1})", std::nullopt},
      {"movement extra key", movement, kDecision + R"("note":"n","revision":1,"reason":""})",
       std::nullopt},
      {"movement revision -1", movement, kDecision + R"("note":"n","revision":-1})", std::nullopt},
      {"movement decision array", movement, R"(["g1|g2",["g1","g2"],"rejected",null,"n",1])",
       std::nullopt},

      // Mapping: every key required, null refused, objects only.
      {"mapping group", mapping_group, kGroup, kGroup},
      {"mapping group extra key", mapping_group,
       replaced(kGroup, R"("note":"n")", R"("note":"n","kind":"paired")"), std::nullopt},
      {"mapping group missing note", mapping_group, replaced(kGroup, R"(,"note":"n")", ""),
       std::nullopt},
      {"mapping group null note", mapping_group,
       replaced(kGroup, R"("note":"n")", R"("note":null)"), std::nullopt},
      {"mapping group array", mapping_group, R"(["manual:1",["aa:TB:3"],[],"manual","n"])",
       std::nullopt},
      {"mapping revision 1e3", mapping,
       replaced(fx::kMappingReply, R"({"revision":2,)", R"({"revision":1e3,)"), std::nullopt},
      {"mapping null groups", mapping,
       replaced(fx::kMappingReply,
                R"("groups":[{"id":"exact:1000","priorRowIds":["aa:TB:2"],"clientRowIds":["cc:TB:2"],"origin":"exact","note":"Exact unique account code"}])",
                R"("groups":null)"),
       std::nullopt},
      {"mapping event extra key", mapping,
       replaced(fx::kMappingReply, R"({"revision":1,"action":"group",)",
                R"({"revision":1,"action":"group","at":"",)"),
       std::nullopt},

      // Explanation decisions and members.
      {"explanation draft", explanation, fx::kDraftReply, fx::kDraftReply},
      {"explanation nulls left out", explanation,
       replaced(fx::kConfirmedReply,
                R"("evidence":{"reference":"WP 12","reviewedBy":"AB","reviewedOn":"2024-03-01"})",
                R"("evidence":null,"draftAmounts":null,"needsEvidence":null)"),
       replaced(fx::kConfirmedReply,
                R"(,"evidence":{"reference":"WP 12","reviewedBy":"AB","reviewedOn":"2024-03-01"})",
                "")},
      {"explanation empty draftAmounts kept", explanation,
       replaced(fx::kDraftReply, R"({"exact:1000":"60","exact:4000":"-"})", "{}"),
       replaced(fx::kDraftReply, R"({"exact:1000":"60","exact:4000":"-"})", "{}")},
      {"explanation draftAmounts in another order", explanation,
       replaced(fx::kDraftReply, R"({"exact:1000":"60","exact:4000":"-"})",
                R"({"exact:4000":"-","exact:1000":"60"})"),
       fx::kDraftReply},
      {"explanation draftAmounts number", explanation,
       replaced(fx::kDraftReply, R"("exact:1000":"60")", R"("exact:1000":60)"), std::nullopt},
      {"explanation evidence extra key", explanation,
       replaced(fx::kConfirmedReply, R"("reviewedOn":"2024-03-01")",
                R"("reviewedOn":"2024-03-01","reviewedAt":"")"),
       std::nullopt},
      {"explanation reference null", explanation,
       replaced(fx::kDraftReply, R"("reference":"")", R"("reference":null)"), std::nullopt},
      {"member allocated null left out", member,
       replaced(kMember, R"("difference":"100")", R"("difference":"100","allocated":null)"),
       kMember},
      {"member extra key", member,
       replaced(kMember, R"("incomeStatement":false)", R"("incomeStatement":false,"code":"")"),
       std::nullopt},
      {"member missing incomeStatement", member,
       replaced(kMember, R"(,"incomeStatement":false)", ""), std::nullopt},
  };
}

TEST(SectionRecords, Decoding) {
  for (const Case& c : decoding_cases()) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = c.read(c.input);
    // Two empty optionals compare equal, so this one line covers both accepted and refused cases.
    // The refusal is printed with a failure, which explains why a text expected to pass did not.
    EXPECT_EQ(outcome.reply, c.expected) << outcome.refusal;
    if (!c.expected) {
      // An empty reply alone could also come from a failed write, which leaves no words. Asking
      // for words ties the case to a real refusal.
      EXPECT_FALSE(outcome.refusal.empty());
    }
  }
}

// When several required members are missing, the refusal names the first one in the record's
// declared order, not in the order of the text. Optional members are passed over: a journal review
// holding only `basisEvidence` is reported for `currency`, although optional members are declared
// before it.
TEST(SectionRecords, MissingMemberNamedFirstInDeclaredOrder) {
  struct Named {
    const char* name;
    Reader read;
    std::string input;
    std::string named;
  };
  // Shows that `equityEvidence` has no default, unlike the other maps of a review, which may be
  // left out.
  const std::string kEquityMissing =
      replaced(fx::kPriorReviewReply, R"("equityEvidence":{"aa:TB:6":"Dividend minute"},)", "");
  const std::vector<Named> cases = {
      {"closing paper", read_each_way<ClosingPaper>, R"({"note":""})", "methodVersion"},
      {"closing after revision", read_each_way<ClosingPaper>,
       R"({"methodVersion":"m","revision":1,"note":""})", "priorReview"},
      {"review without equityEvidence", read_each_way<BasisReview>, kEquityMissing,
       "equityEvidence"},
      {"journal review", read_each_way<JournalReview>, R"({"basisEvidence":""})", "currency"},
      {"journal review after currency", read_each_way<JournalReview>,
       R"({"currency":"ZAR","basisEvidence":""})", "units"},
      {"adjustment", read_each_way<Adjustment>,
       R"({"priorJournalId":"J","evidence":"","reviewedBy":"","reviewedOn":""})", "portions"},
      {"portion", read_each_way<Portion>, R"({"supported":"1","remaining":"1"})", "processed"},
      {"procedure", read_each_way<ProcedurePaper>, R"({"revision":0})", "methodVersion"},
      {"mapping", read_each_way<MappingPaper>, R"({"groups":[],"events":[]})", "revision"},
      {"movement", read_each_way<MovementPaper>, R"({"methodVersion":"m","revision":0})",
       "binding"},
      {"explanation", read_each_way<ExplanationPaper>,
       R"({"methodVersion":"m","revision":0,"priorBinding":"p","decisions":[],"events":[]})",
       "clientBinding"},
  };
  for (const Named& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = c.read(c.input);
    EXPECT_FALSE(outcome.reply.has_value());
    // The backquotes are part of the searched text, so a longer member name that merely contains
    // the expected one does not match. Rewording this message in the reader breaks the test even
    // if the right member is named.
    EXPECT_NE(outcome.refusal.find("missing field `" + c.named + "`"), std::string::npos)
        << outcome.refusal;
  }
}

// ---- Equality: maps as sets ---------------------------------------------------------

TEST(SectionRecords, ClosingPapersCompareMapsAsSets) {
  // A failed read returns a default paper so that the comparisons below can still run. The failure
  // itself has already been recorded with the text that caused it.
  auto read = [](const std::string& text) {
    auto paper = read_closing_paper(parsed(text));
    EXPECT_TRUE(paper.has_value() && paper->has_value()) << text;
    return paper && *paper ? **paper : ClosingPaper{};
  };
  const ClosingPaper paper = read(fx::kClosingReply);
  std::string reordered = replaced(
      fx::kClosingReply, R"({"aa:TB:2":"balanceSheet","aa:TB:7":"incomeStatement"})",
      R"({"aa:TB:7":"incomeStatement","aa:TB:2":"balanceSheet"})");
  // Adds a second entry before the existing one, while `with_second` below adds the same entry
  // after it. The two texts then hold equal maps in opposite orders.
  reordered = replaced(reordered, R"("equityEvidence":{"aa:TB:6":"Dividend minute"})",
                       R"("equityEvidence":{"aa:TB:9":"Capital","aa:TB:6":"Dividend minute"})");
  std::string with_second = replaced(
      fx::kClosingReply, R"("equityEvidence":{"aa:TB:6":"Dividend minute"})",
      R"("equityEvidence":{"aa:TB:6":"Dividend minute","aa:TB:9":"Capital"})");
  EXPECT_EQ(read(reordered), read(with_second));
  // An extra entry has to make the papers differ. Without this line, an equality that ignored
  // `equityEvidence` would pass the check above.
  EXPECT_NE(read(with_second), paper);
  EXPECT_EQ(read(replaced(fx::kClosingReply,
                          R"({"aa:TB:2":"balanceSheet","aa:TB:7":"incomeStatement"})",
                          R"({"aa:TB:7":"incomeStatement","aa:TB:2":"balanceSheet"})")),
            paper);
  // Written back, the reordered maps come out in byte order.
  EXPECT_EQ(write_closing_paper_json(read(reordered)).value(),
            write_closing_paper_json(read(with_second)).value());

  // Changes a field inside a map's value and leaves its key alone, so equality has to compare the
  // values and not just the set of keys.
  const ClosingPaper other_evidence = read(
      replaced(fx::kClosingReply, R"({"amount":"-40.00","evidence":"Ledger"})",
               R"({"amount":"-40.00","evidence":"Ledger p2"})"));
  EXPECT_NE(other_evidence, paper);
  const ClosingPaper other_class = read(replaced(fx::kClosingReply, R"("aa:TB:2":"balanceSheet")",
                                                 R"("aa:TB:2":"otherEquity")"));
  EXPECT_NE(other_class, paper);
}

TEST(SectionRecords, JournalReviewsCompareMapsAsSets) {
  // Goes through the save-argument reader, whereas the closing-paper test above uses the
  // stored-file one.
  auto read = [](const std::string& text) {
    auto reviews = decode_journal_reviews(parsed(text));
    EXPECT_TRUE(reviews.has_value()) << text;
    return reviews ? *reviews : JournalReviews{};
  };
  const JournalReviews reviews = read(fx::kJournalReviewsReply);
  const std::string kFirst =
      R"("exact:1000":{"supported":"+60","processed":[{"id":"JNL 9","amount":"10","evidence":"Client journal"}],"remaining":"50"})";
  const std::string kSecond = R"("exact:4000":{"supported":"-60","processed":[],"remaining":"-60"})";
  // The pattern joins both portions with their comma, so it matches only while they are neighbours
  // in the fixture. Swapping them changes the order of the map's keys and nothing else.
  const std::string swapped = replaced(fx::kJournalReviewsReply, kFirst + "," + kSecond,
                                       kSecond + "," + kFirst);
  EXPECT_EQ(read(swapped), reviews);
  const std::string totals = replaced(fx::kJournalReviewsReply,
                                      R"({"exact:1000":"100","exact:4000":"-100"})",
                                      R"({"exact:4000":"-100","exact:1000":"100"})");
  EXPECT_EQ(read(totals), reviews);
  // The changed text lies several levels down, in a processed entry inside a portion of an
  // adjustment, so equality has to reach all the way in.
  EXPECT_NE(read(replaced(fx::kJournalReviewsReply, R"("evidence":"Client journal")",
                          R"("evidence":"Client journal 2")")),
            reviews);
  // Processed entries keep their order.
  const std::string two = replaced(
      fx::kJournalReviewsReply, R"([{"id":"JNL 9","amount":"10","evidence":"Client journal"}])",
      R"([{"id":"JNL 9","amount":"10","evidence":"Client journal"},{"id":"JNL 8","amount":"0","evidence":""}])");
  const std::string two_swapped = replaced(
      fx::kJournalReviewsReply, R"([{"id":"JNL 9","amount":"10","evidence":"Client journal"}])",
      R"([{"id":"JNL 8","amount":"0","evidence":""},{"id":"JNL 9","amount":"10","evidence":"Client journal"}])");
  // `processed` is a list, not a map, so the same two entries in another order make a different
  // review. Sorting them on reading or writing would break this.
  EXPECT_NE(read(two), read(two_swapped));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
