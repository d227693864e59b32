#pragma once
// Sharing an accepted trial-balance reading with the working papers: the
// frozen reading's canonical bytes, kept under
// trial-balance-evidence/readings/{readingId}.json in the managed engagement
// folder, are copied into the shared slot `trial-balance.v1.json` once every
// check passes.
//
//   PublicationContext context{load_engagement, validate};
//   auto outcome = publish_trial_balance_reading(document_path, folder, pending, context);
//   // {readingId, published | alreadyPublished | blocked | savedUnpublished, message}
//
// The outcome is never an error: a failed publication leaves the engagement
// saved, the evidence kept and the shared file untouched, and says why.
// Nothing is written before the last step. The slot is read, compared and
// replaced under the engagement's document locks: a caller that holds them
// already (the freezing save, the retry command) hands them in; otherwise
// they are taken here, without waiting.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/storage/pending_publication.hpp"
#include "ledvik/sample_planning/trialbalance/command_records.hpp"

namespace ledvik::sample_planning::native_trial_balance {

inline constexpr std::string_view kEngagementDocumentName = "audit-engagement.json";
inline constexpr std::string_view kEvidenceFolderName = "trial-balance-evidence";
inline constexpr std::string_view kSharedSlotName = "trial-balance.v1.json";

// A staged publication, trial-balance-evidence/pending/{readingId}.json: the
// freezing save's retry token, read here as the storage writes it.
using storage::PendingPublication;
using storage::read_pending_publication_from_text;
using storage::write_pending_publication_json;

// The engagement document at a path, loaded and its fingerprint verified, as
// the origin checks read it; or the loader's message.
using EngagementLoader = std::function<Result<OriginEngagement>(const std::filesystem::path&)>;

struct PublicationContext {
  EngagementLoader load_engagement;
  ProjectValidator validate;
  NativeState state{};
  const papers::HeldLocks* held_locks = nullptr;  // the caller's engagement locks, when it holds them
};

// The engagement folder of a managed document (".../engagements/<folder>/
// audit-engagement.json" whose folder is the engagement's own), none for a
// document elsewhere. Refusals are AUDIT_TRIAL_BALANCE_STAGE_FAILED.
[[nodiscard]] Result<std::optional<std::filesystem::path>, ProjectError> verify_reading_managed_root(
    const std::filesystem::path& document_path, std::string_view client_name, std::string_view year_end);

// The bytes of trial-balance-evidence/{subfolder}/{file name}; both folders
// must be ordinary directories and the file a regular file.
[[nodiscard]] Result<std::string, ProjectError> trial_balance_evidence_folder(const std::filesystem::path& folder,
                                                                              std::string_view subfolder,
                                                                              std::string_view file_name);

// The packet's canonical bytes, once it checks out and rebuilds to itself.
[[nodiscard]] Result<std::string, ProjectError> load_retained_reading(const core::TrialBalanceV2Packet& packet);

// The shared slot's bytes, none when there is no such file.
[[nodiscard]] Result<std::optional<std::string>, ProjectError> trial_balance_slot_path(
    const std::filesystem::path& folder);

[[nodiscard]] trialbalance::TrialBalanceHandoffOutcome publish_trial_balance_reading(
    const std::filesystem::path& document_path, const std::filesystem::path& folder,
    const PendingPublication& pending, const PublicationContext& context);

}  // namespace ledvik::sample_planning::native_trial_balance
