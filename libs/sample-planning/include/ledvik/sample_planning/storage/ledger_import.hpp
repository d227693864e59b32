#pragma once
// Importing a ledger the user chose as the engagement ledger: the adoption's
// explicit road (prepared under the locks without a Tidy workbook, built,
// sealed and attached), then the ledger card of what was stored.
//
//   LEDVIK_TRY(ImportedLedger imported, import_ledger_into_engagement(path, opened, import, disclosure,
//                                                                      actor, now, validate));
//   reply(imported.engagement, imported.view);
//
// The first failing step's refusal is the result, unchanged; a failure
// before the sidecar is sealed leaves the disk as it was, and one after it
// leaves the sidecar and the engagement file unchanged.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/storage/ledger_view.hpp"

namespace ledvik::sample_planning::storage {

struct ImportedLedger {
  engagement::Engagement engagement;  // as saved, with its new ledger reference
  LedgerView view;
};

[[nodiscard]] Result<ImportedLedger, ValidationIssue> import_ledger_into_engagement(
    const std::filesystem::path& engagement_path, const engagement::Engagement& opened, const ImportResult& import,
    std::vector<std::string> read_disclosure, std::string_view actor, records::UtcInstant now,
    const engagement::ProjectValidator& validate);

}  // namespace ledvik::sample_planning::storage
