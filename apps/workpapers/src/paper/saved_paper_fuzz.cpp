// Fuzzes the reading of saved papers' bytes: a statement paper for the
// revenue, operating-expenses and PPE windows (with its amount checks and the
// evidence scans that decide a recovery), and a balance paper's check of the
// strict reader's value. None may crash; a paper read must be one whose
// document the strict reader also gives, and a refusal always has a code and
// a sentence.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "balance/balance_paper.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "paper/paper_files.hpp"
#include "ppe_money/ppe_money.hpp"
#include "routing/paper_kinds.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = json::read_strict_json_value(bytes);
  for (const StatementKind kind : {StatementKind::revenue, StatementKind::operating_expenses, StatementKind::ppe}) {
    const StatementKindDescriptor descriptor = statement_kind_descriptor(kind);
    auto stored = read_statement_paper(bytes, descriptor);
    // The paper read alone agrees with the whole reading, refusal for refusal.
    auto alone = read_statement_paper_alone(bytes, descriptor);
    check(bool(alone) == bool(stored));
    if (alone) {
      check(*alone == stored->paper);
    } else {
      check(alone.error() == stored.error());
    }
    if (stored) {
      check(parsed && stored->document == *parsed);
      (void)validate_ppe_sample_amounts(stored->paper, descriptor);
    } else {
      check(!stored.error().code.empty() && !stored.error().message.empty());
    }
  }
  (void)core::has_legacy_alignment_markers(bytes);
  (void)core::read_signed_source_boundary(bytes);
  (void)amount_text_is_valid(bytes);
  if (parsed) {
    auto checked = check_balance_paper(*parsed, "prepayments", "Acme Trading", "2025-02-28");
    check(checked || !checked.error().empty());
  }
  return 0;
}
