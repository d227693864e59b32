#pragma once
// The markers of original source evidence inside stored documents.
//
// Two kinds of evidence must never be dropped or relabelled once a document
// carries them: signed-source populations (single-amount CSV postings) and
// legacy-alignment populations (printed legacy ledgers with their proof).
// Wherever a reader has no place for such evidence it refuses the document
// rather than lose it:
//
//   LEDVIK_TRY_VOID(refuse_signed_source_artifacts(document));
//   LEDVIK_TRY_VOID(refuse_legacy_alignment_artifacts(document));
//
// Both walks visit every object member at any depth (without recursion) and
// test only member names and the text of `schema`-like members; strings
// inside arrays are not markers.

#include <array>
#include <cstdint>
#include <string_view>

#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

inline constexpr std::array<std::string_view, 7> signed_source_keys = {
    "signedSourcePopulation", "signedSourceAccountScope", "sourceSignedOccurrence",
    "signedAmountBasis",      "sourceSignedAmountBasis",  "signed_amount_basis",
    "source_signed_amount_basis"};
inline constexpr std::array<std::string_view, 4> signed_schema_prefixes = {
    "ledvik-gl-signed-amount-basis-", "ledvik-gl-interchange-v4-signed-",
    "ledvik.auditSample.v2-signed-", "ledvik.statementPaper.v2-signed-"};
inline constexpr std::array<std::string_view, 3> legacy_alignment_keys = {
    "sourceLegacyOccurrence", "legacyAlignmentPopulation", "legacyAlignmentAccountScope"};
inline constexpr std::string_view legacy_alignment_version_text = "legacy-alignment";

inline constexpr std::string_view signed_artifacts_message =
    "Signed source artifacts are not supported in this build. Their original evidence cannot be "
    "dropped or relabelled.";
inline constexpr std::string_view legacy_artifacts_message =
    "Legacy evidence requires its supported versioned contract.";

// Refuses a value with a signed key anywhere, or a `schema`, `version` or
// `interchangeVersion` text that begins with a signed schema prefix.
[[nodiscard]] Result<void> refuse_signed_source_artifacts(const json::Value& value);
// The same for one object member: its own name and value, and all under it.
[[nodiscard]] Result<void> refuse_signed_source_member(const std::string& key, const json::Value& member);

// What both walks above find in one value, from one walk over it: for a
// caller that would otherwise ask both of the same value several times.
//
//   const EvidenceMembers found = find_evidence_members(packet);
//   if (found.signed_found) return fail(std::string(signed_artifacts_message));
struct EvidenceMembers {
  bool signed_found = false;  // refuse_signed_source_artifacts refuses the value
  bool legacy_found = false;  // refuse_legacy_alignment_artifacts refuses the value
};
[[nodiscard]] EvidenceMembers find_evidence_members(const json::Value& value);

// The two kinds of evidence a marker scan looks for.
enum class EvidenceKind : std::uint8_t { signed_source, legacy_alignment };

// A writer with the calls a record is written through (begin_object, key,
// text, ...) that keeps nothing: it notes only whether the value written to it
// would be refused by refuse_signed_source_artifacts (SignedMarkerScan) or by
// refuse_legacy_alignment_artifacts (LegacyMarkerScan), so that a record is
// checked without being built as a value.
//
//   SignedMarkerScan scan;
//   records::write_record(scan, posting);
//   if (scan.found()) return fail(std::string(signed_artifacts_message));
template <EvidenceKind Kind>
class MemberMarkerScan {
 public:
  void begin_object() noexcept { version_named_ = false; }
  void end_object() noexcept {}
  void begin_array() noexcept { version_named_ = false; }
  void end_array() noexcept {}
  void key(std::string_view name);
  void null() noexcept { version_named_ = false; }
  void boolean(bool) noexcept { version_named_ = false; }
  void unsigned_integer(std::uint64_t) noexcept { version_named_ = false; }
  void signed_integer(std::int64_t) noexcept { version_named_ = false; }
  void floating(double) noexcept { version_named_ = false; }
  void text(std::string_view t);
  [[nodiscard]] bool found() const noexcept { return found_; }

 private:
  // The value to come is a member whose text names a version (schema,
  // version, and interchangeVersion or importVersion by kind).
  bool version_named_ = false;
  bool found_ = false;
};
using SignedMarkerScan = MemberMarkerScan<EvidenceKind::signed_source>;
using LegacyMarkerScan = MemberMarkerScan<EvidenceKind::legacy_alignment>;

// Refuses a value with a legacy key anywhere, or a `schema`, `version` or
// `importVersion` text that contains "legacy-alignment".
[[nodiscard]] Result<void> refuse_legacy_alignment_artifacts(const json::Value& value);

// Both scans on a text as json::scan_strict_json reads it: what the two walks
// above would find in the value read from the text, without reading it.
//
//   MarkerScanWatch markers;
//   LEDVIK_TRY_VOID(json::scan_strict_json(text, {}, markers));
//   if (!markers.signed_found() && !markers.legacy_found()) ...  // no evidence to keep
class MarkerScanWatch final : public json::ScanWatch {
 public:
  void member_name(std::string_view name) override {
    signed_.key(name);
    legacy_.key(name);
  }
  void text_value(std::string_view text) override {
    signed_.text(text);
    legacy_.text(text);
  }
  void other_value() override {
    signed_.null();
    legacy_.null();
  }
  [[nodiscard]] bool signed_found() const noexcept { return signed_.found(); }
  [[nodiscard]] bool legacy_found() const noexcept { return legacy_.found(); }
  [[nodiscard]] EvidenceMembers members() const noexcept { return {signed_.found(), legacy_.found()}; }

 private:
  SignedMarkerScan signed_;
  LegacyMarkerScan legacy_;
};

// Whether stored text crosses the signed-source boundary: a `schemaVersion`
// of exactly 9, or any signed key or prefix anywhere in the bytes (even in a
// string). Works on text that is not valid JSON or not valid UTF-8.
[[nodiscard]] bool read_signed_source_boundary(std::string_view bytes);

// Whether stored text carries legacy-alignment evidence: any legacy key or
// "legacy-alignment" anywhere in the bytes (even in a string). Works on text
// that is not valid JSON or not valid UTF-8.
[[nodiscard]] bool has_legacy_alignment_markers(std::string_view bytes);

}  // namespace ledvik::core
