#pragma once
// Saving a file paper (cash and bank, capital and reserves, borrowings and
// loans, the analytical review) into its engagement folder.
//
//   LEDVIK_TRY(json::Value saved, save_file_paper(root, client, year_end, paper, cash_and_bank_paper));
//
// The paper is written only when it is of the kind, belongs to the engagement
// the program was opened for and its sign-off is in order: the reviewer signs
// after the preparer, a signature needs its name, and a signed paper lists no
// blockers. A saved paper that cannot be read refuses the save, so a damaged
// file is never overwritten. The text is the indented, key-sorted form, at
// most 2,000,000 bytes; the file it replaces is kept as "<name>.json.bak".
// Every refusal leaves the disk as it was.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "paper/file_paper.hpp"

namespace ledvik::workpapers {

// The most bytes of a file paper's stored text.
inline constexpr std::uint64_t file_paper_save_limit = 2'000'000;

// The paper as saved (the value given), or the sentence that refused it.
[[nodiscard]] Result<json::Value> save_file_paper(const std::filesystem::path& papers_root,
                                                  std::string_view client_name, std::string_view year_end,
                                                  const json::Value& paper, const FilePaperKind& kind);

}  // namespace ledvik::workpapers
