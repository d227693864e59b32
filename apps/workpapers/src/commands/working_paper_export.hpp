#pragma once
// Saving the Excel working paper that the statement paper's page built.
//
// The page hands over the finished workbook's bytes; before anything is
// saved they are proved: an xlsx package the import checks accept and, for a
// revenue paper sampled from a legacy ledger, the paper's own evidence carried
// unchanged (the whole paper and its source proof as JSON text, the readable
// proof, and the selected Credits and Debits rows with their original values,
// none of them a formula). Then the save dialog, then the file written in one
// step.
//
//   auto saved = export_working_paper(bytes, "Acme 2025-02-28 Workpapers", evidence, kind);
//   if (saved && !*saved) ...  // the user cancelled; nothing was written
//
// Every failure is {code, message}: EXPORT_XLSX_INVALID, LEGACY_SOURCE_INVALID
// or EXPORT_WRITE_FAILED. Nothing but the chosen file is ever written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_kinds.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view legacy_paper_sheet_name = "_ledvik_legacy_paper";
inline constexpr std::string_view legacy_paper_schema = "ledvik.statementPaper.v3-legacy-alignment";

// The checks alone, in their fixed order; the first failure is answered.
[[nodiscard]] Result<void, program_kit::CommandError> check_working_paper_workbook(
    std::span<const std::uint8_t> bytes, const std::optional<json::Value>& legacy_evidence,
    const StatementKindDescriptor& kind);

// The file name the save dialog proposes for the page's suggestion.
[[nodiscard]] std::string proposed_working_paper_name(std::string_view suggested, const StatementKindDescriptor& kind);

// The checks, the save dialog and the write: the saved path, or none when the
// user cancelled.
[[nodiscard]] Result<std::optional<std::filesystem::path>, program_kit::CommandError> export_working_paper(
    std::span<const std::uint8_t> bytes, std::string_view suggested_name,
    const std::optional<json::Value>& legacy_evidence, const StatementKindDescriptor& kind);

void export_revenue_working_paper_command(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
