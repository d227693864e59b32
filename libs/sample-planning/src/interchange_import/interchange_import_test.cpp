/*
 * Checks which interchange packets are accepted, which message refuses the others and which date
 * role an accepted packet gets. Fixture packets are written to JSON text, edited as JSON where the
 * fault lies outside the typed packet, and given to three readers through outcome, which also
 * demands that they agree. The provenance tests skip the text and call the check on the typed
 * packet, so they reach versions that the readers would stop earlier. A last test covers
 * recognising paths by name and reading files within the size limit.
 */
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::interchange_import {
namespace {
namespace LEDVIK_UNITY_ID {

namespace interchange = core::interchange;
using testing::packet;
using testing::posting;

// The expected messages are written out again rather than shared with the code under test, so a
// change of wording has to be made in both places.
constexpr std::string_view kNotInterchange =
    "That file is not a Ledger Tidy interchange. Export JSON from Ledger Tidy (ledvik-gl-interchange-v1).";
constexpr std::string_view kDateAware = "The date-role evidence requires the compatible date-aware Tidy packet.";
constexpr std::string_view kUnsupportedRole = "The Tidy packet has an unsupported or missing date role.";
constexpr std::string_view kCrossing = "CSV provenance changes, repeats or crosses original record/line ownership.";

core::CsvRecordSource csv(std::uint32_t number, std::uint32_t first_line, std::uint32_t last_line,
                          std::uint64_t start, std::uint64_t end) {
  return core::CsvRecordSource{number, first_line, last_line, start, end};
}

// Replaces the whole list of CSV records and leaves the rest of the posting as it was; working on
// a copy keeps the caller's posting unchanged.
interchange::GeneralLedgerRecord with_csv(interchange::GeneralLedgerRecord r,
                                          std::vector<core::CsvRecordSource> entries) {
  r.source_row_identity.csv_records = std::move(entries);
  return r;
}

// Takes any text as the role, so that unsupported names can be tried as well.
interchange::GeneralLedgerRecord with_role(interchange::GeneralLedgerRecord r, std::string role) {
  r.date_role = std::move(role);
  return r;
}

// The result is taken without a check, so the packet must be one the writer accepts, even when the
// readers are meant to refuse it.
std::string text_of(const interchange::InterchangeFile& file) { return interchange::write_interchange_packet(file).value(); }

// The packet's JSON value changed by `change`, written again.
std::string edited(const interchange::InterchangeFile& file, const std::function<void(json::Object&)>& change) {
  // Editing the JSON value reaches states such as a missing version or a repeated tag of the wrong
  // type, which a typed packet would not be written with.
  json::Value value = interchange::interchange_to_value(file);
  if (json::Object* object = value.as_object()) change(*object);
  return json::to_compact_text(value).value();
}

// The outcome of the readers, the one given the bytes to release among
// them, which must agree: "ok" with the same packet and date role, or the
// same refusal.
std::string outcome(std::string_view bytes) {
  // The first two readers only view the bytes; the third is given a copy of its own because it
  // empties what it gets.
  auto read = read_interchange_file(bytes);
  auto checked = read_checked_interchange(bytes);
  std::string given(bytes);
  auto released = read_checked_interchange(std::move(given));
  // Proves that the overload taking the bytes really took them over, which is what lets it free
  // them before the packet is made.
  if (!given.empty()) return "the bytes given up were kept";  // NOLINT(bugprone-use-after-move): it must be emptied
  // Agreement on success comes first, since the lines below read an error or a packet from all
  // three results.
  if (read.has_value() != checked.has_value() || read.has_value() != released.has_value()) {
    return "the readers disagree";
  }
  if (!read) {
    // The same fault must give the same words in each reader; the shared message is what the cases
    // compare.
    return read.error() == checked.error() && read.error() == released.error() ? read.error()
                                                                               : "the readers refuse differently";
  }
  // The plain reader returns no date role, so packets are compared across all three and roles
  // across the two checked ones.
  if (*read != checked->packet() || *read != released->packet()) return "the readers read different packets";
  return checked->date_role() == released->date_role() ? "ok" : "the readers give different date roles";
}

// Each faulty case starts from a packet that would pass and breaks one thing, so that the expected
// message names the check that caught it.
TEST(ReadInterchangeFile, AcceptsOnlyCompleteUnalteredPackets) {
  using interchange::version_amount_basis;
  using interchange::version_dates;
  using interchange::version_plain;
  // The two amounts, 5 and -5, cancel out, so the summary of the accepted packets can be balanced.
  const auto v1 = packet(version_plain, {posting(2, 5), posting(3, -5)});
  const auto v3 = packet(version_amount_basis, {posting(2, 5), posting(3, -5, {4})});
  // Both postings have the same role, as this version requires, which leaves the typed evidence as
  // the one fault.
  auto v2_evidence = packet(version_dates, {with_role(posting(2, 5), "posting"), with_role(posting(3, -5), "posting")});
  v2_evidence.records[0] = testing::with_evidence(v2_evidence.records[0]);
  // The postings still sum to zero while the summary says they do not.
  auto v3_unbalanced_flag = v3;
  v3_unbalanced_flag.summary.balanced = false;
  // "5.00" has the value of the debit total but other trailing zeros; totals are compared by
  // value, so this packet is accepted.
  auto v3_other_zeros = v3;
  v3_other_zeros.summary.debit_total = "5.00";
  // Without roles or records this version would still get Transaction as its date role, so the
  // refusal has to come from the typed population check, which runs earlier.
  auto v3_empty = packet(version_amount_basis, {});
  // The amounts and evidence stay sound, because the typed checks run before the date role and
  // would otherwise hide the mixed roles.
  auto v3_mixed = packet(version_amount_basis, {with_role(posting(2, 5), "posting"), posting(3, -5)});
  auto v3_evidence_off = v3;
  // The raw cell now says 6 while the posting keeps its amount of -5, and the record itself is not
  // changed to match.
  v3_evidence_off.records[1].amount_evidence->cells[1].text = "6";
  struct Case {
    std::string_view name;
    std::string bytes;
    // Either "ok" or the complete refusal, compared word for word.
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"a v1 packet without roles or typed evidence", text_of(v1), "ok"},
      {"a v3 packet with its evidence", text_of(v3), "ok"},
      {"summary totals with other trailing zeros", text_of(v3_other_zeros), "ok"},
      {"trailing text after the packet", text_of(v1) + " x", "That file is not JSON."},
      {"not JSON at all", "cleaned ledger", "That file is not JSON."},
      {"a repeated member", R"({"version":"ledvik-gl-interchange-v1","version":"ledvik-gl-interchange-v1"})",
       "That file is not JSON."},
      {"an array", "[1, 2]", kNotInterchange},
      {"no version", edited(v1, [](json::Object& o) { o.erase("version"); }), kNotInterchange},
      {"a version that is not text", edited(v1, [](json::Object& o) { o.insert_or_assign("version", json::Value(3)); }),
       kNotInterchange},
      {"the v3 tag with a capital V",
       edited(v3, [](json::Object& o) { o.insert_or_assign("version", json::Value("ledvik-gl-interchange-V3-amount-basis")); }),
       kNotInterchange},
      {"a v3 packet without its summary", edited(v3, [](json::Object& o) { o.erase("summary"); }),
       "That interchange file could not be read."},
      {"a record without its amount", edited(v1, [](json::Object& o) {
         // If the shape were not as expected, the packet would stay unedited and read as "ok", and
         // the case would fail instead of passing unnoticed.
         if (json::Array* records = o.at("records").as_array(); records != nullptr && !records->empty()) {
           if (json::Object* first = records->front().as_object()) first->erase("signedAmount");
         }
       }),
       "That interchange file could not be read."},
      {"a fractional count", edited(v1, [](json::Object& o) {
         // 1.5 is a valid JSON number, so the text passes the syntax step and is refused in
         // decoding, where a count must be whole.
         if (json::Object* summary = o.at("summary").as_object()) summary->insert_or_assign("accounts", json::Value(1.5));
       }),
       "That interchange file could not be read."},
      {"typed evidence in a v2 packet", text_of(v2_evidence),
       "Typed amount evidence requires the compatible v3 Tidy packet; legacy versions cannot acquire or drop basis "
       "authority."},
      {"a v3 packet without postings", text_of(v3_empty),
       "The amount-basis packet version/summary or posting population is inconsistent."},
      {"a v3 posting whose raw cells disagree", text_of(v3_evidence_off),
       "Selected raw source amount evidence disagrees with the unchanged packet side."},
      {"equal totals stated as unbalanced", text_of(v3_unbalanced_flag),
       "The typed packet summary disagrees with the exact retained posting population."},
      {"a v3 packet with mixed roles", text_of(v3_mixed),
       "Mixed source date roles cannot be accepted as one mapped date column."},
      {"CSV lines 5-5 then 7-8 in one posting",
       text_of(packet(version_plain, {with_csv(posting(5, 0, {6}), {csv(5, 5, 5, 0, 9), csv(6, 7, 8, 10, 19)})})),
       kCrossing},
      {"CSV lines 5-6 then 7-7, bytes 0-9 then 10-19",
       text_of(packet(version_plain, {with_csv(posting(5, 0, {6}), {csv(5, 5, 6, 0, 9), csv(6, 7, 7, 10, 19)})})),
       "ok"},
      {"CSV records 3 and 9 overlapping on lines 3-10 and 9-12",
       text_of(packet(version_plain, {with_csv(posting(3, 5), {csv(3, 3, 10, 0, 99)}),
                                      with_csv(posting(9, -5), {csv(9, 9, 12, 100, 140)})})),
       "CSV provenance overlaps original source lines or bytes."},
      {"a CSV fault is reported before a date-role fault",
       text_of(packet(version_plain, {with_role(with_csv(posting(5, 0), {csv(6, 5, 5, 0, 9)}), "posting")})),
       kCrossing},
      {"a date role on a v1 packet", text_of(packet(version_plain, {with_role(posting(2, 0), "posting")})), kDateAware},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One comparison covers the three readers, as outcome returns a text of its own when they
    // differ.
    EXPECT_EQ(outcome(c.bytes), c.expected);
  }
}

// Gives one packet two faults and expects the retention message, which fixes the order of the two
// checks in decode_interchange_value.
TEST(ReadInterchangeFile, RetentionRefusalComesBeforeTheVersionGate) {
  // Signed evidence in a packet whose version the gate would refuse anyway.
  auto file = packet(interchange::version_plain, {posting(2, 0)});
  // The typed packet is valid; both faults are added to its JSON value, an unknown version and a
  // member that the retention check refuses.
  const std::string bytes = edited(file, [](json::Object& o) {
    o.insert_or_assign("version", json::Value("ledvik-gl-interchange-v9"));
    o.insert_or_assign("signedSourcePopulation", json::Value(json::Object{}));
  });
  auto value = json::read_strict_json_value(bytes);
  ASSERT_TRUE(value);
  // The expected text is taken from the check itself, so this test does not depend on its wording.
  auto retained = import::check_gl_interchange_retention(*value);
  ASSERT_FALSE(retained) << "the fixture must carry evidence the retention check refuses";
  // If the two messages were equal, the last comparison could not tell which check had answered.
  EXPECT_NE(retained.error(), kNotInterchange);
  EXPECT_EQ(outcome(bytes), retained.error());
}

// Calls the provenance check directly, without the version gate or the amount checks. That is why
// a version 3 packet without records passes here though the readers refuse it, and why an unknown
// version gets the date-aware message.
TEST(VerifyInterchangeProvenance, OneDateRoleForTheWholeLedger) {
  using interchange::version_amount_basis;
  using interchange::version_dates;
  using interchange::version_legacy_alignment;
  using interchange::version_plain;
  using interchange::version_signed_amount;
  struct Case {
    std::string_view name;
    interchange::InterchangeFile file;
    // The name of the accepted role or the refusal, so one text serves both kinds of case.
    std::string_view expected;
  };
  // The role is valid and the packet keeps its own version; the summary alone names another one.
  auto v2_old_summary = packet(version_dates, {with_role(posting(2), "posting")});
  v2_old_summary.summary.interchange_version = std::string(version_plain);
  const std::vector<Case> cases = {
      {"v1 without roles", packet(version_plain, {posting(2)}), "Transaction"},
      {"v5 without roles", packet(version_legacy_alignment, {posting(2)}), "Transaction"},
      {"v5 with a role", packet(version_legacy_alignment, {with_role(posting(2), "document")}), kDateAware},
      {"v3 without roles", packet(version_amount_basis, {posting(2), posting(3)}), "Transaction"},
      {"the same records in v4", packet(version_signed_amount, {posting(2), posting(3)}), kUnsupportedRole},
      {"v2 without roles", packet(version_dates, {posting(2)}), kUnsupportedRole},
      {"v2 without records", packet(version_dates, {}), kUnsupportedRole},
      {"v3 without records", packet(version_amount_basis, {}), "Transaction"},
      {"v2 posting", packet(version_dates, {with_role(posting(2), "posting"), with_role(posting(3), "posting")}),
       "Posting"},
      {"v4 document", packet(version_signed_amount, {with_role(posting(2), "document")}), "Document"},
      {"Posting with a capital P", packet(version_dates, {with_role(posting(2), "Posting")}), kUnsupportedRole},
      {"a role of another name", packet(version_amount_basis, {with_role(posting(2), "transaction")}),
       kUnsupportedRole},
      {"roles that differ", packet(version_dates, {with_role(posting(2), "posting"), with_role(posting(3), "document")}),
       "Mixed source date roles cannot be accepted as one mapped date column."},
      {"a role on only some records", packet(version_signed_amount, {with_role(posting(2), "posting"), posting(3)}),
       "Mixed source date roles cannot be accepted as one mapped date column."},
      {"v2 whose summary names v1", v2_old_summary, kDateAware},
      {"an unknown version", packet("ledvik-gl-interchange-v6", {posting(2)}), kDateAware},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto role = verify_interchange_provenance(c.file);
    // The name is read only after the check succeeded; otherwise the error stands in its place.
    EXPECT_EQ(role ? std::string(source_date_role_name(*role)) : role.error(), c.expected);
  }
}

// The checked packet keeps the date role it was accepted with, which the
// import's date column is mapped by.
TEST(ReadCheckedInterchange, KeepsThePacketsDateRole) {
  using interchange::version_amount_basis;
  using interchange::version_dates;
  using interchange::version_plain;
  struct Case {
    std::string_view name;
    interchange::InterchangeFile file;
    // The role itself rather than its name, as the packets in this test are all accepted.
    SourceDateRole expected;
  };
  // Unlike the provenance cases, these pass through the complete readers, so the amounts have to
  // balance and the version 3 postings need matching evidence.
  const std::vector<Case> cases = {
      {"v1 without roles", packet(version_plain, {posting(2, 5), posting(3, -5)}), SourceDateRole::Transaction},
      {"v2 posting dates",
       packet(version_dates, {with_role(posting(2, 5), "posting"), with_role(posting(3, -5), "posting")}),
       SourceDateRole::Posting},
      {"v3 document dates",
       packet(version_amount_basis, {with_role(posting(2, 5), "document"), with_role(posting(3, -5, {4}), "document")}),
       SourceDateRole::Document},
      {"v3 without roles", packet(version_amount_basis, {posting(2, 5), posting(3, -5, {4})}),
       SourceDateRole::Transaction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = text_of(c.file);
    // Checks agreement among the readers first; the lines below then look at one of them in
    // detail.
    EXPECT_EQ(outcome(bytes), "ok");
    auto checked = read_checked_interchange(bytes);
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(checked->date_role(), c.expected);
    // The packet must equal the one it was written from, so nothing was lost or changed on the way
    // through the JSON text.
    EXPECT_EQ(checked->packet(), c.file);
    // take gives the packet away, so this has to be the last use of checked.
    EXPECT_EQ(std::move(checked).value().take(), c.file);
  }
}

// Two parts: the first judges paths by their text with no files behind them, the second reads real
// files from a temporary folder.
TEST(InterchangePaths, RoutingAndTheBoundedRead) {
  struct Case {
    std::string_view path;
    bool interchange;
  };
  // Covers capitals, a second extension after .json, a name without the dot, a name that is the
  // extension alone, paths without a name and a byte that is not valid UTF-8.
  const Case cases[] = {
      {"/papers/LEDGER.JSON", true},     {"/papers/cleaned-gl.interchange.json", true},
      {"a.json", true},                  {"/papers/ledger.json.xlsx", false},
      {"/papers/json", false},           {"/papers/.json", true},
      {"/", false},                      {"", false},
      {"/papers/\xFF.json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_interchange_path(c.path), c.interchange) << c.path;

  platform::testing::TempFolder folder;
  const auto file = packet(interchange::version_plain, {posting(2, 0)});
  platform::testing::write_text(folder / "cleaned-gl.interchange.json", text_of(file));
  auto bytes = read_interchange_bytes(folder / "cleaned-gl.interchange.json");
  ASSERT_TRUE(bytes);
  // The bytes from the disk must still read as a packet, so the bounded read hands them on
  // unchanged.
  EXPECT_EQ(outcome(*bytes), "ok");
  // The folder exists and the file does not, so the failure is that of the file; the reason in the
  // message is the system's own text.
  auto missing = read_interchange_bytes(folder / "none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (InterchangeReadError{"AUDIT_INTERCHANGE_UNAVAILABLE",
                                                   "The interchange file could not be read: No such file or directory."}));
  // A sparse file one byte over 512 MiB is refused without being read.
  const auto big = folder / "big.json";
  platform::testing::write_text(big, "");
  // Resizing sets the length without writing data, and one byte past the limit is the smallest
  // size that must be refused.
  std::filesystem::resize_file(big, max_interchange_bytes + 1);
  auto refused = read_interchange_bytes(big);
  ASSERT_FALSE(refused);
  // The code is the same as for the missing file; the reason is the fixed wording for size, not
  // the platform's message.
  EXPECT_EQ(refused.error(), (InterchangeReadError{"AUDIT_INTERCHANGE_UNAVAILABLE",
                                                   "The interchange file could not be read: the file is larger than "
                                                   "512 MiB."}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::interchange_import
