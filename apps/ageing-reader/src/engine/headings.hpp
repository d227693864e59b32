#pragma once
// The heading row of an age analysis: which row holds the column headings,
// what each age column means in days, and which column is the total.
// English and Afrikaans headings are recognised, compared by their heading
// key; the reader refuses rather than guesses.
//
//   bucket_definition("Over 90")  -> days from 91, open
//   bucket_definition("90+")      -> days from 90, open
//   bucket_definition("Mar 2026") -> month 2026-03-01 .. 2026-03-31
//   bucket_definition("Mrt 2026") -> none (month buckets are read in English only)

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/cell_value.hpp"
#include "engine/issue.hpp"
#include "engine/review_required.hpp"

namespace ledvik::ageing {

// ---- Texts and keys ----------------------------------------------------------

// The value as text, white-space runs collapsed to one space and trimmed;
// empty for an empty cell.
[[nodiscard]] std::string cell_text_of(const CellValue& value);
// The text after compatibility normalisation and case folding.
[[nodiscard]] std::string key(const CellValue& value);
[[nodiscard]] std::string text_key(std::string_view text);
// The key with dashes as "-", and without a scale suffix, a trailing
// bracketed currency or unit, a trailing "R'000" or "'000", trailing marks
// and points.
[[nodiscard]] std::string heading_key(const CellValue& value);
[[nodiscard]] std::string heading_key_of_key(std::string_view key);

// "A" for column 0, "Z" for 25, "AA" for 26.
[[nodiscard]] std::string column_letters(std::size_t column);

// ---- Heading words (on heading keys) -----------------------------------------

[[nodiscard]] bool is_total_heading(std::string_view heading_key);
[[nodiscard]] bool is_name_heading(std::string_view heading_key);
[[nodiscard]] bool is_primary_name_heading(std::string_view heading_key);
[[nodiscard]] bool is_code_heading(std::string_view heading_key);
[[nodiscard]] bool is_auxiliary_heading(std::string_view heading_key);

// ---- Age buckets -------------------------------------------------------------

struct BucketDefinition {
  std::string label;
  std::string kind;  // current, days, month, older_month, published_label, other, reviewed_bounds
  std::optional<std::int64_t> min_days;
  std::optional<std::int64_t> max_days;
  std::optional<Date> start;
  std::optional<Date> end;
  friend bool operator==(const BucketDefinition&, const BucketDefinition&) = default;
};

[[nodiscard]] std::optional<BucketDefinition> bucket_definition(const CellValue& heading);

// ---- The heading row ---------------------------------------------------------

struct HeaderLayout {
  std::size_t header_row = 0;       // from 0
  std::size_t last_header_row = 0;  // the heading's last row (one lower when split)
  std::map<std::size_t, BucketDefinition> buckets;  // by column
  std::size_t total_column = 0;
  std::map<std::size_t, std::string> labels;  // heading texts by column
  bool detailed = false;                       // one row per invoice
};

inline constexpr std::size_t kHeadingSearchRows = 1000;

// The heading row of the grid, or "No unambiguous ageing header found" /
// "Multiple total columns require explicit resolution".
[[nodiscard]] Reading<HeaderLayout> detect_headers(const Rows& grid);

// Keeps an "older_month" bucket only where it can mean older (the rightmost
// bucket after a dated bucket, the total beside it); every other becomes a
// published label without bounds. The letters of the demoted columns.
[[nodiscard]] std::vector<std::string> apply_older_guard(std::map<std::size_t, BucketDefinition>& buckets,
                                                         std::size_t total_column);

// The OLDER_BUCKET_NOT_LAST warnings (`columns`): one for the demoted
// columns, and one listing every older column of the buckets as they stood
// before the guard when there is more than one, or one that is not the last
// bucket.
[[nodiscard]] std::vector<Issue> older_bucket_warnings(const std::map<std::size_t, BucketDefinition>& before_guard,
                                                       const std::vector<std::string>& demoted);

}  // namespace ledvik::ageing
