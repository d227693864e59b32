/*
 * Small helpers for an import run: checks on required text and digests, counts of rows by
 * classification and by month, and a lookup of decisions by row number. The two tallies are
 * templates behind overloads for rows held by value and by pointer, so both forms count by the
 * same code. They keep no state between calls.
 */
#include "ledvik/sample_planning/import/run/tallies.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning {

// Returns the value without its outer white space, so callers should keep the result and not the
// text they passed in. White space alone counts as missing.
Result<std::string, ProjectError> require_nonblank_value(std::string_view label,
                                                         std::string_view value) {
  const std::string_view t = text::trim_white_space(value);
  if (t.empty()) {
    return fail(field_error("AUDIT_REQUIRED_VALUE_MISSING",
                            "A nonblank " + std::string(label) + " is required."));
  }
  return std::string(t);
}

// Uppercase hex is refused, so that one digest has one spelling and can be compared as plain text.
bool is_lower_sha256_hex(std::string_view t) noexcept {
  if (t.size() != 64) return false;
  return std::all_of(t.begin(), t.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

const ImportedRow& row_of(const ImportedRow& row) noexcept { return row; }
// Lets the templates below read a list of pointers like a list of rows. The pointers must not be
// null.
const ImportedRow& row_of(const ImportedRow* row) noexcept { return *row; }

template <class Rows>
ImportSummary summarize_rows(const Rows& rows) {
  ImportSummary s;
  s.source_rows = rows.size();
  for (const auto& each : rows) {
    const ImportedRow& row = row_of(each);
    switch (row.classification) {
      case RowClassification::Ready: ++s.ready; break;
      case RowClassification::Review: ++s.review; break;
      case RowClassification::Blocked: ++s.blocked; break;
      case RowClassification::StructuralExcluded: ++s.structural_excluded; break;
      case RowClassification::UserExcluded: ++s.user_excluded; break;
    }
  }
  return s;
}

template <class Rows>
std::map<std::string, std::uint64_t> months_of_rows(const Rows& rows, std::optional<DateRole> required) {
  std::map<std::string, std::uint64_t> months;
  // A ledger runs in date order, so a row's month is mostly the row before's.
  auto last = months.end();
  for (const auto& each : rows) {
    const ImportedRow& row = row_of(each);
    // The required role comes first; a row without it falls back to transaction, posting and
    // document date, in that order.
    const auto& dates = row.normalized.dates;
    const std::string* date = nullptr;
    if (required) {
      if (auto at = dates.find(*required); at != dates.end()) date = &at->second;
    }
    if (date == nullptr) {
      for (DateRole role : {DateRole::Transaction, DateRole::Posting, DateRole::Document}) {
        if (auto at = dates.find(role); at != dates.end()) {
          date = &at->second;
          break;
        }
      }
    }
    if (date == nullptr || date->size() < 7) continue;
    // The 8th byte must start a character: no month key cut inside one.
    if (date->size() > 7 && (static_cast<unsigned char>((*date)[7]) & 0xC0U) == 0x80U) continue;
    const std::string_view month = std::string_view(*date).substr(0, 7);
    // Map iterators stay valid when entries are added, so last can be kept between rows. After
    // March, April and March again, try_emplace finds the existing March entry and leaves its
    // count, while a new month starts at 0.
    if (last == months.end() || last->first != month) last = months.try_emplace(std::string(month)).first;
    ++last->second;
  }
  return months;
}

}  // namespace

ImportSummary summarize_import_rows(const std::vector<ImportedRow>& rows) { return summarize_rows(rows); }

ImportSummary summarize_import_rows(const std::vector<const ImportedRow*>& rows) { return summarize_rows(rows); }

std::map<std::string, std::uint64_t> date_distribution_by_month(const std::vector<ImportedRow>& rows,
                                                                std::optional<DateRole> required) {
  return months_of_rows(rows, required);
}

std::map<std::string, std::uint64_t> date_distribution_by_month(const std::vector<const ImportedRow*>& rows,
                                                                std::optional<DateRole> required) {
  return months_of_rows(rows, required);
}

// The index refers to the caller's decisions and does not copy them, so that vector must outlive
// it unchanged. The stable sort keeps decisions for one row in their given order, so the last of
// them wins.
DecisionIndex index_decisions_by_row(const std::vector<RowDecision>& decisions) {
  std::vector<std::reference_wrapper<const RowDecision>> sorted(decisions.begin(), decisions.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const RowDecision& a, const RowDecision& b) {
    return a.row_number < b.row_number;
  });
  DecisionIndex index;
  for (const RowDecision& d : sorted) index.insert_or_assign(d.row_number, std::cref(d));
  return index;
}

MappedFieldSet mapped_fields_of_mapping(const ColumnMapping& mapping) {
  return mapped_fields_of(mapping);
}

}  // namespace ledvik::sample_planning
