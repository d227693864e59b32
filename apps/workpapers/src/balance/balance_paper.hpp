#pragma once
// The five balance papers (prepayments, loans to and from group companies,
// other financial assets, financial liabilities) are JSON values that the
// page builds; the core checks their shape before a save and after a read,
// and names each saved file by its revision token: the SHA-256 of its bytes
// as 64 lower-case hex digits.
//
//   LEDVIK_TRY(auto saved, verify_saved_paper(path, "prepayments", client, year_end));
//   if (!saved) ...                     // no paper yet
//   saved->token; saved->value;
//
// Failures are plain sentences the balance-paper commands pass on. Nothing
// here writes, renames or removes a file.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "shared_files/paper_file.hpp"

namespace ledvik::workpapers {

inline constexpr std::array<std::string_view, 5> balance_paper_kinds = {
    "loans-to-group", "loans-from-group", "financial-liabilities", "other-financial-assets", "prepayments"};
inline constexpr std::string_view balance_paper_schema = "ledvik.balancePaper.v1";

// A saved balance paper: its revision token and its value, the record the
// trade papers' commands also answer with.
using SavedBalancePaper = SavedPaper;

// Nothing when the value is a balance paper of this kind, client and year
// end (its archived states included), else the first rule's sentence.
[[nodiscard]] Result<void> check_balance_paper(const json::Value& value, std::string_view kind,
                                               std::string_view client, std::string_view year_end);

// None when there is no file; the token and value of a file that reads
// (at most 64 MiB), parses strictly and passes check_balance_paper; or the
// sentence of the step that failed.
[[nodiscard]] Result<std::optional<SavedBalancePaper>> verify_saved_paper(const std::filesystem::path& path,
                                                                          std::string_view kind,
                                                                          std::string_view client,
                                                                          std::string_view year_end);

// The backup kept beside a balance paper: its path with ".bak" appended.
[[nodiscard]] std::filesystem::path balance_paper_backup_path(const std::filesystem::path& path);

// {paper, backupToken, currentToken} of the backup beside `path` (".json.bak"
// in place of ".json"): the backup verified as above, and the token of the
// paper file as it stands (null when there is none; it is not parsed).
[[nodiscard]] Result<json::Value> read_balance_paper_backup(const std::filesystem::path& path,
                                                            std::string_view kind, std::string_view client,
                                                            std::string_view year_end);

}  // namespace ledvik::workpapers
