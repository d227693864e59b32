#pragma once
// The save of a statement paper as the engagement's `<kind>-paper.json`, and
// the reading of the stored paper that the save and the paper's loading share.
//
//   LEDVIK_TRY(Paper saved, save_statement_paper(root, client, year_end, std::move(paper), current_paper_kind()));
//   LEDVIK_TRY(std::optional<Paper> stored, read_stored_paper(folder / kind.paper_file, kind));
//
// The save runs under the engagement's locks from before the stored paper is
// read until the new file replaces it, so the read, the staleness test and
// the write are one step; a lock held elsewhere refuses the save at once.
// It refuses a stale paper and one that would drop committed evidence (a
// signed source population, a legacy source proof, a removed expense group's
// work); the previous version stays as `.bak`, or, when the stored paper
// fails the amount checks, under a time-stamped set-aside name. Every
// refusal leaves the files as they were.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_files.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view signed_source_discarded_message =
    "A signed paper cannot discard its source population.";
inline constexpr std::string_view legacy_source_unsupported_code = "LEGACY_SOURCE_UNSUPPORTED";
inline constexpr std::string_view legacy_source_unsupported_message =
    "Legacy source proof is currently supported by Revenue only.";
inline constexpr std::string_view legacy_source_replaced_message =
    "A legacy paper cannot discard or replace its complete original source proof.";
inline constexpr std::string_view expense_group_history_required_code = "EXPENSE_GROUP_HISTORY_REQUIRED";
inline constexpr std::string_view expense_group_history_required_message =
    "Removed expense groups must retain their saved work in history.";

// SIGNED_SOURCE_INVALID with a source check's own sentence.
[[nodiscard]] CommandError signed_source_error(std::string message);
// ENGAGEMENT_WRITE_FAILED: a copy or write failed; the write's own text is dropped.
[[nodiscard]] CommandError paper_write_error();

// The stored paper at `paper_path`, none when there is none, or: PAPER_UNREADABLE
// when only a damaged-paper copy stands there, PAPER_READ_FAILED when the file
// cannot be read, the reader's own error when a damaged file (or its backup)
// holds evidence a person must review, else PAPER_UNREADABLE after the damaged
// file was moved aside.
[[nodiscard]] Result<std::optional<Paper>, CommandError> read_stored_paper(const std::filesystem::path& paper_path,
                                                                           const StatementKindDescriptor& kind);

// Stores `paper` for the engagement of `client_name` and `year_end` under
// `papers_root`; the result is the paper as stored, its revision one more
// than the stored paper's.
[[nodiscard]] Result<Paper, CommandError> save_statement_paper(const std::filesystem::path& papers_root,
                                                               std::string_view client_name,
                                                               std::string_view year_end, Paper paper,
                                                               const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
