/*
 * Checks that four ways of finding signed and legacy markers give the same answer: refusing a
 * parsed value, scanning a value as it is written, walking it once for both markers, and watching
 * strict JSON text as it is scanned. One table of documents runs through all four, with
 * write_through feeding the writing scans. The later tests cover the raw text searches, which also
 * take broken text. The two kinds judge place differently: a marker key standing as a plain value
 * does not count in a parsed document, but does in raw text.
 */
#include "ledvik/core/evidence_markers/evidence_markers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

// A value written through a scan's calls, as a record's codec writes it.
template <class Scan>
void write_through(Scan& out, const json::Value& v) {
  if (v.is_null()) {
    out.null();
  } else if (const bool* b = v.as_bool()) {
    out.boolean(*b);
  } else if (const std::string* t = v.as_text()) {
    out.text(*t);
  } else if (const json::Array* a = v.as_array()) {
    out.begin_array();
    for (const json::Value& e : *a) write_through(out, e);
    out.end_array();
  } else if (const json::Object* o = v.as_object()) {
    out.begin_object();
    for (const auto& [k, m] : *o) {
      // The key goes out before its value so that the scan can tell which member a text belongs
      // to: the same text passes under "note" and counts under "schema".
      out.key(k);
      write_through(out, m);
    }
    out.end_object();
  } else {
    out.unsigned_integer(0);  // a number: its value never matters
  }
}

TEST(EvidenceMarkers, FindSignedAndLegacyContentAnywhereInADocument) {
  struct Case {
    const char* json;
    bool signed_marker;
    bool legacy_marker;
  };
  const std::vector<Case> cases = {
      {R"({"schema": "ledvik.auditSample.v1", "sides": [{"workbook": {}}]})", false, false},
      {R"({"sides": [{"workbook": {"signedAmountBasis": null}}]})", true, false},
      {R"([{"a": [{"version": "ledvik-gl-interchange-v4-signed-amount"}]}])", true, false},
      {R"({"interchangeVersion": "ledvik-gl-signed-amount-basis-v2"})", true, false},
      {R"({"note": "ledvik.auditSample.v2-signed-source"})", false, false},
      {R"({"list": ["signedSourcePopulation", "legacyAlignmentPopulation"]})", false, false},
      {R"({"schema": "x-legacy-alignment-y"})", false, true},
      {R"({"deep": [[{"importVersion": "ledvik-import-preflight-v5-legacy-alignment"}]]})", false, true},
      {R"({"rows": [{"sourceLegacyOccurrence": 1}]})", false, true},
      {R"({"version": ["ledvik-gl-interchange-v4-signed-amount"]})", false, false},
      {R"({"version": {"note": "ledvik-gl-interchange-v4-signed-amount"}})", false, false},
      {R"({"schema": 1, "note": "ledvik-gl-signed-amount-basis-v2"})", false, false},
      {R"({"a": {"schema": null}, "b": "ledvik-gl-signed-amount-basis-v2"})", false, false},
      {R"({"a": [1, {"schema": "ledvik.statementPaper.v2-signed-x"}]})", true, false},
      {R"({"version": "legacy-alignment"})", false, true},
      {R"({"importVersion": ["legacy-alignment"], "name": "legacy-alignment"})", false, false},
      {R"({"importVersion": {"schema": 2}, "after": "x-legacy-alignment"})", false, false},
      {R"({"legacyAlignmentAccountScope": [], "signed_amount_basis": 1})", true, true},
      {R"({"source\u0053ignedOccurrence": {}, "sche\u006da": "legacy-alignment"})", true, true},
      {R"({"a": {"signedAmountBasis": 1}, "z": [{"importVersion": "legacy-alignment"}]})", true, true},
      {R"({"b": [{"a": 1}], "interchangeVersion": "legacy-alignment-ledvik-gl-signed-amount-basis-"})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const json::Value value = json::read_strict_json_value(c.json).value();
    // The refusal's text, or empty when the document passes.
    const auto refusal = [](const auto& result) { return result ? std::string() : std::string(result.error()); };
    EXPECT_EQ(refusal(refuse_signed_source_artifacts(value)),
              c.signed_marker ? std::string(signed_artifacts_message) : std::string());
    SignedMarkerScan scan;
    write_through(scan, value);
    EXPECT_EQ(scan.found(), c.signed_marker) << "the scan of the value as it is written";
    EXPECT_EQ(refusal(refuse_legacy_alignment_artifacts(value)),
              c.legacy_marker ? std::string(legacy_artifacts_message) : std::string());
    LegacyMarkerScan legacy;
    write_through(legacy, value);
    EXPECT_EQ(legacy.found(), c.legacy_marker) << "the legacy scan of the value as it is written";
    // The walk may not stop at the first marker of either kind: in the case with members "a" and
    // "z", the signed key comes first and the legacy version text stands in a later array.
    const EvidenceMembers found = find_evidence_members(value);
    EXPECT_EQ(found.signed_found, c.signed_marker) << "both found in one walk";
    EXPECT_EQ(found.legacy_found, c.legacy_marker) << "both found in one walk";
    MarkerScanWatch watch;
    // The watch's answers are read only after the scan has accepted the whole text; a failed scan
    // ends the test here.
    ASSERT_TRUE(json::scan_strict_json(c.json, {}, watch).has_value());
    EXPECT_EQ(watch.signed_found(), c.signed_marker) << "the watch on the text as it is scanned";
    EXPECT_EQ(watch.legacy_found(), c.legacy_marker) << "the watch on the text as it is scanned";
  }
}

TEST(EvidenceMarkers, BoundaryTextSeesFloorNineAndMarkersEvenInBrokenText) {
  // The 9 must be a whole bare number: 90 and the text "9" do not count, while a 9 at the very end
  // of the text does. Spaces and tabs around the colon are allowed, and bytes that are not UTF-8
  // do not stop the search.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"schemaVersion": 9})", true},
      {R"({"schemaVersion"  :  9, "a": 1})", true},
      {"{\"schemaVersion\":\t9\n}", true},
      {R"({"schemaVersion":9)", true},
      {R"({"schemaVersion": 90})", false},
      {R"({"schemaVersion": 8})", false},
      {R"({"schemaVersion": "9"})", false},
      {R"(not json at all, but "sourceSignedOccurrence" is named)", true},
      {"\xff\xfe{\"schemaVersion\": 9}", true},
      {R"({"schema": "ledvik.statementPaper.v2-signed-x"})", true},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_signed_source_boundary(text), expected);
  }
}

TEST(EvidenceMarkers, LegacyMarkersAreFourRawTextsAnywhere) {
  // A marker needs no closing quote, as the cut-off "sourceLegacyOccurrence" shows, but
  // "legacyAlignment" without its longer ending is not enough. Schema version 9 alone is a signed
  // boundary, not a legacy one.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"legacyAlignmentPopulation": null})", true},
      {R"({"a": "legacyAlignmentAccountScope"})", true},
      {"\xff{\"sourceLegacyOccurrence", true},
      {R"({"importVersion": "x-legacy-alignment-v1"})", true},
      {R"({"legacyAlignment": 1, "legacy alignment": 2})", false},
      {R"({"schemaVersion": 9})", false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(has_legacy_alignment_markers(text), expected);
  }
}

// Each key and prefix is seen on its own wherever it stands, and the words the
// scans first look for ("igned", "egacy") are no marker by themselves.
TEST(EvidenceMarkers, EveryRawMarkerIsSeenAloneAndItsCommonPartIsNot) {
  // Both lookalike words stand ahead of the appended marker, so a search that gave up at its first
  // "igned" or "egacy" would miss it. The last quote stays open for the marker to follow.
  const std::string before = R"({"a": "assigned", "b": "legacy", "c": ")";
  for (const std::string_view key : signed_source_keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(read_signed_source_boundary(before + std::string(key)));
    EXPECT_FALSE(has_legacy_alignment_markers(before + std::string(key)));
  }
  for (const std::string_view prefix : signed_schema_prefixes) {
    SCOPED_TRACE(prefix);
    EXPECT_TRUE(read_signed_source_boundary(before + std::string(prefix) + "\"}"));
  }
  for (const std::string_view key : legacy_alignment_keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(has_legacy_alignment_markers(before + std::string(key)));
    EXPECT_FALSE(read_signed_source_boundary(before + std::string(key)));
  }
  EXPECT_TRUE(has_legacy_alignment_markers(before + std::string(legacy_alignment_version_text)));
  // With a space in place of the hyphen or the joined key, neither phrase is a marker.
  EXPECT_FALSE(read_signed_source_boundary(before + "signed source\"}"));
  EXPECT_FALSE(has_legacy_alignment_markers(before + "legacy alignment\"}"));
}
}  // namespace LEDVIK_UNITY_ID
}  // namespace

}  // namespace ledvik::core
