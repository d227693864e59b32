// Reads arbitrary bytes as each stored form of the trial-balance
// reconciliation. What a reader accepts must give the same bytes through
// every sink, read back equal from its compact and indented texts and from
// its value, and write the same bytes again; the reconciliation fingerprint
// must ignore the exception. A command's exception input is read from the
// bytes' value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/trialbalance/command_records.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace {
namespace r = ledvik::records;
namespace tb = ledvik::sample_planning::trialbalance;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (record && r::round_trip_fault(*record)) std::abort();
}

void check_recon(std::string_view text) {
  const auto recon = tb::read_stored_trial_balance_recon_from_text(text);
  if (!recon || !*recon) return;
  if (r::round_trip_fault(**recon)) std::abort();
  tb::StoredTrialBalanceRecon without = **recon;
  without.exception.reset();
  const auto with_exception = tb::reconciliation_fingerprint(**recon);
  const auto plain = tb::reconciliation_fingerprint(without);
  if (with_exception.has_value() != plain.has_value()) std::abort();
  if (with_exception && *with_exception != *plain) std::abort();
}

void check_residuals(std::string_view text) {
  const auto list = tb::read_account_residuals_from_text(text);
  if (!list) return;
  const auto compact = r::to_compact_text_with(tb::account_residuals_codec, *list);
  if (!compact) return;  // a text that is not well-formed UTF-8
  const auto again = tb::read_account_residuals_from_text(*compact);
  if (!again || !tb::account_residuals_equal(*again, *list)) std::abort();
}

void check_input(std::string_view text) {
  const auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return;
  const auto input = tb::read_exception_input_from_ipc(*value);
  if (input) (void)tb::check_exception_input(*input);
  (void)tb::read_ledger_append_mode(*value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_recon(text);
  check<tb::TrialBalanceReport>(text);
  check<tb::ReconciliationException>(text);
  check<tb::ReadingReference>(text);
  check<ledvik::core::SelectedEvidence>(text);
  check_residuals(text);
  check_input(text);
  return 0;
}
