#pragma once
// The commands behind the recovery screen of a paper that cannot be read:
//   paper_recovery_status          what lies in the engagement folder
//   restore_paper_from_backup      the last good save put back; the damaged file kept under a dated name
//   start_new_paper_after_damage   both the damaged file and the backup kept under dated names
// Nothing is ever deleted.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_files.hpp"
#include "paper/paper_kinds.hpp"

namespace ledvik::workpapers {

struct PaperBackupSummary {
  std::string file;
  std::uint32_t revision = 0;
  std::optional<std::string> saved_at;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::uint32_t credits = 0;
  std::uint32_t debits = 0;
  std::uint32_t cutoff = 0;
  std::uint32_t notes = 0;
  std::uint32_t ticked_procedures = 0;
  friend bool operator==(const PaperBackupSummary&, const PaperBackupSummary&) = default;
};
constexpr auto record_schema(records::For<PaperBackupSummary>) {
  namespace r = records;
  using S = PaperBackupSummary;
  return r::schema<S>("struct PaperBackupSummary", r::Unknown::Refuse, r::required("file", &S::file, r::text),
                      r::required("revision", &S::revision, r::u32),
                      r::optional("savedAt", &S::saved_at, r::text, r::Absent::WriteNull),
                      r::required("credits", &S::credits, r::u32), r::required("debits", &S::debits, r::u32),
                      r::required("cutoff", &S::cutoff, r::u32), r::required("notes", &S::notes, r::u32),
                      r::required("tickedProcedures", &S::ticked_procedures, r::u32));
}

struct PaperRecoveryStatus {
  std::string folder;
  std::string paper_file;
  std::optional<std::string> damaged_file;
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

// The backup's summary, paper and whole document, when it reads as a good paper.
struct GoodBackup {
  PaperBackupSummary summary;
  StoredPaper stored;
};
[[nodiscard]] std::optional<GoodBackup> read_paper_backup_summary(const std::filesystem::path& paper_path,
                                                                  const StatementKindDescriptor& kind);

[[nodiscard]] PaperRecoveryStatus paper_recovery_status(const std::filesystem::path& folder,
                                                        const StatementKindDescriptor& kind);
[[nodiscard]] Result<Paper, program_kit::CommandError> restore_paper_from_backup(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end,
    const StatementKindDescriptor& kind);
[[nodiscard]] Result<void, program_kit::CommandError> start_new_paper_after_damage(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end,
    const StatementKindDescriptor& kind);

// Runs the command when it is one of these; false otherwise.
bool run_paper_recovery_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
