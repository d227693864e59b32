#pragma once
// The file papers (cash and bank, capital and reserves, borrowings and loans,
// the analytical review): JSON values their pages build, kept one file each in
// the engagement folder. Opening one gives the engagement's figures and the
// saved paper, if any, in one record.
//
//   LEDVIK_TRY(FilePaperOpening opening, open_file_paper(root, client, year_end, cash_and_bank_paper));
//   opening.paper;   // none: no paper saved yet
//
// A saved file that cannot be used (unreadable, over 2,000,000 bytes, not
// strict JSON, another paper's schema or kind) is never replaced: the opening
// fails with "The saved {name} could not be read. It was left as it is." and
// the page keeps the paper closed. Nothing here writes, renames or removes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

struct FilePaperKind {
  std::string_view file_name;     // "cash-and-bank-paper.json"
  std::string_view schema;        // "ledvik.cashAndBank.v1"
  std::string_view kind;          // "cash-and-bank"
  std::string_view name;          // "cash and bank paper", in sentences
  std::string_view article_name;  // "a cash and bank paper"
  friend bool operator==(const FilePaperKind&, const FilePaperKind&) = default;
};

inline constexpr FilePaperKind cash_and_bank_paper{"cash-and-bank-paper.json", "ledvik.cashAndBank.v1",
                                                   "cash-and-bank", "cash and bank paper", "a cash and bank paper"};
inline constexpr FilePaperKind capital_and_reserves_paper{
    "capital-and-reserves-paper.json", "ledvik.capitalAndReserves.v1", "capital-and-reserves",
    "capital and reserves paper", "a capital and reserves paper"};
inline constexpr FilePaperKind borrowings_and_loans_paper{
    "borrowings-and-loans-paper.json", "ledvik.borrowingsAndLoans.v1", "borrowings-and-loans",
    "borrowings and loans paper", "a borrowings and loans paper"};
inline constexpr FilePaperKind analytical_review_paper{"analytical-review-paper.json", "ledvik.analyticalReview.v1",
                                                       "analytical-review", "analytical review",
                                                       "an analytical review paper"};
inline constexpr std::array<FilePaperKind, 4> file_paper_kinds = {cash_and_bank_paper, capital_and_reserves_paper,
                                                                  borrowings_and_loans_paper, analytical_review_paper};

// The refusal of a window started without a client or year end.
inline constexpr std::string_view file_paper_no_client_message =
    "Open this paper from the Engagement Setup on a client.";

// The most bytes of a saved file paper read.
inline constexpr std::uint64_t file_paper_read_limit = 2'000'000;

// The opened paper, in the order the commands answer it.
struct FilePaperOpening {
  std::string client_name;
  std::string year_end;
  std::string overall;
  std::string performance;
  std::string clearly_trivial;
  std::string preparer_name;
  std::string framework;             // "ifrs" or "ifrsForSmes"
  std::optional<json::Value> paper;  // none: no file
};

// An object whose `schema` and `kind` texts are exactly the kind's.
[[nodiscard]] bool matches_file_paper_kind(const json::Value& value, const FilePaperKind& kind);

// Rounded to cents, halves to even, with exactly two decimals and no minus
// sign on zero: 1234.5 -> "1234.50", 0.015 -> "0.02", -0.001 -> "0.00".
[[nodiscard]] std::string materiality_amount_text(const Decimal& amount);

// The engagement of the client and year end with the kind's saved paper, or
// one of the opening's sentences.
[[nodiscard]] Result<FilePaperOpening> open_file_paper(const std::filesystem::path& papers_root,
                                                       std::string_view client_name, std::string_view year_end,
                                                       const FilePaperKind& kind);

}  // namespace ledvik::workpapers
