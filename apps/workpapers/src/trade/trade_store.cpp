#include "trade/trade_store.hpp"

#include <algorithm>

#include "balance/balance_paper.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/checked_pretty_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "routing/paper_kinds.hpp"
#include "trade/held_sources.hpp"
#include "trade/trade_paper.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

Result<void> check_trade_kind(std::string_view kind) {
  if (kind != "debtors" && kind != "creditors") return fail(std::string(unsupported_trade_kind_message));
  if (trade_kind_from_env() != kind) return fail(std::string(other_paper_kind_message));
  return ok();
}

Result<void> check_balance_window_kind(std::string_view kind) {
  const bool known = std::ranges::find(balance_paper_kinds, kind) != balance_paper_kinds.end();
  if (!known || balance_kind_from_env() != kind) return fail(std::string(other_paper_type_message));
  return ok();
}

Result<fs::path> resolve_paper_folder(std::string_view client, std::string_view year_end) {
  const auto day = parse_iso(year_end);
  if (year_end.size() != 10 || !day || day->to_iso() != year_end) return fail(std::string(year_end_message));
  LEDVIK_TRY_VOID(papers::validate_test_session_client(client, year_end));
  if (text::trim_white_space(client).empty()) return fail(std::string(client_name_message));
  const auto documents = platform::documents_folder();
  if (!documents) return fail(std::string(documents_unavailable_message));
  auto root = program_kit::resolve_client_papers_root(*documents, workpapers_home_variables);
  if (!root) return fail(std::string(configure_papers_folder_message));
  return papers::engagement_folder(*root, client, year_end);
}

fs::path trade_paper_path(const fs::path& folder, std::string_view kind) {
  return folder / ("trade-" + std::string(kind) + "-paper.json");
}

Result<SavedTradePaper> save_trade_paper(const fs::path& folder, std::string_view kind, std::string_view client,
                                         std::string_view year_end, const TradePaperText& paper,
                                         const std::optional<std::string>& token) {
  LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
  const PaperFileRules rules{
      .size_limit = trade_paper_size_limit,
      .encode_failed = trade_encode_failed_message,
      .too_large = trade_too_large_message,
      .changed = trade_changed_message,
      .read_back_missing = trade_read_back_message,
      .check = {},  // checked below, as its text
      .read = {},
  };
  LEDVIK_TRY_VOID(validate_trade_paper(paper, kind, client, year_end));
  // The encoded size, counted without keeping the text (and no further than the limit).
  std::uint64_t encoded = 0;
  (void)json::write_checked_pretty_text(paper.text, [&](std::string_view piece) {
    encoded += piece.size();
    return encoded <= rules.size_limit;
  });
  if (encoded > rules.size_limit) return fail(std::string(rules.too_large));
  return replace_paper_with_backup<SavedTradePaper>(
      trade_paper_path(folder, kind), token, rules,
      [&](const fs::path& at) { return read_trade_paper(at, kind, client, year_end); },
      [&](const fs::path& at) {
        return files::write_file_atomic_from(
            at, [&](const files::PieceTaker& put) { return json::write_checked_pretty_text(paper.text, put); });
      });
}

Result<std::string> saved_trade_paper_reply(const HeldPaper& held, std::optional<SavedTradePaper> saved,
                                            ReadBack how) {
  if (!saved) {
    // Nothing saved: the window's paper refers to nothing read back.
    if (how != ReadBack::checked) (void)paper_for_page(held, TradePaperText{}, how);
    return std::string("null");
  }
  LEDVIK_TRY(std::string paper, paper_for_page(held, std::move(saved->paper), how));
  return "{\"paper\":" + paper + ",\"token\":\"" + saved->token + "\"}";
}

}  // namespace ledvik::workpapers
