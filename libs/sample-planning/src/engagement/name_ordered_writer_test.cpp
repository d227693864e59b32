/*
 * Drives NameOrderedWriter through call sequences and whole imported rows, and compares the bytes
 * with literal JSON or with the text writer's output for the same value. `written` runs a sequence
 * on a fresh writer and turns a failure into text with a `failed: ` prefix, so the case tables
 * hold good and refused outcomes in one expected string. `drained` does the same while handing
 * bytes out midway, then joins the parts again. The row test also holds the marker scan against
 * the check made on the built value.
 */
#include "engagement/name_ordered_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "testing/generated_import.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

std::string written(const std::function<void(NameOrderedWriter&)>& write) {
  NameOrderedWriter out;
  write(out);
  // finish() can be called on an rvalue only and moves the text or the error out, so the sequence
  // must be over by here.
  auto text = std::move(out).finish();
  return text ? *text : "failed: " + text.error();
}

// The text writer's compact text of the record's value.
template <class T>
std::string as_value_text(const T& record) {
  // The reference goes through a json::Value, whose objects keep name order by themselves, so it
  // does not lean on the sorting under test.
  return json::to_compact_text(records::record_to_value(record)).value();
}

TEST(NameOrderedWriter, PutsEachObjectsMembersInNameOrder) {
  struct Case {
    std::string_view name;
    std::function<void(NameOrderedWriter&)> write;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"members already in order", [](NameOrderedWriter& w) {
         w.begin_object();
         w.key("a");
         w.unsigned_integer(1);
         w.key("b");
         w.text("x");
         w.end_object();
       },
       R"({"a":1,"b":"x"})"},
      {"members out of order, nested in an array",
       [](NameOrderedWriter& w) {
         w.begin_array();
         w.begin_object();
         // The outer names come as c, a, b, with an unordered object inside a. The inner object is
         // put in order first, and its text keeps its length ({"z":null,"y":false} becomes
         // {"y":false,"z":null}), so the places noted for the outer members still hold when the
         // outer object closes.
         w.key("c");
         w.signed_integer(-3);
         w.key("a");
         w.begin_object();
         w.key("z");
         w.null();
         w.key("y");
         w.boolean(false);
         w.end_object();
         w.key("b");
         w.begin_array();
         w.end_array();
         w.end_object();
         // An object without members gives the sort an empty range, and its brackets stay as
         // written.
         w.begin_object();
         w.end_object();
         w.text("tail");
         w.end_array();
       },
       R"([{"a":{"y":false,"z":null},"b":[],"c":-3},{},"tail"])"},
      {"names compare before they are quoted: a\" before a#",
       [](NameOrderedWriter& w) {
         // The quote is byte 0x22 and # is 0x23, so a" comes first by its raw name. Once quoted it
         // starts a\, and the backslash (0x5C) would put it after a#.
         w.begin_object();
         w.key("a#");
         w.unsigned_integer(2);
         w.key("a\"");
         w.unsigned_integer(1);
         w.end_object();
       },
       R"({"a\"":1,"a#":2})"},
      {"bytes compare unsigned: z before \xC3\xA9",
       [](NameOrderedWriter& w) {
         // The order is Z (0x5A), z (0x7A), then 0xC3. Compared as signed chars, 0xC3 would be
         // negative and come first.
         w.begin_object();
         w.key("\xC3\xA9");
         w.unsigned_integer(2);
         w.key("z");
         w.unsigned_integer(1);
         w.key("Z");
         w.unsigned_integer(0);
         w.end_object();
       },
       "{\"Z\":0,\"z\":1,\"\xC3\xA9\":2}"},
      {"a whole value and a float",
       [](NameOrderedWriter& w) {
         w.begin_object();
         w.key("v");
         // The json::Object is given q before p but keeps name order itself, so value() meets p
         // first. The new line in the text must come out escaped.
         w.value(json::Value(json::Object{{"q", json::Value(1.5)}, {"p", json::Value(json::Array{1, "t\n"})}}));
         w.key("f");
         w.floating(2.0);
         w.end_object();
       },
       R"({"f":2.0,"v":{"p":[1,"t\n"],"q":1.5}})"},
      {"a text that is not UTF-8", [](NameOrderedWriter& w) { w.text("\xFF"); }, "failed: text is not valid UTF-8"},
      {"a name that is not UTF-8",
       [](NameOrderedWriter& w) {
         // 0xC3 opens a two-byte sequence that never gets its second byte. The calls after it
         // still run, and the failure shows up at finish().
         w.begin_object();
         w.key("\xC3");
         w.null();
         w.end_object();
       },
       "failed: member name is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.write), c.expected);
  }
}

// Rows written from their records give the bytes of their values, with the
// custom risk columns (user names), source evidence and decisions they hold.
// A value's text made elsewhere takes its place as any value would, commas
// included; text refused leaves the writer as it was, and a watched writer
// takes none (its scan would not see it).
TEST(NameOrderedWriter, TakesAValuesTextMadeElsewhereOrStaysAsItWas) {
  const auto taken = [](std::string_view text) {
    return [text](std::string& out) {
      out.append(text);
      return true;
    };
  };
  const auto refused = [](std::string& out) {
    // Ten bytes are appended and the same ten taken off again, which keeps the promise that a
    // refusing callback leaves the text as it was. The comma that value_text may have put before
    // them is its own to take back.
    out.append("never kept");
    out.resize(out.size() - 10);
    return false;
  };
  struct Case {
    std::string_view name;
    std::function<void(NameOrderedWriter&)> write;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"alone", [&](NameOrderedWriter& w) { EXPECT_TRUE(w.value_text(taken(R"({"a":1})"))); }, R"({"a":1})"},
      {"array elements around written ones",
       [&](NameOrderedWriter& w) {
         w.begin_array();
         EXPECT_TRUE(w.value_text(taken("1")));
         w.unsigned_integer(2);
         EXPECT_TRUE(w.value_text(taken(R"({"b":3})")));
         w.end_array();
       },
       R"([1,2,{"b":3}])"},
      {"a member's value, the object still put in order",
       [&](NameOrderedWriter& w) {
         w.begin_object();
         w.key("z");
         EXPECT_TRUE(w.value_text(taken("[]")));
         w.key("a");
         w.null();
         w.end_object();
       },
       R"({"a":null,"z":[]})"},
      {"refused first in an array: the next value has no comma before it",
       [&](NameOrderedWriter& w) {
         w.begin_array();
         // The first refusal comes while the array is empty and must leave it marked so, or "x"
         // would get a comma. The second comes after "x", when a comma has already been written
         // and has to go again before "y" writes its own.
         EXPECT_FALSE(w.value_text(refused));
         w.text("x");
         EXPECT_FALSE(w.value_text(refused));
         w.text("y");
         w.end_array();
       },
       R"(["x","y"])"},
      {"refused after a key: the key still waits for its value",
       [&](NameOrderedWriter& w) {
         w.begin_object();
         w.key("k");
         EXPECT_FALSE(w.value_text(refused));
         w.boolean(true);
         w.end_object();
       },
       R"({"k":true})"},
      {"watched: refused, nothing asked for",
       [&](NameOrderedWriter& w) {
         core::SignedMarkerScan scan;
         w.watch(&scan);
         w.begin_array();
         // The callback throws when called, so the case also shows that a watched writer answers
         // false before asking for any text.
         EXPECT_FALSE(w.value_text([](std::string&) -> bool { throw std::logic_error("asked while watched"); }));
         w.end_array();
         // The writer keeps a plain pointer and outlives the scan declared in this case, so the
         // pointer is cleared before the scan goes.
         w.watch(nullptr);
       },
       "[]"},
      {"after a failure: refused, the failure kept",
       [&](NameOrderedWriter& w) {
         w.begin_array();
         w.text("\xff");
         // `taken` would have succeeded here; the refusal comes from the failure already kept,
         // whose message must still be the one reported.
         EXPECT_FALSE(w.value_text(taken("1")));
         w.end_array();
       },
       "failed: text is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.write), c.expected);
  }
}

TEST(NameOrderedWriter, WritesARowAsTheTextWriterWritesItsValue) {
  namespace packets = interchange_import::testing;
  // Starts from a generated row, so that a case spells out just what it changes.
  const auto row = [](std::uint32_t n, const std::function<void(ImportedRow&)>& change) {
    ImportedRow r = sample_planning::testing::make_row(n);
    change(r);
    return r;
  };
  const std::vector<std::pair<std::string_view, ImportedRow>> cases = {
      {"a generated row", sample_planning::testing::make_row(7)},
      {"custom risk columns the user named",
       row(1, [](ImportedRow& r) {
         // The user's names repeat the hard orderings from the table of calls: a quote against #,
         // bytes beyond ASCII, and a capital letter.
         r.normalized.custom_risk = {{"a#", "1"}, {"a\"", "2"}, {"\xC3\xA9t\xC3\xA9", "3"}, {"Zone", ""}};
       })},
      {"source evidence, identity and an amount basis",
       row(2, [](ImportedRow& r) {
         const auto posting = packets::with_evidence(packets::posting(4, -5));
         r.normalized.source_amount_evidence = posting.amount_evidence;
         r.normalized.source_amount_basis = records::SharedOptional<core::interchange::AmountBasis>(packets::fixture_basis());
         r.normalized.source_row_identity = posting.source_row_identity;
         r.normalized.account_code_synthesised = true;
       })},
      {"a signed occurrence",
       row(3, [](ImportedRow& r) {
         core::SignedOccurrence occurrence;
         occurrence.source.source_row = 5;
         occurrence.projected.signed_value = "-5.00";
         r.normalized.source_signed_occurrence = occurrence;
       })},
      {"decisions, an issue and no amount",
       row(4, [](ImportedRow& r) {
         r.user_exclusion_decision = RowDecision{6, "Duplicate \"entry\"", "Ana", "2025-03-01T09:00:00Z"};
         r.structural_inclusion_override = RowDecision{6, "Kept", "Ben", "2025-03-02T09:00:00Z"};
         r.issues.push_back(ImportIssue{ImportIssueCode::MissingAmount, ImportIssueSeverity::Blocked,
                                        MappedField{MappedFieldKind::DebitAmount, {}}, "No amount."});
         // The emptied amount, dates and mapped values try the empty forms of these fields beside
         // decisions that are filled in.
         r.normalized.amount.reset();
         r.normalized.dates.clear();
         r.original_mapped_values.clear();
       })},
  };
  for (const auto& [name, r] : cases) {
    SCOPED_TRACE(name);
    NameOrderedWriter out;
    core::SignedMarkerScan scan;
    // Set before the record is written, since the scan sees just the calls made after it is
    // attached.
    out.watch(&scan);
    records::write_record(out, r);
    auto text = std::move(out).finish();
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, as_value_text(r));
    // The two must agree: the scan has found a marker exactly when the check on the built value
    // does not pass.
    EXPECT_EQ(scan.found(), !core::refuse_signed_source_artifacts(records::record_to_value(r)).has_value());
  }
}

// Written with every byte drained after each call that `drain_after` names
// (by its place in the sequence), the drained bytes and the rest together.
std::string drained(const std::function<void(NameOrderedWriter&, const std::function<void()>&)>& write) {
  NameOrderedWriter out;
  std::string taken;
  // The drain's answer is dropped on purpose of the sequence: after a failure it hands over
  // nothing, and finish() reports that failure below.
  write(out, [&] { out.drain([&](std::string_view bytes) { taken.append(bytes); return true; }); });
  auto text = std::move(out).finish();
  return text ? taken + *text : "failed: " + text.error();
}

TEST(NameOrderedWriter, DrainingBytesBetweenCallsChangesNoByteAndRefusesAnObjectStillToBeOrdered) {
  // An array of rows inside objects already in order: drained between rows,
  // the rows' own members still put in order.
  const auto rows = [](NameOrderedWriter& w, const std::function<void()>& drain) {
    // The outer object writes a before b, so its bytes may leave early. The rows write z before b
    // and need their bytes still held when they close.
    w.begin_object();
    w.key("a");
    w.begin_array();
    for (int i = 0; i < 3; ++i) {
      drain();
      w.begin_object();
      w.key("z");
      w.unsigned_integer(static_cast<std::uint64_t>(i));
      w.key("b");
      // In the first row, {"a":[ takes 6 bytes and the row's own bracket makes 7, where its
      // members start. Draining here moves 17 bytes out, so that start lies among the drained ones
      // and the row cannot be put in order.
      drain();  // inside a row that is put in order when it closes
      w.text("t");
      w.end_object();
    }
    w.end_array();
    drain();
    w.key("b");
    w.null();
    w.end_object();
  };
  const std::string expected = R"({"a":[{"b":"t","z":0},{"b":"t","z":1},{"b":"t","z":2}],"b":null})";
  EXPECT_EQ(written([&](NameOrderedWriter& w) { rows(w, [] {}); }), expected);
  // Draining inside a row moves bytes its ordering needs: refused.
  EXPECT_EQ(drained(rows), "failed: an object's members left the writer before they were put in order");
  // Drained only between rows: the same bytes.
  EXPECT_EQ(drained([&](NameOrderedWriter& w, const std::function<void()>& drain) {
              int call = 0;
              // The calls alternate between the start of a row and its middle, with a last one
              // after the array: numbers 0, 2, 4 and 6 fall outside the rows and are let through,
              // while 1, 3 and 5 are skipped.
              rows(w, [&] {
                if (call++ % 2 == 0) drain();
              });
            }),
            expected);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
