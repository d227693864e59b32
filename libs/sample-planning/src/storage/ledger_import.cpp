/*
 * Turns an import result into a ledger attached to an engagement, together with the view that
 * describes it. Each step needs the one before: the adoption supplies the engagement id, and the
 * first failure ends the call.
 */
#include "ledvik/sample_planning/storage/ledger_import.hpp"

#include "ledvik/sample_planning/storage/ledger_adoption.hpp"

namespace ledvik::sample_planning::storage {

Result<ImportedLedger, ValidationIssue> import_ledger_into_engagement(
    const std::filesystem::path& engagement_path, const engagement::Engagement& opened, const ImportResult& import,
    std::vector<std::string> read_disclosure, std::string_view actor, records::UtcInstant now,
    const engagement::ProjectValidator& validate) {
  LEDVIK_TRY(LedgerAdoption adoption, prepare_ledger_adoption(engagement_path, opened, std::nullopt, validate));
  LEDVIK_TRY(engagement::SealedEngagementLedger ledger,
             build_engagement_ledger(adoption.engagement.engagement_id, import, std::move(read_disclosure), actor, now));
  LEDVIK_TRY(SealedLedger sealed, seal_and_attach_ledger(adoption, ledger, validate));
  // Reads the sealed ledger because read_disclosure was moved from above. A failure here is
  // returned after sealing and attaching have already succeeded.
  auto view = build_ledger_view(sealed.reference, sealed.ledger.read_disclosure, sealed.ledger.accepted.import);
  if (!view) return fail(field_error(view.error().code, view.error().message));
  return ImportedLedger{std::move(adoption.engagement), std::move(view).value()};
}

}  // namespace ledvik::sample_planning::storage
