/*
 * Loads an engagement document from a local path and, in the bound form, also requires it to lie
 * in the managed folder that its own client name and year end lead to. load_bound_engagement first
 * gets the document through load_shared_engagement, then hands the resulting path and engagement
 * to require_managed_engagement. The first step that fails ends the call with its error.
 */
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"

#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

Result<SharedEngagement, CommandError> load_shared_engagement(std::string_view document_path,
                                                              const engagement::ProjectValidator& validate) {
  // A refusal of the path itself is returned unchanged, before any file is looked at.
  LEDVIK_TRY(std::string path, project::validate_local_document_path(document_path));
  // The engagement this process knows for the file as it stands now (the
  // last it decoded from these bytes, or wrote) is the one the loader would
  // answer from its cache, without the file read and hashed again.
  if (auto known = engagement::find_known_engagement(path)) return SharedEngagement{std::move(path), std::move(known->engagement)};
  auto loaded = engagement::load_engagement_document(path, validate);
  // Failures of the loader get the shared_context_invalid code; validate is called only on this
  // way, not for an engagement that is already known.
  if (!loaded) return fail(CommandError(std::string(shared_context_invalid), std::move(loaded).error()));
  return SharedEngagement{std::move(path), std::move(loaded->engagement)};
}

Result<std::filesystem::path, CommandError> require_managed_engagement(const std::filesystem::path& document,
                                                                       const engagement::Engagement& engagement) {
  // Two levels of outcome: an error means the check refused and keeps its own code and message,
  // while an empty value means the folder is not a managed one and becomes unmanaged_engagement.
  auto managed = native_trial_balance::verify_reading_managed_root(document, engagement.details.entity_name,
                                                                   engagement.details.financial_year_end.to_iso());
  if (!managed) return fail(CommandError(std::move(managed.error().code), std::move(managed.error().message)));
  if (!*managed) return fail(CommandError(std::string(shared_context_invalid), std::string(unmanaged_engagement)));
  return std::move(**managed);
}

Result<SharedEngagement, CommandError> load_bound_engagement(std::string_view document_path,
                                                             const engagement::ProjectValidator& validate) {
  LEDVIK_TRY(SharedEngagement shared, load_shared_engagement(document_path, validate));
  // Only the success of this step counts here; the folder itself is not handed on.
  LEDVIK_TRY(std::filesystem::path folder, require_managed_engagement(shared.document, shared.engagement));
  (void)folder;
  return shared;
}

}  // namespace ledvik::sample_planning::shared_reading_verification
