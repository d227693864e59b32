#pragma once
// Finding postings from one line of free text: amounts (exact, either side),
// references and words of the description, accounts, dates and date ranges,
// alone or together. Every token of the line narrows the matches; one page
// of them comes back with a sentence that counts them all.
//
//   SearchPage page = search_postings(*ledger, "INV-88 rent", 1, 50);
//   SearchCriteria c = search_criteria("from 01/03/2025 to 2025-03-31");   // a range
//
// JSON (compact, members in this order):
//   SearchPage  {notice, total, page, pageSize, hits}
//   SearchHit   {postingId, date, accountCode, accountName, reference,
//                description, debit, credit, sourceType}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view empty_query_notice =
    "Type an amount, a reference, words from the description, an account or a date.";
inline constexpr std::uint32_t default_search_page_size = 50;
inline constexpr std::uint32_t max_search_page_size = 100;

struct SearchHit {
  std::string posting_id;
  std::string date;
  std::string account_code;
  std::string account_name;
  std::string reference;
  std::string description;
  std::string debit;
  std::string credit;
  std::string source_type;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

struct SearchPage {
  std::string notice;
  std::uint64_t total = 0;
  std::uint32_t page = 1;
  std::uint32_t page_size = default_search_page_size;
  std::vector<SearchHit> hits;
  friend bool operator==(const SearchPage&, const SearchPage&) = default;
};

constexpr auto record_schema(records::For<SearchHit>) {
  namespace r = records;
  using S = SearchHit;
  return r::schema<S>("struct SearchHit", r::Unknown::Ignore, r::required("postingId", &S::posting_id, r::text),
                      r::required("date", &S::date, r::text), r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text),
                      r::required("reference", &S::reference, r::text),
                      r::required("description", &S::description, r::text),
                      r::required("debit", &S::debit, r::text), r::required("credit", &S::credit, r::text),
                      r::required("sourceType", &S::source_type, r::text));
}

constexpr auto record_schema(records::For<SearchPage>) {
  namespace r = records;
  using S = SearchPage;
  return r::schema<S>("struct SearchPage", r::Unknown::Ignore, r::required("notice", &S::notice, r::text),
                      r::required("total", &S::total, r::u64), r::required("page", &S::page, r::u32),
                      r::required("pageSize", &S::page_size, r::u32),
                      r::required("hits", &S::hits, r::list(r::record<SearchHit>)));
}

// What a query asks for; empty lists place no limit.
struct SearchCriteria {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::vector<std::string> dates;
  std::vector<Decimal> amounts;
  std::vector<std::string> accounts;  // account tokens as typed
  std::vector<std::string> words;     // ASCII lower case
};

// A search token as a "YYYY-MM-DD" text: ten characters with "-" as the 5th
// and 8th taken as they are, or day/month/year (5/3/2024 -> 2024-03-05); the
// day is not checked against the month.
[[nodiscard]] std::optional<std::string> search_date(std::string_view token);
// The criteria of a trimmed, non-empty query.
[[nodiscard]] SearchCriteria search_criteria(std::string_view query);
// The page of matches; page 0 is page 1, page size 0 is 50 and above 100 is 100.
[[nodiscard]] SearchPage search_postings(const AnalysedLedger& ledger, std::string_view query, std::uint32_t page,
                                         std::uint32_t page_size);

}  // namespace ledvik::workpapers
