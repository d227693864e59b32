#include "trade/trade_store.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "balance/balance_paper.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/checked_pretty_text.hpp"
#include "ledvik/core/json/passing_over.hpp"
#include "ledvik/core/json/writer.hpp"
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

namespace {

// A client name written as a path: from the root, or climbing a folder.
bool names_a_path(std::string_view client) {
  const std::string_view name = text::trim_white_space(client);
  if (name.starts_with('/') || name.starts_with('\\') || name == "." || name == "..") return true;
  return client.find('\0') != std::string_view::npos || name.starts_with("../") || name.starts_with("..\\") ||
         name.find("/../") != std::string_view::npos || name.find("\\..\\") != std::string_view::npos ||
         name.ends_with("/..") || name.ends_with("\\..");
}

}  // namespace

Result<fs::path> resolve_paper_folder(std::string_view client, std::string_view year_end) {
  const auto day = parse_iso(year_end);
  if (year_end.size() != 10 || !day || day->to_iso() != year_end) return fail(std::string(year_end_message));
  LEDVIK_TRY_VOID(papers::validate_test_session_client(client, year_end));
  if (text::trim_white_space(client).empty()) return fail(std::string(client_name_message));
  if (names_a_path(client)) return fail(std::string(papers::unsafe_engagement_name_message));
  // Counted in characters, as the words say; a name of fewer characters
  // that is still too many bytes for a folder is refused when the folder is named.
  const auto characters = static_cast<std::size_t>(
      std::ranges::count_if(client, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > client_name_limit) return fail(std::string(client_name_too_long_message));
  const auto documents = platform::documents_folder();
  if (!documents) return fail(std::string(documents_unavailable_message));
  auto root = program_kit::resolve_client_papers_root(*documents, workpapers_home_variables);
  if (!root) return fail(std::string(configure_papers_folder_message));
  return papers::engagement_folder(*root, client, year_end);
}

fs::path trade_paper_path(const fs::path& folder, std::string_view kind) {
  return folder / ("trade-" + std::string(kind) + "-paper.json");
}

namespace {

// How long a text is once written as a JSON string.
struct QuotedSize {
  std::uint64_t bytes = 0;
  void append(const char*, std::size_t n) { bytes += n; }
};

// A compact JSON text's pretty size, and how many line breaks it has.
struct PrettySize {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
};

PrettySize pretty_size(std::string_view compact) {
  PrettySize size;
  (void)json::write_checked_pretty_text(compact, [&](std::string_view piece) {
    size.bytes += piece.size();
    size.lines += static_cast<std::uint64_t>(std::ranges::count(piece, '\n'));
    return true;
  });
  return size;
}

// What a table entry `"<64 hex>": value` takes inside a table that is a
// member of the paper: its line break, indent, name and the value, whose
// own lines are indented four spaces more than when written alone.
std::uint64_t table_entry_size(const PrettySize& value) { return 1 + 4 + 66 + 2 + value.bytes + value.lines * 4; }

// What a table of entries of those sizes adds to the paper's object: its
// member `,\n  "name": {` ... `\n  }`, entries parted by commas.
std::uint64_t table_size(std::string_view name, std::uint64_t entries, std::uint64_t entry_sizes) {
  if (entries == 0) return 0;
  return 1 + 1 + 2 + (name.size() + 2) + 2 + 1 + entry_sizes + (entries - 1) + 1 + 2 + 1;
}

// Every digest referred to within `v`.
void references_in(const json::Value& v, std::set<std::string, std::less<>>& found) {
  if (const std::string* digest = retained_reference(v)) {
    found.insert(*digest);
  } else if (const json::Array* list = v.as_array()) {
    for (const json::Value& e : *list) references_in(e, found);
  } else if (const json::Object* members = v.as_object()) {
    for (const auto& [name, member] : *members) references_in(member, found);
  }
}

std::string megabytes(std::uint64_t bytes) {
  const std::uint64_t tenths = (bytes * 10 + 524'288) / 1'048'576;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// The file name a kept source was imported from.
std::string source_name(const KeptSource& kept) {
  auto source = json::read_strict_json_value_passing_over(*kept.held, "bytes");
  const json::Value* name = source ? source->find("name") : nullptr;
  return name != nullptr && name->is_text() ? *name->as_text() : std::string("an age analysis");
}

// The refusal of a paper of `size` bytes, with the way on: the earlier age
// analyses only its history and comparison archives keep, oldest first,
// each with what it takes and what keeps it.
std::string too_large_with_way_on(const TradePaperParts& parts, std::uint64_t size, std::uint64_t limit,
                                  const std::map<std::string, std::uint64_t, std::less<>>& sizes) {
  std::string text = std::string(trade_too_large_message) + " It would take " + megabytes(size) + " of the " +
                     megabytes(limit) + " a paper may take.";
  const json::Value& paper = parts.paper;
  std::set<std::string, std::less<>> own;
  if (const json::Value* source = paper.find("source")) references_in(*source, own);
  const json::Value* comparison = paper.find("comparison");
  if (const json::Value* prior = comparison != nullptr ? comparison->find("prior") : nullptr) references_in(*prior, own);
  // Oldest first: each archived import, then each comparison archive.
  std::vector<std::pair<std::string, std::set<std::string, std::less<>>>> keepers;
  const json::Value* history = paper.find("history");
  if (history != nullptr && history->is_array()) {
    std::size_t n = 0;
    for (const json::Value& entry : *history->as_array()) {
      keepers.emplace_back("archived import " + std::to_string(++n), std::set<std::string, std::less<>>{});
      references_in(entry, keepers.back().second);
    }
  }
  const json::Value* archives = comparison != nullptr ? comparison->find("archives") : nullptr;
  if (archives != nullptr && archives->is_array()) {
    std::size_t n = 0;
    for (const json::Value& archive : *archives->as_array()) {
      keepers.emplace_back("comparison archive " + std::to_string(++n), std::set<std::string, std::less<>>{});
      references_in(archive, keepers.back().second);
    }
  }
  std::vector<std::string> order;  // the earlier analyses, oldest first
  for (const auto& [keeper, digests] : keepers) {
    for (const std::string& digest : digests) {
      if (!own.contains(digest) && std::ranges::find(order, digest) == order.end()) order.push_back(digest);
    }
  }
  if (order.empty()) {
    return text + " Its history and comparison archives keep no age analysis the paper itself does not use: the "
                  "paper's own age analyses are too large to save together.";
  }
  std::uint64_t freed = 0;
  for (const std::string& digest : order) freed += sizes.at(digest);
  text += " Its history and comparison archives keep " + std::to_string(order.size()) +
          (order.size() == 1 ? " earlier age analysis" : " earlier age analyses") + " (" + megabytes(freed) +
          ") that the paper itself no longer uses. The oldest is \"" + source_name(parts.sources.at(order.front())) +
          "\" (" + megabytes(sizes.at(order.front())) + "), kept by ";
  std::vector<std::string> by;
  for (const auto& [keeper, digests] : keepers) {
    if (digests.contains(order.front())) by.push_back(keeper);
  }
  for (std::size_t i = 0; i < by.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == by.size() ? " and " : ", ") + by[i];
  }
  text += ". Export the workbook to keep a copy, let go of the oldest archived imports and comparison archives "
          "until the paper fits, and save again.";
  return text;
}

}  // namespace

Result<StoredTradePaper> stored_trade_paper(const TradePaperParts& paper, std::uint64_t size_limit) {
  LEDVIK_TRY(std::string text, json::to_compact_text(paper.paper));
  if (text.size() < 2 || text.front() != '{') return fail(std::string(trade_encode_failed_message));
  std::uint64_t size = pretty_size(text).bytes;
  std::map<std::string, std::uint64_t, std::less<>> sizes;
  std::uint64_t entry_sizes = 0;
  // Each source kept as its compact text: one JSON string on one line, counted as it would be written.
  for (const auto& [digest, kept] : paper.sources) {
    QuotedSize quoted;
    if (!json::append_quoted_text(quoted, *kept.held)) return fail(std::string(trade_encode_failed_message));
    const std::uint64_t entry = table_entry_size({quoted.bytes, 0});
    sizes.emplace(digest, entry);
    entry_sizes += entry;
  }
  size += table_size(retained_sources_member, paper.sources.size(), entry_sizes);
  std::uint64_t file_sizes = 0;
  for (const auto& [digest, base64] : paper.files) file_sizes += table_entry_size({base64.size() + 2, 0});
  size += table_size(retained_files_member, paper.files.size(), file_sizes);
  if (size > size_limit) return fail(too_large_with_way_on(paper, size, size_limit, sizes));

  // Worked out from the parts: only now is the text made, once.
  std::uint64_t compact = text.size();
  for (const auto& [digest, entry] : sizes) compact += entry;
  for (const auto& [digest, base64] : paper.files) compact += 70 + base64.size() + 2;
  text.reserve(static_cast<std::size_t>(compact) + 64);
  text.pop_back();
  const auto table = [&](std::string_view name, const auto& entries, const auto& value_of) {
    if (entries.empty()) return;
    text += text.size() == 1 ? "\"" : ",\"";
    text += name;
    text += "\":{";
    bool first = true;
    for (const auto& [digest, entry] : entries) {
      if (!first) text += ',';
      first = false;
      text += '"';
      text += digest;
      text += "\":";
      value_of(entry);
    }
    text += '}';
  };
  table(retained_files_member, paper.files, [&](const std::string& base64) {
    text += '"';
    text += base64;
    text += '"';
  });
  table(retained_sources_member, paper.sources, [&](const KeptSource& kept) { (void)json::append_quoted_text(text, *kept.held); });
  text += '}';
  return StoredTradePaper{std::move(text), size};
}

Result<SavedTradePaper> save_trade_paper(const fs::path& folder, std::string_view kind, std::string_view client,
                                         std::string_view year_end, const TradePaperParts& paper,
                                         const std::optional<std::string>& token) {
  LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
  const PaperFileRules rules{
      .size_limit = trade_paper_size_limit,
      .encode_failed = trade_encode_failed_message,
      .too_large = trade_too_large_message,
      .changed = trade_changed_message,
      .read_back_missing = trade_read_back_message,
      .check = {},  // checked below, as its parts
      .read = {},
  };
  LEDVIK_TRY_VOID(validate_trade_paper(paper, kind, client, year_end));
  LEDVIK_TRY(StoredTradePaper stored, stored_trade_paper(paper, rules.size_limit));
  return replace_paper_with_backup<SavedTradePaper>(
      trade_paper_path(folder, kind), token, rules,
      [&](const fs::path& at) { return read_trade_paper(at, kind, client, year_end); },
      [&](const fs::path& at) {
        auto written = files::write_file_atomic_from(
            at, [&](const files::PieceTaker& put) { return json::write_checked_pretty_text(stored.text, put); });
        // Not needed for the read-back.
        std::string().swap(stored.text);
        return written;
      });
}

Result<std::string> saved_trade_paper_reply(const HeldPaper& held, std::optional<SavedTradePaper> saved,
                                            ReadBack how) {
  if (!saved) {
    // Nothing saved: the window's paper refers to nothing read back.
    if (how != ReadBack::checked) (void)paper_for_page(held, TradePaperParts{}, how);
    return std::string("null");
  }
  LEDVIK_TRY(std::string paper, paper_for_page(held, std::move(saved->paper), how));
  return "{" + paper + ",\"token\":\"" + saved->token + "\"}";
}

}  // namespace ledvik::workpapers
