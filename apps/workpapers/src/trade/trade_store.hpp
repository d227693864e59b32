#pragma once
// Where a trade or balance paper lives and the trade paper's save.
//
// A window works on one paper kind of one client engagement; its file sits
// in the engagement folder under the papers root:
//
//   LEDVIK_TRY_VOID(check_trade_kind(kind));                  // this window's kind
//   LEDVIK_TRY(fs::path folder, resolve_paper_folder(client, year_end));
//   LEDVIK_TRY(TradePaperParts paper, paper_parts_from_page({kind, client, year_end}, text));   // as the page sent it
//   LEDVIK_TRY(SavedTradePaper saved, save_trade_paper(folder, kind, client, year_end, paper, token));
//   LEDVIK_TRY(std::string reply, saved_trade_paper_reply({kind, client, year_end}, std::move(saved), ReadBack::saved));
//
// Nothing here creates the folder before a save needs it; every failure is
// the sentence the screens show.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "shared_files/paper_file.hpp"
#include "trade/held_sources.hpp"
#include "trade/trade_paper.hpp"

namespace ledvik::workpapers {

inline constexpr std::uint64_t trade_paper_size_limit = 536'870'912;  // 512 MiB, encoded

inline constexpr std::string_view unsupported_trade_kind_message = "Unsupported trade paper kind.";
inline constexpr std::string_view other_paper_kind_message = "This window belongs to another paper kind.";
inline constexpr std::string_view other_paper_type_message = "This window belongs to another paper type.";
inline constexpr std::string_view year_end_message = "Enter a real YYYY-MM-DD year end.";
inline constexpr std::string_view client_name_message = "Enter the client name.";
// A client name names one engagement folder: at most this many characters
// (and the folder's name at most papers::engagement_folder_name_limit bytes).
inline constexpr std::size_t client_name_limit = 200;
inline constexpr std::string_view client_name_too_long_message =
    "Enter a client name of at most 200 characters: a longer one cannot name the engagement's folder.";
inline constexpr std::string_view documents_unavailable_message = "Documents folder unavailable.";
inline constexpr std::string_view configure_papers_folder_message = "Configure the Ledvik papers folder first.";
inline constexpr std::string_view trade_encode_failed_message = "Paper serialization failed.";
inline constexpr std::string_view trade_too_large_message =
    "Paper exceeds the supported size. Existing saved work is unchanged.";
inline constexpr std::string_view trade_changed_message =
    "This paper changed in another window. Reopen before saving; your draft remains here.";
inline constexpr std::string_view trade_read_back_message = "Saved paper could not be read back.";

// Accepts "debtors" or "creditors" (exactly) when it is the kind this
// window was started for (LEDVIK_STATEMENT_KIND).
[[nodiscard]] Result<void> check_trade_kind(std::string_view kind);

// Accepts one of the five balance kinds (exactly) when it is the kind this
// window was started for.
[[nodiscard]] Result<void> check_balance_window_kind(std::string_view kind);

// The engagement folder of the client and year end under the papers root
// (this program's legacy home variables, then the saved setting, then
// `Ledvik` in the Documents folder). The year end must be a real day
// written "YYYY-MM-DD"; the client must not be blank, be written as a path
// (from the root, or climbing a folder, or holding a NUL) or be longer than
// a folder name can be. The folder is neither
// made nor looked at.
[[nodiscard]] Result<std::filesystem::path> resolve_paper_folder(std::string_view client, std::string_view year_end);

// `trade-<kind>-paper.json` in the folder.
[[nodiscard]] std::filesystem::path trade_paper_path(const std::filesystem::path& folder, std::string_view kind);

// The text a paper is saved from, made only when the paper fits: the
// compact text of the paper with its tables (trade_paper.hpp), and the size
// of the indented file written from it. The size is worked out from the
// parts before anything is made; beyond `size_limit` the refusal is
// "Paper exceeds the supported size. Existing saved work is unchanged."
// followed by the size and the way on: the earlier age analyses only the
// paper's history and comparison archives keep, the oldest named with what
// it takes and which archived imports and comparison archives keep it.
struct StoredTradePaper {
  std::string text;
  std::uint64_t size = 0;
};
[[nodiscard]] Result<StoredTradePaper> stored_trade_paper(const TradePaperParts& paper,
                                                          std::uint64_t size_limit = trade_paper_size_limit);

// The save under the engagement's locks and the paper's own lock: the paper
// validated, at most 512 MiB encoded, written only over the version whose
// token the draft carries (none for a first save), the earlier bytes kept
// as `.bak`, and read back. The file is the indented JSON (members in name
// order) of the stored text above, made piece by piece as it is written.
[[nodiscard]] Result<SavedTradePaper> save_trade_paper(const std::filesystem::path& folder, std::string_view kind,
                                                       std::string_view client, std::string_view year_end,
                                                       const TradePaperParts& paper,
                                                       const std::optional<std::string>& token);

// The commands' reply as compact JSON text: {paper, token}, or null for
// none; the paper with its retained sources held for `paper` as `how` says
// (held_sources.hpp).
[[nodiscard]] Result<std::string> saved_trade_paper_reply(const HeldPaper& paper, std::optional<SavedTradePaper> saved,
                                                          ReadBack how);

}  // namespace ledvik::workpapers
