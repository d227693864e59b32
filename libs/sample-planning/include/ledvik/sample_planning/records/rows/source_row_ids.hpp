#pragma once
// The stable identifiers of one sheet's rows (`compute_source_row_id`), made
// from one digest of the shared workbook fingerprint and sheet name.
//
//   const SourceRowIds ids(workbook_fingerprint, sheet_name);
//   row.identity.normalized_row_id = ids.id(12);
//   if (!ids.matches(12, stored_id)) refuse();
//
// One thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/fingerprint/sha256_prefix.hpp"

namespace ledvik::sample_planning {

class SourceRowIds {
 public:
  SourceRowIds(std::string_view workbook_fingerprint, std::string_view sheet_name);

  // 64 lower-case hex digits; empty only when the digest machinery fails.
  [[nodiscard]] std::string id(std::uint32_t row_number) const;
  // True when `id` is the row's identifier.
  [[nodiscard]] bool matches(std::uint32_t row_number, std::string_view id) const;

 private:
  core::Sha256Prefix prefix_;
};

}  // namespace ledvik::sample_planning
