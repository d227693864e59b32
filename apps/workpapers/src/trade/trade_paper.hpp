#pragma once
// The native check of a trade debtors or creditors paper, before a save and
// on every read of the saved file: the paper belongs to this window's kind,
// client and year end, keeps the parts a save must never lose, has a
// coherent trial-balance lead, and every retained age-analysis source inside
// it (the paper's own, its history's and its comparisons') still holds the
// bytes its digest names.
//
//   LEDVIK_TRY(std::optional<SavedTradePaper> saved, read_trade_paper(path, "debtors", client, year_end));
//   if (!saved) ...                 // nothing saved for this kind yet
//   LEDVIK_TRY(TradePaperText draft, read_trade_paper_text(text));   // as the page sent it
//   LEDVIK_TRY_VOID(validate_trade_paper(draft, "debtors", client, year_end));
//
// A paper is read from its JSON text: a paper near its size limit is nearly
// all retained bytes, and as a tree of numbers it would take many times its size.
// What the check reads is the paper's value with every source's bytes left
// out (each member named `bytes`, at any depth, null), and for each such
// member what it holds: whether it is bytes (base64 text, or the list of
// numbers older papers were saved with), how many, and their digest.
//
// Plain functions for the blocking pool: they take no lock and write
// nothing. Every failure is the sentence the trade screens show.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "shared_files/paper_file.hpp"

namespace ledvik::workpapers {

inline constexpr std::uint64_t retained_source_byte_limit = 52'428'800;  // 50 MiB per retained source

inline constexpr std::string_view trade_paper_schema_v1 = "ledvik.tradePaper.v1";
inline constexpr std::string_view trade_paper_schema_v2 = "ledvik.tradePaper.v2";

inline constexpr std::string_view trade_check_failed_message = "Cannot check saved paper.";
inline constexpr std::string_view trade_unreadable_message = "The saved paper could not be read.";
inline constexpr std::string_view trade_identity_message = "Wrong paper kind, client, year or schema.";
inline constexpr std::string_view trade_incomplete_message = "Incomplete trade paper; existing files were retained.";
inline constexpr std::string_view tb_lines_message = "Invalid selected TB lines.";
inline constexpr std::string_view tb_accounts_message = "Invalid selected TB accounts.";
inline constexpr std::string_view tb_source_message = "Invalid selected TB source, date or sign presentation.";
inline constexpr std::string_view tb_account_code_message = "Invalid TB account code.";
inline constexpr std::string_view tb_duplicate_code_message = "Duplicate TB account code.";
inline constexpr std::string_view tb_amount_message = "Invalid TB amount.";
inline constexpr std::string_view tb_precision_message = "TB precision requires explicit review.";
inline constexpr std::string_view tb_selected_account_message = "Invalid selected TB account.";
inline constexpr std::string_view tb_missing_or_duplicate_message = "Missing or duplicate selected TB account.";
inline constexpr std::string_view history_missing_message = "Missing archived source evidence.";
inline constexpr std::string_view comparison_incomplete_message = "Incomplete retained comparison.";
inline constexpr std::string_view source_bytes_missing_message =
    "An age analysis in this paper has no file bytes with it. Open the paper again, or import the file again.";
inline constexpr std::string_view source_damaged_message = "Retained source evidence is damaged.";

// What one member named `bytes` holds: bytes or not (a source's bytes are
// saved as base64 text; papers saved before that hold a list of whole
// numbers 0 to 255, read the same), how many, and the digest of those bytes
// when there are at most 50 MiB of them (none when it could not be made).
struct RetainedBytes {
  bool held = false;
  std::uint64_t count = 0;
  std::optional<std::string> sha256;
  // Read from a paper's text: the bytes as base64 text (when held and at
  // most 50 MiB), and where the member's value stands in the text.
  std::string base64;
  std::size_t at = 0;
  std::size_t size = 0;
};

// A trade paper's JSON text read strictly (as the strict reader reads it: the
// same texts accepted, the same refusals), held as the text itself.
struct TradePaperText {
  std::string text;
  // The value with every member named `bytes` null (its `end` kept) ...
  json::Value outline;
  // ... and what each of those members holds, by the `end` of its value.
  std::map<std::pair<std::uint32_t, std::uint32_t>, RetainedBytes> bytes;
};

// A paper keeps each retained source once, by the digest of its compact
// JSON text (the digest its held marker names, held_sources.hpp), and each
// payments file's bytes once, by the digest of their base64 text. Where a
// source stands (the paper's and each history entry's `source`, a
// comparison's `prior`, each comparison archive's `current` and `prior`),
// and at each `liabilities.sourceBytes`, the paper holds a reference
// {"retained": "<digest>"}; the file holds under `retainedSources` each
// source's held form (bytes as base64, records in columns) as its compact
// JSON text, and under `retainedFiles` the payments files' base64 text. A paper so grows with the distinct
// sources and readings it holds, not with how often its history and archives
// refer to them.
inline constexpr std::string_view retained_member = "retained";
inline constexpr std::string_view retained_sources_member = "retainedSources";
inline constexpr std::string_view retained_files_member = "retainedFiles";

// One kept source: its held text, and why it cannot be kept (the sentence
// a check gives) when it cannot.
struct KeptSource {
  std::shared_ptr<const std::string> held;
  std::optional<std::string> problem;
};

// A trade paper as its parts: the paper with its references (a source that
// could not be kept stands where it stood, whole, for the check to refuse),
// the sources and the payments files it refers to.
struct TradePaperParts {
  json::Value paper;
  std::map<std::string, KeptSource, std::less<>> sources;
  std::map<std::string, std::string, std::less<>> files;
};

// The digest a value {"retained": "<64 lower-case hex>"} refers to, or none.
[[nodiscard]] const std::string* retained_reference(const json::Value& v);

// A saved trade paper: the token (the SHA-256 of the file's bytes) and the
// paper read from it, validated.
struct SavedTradePaper {
  std::string token;
  TradePaperParts paper;
};

// The text read, or the strict reader's refusal.
[[nodiscard]] Result<TradePaperText> read_trade_paper_text(std::string text);

// Nothing when there is no file at `path` (or "Cannot check saved paper."
// when that cannot be told); else the file read (at most 512 MiB), parsed
// strictly and validated, with the digest of the bytes read as its token.
// A file that cannot be read as this paper is damaged: the failure says
// why, names the file, and says what to do (damaged_trade_paper_message).
[[nodiscard]] Result<std::optional<SavedTradePaper>> read_trade_paper(const std::filesystem::path& path,
                                                                      std::string_view kind, std::string_view client,
                                                                      std::string_view year_end);

// The same, its failure the reason alone (for a backup, read as the paper it holds).
[[nodiscard]] Result<std::optional<SavedTradePaper>> read_trade_paper_as_it_is(const std::filesystem::path& path,
                                                                               std::string_view kind,
                                                                               std::string_view client,
                                                                               std::string_view year_end);

// Why the paper at `path` could not be read, the file named and kept, and the
// way on: its backup when that reads as this paper, else a new start.
[[nodiscard]] std::string damaged_trade_paper_message(const std::filesystem::path& path, std::string_view reason,
                                                      bool backup_reads);

// Accepted, or the first failing rule's sentence. `kind` is "debtors" or
// "creditors"; the texts are compared byte for byte.
[[nodiscard]] Result<void> validate_trade_paper(const json::Value& paper, std::string_view kind,
                                                std::string_view client, std::string_view year_end);
// The same check of a paper held as its text.
[[nodiscard]] Result<void> validate_trade_paper(const TradePaperText& paper, std::string_view kind,
                                                std::string_view client, std::string_view year_end);

// The same check of a paper held as its parts: each reference names a kept
// source (else "An age analysis in this paper has no file bytes ...") that
// is sound (else its sentence); each source is checked once however often
// it is referred to.
[[nodiscard]] Result<void> validate_trade_paper(const TradePaperParts& paper, std::string_view kind,
                                                std::string_view client, std::string_view year_end);

// One comparison object's shape; its retained readings (the prior, and each
// archive's current and prior, where not null) are added to `sources`.
[[nodiscard]] Result<void> check_retained_comparison(const json::Value* comparison,
                                                     std::vector<const json::Value*>& sources);

// One retained source: its bytes (base64 text or an array of 0 to 255, at
// most 50 MiB) hashing to its lower-case `sha256`, and its report's `records`
// array and `source_sha256` (when given) agreeing. A null `source` has no
// bytes.
[[nodiscard]] Result<void> verify_retained_ageing_source(const json::Value* source);

}  // namespace ledvik::workpapers
