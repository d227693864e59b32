// Fuzzes the receipt check on arbitrary JSON. An object with an
// `importEvidence` member is a sample as the fixtures hold it (its `format`
// the report format, `version2Envelope` and `lineEvidence` the envelope's
// marks, both true unless given false); any other value is the receipt
// itself in a version 2 envelope. A refusal must be the one refusal, and a
// checked receipt must keep the promises the journal checks rely on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal_receipt/receipt_check.hpp"
#include "ledvik/core/json/reader.hpp"

namespace {

using namespace ledvik;

bool flag(const json::Value& sample, std::string_view key) {
  const json::Value* v = sample.find(key);
  return v == nullptr || v->as_bool() == nullptr || *v->as_bool();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = json::read_strict_json_value(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  bool envelope_2 = true;
  bool line_evidence = true;
  std::optional<std::string> format;
  std::optional<json::Value> evidence = *value;
  if (const json::Value* inner = value->find("importEvidence")) {
    envelope_2 = flag(*value, "version2Envelope");
    line_evidence = flag(*value, "lineEvidence");
    if (const json::Value* f = value->find("format"); f != nullptr && f->as_text() != nullptr) format = *f->as_text();
    evidence = inner->is_null() ? std::nullopt : std::optional<json::Value>(*inner);
  }
  const auto result = records_review::check_receipt_evidence(envelope_2, format, evidence, line_evidence);
  if (!result) {
    if (result.error().code != records_review::sample_evidence_mismatch().code) __builtin_trap();
    return 0;
  }
  if (!result->has_value()) return 0;
  const records_review::CheckedReceipt& checked = **result;
  if (checked.posting_rows_by_journal.empty()) __builtin_trap();
  for (const auto& [identity, rows] : checked.posting_rows_by_journal) {
    if (rows.empty() || *rows.begin() < 1 || *rows.rbegin() > checked.receipt.row_dispositions.size()) {
      __builtin_trap();
    }
  }
  if (checked.grammar == records_review::ReceiptGrammar::HierarchicalBatchListing) {
    for (const auto& [identity, rows] : checked.posting_rows_by_journal) {
      if (!checked.entries_by_journal.contains(identity)) __builtin_trap();
    }
  } else if (!checked.entries_by_journal.empty()) {
    __builtin_trap();
  }
  return 0;
}
