#pragma once
// The records that exist only to carry a planner command's arguments across
// the command bridge, as the page builds them:
//
//   ImportFileRequest        {path, expectedWorkbookFingerprint, sheetName,
//                             headerRow, mapping, conventions, requirements,
//                             decisions}                    all required
//   FirmPolicyOverrideInput  {reason, policyReference}      both required
//   LegacyTransfer           {destination, jsonBytes, xlsxBytes}
//
// Each is read from an object by member name or from an array of its members
// in table order; an array with more elements than the record has members is
// refused, unknown members are ignored. The other argument records are
// declared beside the code that uses them, and named here so that the
// argument decoder has one place to look: the project-creation input with the
// project, the exception input with the trial-balance records, the
// trial-balance result (with its TB-only accounts and period) with the
// trial-balance preview, and the pending publication (a retry token read back
// from its stored text, not an argument) with the publication.
//
//   LEDVIK_TRY(ImportFileRequest request, read_import_file_request_from_ipc(value));
//
// A refusal is the record toolkit's text ("missing field `sheetName`",
// "invalid value: integer `4294967296`, expected u32"); the bridge wraps it
// as "invalid args `request` for command `accept_audit_import`: ...".

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"
#include "ledvik/sample_planning/trialbalance/command_records.hpp"

namespace ledvik::sample_planner {

using sample_planning::project::CreateAuditProjectInput;
using sample_planning::trialbalance::ExceptionInput;
using sample_planning::native_trial_balance::PendingPublication;
using sample_planning::native_trial_balance::TbOnlyScopeAccount;
using sample_planning::native_trial_balance::TrialBalanceResult;
using sample_planning::trialbalance::TrialBalancePeriodInfo;

// The reviewed import the user asks to run.
struct ImportFileRequest {
  std::string path;
  std::string expected_workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t header_row = 0;
  sample_planning::ColumnMapping mapping;
  sample_planning::ImportConventions conventions;
  sample_planning::ImportRequirements requirements;
  sample_planning::ImportDecisionLedger decisions;
  friend bool operator==(const ImportFileRequest&, const ImportFileRequest&) = default;
};

constexpr auto record_schema(records::For<ImportFileRequest>) {
  namespace r = records;
  namespace sp = sample_planning;
  using Q = ImportFileRequest;
  return r::positional_schema<Q>(
      "struct ImportFileRequest", r::Unknown::Ignore, r::required("path", &Q::path, program_kit::path_text),
      r::required("expectedWorkbookFingerprint", &Q::expected_workbook_fingerprint, r::text),
      r::required("sheetName", &Q::sheet_name, r::text), r::required("headerRow", &Q::header_row, r::u32),
      r::required("mapping", &Q::mapping, r::record<sp::ColumnMapping>),
      r::required("conventions", &Q::conventions, r::record<sp::ImportConventions>),
      r::required("requirements", &Q::requirements, r::record<sp::ImportRequirements>),
      r::required("decisions", &Q::decisions, r::record<sp::ImportDecisionLedger>));
}

// Why the firm's policy is overridden at finalisation, and the clause.
struct FirmPolicyOverrideInput {
  std::string reason;
  std::string policy_reference;
  friend bool operator==(const FirmPolicyOverrideInput&, const FirmPolicyOverrideInput&) = default;
};

constexpr auto record_schema(records::For<FirmPolicyOverrideInput>) {
  namespace r = records;
  using O = FirmPolicyOverrideInput;
  return r::positional_schema<O>("struct FirmPolicyOverrideInput", r::Unknown::Ignore,
                                 r::required("reason", &O::reason, r::text),
                                 r::required("policyReference", &O::policy_reference, r::text));
}

// The older JSON-object form of a sample hand-off: the packet's and the
// workbook's bytes as arrays of integers 0 to 255.
struct LegacyTransfer {
  std::string destination;
  std::vector<std::uint8_t> json_bytes;
  std::vector<std::uint8_t> xlsx_bytes;
  friend bool operator==(const LegacyTransfer&, const LegacyTransfer&) = default;
};

constexpr auto record_schema(records::For<LegacyTransfer>) {
  namespace r = records;
  using L = LegacyTransfer;
  return r::positional_schema<L>("struct LegacyTransfer", r::Unknown::Ignore,
                                 r::required("destination", &L::destination, r::text),
                                 r::required("jsonBytes", &L::json_bytes, r::list(r::u8)),
                                 r::required("xlsxBytes", &L::xlsx_bytes, r::list(r::u8)));
}

// ---- Readers of a command's argument value (key byte order, no positions) ----

[[nodiscard]] Result<ImportFileRequest> read_import_file_request_from_ipc(const json::Value& value);
[[nodiscard]] Result<FirmPolicyOverrideInput> read_firm_policy_override_input_from_ipc(const json::Value& value);
[[nodiscard]] Result<LegacyTransfer> read_legacy_transfer_from_ipc(const json::Value& value);
// CreateAuditProjectInput: project::read_create_audit_project_input_from_value;
// ExceptionInput: trialbalance::read_exception_input_from_ipc;
// TrialBalanceResult: native_trial_balance::read_trial_balance_result;
// PendingPublication (from its text): native_trial_balance::read_pending_publication_from_text.

}  // namespace ledvik::sample_planner

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planner::ImportFileRequest);
