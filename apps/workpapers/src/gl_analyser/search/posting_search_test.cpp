/*
 * Runs the search through the gl_analyser_search command on small ledgers, and search_date on its
 * own. Each command test writes a ledger through GlHome first, and the ids "p0", "p1" and on
 * follow the order in which its postings were written. Between them the tests pin how tokens are
 * read, how dates are normalised and how pages are cut while the total stays whole.
 */
#include "gl_analyser/search/posting_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/commands/ledger_fixtures.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace gl_testing;
using Ids = std::vector<std::string>;

json::Value search(std::string_view query, std::uint32_t page = 1, std::uint32_t page_size = 50) {
  return GlHome::value_of(call("gl_analyser_search", R"({"clientName":"Acme","yearEnd":"2025-02-28","query":)" +
                                                         platform::json_quote(query) + ",\"page\":" +
                                                         std::to_string(page) + ",\"pageSize\":" +
                                                         std::to_string(page_size) + "}"));
}

TEST(PostingSearch, EachKindOfTokenNarrowsTheMatches) {
  GlHome home;
  // 1500 is here an amount, an account code and part of a description, to tell the kinds of token
  // apart. p4 and p3 lie one day before and one day after March 2025, so a range that leaks at
  // either end shows.
  home.write(ledger_json(v2, {posting("1500", "Equipment", "100.00", "2025-03-01", "INV-88", "Office rent March"),
                              posting("2000", "Creditors", "-1500.00", "2025-03-05", "INV-88", "Rent"),
                              posting("1000", "Bank", "1500.00", "2025-03-31", "EFT-1", "Payment"),
                              posting("4000", "Sales", "12.00", "2025-04-01", "", "Ref -1500 adj"),
                              posting("1500", "Equipment", "20.00", "2025-02-28", "INV-9", "rent deposit")}));
  struct Case {
    std::string query;
    Ids ids;
    std::string notice;
  };
  // "1500" finds p0 and p4 by account and p1 and p2 by amount, while "1,500.00" is an amount only.
  // "x" and a lone "from" set no limit, so the five postings come back.
  const Case cases[] = {
      {"1500", {"p0", "p1", "p2", "p4"}, "4 postings match."},
      {"1,500.00", {"p1", "p2"}, "2 postings match."},
      {"R1500", {"p1", "p2"}, "2 postings match."},
      {"INV-88 rent", {"p0", "p1"}, "2 postings match."},
      {"(INV-88), RENT;", {"p0", "p1"}, "2 postings match."},
      {"from 01/03/2025 to 2025-03-31", {"p0", "p1", "p2"}, "3 postings match."},
      {"2025-03-01..2025-03-31", {"p0", "p1", "p2"}, "3 postings match."},
      {"from rent 01/03/2025", {"p0"}, "1 posting matches."},
      {"1/3/2025", {"p0"}, "1 posting matches."},
      {"31/02/2025", {}, "No posting matches."},
      {"-1500", {"p3"}, "1 posting matches."},
      {"x", {"p0", "p1", "p2", "p3", "p4"}, "5 postings match."},
      {"from", {"p0", "p1", "p2", "p3", "p4"}, "5 postings match."},
      {"1500 rent", {"p0", "p1", "p4"}, "3 postings match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const json::Value page = search(c.query);
    EXPECT_EQ(ids_of(member(page, "hits")), c.ids);
    EXPECT_EQ(text_of(page, "notice"), c.notice);
    EXPECT_EQ(number_of(page, "total"), static_cast<std::int64_t>(c.ids.size()));
  }
  // The whole answer is compared, which fixes the member order, the defaults for page 0 and size
  // 0, and the empty text for a side without an amount.
  const std::string one =
      call("gl_analyser_search", R"({"clientName":"Acme","yearEnd":"2025-02-28","query":"-1500","page":0,"pageSize":0})")
          .json;
  EXPECT_EQ(one, R"({"notice":"1 posting matches.","total":1,"page":1,"pageSize":50,"hits":[{"postingId":"p3",)"
                 R"("date":"2025-04-01","accountCode":"4000","accountName":"Sales","reference":"","description":)"
                 R"("Ref -1500 adj","debit":"12.00","credit":"","sourceType":""}]})");
  // A blank query goes back to page 1 but keeps its page size.
  EXPECT_EQ(call("gl_analyser_search", R"({"clientName":"Acme","yearEnd":"2025-02-28","query":"  ","page":4,"pageSize":10})")
                .json,
            R"({"notice":"Type an amount, a reference, words from the description, an account or a date.",)"
            R"("total":0,"page":1,"pageSize":10,"hits":[]})");
}

TEST(PostingSearch, DatesAsTheSearchReadsThem) {
  // Day comes before month with either separator. The refused ones have day 32, month 13, a
  // two-digit year, a fourth part and a three-digit day.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"5/3/2024", "2024-03-05"}, {"05-03-2024", "2024-03-05"}, {"2024-03-05", "2024-03-05"},
      {"31/02/2025", "2025-02-31"}, {"32/01/2025", std::nullopt}, {"1/13/2025", std::nullopt},
      {"1/1/25", std::nullopt},   {"1/1/2025/1", std::nullopt},   {"100/1/2025", std::nullopt},
  };
  for (const auto& [token, date] : cases) EXPECT_EQ(search_date(token), date) << token;
}

TEST(PostingSearch, PagesOfTheMatches) {
  GlHome home;
  std::vector<std::string> records;
  for (int n = 0; n < 1204; ++n) records.push_back(posting("1000", "Bank", n < 120 ? "7.00" : "1.00", "2025-01-31"));
  home.write(ledger_json(v2, records));
  struct Case {
    std::uint32_t page, page_size;
    std::int64_t hits, used_size, used_page;
    std::string first;
  };
  // 120 postings match: page 3 of 50 starts at p100 and holds the last 20, size 500 is cut to 100,
  // and page 9 would start at match 400, so it is empty but keeps its number.
  const Case cases[] = {
      {3, 50, 20, 50, 3, "p100"}, {1, 500, 100, 100, 1, "p0"}, {0, 0, 50, 50, 1, "p0"}, {9, 50, 0, 50, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " of " + std::to_string(c.page_size));
    const json::Value page = search("R7", c.page, c.page_size);
    const Ids hits = ids_of(member(page, "hits"));
    EXPECT_EQ(static_cast<std::int64_t>(hits.size()), c.hits);
    EXPECT_EQ(hits.empty() ? "" : hits.front(), c.first);
    EXPECT_EQ(number_of(page, "total"), 120);
    EXPECT_EQ(number_of(page, "pageSize"), c.used_size);
    EXPECT_EQ(number_of(page, "page"), c.used_page);
    EXPECT_EQ(text_of(page, "notice"), "120 postings match.");
  }
  // A word is looked up by a scan of the ledger, and 1204 matches also show the grouping comma.
  EXPECT_EQ(text_of(search("bank"), "notice"), "1,204 postings match.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
