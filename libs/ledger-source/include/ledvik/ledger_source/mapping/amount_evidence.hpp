#pragma once
// The raw source cells behind a kept posting's amounts, and the compact JSON
// form of `AmountEvidence` and `AmountBasis` (no white space at all) that is
// embedded in sheets and measured against the evidence budget.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

namespace ledvik::ledger_source {

struct OpenedSource;

// An evidence column: its 0-based index on the headed sheet and its header text.
struct EvidenceColumn {
  std::uint32_t column = 0;
  std::string header;
  friend bool operator==(const EvidenceColumn&, const EvidenceColumn&) = default;
};

[[nodiscard]] Result<core::AmountEvidence> build_amount_evidence(const OpenedSource& source,
                                                                 std::string_view sheet_name,
                                                                 std::span<const IncludedSheet> included_sheets,
                                                                 std::span<const EvidenceColumn> columns,
                                                                 const ClassifiedRow& row);

// Steps through the kept postings of a population, building the evidence of
// each; the first message ends the stepping.
class PostingEvidenceSteps {
 public:
  PostingEvidenceSteps(const OpenedSource& source, std::string_view sheet_name,
                       std::span<const IncludedSheet> included_sheets, std::span<const EvidenceColumn> columns,
                       std::span<const ClassifiedRow> rows)
      : source_(source), sheet_name_(sheet_name), included_(included_sheets), columns_(columns), rows_(rows) {}
  // The next kept posting's evidence, a message, or nothing at the end.
  [[nodiscard]] std::optional<Result<core::AmountEvidence>> next_posting_evidence();

 private:
  const OpenedSource& source_;
  std::string_view sheet_name_;
  std::span<const IncludedSheet> included_;
  std::span<const EvidenceColumn> columns_;
  std::span<const ClassifiedRow> rows_;
  std::size_t at_ = 0;
  bool stopped_ = false;
};

// A byte sink: takes bytes, or refuses with a message.
using ByteSink = std::function<Result<void>(std::string_view)>;

// Keeps only the number of bytes written to it.
class EvidenceByteCounter {
 public:
  [[nodiscard]] std::uint64_t count() const noexcept { return count_; }
  [[nodiscard]] Result<void> write(std::string_view bytes);
  // Of several buffers, the first non-empty one is taken.
  [[nodiscard]] Result<void> write(std::span<const std::string_view> buffers);
  [[nodiscard]] ByteSink sink() {
    return [this](std::string_view bytes) { return write(bytes); };
  }
  void set_count_for_testing(std::uint64_t count) noexcept { count_ = count; }

 private:
  std::uint64_t count_ = 0;
};

[[nodiscard]] Result<void> write_amount_evidence_json(const core::AmountEvidence& evidence, const ByteSink& sink);
[[nodiscard]] Result<void> write_amount_basis_json(const core::interchange::AmountBasis& basis, const ByteSink& sink);

// The compact texts, for callers that keep them.
[[nodiscard]] std::string amount_evidence_json(const core::AmountEvidence& evidence);
[[nodiscard]] std::string amount_basis_json(const core::interchange::AmountBasis& basis);

// A JSON string with the escapes of the compact form.
[[nodiscard]] std::string compact_json_string(std::string_view text);

}  // namespace ledvik::ledger_source
