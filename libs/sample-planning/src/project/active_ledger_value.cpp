/*
 * Turns a parsed JSON value into an engagement ledger. The value must first pass the retention
 * check. If it then yields an evidence store reference, its stored evidence is restored and the
 * value is decoded; if not, the ledger is loaded from the path instead.
 */
#include "ledvik/sample_planning/project/active_ledger_value.hpp"

#include <utility>

#include "ledvik/import/retention/retention.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"

namespace ledvik::sample_planning::project {

Result<engagement::EngagementLedger, ErrorRecord> load_active_ledger_from_value(json::Value value,
                                                                               const std::filesystem::path& path) {
  if (auto kept = import::check_stored_import_retention(value); !kept) {
    return fail(error_record(std::string_view("SIGNED_SOURCE_INVALID"), kept.error()));
  }
  auto store = read_evidence_store_ref(value);
  if (!store) {
    auto loaded = engagement::load_engagement_ledger_file(path);
    if (!loaded) return fail(error_record(std::string_view("AUDIT_LEDGER_DECODE_FAILED"), loaded.error()));
    return std::move(loaded).value().ledger;
  }
  if (auto restored = restore_stored_evidence(value, *store); !restored) {
    return fail(error_record(std::string_view("AUDIT_LEDGER_DECODE_FAILED"), restored.error()));
  }
  // The value is moved away here, so restoring has to come first.
  auto ledger = decode_engagement_ledger(std::move(value));
  // The first error supplies the code, so a failed decode must bring at least one.
  if (!ledger) return fail(error_record(ledger.error().front().code, join_error_texts(ledger.error())));
  return std::move(ledger).value();
}

}  // namespace ledvik::sample_planning::project
