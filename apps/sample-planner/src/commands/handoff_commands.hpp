#pragma once
// The sample hand-off commands: saving a finalised sample into the engagement
// folder, exporting its workbook and opening its working paper.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"
#include "ledvik/program_kit/publication/publication.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_handoff_command(const PlannerCommand& command, DecodedArguments& args);

// The workpapers program's file name, beside the planner's own executable.
inline constexpr std::string_view workpapers_program_name = "ledvik_workpapers";

// Starts the workpapers program on a saved engagement's paper, looking for it
// in (or, from a "debug" folder, beside) `own_folder`; "launched" once it has
// started. The command passes the planner's own folder.
[[nodiscard]] Result<std::string, CommandError> launch_working_paper(
    std::string_view destination, std::string_view client_name, std::string_view year_end,
    const Result<std::filesystem::path>& own_folder);

// ---- Saving a sample into the engagement folder ------------------------------------

// What a save carries, whatever form the page sent it in: the packet's and
// the workbook's bytes where `held` keeps them (a raw frame's own buffer, its
// parts read where they stand, or the lists read from another form).
struct SampleTransferParts {
  std::string destination;
  std::span<const std::uint8_t> packet;
  std::span<const std::uint8_t> workbook;
  std::shared_ptr<const void> held;
};

// The parts of a save given as its packet's and its workbook's own bytes.
[[nodiscard]] SampleTransferParts sample_transfer_parts(std::string destination, std::vector<std::uint8_t> packet,
                                                        std::vector<std::uint8_t> workbook);

// The raw frame (its bytes, or the window's buffer it stands in), the frame
// as a JSON array of bytes, or the older object {destination, jsonBytes,
// xlsxBytes}; AUDIT_SAMPLE_TRANSFER_INVALID otherwise.
[[nodiscard]] Result<SampleTransferParts, CommandError> read_sample_request(
    std::variant<std::vector<std::uint8_t>, std::string, FrameBytes> body);

struct SampleSaveLimits {
  // How long a save waits for another window's hold on an engagement.
  std::chrono::milliseconds lock_wait = std::chrono::milliseconds(120'000);
  // Where a test stops the publication of the pair.
  program_kit::PublicationProbe publication_probe;
};

// The whole save after the request is read: the papers root from the
// Documents folder, every check against the engagement, then the files.
// Gives the written packet's path.
[[nodiscard]] Result<std::string, CommandError> save_sample_in_documents(const std::filesystem::path& documents,
                                                                         const SampleTransferParts& transfer,
                                                                         const SampleSaveLimits& limits = {});

// The writing stage alone: the file name from the destination, the packet
// checks, and the packet and workbook written with roll-back.
[[nodiscard]] Result<std::string, CommandError> write_sample_files(const std::filesystem::path& papers_root,
                                                                   const SampleTransferParts& transfer,
                                                                   const SampleSaveLimits& limits = {});

// ---- Exporting the selection workbook ---------------------------------------------

inline constexpr std::string_view export_fallback_stem = "Sample Planner working paper";

// The dialog's proposed name: forbidden and control characters as spaces,
// white space collapsed, a trailing ".xlsx" (or ".XLSX") dropped, the fallback
// for nothing left, the stem cut to 150 characters, then "." and `extension`.
[[nodiscard]] std::string export_default_file_name(std::string_view suggested, std::string_view fallback,
                                                   std::string_view extension);

// The chosen path as the canonical folder joined with its name, refused
// unless it names a new .xlsx file in an existing folder.
[[nodiscard]] Result<std::filesystem::path, CommandError> check_export_destination(std::string_view path);

// Creates the file new (never replacing one), writes every byte and flushes
// it; a failed write leaves no file behind.
[[nodiscard]] Result<void, CommandError> write_new_export_file(const std::filesystem::path& destination,
                                                               std::span<const std::uint8_t> bytes);

// Where the export dialog's answer comes from: the chosen path, or nothing
// when the user cancelled.
using ExportDialog = std::function<Result<std::optional<std::filesystem::path>, CommandError>(
    const std::string& proposed_name)>;

// The export after its arguments are read: checks, the dialog, the files and
// the history event; null for a cancelled dialog, else {path, workspace}.
[[nodiscard]] Result<std::string, CommandError> export_selection_workbook(
    sample_planning::project::AuditProject project, std::span<const std::uint8_t> workbook,
    std::string_view suggested_name, std::string_view actor, std::optional<std::span<const std::uint8_t>> packet,
    const ExportDialog& dialog);
// The same with the packet, when there is one, held as its own bytes.
[[nodiscard]] Result<std::string, CommandError> export_selection_workbook(
    sample_planning::project::AuditProject project, std::span<const std::uint8_t> workbook,
    std::string_view suggested_name, std::string_view actor, const std::vector<std::uint8_t>* packet,
    const ExportDialog& dialog);

}  // namespace ledvik::sample_planner
