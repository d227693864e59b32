#pragma once
// The files of one statement paper in its engagement folder, how their bytes
// become a paper, and whether a damaged paper may be recovered.
//
//   revenue-paper.json                      the saved paper
//   revenue-paper.json.bak                  the previous save
//   revenue-paper.json.corrupt              a paper that could not be read, moved aside
//   revenue-paper.json.corrupt-20250131T081500Z[-2]   set aside so another could take its name
//
//   LEDVIK_TRY(StoredPaper stored, read_statement_paper(bytes, current_paper_kind()));
//   LEDVIK_TRY_VOID(inspect_paper_files(path, current_paper_kind()));   // before a restore
//
// A saved paper is the bare paper, or a two-member wrapper {schema, paper}
// for expense groups, a signed-source or a legacy-alignment paper. Evidence
// of a signed or legacy source, and a key given twice, are never set aside
// or replaced by the program: a person reviews those files.
//
// Nothing here takes a lock or writes paper content; the only change is the
// rename of a damaged paper, made under the caller's engagement lock.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

using program_kit::CommandError;

inline constexpr std::string_view paper_json_invalid_code = "PAPER_JSON_INVALID";
inline constexpr std::string_view paper_unreadable_code = "PAPER_UNREADABLE";
inline constexpr std::string_view paper_unreadable_message =
    "This working paper's saved file could not be read. Ledvik has kept it and has not replaced it with a blank "
    "paper. Open this client to restore the last good save.";
inline constexpr std::string_view paper_read_failed_code = "PAPER_READ_FAILED";
inline constexpr std::string_view paper_read_failed_message =
    "The working paper file could not be opened. Another program or a sync tool may be using it. Nothing was "
    "changed; try again in a moment.";
inline constexpr std::string_view paper_not_damaged_code = "PAPER_NOT_DAMAGED";
inline constexpr std::string_view paper_not_damaged_message =
    "This working paper can be read, so there is nothing to restore. Open it as usual.";
inline constexpr std::string_view signed_source_invalid_code = "SIGNED_SOURCE_INVALID";
inline constexpr std::string_view evidence_review_message =
    "Signed or duplicate-key evidence must be reviewed before recovery changes any files.";
inline constexpr std::string_view legacy_source_invalid_code = "LEGACY_SOURCE_INVALID";
inline constexpr std::string_view signed_source_unsupported_code = "SIGNED_SOURCE_UNSUPPORTED";

// The most bytes of a saved statement paper read; a larger file is PAPER_READ_FAILED.
inline constexpr std::uint64_t statement_paper_read_limit = 536'870'912;

// ---- File names ------------------------------------------------------------------

// The paper's folder joined with the kind's paper file and ".bak" / ".corrupt".
[[nodiscard]] std::filesystem::path backup_paper_path(const std::filesystem::path& paper_path,
                                                      const StatementKindDescriptor& kind);
[[nodiscard]] std::filesystem::path corrupt_paper_path(const std::filesystem::path& paper_path,
                                                       const StatementKindDescriptor& kind);

// "YYYYMMDDTHHMMSSZ" of the UTC time cut to whole seconds; a time before
// 1970 is written as 19700101T000000Z.
[[nodiscard]] std::string set_aside_stamp(std::chrono::system_clock::time_point now);

// A free name in the paper's folder: stem + "-" + stamp, then with "-2",
// "-3", ... while a file, folder or link of that name exists. Only chooses.
[[nodiscard]] std::filesystem::path set_aside_damaged_paper(const std::filesystem::path& paper_path,
                                                            std::string_view stem,
                                                            std::chrono::system_clock::time_point now);
[[nodiscard]] std::filesystem::path set_aside_damaged_paper(const std::filesystem::path& paper_path,
                                                            std::string_view stem);

// Renames the paper to the damaged-paper name, or, when that is taken, to a
// set-aside name of it. A failed rename is not reported: callers look at the
// files afterwards.
void move_damaged_paper_aside(const std::filesystem::path& paper_path, const StatementKindDescriptor& kind,
                              std::chrono::system_clock::time_point now);
void move_damaged_paper_aside(const std::filesystem::path& paper_path, const StatementKindDescriptor& kind);

// ---- Reading ---------------------------------------------------------------------

// A saved paper and the document exactly as parsed (its wrapper included).
struct StoredPaper {
  Paper paper;
  json::Value document;
};

// The bytes of a saved paper for the window's kind: PAPER_JSON_INVALID with
// the reader's own description; PAPER_UNREADABLE; PAPER_READ_FAILED for a
// malformed signed or legacy wrapper; SIGNED_SOURCE_INVALID,
// LEGACY_SOURCE_INVALID, SIGNED_SOURCE_UNSUPPORTED with their checks'
// sentences; or the expense group checks' failures.
[[nodiscard]] Result<StoredPaper, CommandError> read_statement_paper(std::string_view bytes,
                                                                     const StatementKindDescriptor& kind);

// The paper alone, as read_statement_paper gives it (the same paper, the same
// refusals). A bare paper whose text carries no `\u` escape, no wrapper schema
// and no source-evidence marker anywhere is read straight from the text: its
// decoded names and texts can then hold no marker either, so the checks on the
// parsed document are known to pass and no document is built. Any other text,
// and any text that reading refuses, goes through read_statement_paper.
[[nodiscard]] Result<Paper, CommandError> read_statement_paper_alone(std::string_view bytes,
                                                                     const StatementKindDescriptor& kind);

// read_statement_paper succeeds and its sample and PPE amounts are valid.
[[nodiscard]] bool paper_is_readable(std::string_view bytes, const StatementKindDescriptor& kind);

// Whether the paper's bytes or its backup carry evidence a recovery must not
// replace: legacy markers (paper, then backup), signed markers in the paper,
// a repeated key in the paper, signed markers in the backup. A backup that
// cannot be read adds nothing.
[[nodiscard]] bool has_evidence_needing_review(std::string_view bytes, const std::filesystem::path& paper_path,
                                               const StatementKindDescriptor& kind);

// ---- Recovery --------------------------------------------------------------------

// May a recovery change this paper's files? PAPER_NOT_DAMAGED, PAPER_READ_FAILED
// or SIGNED_SOURCE_INVALID when not.
[[nodiscard]] Result<void, CommandError> check_recovery_evidence(const std::filesystem::path& paper_path,
                                                                 const StatementKindDescriptor& kind);

// check_recovery_evidence, then the damaged paper moved aside and the
// damaged-paper file confirmed: ENGAGEMENT_WRITE_FAILED when the paper could
// not be moved, PAPER_NOT_DAMAGED when no damaged-paper file is in place.
[[nodiscard]] Result<void, CommandError> inspect_paper_files(const std::filesystem::path& paper_path,
                                                             const StatementKindDescriptor& kind,
                                                             std::chrono::system_clock::time_point now);
[[nodiscard]] Result<void, CommandError> inspect_paper_files(const std::filesystem::path& paper_path,
                                                             const StatementKindDescriptor& kind);

// PAPER_REVISION_CONFLICT: the saved paper changed since it was opened.
[[nodiscard]] CommandError stale_paper_error();
// ENGAGEMENT_DECODE_FAILED: no saved paper for this client and year end.
[[nodiscard]] CommandError no_saved_paper_error();

}  // namespace ledvik::workpapers
