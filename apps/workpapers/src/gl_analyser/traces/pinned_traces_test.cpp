/*
 * Drives the pin commands through call against a ledger written by GlHome, and reads the trace
 * file and its backup from disk to see what was stored. Writing a different ledger between calls
 * changes the fingerprint, which is how pins go out of date here. next_trace_id and
 * read_trace_file are also called directly.
 */
#include "gl_analyser/traces/pinned_traces.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "gl_analyser/commands/ledger_fixtures.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;

// Members without the braces, so that each call can add its own after them.
const std::string client = R"("clientName":"Acme","yearEnd":"2025-02-28")";

platform::BridgeAnswer pin(std::string_view posting_id, std::string_view note, std::string_view preparer = "Ann") {
  return call("gl_analyser_pin", "{" + client + ",\"postingId\":" + platform::json_quote(posting_id) +
                                     ",\"note\":" + platform::json_quote(note) +
                                     ",\"preparer\":" + platform::json_quote(preparer) + "}");
}
platform::BridgeAnswer unpin(std::string_view id) {
  return call("gl_analyser_unpin", "{" + client + ",\"id\":" + platform::json_quote(id) + "}");
}
// EXPECT_NE lets the test go on, so a null list must be turned into an empty one before it is
// dereferenced.
json::Array rows() {
  const json::Value value = GlHome::value_of(call("gl_analyser_traces", "{" + client + "}"));
  const json::Array* list = value.as_array();
  EXPECT_NE(list, nullptr);
  return list != nullptr ? *list : json::Array();
}

std::string read(const std::filesystem::path& path) {
  auto bytes = platform::read_regular_file(path, 1 << 20);
  // A marker that tells a missing or unreadable file from an empty one.
  return bytes ? *bytes : std::string("<none>");
}

Trace with_id(std::string id) {
  Trace t;
  t.id = std::move(id);
  return t;
}

// Two sides of one entry: same date and reference, opposite amounts. The last test relies on the
// pair when it reads the contra of p1.
const std::vector<std::string> two_postings = {posting("1000", "Bank", "100.00", "2025-01-31", "EFT-1", "Deposit"),
                                               posting("4000", "Sales", "-100.00", "2025-01-31", "EFT-1", "Sale")};

TEST(PinnedTraces, PinRepinAndTheFileAsWritten) {
  GlHome home;
  home.write(ledger_json(v2, two_postings));
  const std::filesystem::path folder = home.file().parent_path();
  const json::Value first = GlHome::value_of(pin("p1", "  Cut-off  ", " Ann Auditor "));
  EXPECT_EQ(text_of(first, "id"), "t1");
  EXPECT_EQ(text_of(first, "note"), "Cut-off");
  EXPECT_EQ(text_of(first, "preparer"), "Ann Auditor");
  EXPECT_TRUE(std::regex_match(text_of(first, "pinnedAt"), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << text_of(first, "pinnedAt");
  const std::string fingerprint = text_of(first, "fingerprint");
  EXPECT_EQ(fingerprint.size(), 64u);
  // The backup is a copy of the file being replaced, so the first write makes none.
  EXPECT_FALSE(std::filesystem::exists(folder / "gl-analyser-traces.json.bak")) << "no file before the first pin";
  EXPECT_EQ(text_of(GlHome::value_of(pin("p0", "Bank")), "id"), "t2");

  // The ledger changes; re-pinning p1 keeps its id and place.
  home.write(ledger_json(v2, {two_postings[0], two_postings[1], posting("1000", "Bank", "1.00", "2025-02-01")}));
  const json::Value again = GlHome::value_of(pin("p1", "   ", "Bob"));
  EXPECT_EQ(text_of(again, "id"), "t1");
  EXPECT_EQ(text_of(again, "note"), "") << "a note of spaces";
  EXPECT_EQ(text_of(again, "preparer"), "Bob");
  // The pin takes the fingerprint of the ledger as it is now, not that of its first pinning.
  EXPECT_NE(text_of(again, "fingerprint"), fingerprint);
  const std::string file = read(folder / "gl-analyser-traces.json");
  // Compared only up to pinnedAt, whose value depends on the clock; the text fixes the indent and
  // the member order.
  const std::string expected_start =
      "{\n  \"version\": \"ledvik-gl-analyser-traces-v1\",\n  \"traces\": [\n    {\n      \"id\": \"t1\",\n"
      "      \"postingId\": \"p1\",\n      \"note\": \"\",\n      \"pinnedAt\": ";
  EXPECT_TRUE(file.starts_with(expected_start)) << file;
  const json::Array listed = rows();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(text_of(member(listed[0], "trace"), "id"), "t1");
  EXPECT_EQ(text_of(member(listed[1], "trace"), "id"), "t2");

  const platform::BridgeAnswer missing = pin("p99", "x");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, R"("That posting is not in the ledger that is open.")");
}

TEST(PinnedTraces, UnpinNoteAndFreshIds) {
  GlHome home;
  home.write(ledger_json(v2, two_postings));
  const std::filesystem::path folder = home.file().parent_path();
  ASSERT_TRUE(pin("p0", "a").ok);
  ASSERT_TRUE(pin("p1", "b").ok);
  const std::string before = read(folder / "gl-analyser-traces.json");
  // After two pins the backup holds the list with t1 alone, so a needless write would show in it.
  const std::string backup_before = read(folder / "gl-analyser-traces.json.bak");
  for (const char* name : {"gl_analyser_unpin", "gl_analyser_trace_note"}) {
    const platform::BridgeAnswer a = call(name, "{" + client + R"(,"id":"t9","note":"x"})");
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.json, R"("That pin is not on the list.")") << name;
  }
  EXPECT_EQ(read(folder / "gl-analyser-traces.json"), before);
  EXPECT_EQ(read(folder / "gl-analyser-traces.json.bak"), backup_before);

  const platform::BridgeAnswer noted = call("gl_analyser_trace_note", "{" + client + R"(,"id":"t2","note":"  Seen  "})");
  EXPECT_TRUE(noted.ok);
  EXPECT_EQ(noted.json, "null");
  EXPECT_EQ(unpin("t1").json, "null");
  // A third posting is added so that there is a p2 to pin.
  home.write(ledger_json(v2, {two_postings[0], two_postings[1], posting("1000", "Bank", "1.00", "2025-02-01")}));
  const json::Value third = GlHome::value_of(pin("p2", "c"));
  // With only t2 left, the count plus one gives t2, which is taken, so the search moves on to t3.
  EXPECT_EQ(text_of(third, "id"), "t3") << "t2 is still on the list";
  const json::Array listed = rows();
  std::vector<std::string> ids;
  for (const json::Value& row : listed) ids.push_back(text_of(member(row, "trace"), "id"));
  ASSERT_EQ(ids, (std::vector<std::string>{"t2", "t3"}));
  EXPECT_EQ(text_of(member(listed[0], "trace"), "note"), "Seen");

  // The number starts at the list size plus one: two traces start at 3, which is taken by t3 in
  // the first three cases and free in the last, and "x" counts towards the size without taking a
  // number.
  EXPECT_EQ(next_trace_id({with_id("t2"), with_id("t3")}), "t4");
  EXPECT_EQ(next_trace_id({with_id("t1"), with_id("t3")}), "t4");
  EXPECT_EQ(next_trace_id({with_id("t3"), with_id("x")}), "t4");
  EXPECT_EQ(next_trace_id({with_id("t5"), with_id("t9")}), "t3");
}

TEST(PinnedTraces, ADamagedFileReadsEmptyAndGoesToTheBackup) {
  GlHome home;
  home.write(ledger_json(v2, two_postings));
  const std::filesystem::path folder = home.file().parent_path();
  // Each text fails to read for its own reason: two lack a required member, one repeats a key and
  // one is not JSON.
  const struct {
    std::string name, bytes;
  } cases[] = {
      {"no version", R"({"traces":[{"id":"t1","postingId":"p0","note":"","pinnedAt":"x","fingerprint":"f","preparer":""}]})"},
      {"trace without preparer", R"({"version":"v","traces":[{"id":"t1","postingId":"p0","note":"","pinnedAt":"x","fingerprint":"f"}]})"},
      {"repeated key", R"({"version":"v","version":"w","traces":[]})"},
      {"not JSON", "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program_kit::test_support::write_text(folder / "gl-analyser-traces.json", c.bytes);
    EXPECT_EQ(rows().size(), 0u);
    // The list starts empty, so the new pin is t1 whatever ids the damaged text held.
    const json::Value saved = GlHome::value_of(pin("p1", "n"));
    EXPECT_EQ(text_of(saved, "id"), "t1");
    // Byte for byte, so what could not be read can still be recovered by hand.
    EXPECT_EQ(read(folder / "gl-analyser-traces.json.bak"), c.bytes);
    const TraceFile file = read_trace_file(folder);
    EXPECT_EQ(file.version, "ledvik-gl-analyser-traces-v1");
    ASSERT_EQ(file.traces.size(), 1u);
    EXPECT_EQ(file.traces[0].posting_id, "p1");
  }
  // A list that was read keeps its own version.
  program_kit::test_support::write_text(folder / "gl-analyser-traces.json", R"({"version":"older","traces":[]})");
  ASSERT_TRUE(pin("p0", "n").ok);
  // Reading does not check the version, and a later pin writes back the one it found.
  EXPECT_EQ(read_trace_file(folder).version, "older");
}

TEST(PinnedTraces, EachPinAgainstTheLedgerOpenNow) {
  GlHome home;
  home.write(ledger_json(v2, two_postings));
  ASSERT_TRUE(pin("p0", "first").ok);
  ASSERT_TRUE(pin("p1", "second").ok);
  // Pairs each notice with whether the row came without a transaction.
  const auto standing = [] {
    std::vector<std::pair<std::string, bool>> out;
    for (const json::Value& row : rows()) {
      out.emplace_back(text_of(row, "notice"), member(row, "transaction").is_null());
    }
    return out;
  };
  using Standing = std::vector<std::pair<std::string, bool>>;
  const std::string now(pin_current_notice), changed(pin_changed_notice), gone(pin_no_posting_notice),
      closed(pin_not_open_notice);
  EXPECT_EQ(standing(), (Standing{{now, false}, {now, false}}));
  const json::Array listed = rows();
  ASSERT_EQ(listed.size(), 2u);
  const json::Value& view = member(listed[1], "transaction");
  EXPECT_EQ(text_of(member(view, "posting"), "postingId"), "p1");
  EXPECT_EQ(text_of(member(view, "contra"), "rung"), "B");

  // p0 is still found in the shorter ledger, so it keeps its view with the warning; p1 has no
  // posting left and gets none.
  home.write(ledger_json(v2, {two_postings[0]}));
  EXPECT_EQ(standing(), (Standing{{changed, false}, {gone, true}}));
  // Without a ledger the pins are still listed, but without a view, and new ones are refused.
  std::filesystem::remove(home.file());
  EXPECT_EQ(standing(), (Standing{{closed, true}, {closed, true}}));
  const platform::BridgeAnswer refused = pin("p0", "x");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, platform::json_quote(ledger_refusal_message(LedgerRefusal::Missing)));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
