#pragma once
// The setup paper in its engagement folder: finding the engagement, loading
// the stored paper and saving a new one under the engagement's document
// locks, and the export's lock on the revision it exported. Every failure is
// one bare code ("SETUP_ROOT_CHANGED", "SETUP_UNAVAILABLE", "SETUP_INVALID",
// "SETUP_CONFLICT", "SETUP_CORRUPT", "SETUP_FUTURE_SCHEMA",
// "SETUP_WRITE_FAILED", "SETUP_DISK_FULL" (a write the full disk
// refused before the paper was replaced), "EXPORT_REVISION_STALE", and "SETUP_ENGAGEMENT_DAMAGED"
// for an engagement whose `engagement.json` is there but is not this
// engagement's readable file).
//
//   LEDVIK_TRY(SetupPaper saved, save_setup_paper(root, client, year_end, paper));

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "opening_balance/storage/setup_paper.hpp"

namespace ledvik::engagement_setup::opening_balance {

// The canonical papers root when `given_root` is still it and the engagement
// is still this client's; takes no lock.
[[nodiscard]] Result<std::filesystem::path> resolve_setup_engagement(const std::filesystem::path& given_root,
                                                                     std::string_view client_name,
                                                                     std::string_view year_end);

// The stored paper, or none, read under the engagement's locks.
[[nodiscard]] Result<std::optional<SetupPaper>> load_setup_paper(const std::filesystem::path& given_root,
                                                                 std::string_view client_name,
                                                                 std::string_view year_end);

// Validates the paper, compares it with the stored one under the locks
// (revision, schema, histories, changed snapshots and sections), backs the
// stored file up as `.bak` and writes the paper with the next revision; gives
// the paper written.
[[nodiscard]] Result<SetupPaper> save_setup_paper(const std::filesystem::path& given_root,
                                                  std::string_view client_name, std::string_view year_end,
                                                  SetupPaper incoming);

// The stored file a load could not read, and its backup when that reads as
// this engagement's: the setup paper (or the engagement's own file when that
// is what is damaged). SETUP_UNAVAILABLE when neither is damaged.
struct SetupDamage {
  std::filesystem::path file;
  std::optional<std::filesystem::path> backup;
};
[[nodiscard]] Result<SetupDamage> describe_setup_damage(const std::filesystem::path& given_root,
                                                        std::string_view client_name, std::string_view year_end);

// A way on from a damaged setup paper that keeps it: the damaged file is set
// aside under the first free `.corrupt` name (`.corrupt.1`, ...), and then
// the readable backup takes its place (`from_backup`) or the engagement starts
// with no setup paper. Gives the paper now stored (none for a new start).
// SETUP_CONFLICT when the file reads again by now; SETUP_CORRUPT when the
// backup is asked for and does not read.
[[nodiscard]] Result<std::optional<SetupPaper>> recover_setup_paper(const std::filesystem::path& given_root,
                                                                    std::string_view client_name,
                                                                    std::string_view year_end, bool from_backup);

// The engagement's locks, held while the stored revision is still `frozen`.
[[nodiscard]] Result<papers::HeldLocks> lock_setup_for_export(const std::filesystem::path& canonical_root,
                                                              std::string_view client_name,
                                                              std::string_view year_end,
                                                              std::uint64_t frozen_revision);

// ---- Save helpers (each answers pass or fail) ------------------------------------

// The incoming mapping is the stored one with events appended: same bindings,
// the stored events first, the revision raised by their number, and the
// groups the stored ones after "group" and "unmap" events in order.
[[nodiscard]] bool check_mapping_extension(const MappingPaper& incoming, const MappingPaper& stored);

// The layout re-derivation and the combined-column identities of a snapshot.
[[nodiscard]] bool check_snapshot_for_save(const PriorSource* source);
[[nodiscard]] bool check_snapshot_for_save(const PriorReviewDraft* draft);

[[nodiscard]] bool validate_source_for_save(const PriorSource* source, std::string_view prior_closing_date);
[[nodiscard]] bool validate_draft_for_save(const PriorReviewDraft* draft, std::string_view prior_closing_date);
[[nodiscard]] bool check_closing_for_save(const ClosingPaper* closing, const SetupPaper& incoming);

}  // namespace ledvik::engagement_setup::opening_balance
