#pragma once
// Ending the damaged state of a paper (paper_store.hpp): what lies in the
// engagement folder, putting the last good save back, or starting again.
//
//   LEDVIK_TRY(PaperRecoveryStatus status, paper_recovery_status(root, client, year_end));
//   LEDVIK_TRY(Paper restored, restore_paper_from_backup(root, client, year_end, clock));
//   LEDVIK_TRY_VOID(start_new_paper_after_damage(root, client, year_end, clock));
//
// The status reads only. The two changes hold the engagement's locks and
// check the engagement identity as a save does, and act only on a damaged
// paper (PAPER_NOT_DAMAGED otherwise, nothing moved). Nothing is deleted:
// the damaged copy, and on a fresh start the backup too, move to
// time-stamped names beside them. A restore writes the backup's own JSON
// tree back as `paper.json` (members the paper does not know kept, its
// revision unchanged) and leaves `paper.json.bak` as it is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "model/paper.hpp"
#include "storage/paper_store.hpp"

namespace ledvik::records_review {

// What the last good save holds, for the user to choose by.
struct PaperBackupSummary {
  std::string file{paper_backup_name};
  std::uint32_t revision = 0;
  std::optional<std::string> saved_at;  // yyyy-mm-ddThh:mm:ssZ; none when the file's time is not known
  std::uint64_t journals = 0;
  std::uint64_t answered_procedures = 0;
  friend bool operator==(const PaperBackupSummary&, const PaperBackupSummary&) = default;
};
constexpr auto record_schema(records::For<PaperBackupSummary>) {
  namespace r = records;
  using S = PaperBackupSummary;
  return r::schema<S>("struct PaperBackupSummary", r::Unknown::Refuse, r::required("file", &S::file, r::text),
                      r::required("revision", &S::revision, r::u32),
                      r::optional("savedAt", &S::saved_at, r::text, r::Absent::WriteNull),
                      r::required("journals", &S::journals, r::u64),
                      r::required("answeredProcedures", &S::answered_procedures, r::u64));
}

struct PaperRecoveryStatus {
  std::string folder;
  std::string paper_file{paper_file_name};
  std::optional<std::string> damaged_file;  // paper.json, paper.json.corrupt or none
  std::optional<PaperBackupSummary> backup;
  friend bool operator==(const PaperRecoveryStatus&, const PaperRecoveryStatus&) = default;
};
constexpr auto record_schema(records::For<PaperRecoveryStatus>) {
  namespace r = records;
  using S = PaperRecoveryStatus;
  return r::schema<S>("struct PaperRecoveryStatus", r::Unknown::Refuse, r::required("folder", &S::folder, r::text),
                      r::required("paperFile", &S::paper_file, r::text),
                      r::optional("damagedFile", &S::damaged_file, r::text, r::Absent::WriteNull),
                      r::optional("backup", &S::backup, r::record<PaperBackupSummary>, r::Absent::WriteNull));
}

// The backup as one command holds it: decoded, as its whole JSON tree, and summed up.
struct BackupRead {
  Paper paper;
  json::Value tree;
  PaperBackupSummary summary;
};

// `paper.json.bak` beside `paper`, or nothing when it cannot be read or
// does not read as a paper.
[[nodiscard]] std::optional<BackupRead> read_backup_summary(const std::filesystem::path& paper);

// Succeeds only when the paper at `paper` is damaged: an undecodable file
// (set aside first) or a waiting `paper.json.corrupt`. PAPER_READ_FAILED
// when the file cannot be read from disk, else PAPER_NOT_DAMAGED.
[[nodiscard]] Result<void, CommandError> require_damaged_paper(const std::filesystem::path& paper, const Clock& clock);

// Moves one entry to a new name; the file system's message when it cannot.
[[nodiscard]] Result<void> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

[[nodiscard]] Result<PaperRecoveryStatus, CommandError> paper_recovery_status(const std::filesystem::path& root,
                                                                             std::string_view client_name,
                                                                             std::string_view year_end);
[[nodiscard]] Result<Paper, CommandError> restore_paper_from_backup(const std::filesystem::path& root,
                                                                    std::string_view client_name,
                                                                    std::string_view year_end, const Clock& clock);
[[nodiscard]] Result<void, CommandError> start_new_paper_after_damage(const std::filesystem::path& root,
                                                                      std::string_view client_name,
                                                                      std::string_view year_end, const Clock& clock);

// The status as its compact reply.
[[nodiscard]] std::string paper_recovery_status_json(const PaperRecoveryStatus& status);

}  // namespace ledvik::records_review
