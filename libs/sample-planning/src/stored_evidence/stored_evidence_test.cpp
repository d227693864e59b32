/*
 * Checks the round trip from inline arrays to a store and back, and the edges around it:
 * look-alike objects that are not references, fingerprints the store lacks, and stores of the
 * wrong shape or in the wrong place. Documents are written as JSON text and compared with a fresh
 * parse of the expected text, because the functions under test edit their argument in place.
 */
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

json::Value parse(std::string_view text) {
  // A parse failure is recorded without ending the test, and a default value is returned so that
  // value() is not called on an error.
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << value.error();
  return value ? std::move(value).value() : json::Value();
}

// Two accounts whose projects hold one accepted import (fingerprint "f1")
// and one population ("p1"), and a snapshot repeating both.
const char* const whole = R"({"accounts":[
  {"project":{"acceptedImport":{"fullImportFingerprint":"f1","import":{"rows":[{"r":1},{"r":2}],"sheet":"GL"}},
              "population":{"populationFingerprint":"p1","units":[{"u":1}]},
              "finalisedSnapshots":[{"acceptedImport":{"fullImportFingerprint":"f1","import":{"rows":[{"r":1},{"r":2}]}},
                                     "population":{"populationFingerprint":"p1","units":[{"u":1}]}}]}},
  {"project":{"acceptedImport":{"fullImportFingerprint":"f1","import":{"rows":[{"r":1},{"r":2}]}}}}]})";

// Moves the arrays out, detaches the store and restores from it; the result must equal the
// untouched text.
TEST(StoredEvidence, EveryHolderOfAFingerprintGetsItsArrayBack) {
  json::Value document = parse(whole);
  EvidenceStore store;
  move_evidence_to_store(document, store);
  write_evidence_store_field(document, std::move(store));
  const json::Value* stored = document.find("evidenceStore");
  ASSERT_NE(stored, nullptr);
  const json::Object* entries = stored->as_object();
  ASSERT_NE(entries, nullptr);
  // Five holders share two entries: "f1" is held three times and "p1" twice.
  EXPECT_EQ(entries->size(), 2u);

  auto taken = read_evidence_store_ref(document);
  ASSERT_TRUE(taken.has_value());
  // The store must be gone before restoring, or the final comparison with the original would fail.
  EXPECT_EQ(document.find("evidenceStore"), nullptr);
  ASSERT_TRUE(restore_stored_evidence(document, *taken));
  EXPECT_EQ(document, parse(whole));
  EXPECT_TRUE(taken->empty());  // the last holder took the store's own arrays
}

TEST(StoredEvidence, LeavesDocumentsWithoutReferencesAsTheyAre) {
  const char* const cases[] = {
      // Inline rows refer to nothing.
      R"({"a":{"fullImportFingerprint":"f1","import":{"rows":[1],"rowCount":1}}})",
      // An empty fingerprint is not a reference, whatever the import holds.
      R"({"a":{"fullImportFingerprint":"","import":{"rowCount":3}}})",
      R"({"a":{"populationFingerprint":"","unitCount":3}})",
      // A count without a fingerprint, and a fingerprint without a count.
      R"({"a":{"import":{"rowCount":3}},"b":{"populationFingerprint":"p"}})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    json::Value document = parse(text);
    // With nothing in the store, one object wrongly taken for a reference would make the restore
    // fail.
    EvidenceStore empty;
    ASSERT_TRUE(restore_stored_evidence(document, empty));
    EXPECT_EQ(document, parse(text));
  }
}

// The first case has an empty store, the second a store holding only a different fingerprint, "p1"
// instead of "p9".
TEST(StoredEvidence, RefusesAReferenceTheStoreCannotSatisfy) {
  struct Case {
    const char* document;
    const char* store;
    const char* label;
    const char* fingerprint;
  };
  const Case cases[] = {
      {R"({"a":{"fullImportFingerprint":"f9","import":{"rowCount":2}}})", R"({})", "imported rows", "f9"},
      {R"({"a":{"populationFingerprint":"p9","unitCount":2}})", R"({"p1":[]})", "population units", "p9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    json::Value document = parse(c.document);
    json::Value entries = parse(c.store);
    // Guards the std::get below, which throws when the value holds another alternative.
    ASSERT_TRUE(entries.is_object());
    EvidenceStore store = std::get<json::Object>(std::move(entries.data()));
    auto restored = restore_stored_evidence(document, store);
    // Stops here on an unexpected success, since error() is meaningful only for a failed result.
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), std::string("AUDIT_STORED_EVIDENCE_MISSING: this file records ") + c.label +
                                    " under fingerprint " + c.fingerprint +
                                    ", but the file's own evidence store does not hold it. The file is "
                                    "incomplete; open the most recent backup instead.");
  }
}

// A text store yields nothing yet is still removed, a nested "evidenceStore" is left alone, and a
// document that is an array has no field to take.
TEST(StoredEvidence, TakesOnlyAnObjectStoreOutOfTheTopLevel) {
  json::Value with_text = parse(R"({"evidenceStore":"x","a":1})");
  EXPECT_FALSE(read_evidence_store_ref(with_text).has_value());
  EXPECT_EQ(with_text, parse(R"({"a":1})"));
  json::Value none = parse(R"({"a":{"evidenceStore":{}}})");
  EXPECT_FALSE(read_evidence_store_ref(none).has_value());
  EXPECT_EQ(none, parse(R"({"a":{"evidenceStore":{}}})"));
  json::Value array = parse("[1]");
  EXPECT_FALSE(read_evidence_store_ref(array).has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
