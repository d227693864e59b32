/*
 * Reads three command argument records from JSON values, each through the toolkit's generic
 * reader, which follows the record's schema in the header.
 */
#include "command_records/argument_records.hpp"

namespace ledvik::sample_planner {

Result<ImportFileRequest> read_import_file_request_from_ipc(const json::Value& value) {
  return records::read_record_from_value<ImportFileRequest>(value);
}

Result<FirmPolicyOverrideInput> read_firm_policy_override_input_from_ipc(const json::Value& value) {
  return records::read_record_from_value<FirmPolicyOverrideInput>(value);
}

Result<LegacyTransfer> read_legacy_transfer_from_ipc(const json::Value& value) {
  return records::read_record_from_value<LegacyTransfer>(value);
}

}  // namespace ledvik::sample_planner

// Counterpart of the header's LEDVIK_RECORD_COMPILED_APART, which names the same record.
LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planner::ImportFileRequest);
