#pragma once
// The role of every column of an age analysis once its heading row is known:
// name, account code, currency, invoice number, due and document dates,
// related-party flag. Two columns that could play one role are refused,
// never chosen between. Account codes stored as numbers are read as the
// spreadsheet shows them only when the number format proves it ("0000"
// shows 7 as "0007"); a formatted code never silently joins a literal one.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cells/cell_value.hpp"
#include "engine/headings.hpp"
#include "engine/issue.hpp"
#include "engine/review_required.hpp"

namespace ledvik::ageing {

using NumberFormats = std::map<std::pair<std::size_t, std::size_t>, std::string>;  // (row, column) from 0

struct ColumnRoles {
  std::optional<std::size_t> name;
  std::optional<std::size_t> code;
  std::optional<std::size_t> currency;
  std::optional<std::size_t> related_party;
  std::optional<std::size_t> invoice_number;
  std::vector<std::size_t> due_dates;
  std::vector<std::size_t> document_dates;
  std::vector<Issue> issues;      // warnings and issues, in the order raised
  std::set<std::size_t> padded_rows;  // rows whose code was read through its zero format
};

// The roles of the grid's columns under `headers`; a "cur" column left of
// the buckets may join them as the current bucket. Code cells read through a
// zero format take their displayed text in `rows`. Refuses with
// "Summary account-name column needs explicit identification" or
// "Ambiguous identity, currency or document columns require explicit resolution".
[[nodiscard]] Reading<ColumnRoles> assign_columns(Rows& rows, const NumberFormats& formats,
                                                  HeaderLayout& headers);

}  // namespace ledvik::ageing
