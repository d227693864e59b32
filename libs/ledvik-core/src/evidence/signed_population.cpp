/*
 * Converts signed population records to and from JSON, and works on raw JSON rows that keep their
 * account code and signed occurrence under a `normalized` member. Row selection copies matching
 * rows in their input order and passes over rows without a text code. The readers of scope codes
 * and row occurrences are stricter: the first bad element fails the whole call.
 */
#include "ledvik/core/evidence/signed_population.hpp"

#include <algorithm>

namespace ledvik::core {

Result<SignedPopulation> signed_population_from_value(const json::Value& value) {
  return records::read_record<SignedPopulation>(value);
}

json::Value signed_population_to_value(const SignedPopulation& population) {
  return records::record_to_value(population);
}

Result<SignedAmountBasis> signed_amount_basis_from_value(const json::Value& value) {
  return records::read_record<SignedAmountBasis>(value);
}

json::Value signed_amount_basis_to_value(const SignedAmountBasis& basis) {
  return records::record_to_value(basis);
}

Result<AmountColumn> amount_column_from_value(const json::Value& value) {
  return records::read_record<AmountColumn>(value);
}

json::Value amount_column_to_value(const AmountColumn& column) {
  return records::record_to_value(column);
}

namespace {

// Returns a pointer into `row`, so it is valid only while that row lives unchanged. Null means
// that either `normalized` or the named member was not found.
const json::Value* normalized_member(const json::Value& row, std::string_view name) {
  const json::Value* normalized = row.find("normalized");
  if (normalized == nullptr) return nullptr;
  return normalized->find(name);
}

const std::string* row_account_code(const json::Value& row) {
  const json::Value* code = normalized_member(row, "accountCode");
  return code == nullptr ? nullptr : code->as_text();
}

// `contains` is called only with a code that exists, so the predicates need no null check.
template <class Contains>
std::vector<json::Value> select_rows(std::span<const json::Value> rows, Contains contains) {
  std::vector<json::Value> out;
  for (const json::Value& row : rows) {
    const std::string* code = row_account_code(row);
    if (code != nullptr && contains(*code)) out.push_back(row);
  }
  return out;
}

}  // namespace

std::vector<json::Value> rows_with_account_codes(std::span<const json::Value> rows,
                                                 std::span<const std::string> codes) {
  return select_rows(rows, [&](const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  });
}

// `sorted_codes` must ascend in `std::string` order, which is not numeric order: "1000" comes
// before "200". With a list in another order the binary search can miss codes that are present.
std::vector<json::Value> rows_with_sorted_account_codes(std::span<const json::Value> rows,
                                                        std::span<const std::string> sorted_codes) {
  return select_rows(rows, [&](const std::string& code) {
    return std::binary_search(sorted_codes.begin(), sorted_codes.end(), code);
  });
}

// Order and duplicates are kept as given, so the result suits `rows_with_sorted_account_codes`
// only if the elements were already in text order.
Result<std::vector<std::string>> read_scope_codes(std::span<const json::Value> elements,
                                                  std::string_view message) {
  std::vector<std::string> out;
  out.reserve(elements.size());
  for (const json::Value& element : elements) {
    const std::string* code = element.as_text();
    if (code == nullptr || code->empty()) return fail(std::string(message));
    out.push_back(*code);
  }
  return out;
}

Result<std::vector<SignedOccurrence>> read_row_signed_occurrences(
    std::span<const json::Value> rows) {
  static const json::Value null_value;
  std::vector<SignedOccurrence> out;
  out.reserve(rows.size());
  for (const json::Value& row : rows) {
    const json::Value* stored = normalized_member(row, "sourceSignedOccurrence");
    // A row without a stored occurrence still goes through the exact reader, as `null_value`,
    // instead of being skipped. On success the output therefore has one entry per row, at the same
    // index.
    auto occurrence = read_signed_occurrence_exact(stored != nullptr ? *stored : null_value);
    if (!occurrence) return fail(std::move(occurrence).error());
    out.push_back(std::move(occurrence).value());
  }
  return out;
}

}  // namespace ledvik::core
