#pragma once
// The cleaning session and the layout records in JSON.
//
// The same five records (LayoutMapping, ColumnAssignment, IncludedSheet,
// FateOverride, CleaningSession) travel as command arguments, inside command
// replies and in `session.json`. One table per record, below, drives all
// three:
//
//   LEDVIK_TRY(CleaningSession s, read_session_text(bytes));      // session.json
//   LEDVIK_TRY(LayoutMapping m, read_layout_mapping(args["mapping"]));
//   records::write_record(out, m);             // a reply: declaration order
//   json::Value stored = session_value(s);     // session.json: keys in byte order
//
// Reading skips unknown keys with their values, refuses a key given twice in
// text, a wrong type, a number outside its width, a word outside its
// enumeration (letter case counts) and null wherever null is not allowed.
// `null` reads as none for `sourceFingerprint`, `sourceDigest` and
// `amountBasis`. Missing `coordinateVersion` reads 0, missing
// `includedSheets` as empty and missing `leadingIsAccount` as false.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/layout_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// The saved state of one cleaning.
struct CleaningSession {
  std::uint8_t coordinate_version = 0;
  std::optional<std::string> source_fingerprint;
  std::optional<std::string> source_digest;
  std::string source_path;
  LayoutMapping mapping;
  std::vector<FateOverride> fate_overrides;
  bool population_confirmed = false;
  friend bool operator==(const CleaningSession&, const CleaningSession&) = default;
};

}  // namespace ledvik::ledger_tidy


namespace ledvik::ledger_tidy {

constexpr auto record_schema(records::For<CleaningSession>) {
  using S = CleaningSession;
  namespace r = records;
  return r::schema<S>(
      "struct CleaningSession", r::Unknown::Ignore,
      record_members::fallback("coordinateVersion", &S::coordinate_version, r::u8),
      r::optional("sourceFingerprint", &S::source_fingerprint, r::text, r::Absent::Omit),
      r::optional("sourceDigest", &S::source_digest, r::text, r::Absent::Omit),
      r::required("sourcePath", &S::source_path, r::text),
      r::required("mapping", &S::mapping, r::record<LayoutMapping>),
      r::required("fateOverrides", &S::fate_overrides, r::list(r::record<FateOverride>)),
      r::required("populationConfirmed", &S::population_confirmed, r::boolean));
}

// What load_session answers: the stored session offered (none: no file, or
// one not offered), the revision of the file the window read (none: no
// file), and why a file read is not offered ({code, message}).
struct SessionProblem {
  std::string code;
  std::string message;
};
struct StoredSessionReply {
  std::optional<CleaningSession> session;
  std::optional<std::string> revision;
  std::optional<SessionProblem> problem;
};

constexpr auto record_schema(records::For<SessionProblem>) {
  namespace r = ledvik::records;
  using P = SessionProblem;
  return r::schema<P>("struct SessionProblem", r::Unknown::Refuse, r::required("code", &P::code, r::text),
                      r::required("message", &P::message, r::text));
}
constexpr auto record_schema(records::For<StoredSessionReply>) {
  namespace r = ledvik::records;
  using S = StoredSessionReply;
  return r::schema<S>("struct StoredSession", r::Unknown::Refuse,
                      r::optional("session", &S::session, r::record<CleaningSession>, r::Absent::WriteNull),
                      r::optional("revision", &S::revision, r::text, r::Absent::WriteNull),
                      r::optional("problem", &S::problem, r::record<SessionProblem>, r::Absent::WriteNull));
}

// ---- Reading -------------------------------------------------------------------

// The bytes of `session.json`: exactly one JSON value, white space around it.
[[nodiscard]] Result<CleaningSession> read_session_text(std::string_view text);

// From an already parsed argument value.
[[nodiscard]] Result<CleaningSession> read_cleaning_session(const json::Value& value);
[[nodiscard]] Result<LayoutMapping> read_layout_mapping(const json::Value& value);
[[nodiscard]] Result<std::vector<FateOverride>> read_fate_overrides(const json::Value& value);

// ---- Writing -------------------------------------------------------------------

// The session as a generic value: every object's keys in ascending byte
// order, as `session.json` holds it.
[[nodiscard]] json::Value session_value(const CleaningSession& session);

// Declaration order, compact, as command replies carry them.
[[nodiscard]] std::string session_reply_json(const CleaningSession& session);
[[nodiscard]] std::string stored_session_json(const StoredSessionReply& reply);
[[nodiscard]] std::string layout_mapping_json(const LayoutMapping& mapping);

}  // namespace ledvik::ledger_tidy
