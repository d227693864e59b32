#pragma once
// Turning the strictly read value of an opened ledger sidecar into the
// engagement ledger, so the opening reads the file once when it can.
//
//   auto ledger = load_active_ledger_from_value(std::move(value), path);
//
// The value's retention rule is checked (SIGNED_SOURCE_INVALID); a value
// without an `evidenceStore` object is dropped and the file is loaded again by
// the sidecar loader (engagement/engagement_ledger_file.hpp, failing as
// AUDIT_LEDGER_DECODE_FAILED with the loader's text); otherwise the stored
// evidence is put back (AUDIT_LEDGER_DECODE_FAILED with the restoration's
// text) and the value is decoded and its seal verified: the first issue's
// code, with every issue as "CODE: message" joined by "; " as the message,
// which is the loader's own wording of the same failure.

#include <filesystem>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::project {

[[nodiscard]] Result<engagement::EngagementLedger, ErrorRecord> load_active_ledger_from_value(
    json::Value value, const std::filesystem::path& path);

}  // namespace ledvik::sample_planning::project
