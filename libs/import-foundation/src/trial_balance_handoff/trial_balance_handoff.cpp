/*
 * Decides whether an accepted trial balance reading may be handed on for a request, and turns such
 * a reading into lines of current and prior amounts. The check compares the packet with its
 * acceptance, with the directed reference and with the request, and returns the first fault it
 * meets. Both the check and the line builder compare account codes only after folding them by the
 * reading's version, so a code is in scope by the same rule in each. The builder does not run the
 * check itself.
 */
#include "ledvik/import/trial_balance_handoff/trial_balance_handoff.hpp"

#include <algorithm>
#include <set>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::import {

namespace {

using Fault = TrialBalanceReadingFault;

constexpr std::string_view movement_from_balances = "movementFromBalances";

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// The codes folded by the version, as a set; none when a code cannot be folded.
std::optional<std::set<std::string>> folded_scope(const std::vector<std::string>& codes, std::uint8_t version) {
  // As a set, the order of the codes and repeats that fold alike make no difference when two
  // scopes are compared.
  std::set<std::string> out;
  for (const std::string& code : codes) {
    auto folded = canonical_reading_code(code, version);
    if (!folded) return std::nullopt;
    out.insert(std::move(*folded));
  }
  return out;
}

}  // namespace

// The version picks the folding, and a version other than 2 or 3 gives none, which the callers
// report as UnsupportedVersion.
std::optional<std::string> canonical_reading_code(std::string_view code, std::uint8_t version) {
  if (version == 2) return text::fold_match_text(code, text::MatchFold::Compact);
  if (version == 3) return text::fold_match_text(code, text::MatchFold::Plain);
  return std::nullopt;
}

TrialBalanceResult<void> verify_shared_reading(const TrialBalanceV2Packet& packet,
                                               const std::optional<NativeAcceptance>& acceptance,
                                               const DirectedReference& directed, const ReadingRequest& request) {
  if (!acceptance) return fail(Fault::NoVerifiedReconciliation);
  if (!acceptance->sampling_allowed) return fail(Fault::SamplingNotAuthorised);
  const std::string reading_id = packet.reading_id.hex;
  if (acceptance->reference.reading_id != reading_id) return fail(Fault::DifferentReading);
  if (!directed.reference) return fail(Fault::NoAcceptedReference);
  // The reference is derived afresh from the packet, so a directed reference that belongs to other
  // contents fails even when the reading id matches.
  auto own = read_trial_balance_packet(packet);
  if (!own) return fail(own.error());
  if (*directed.reference != *own) return fail(Fault::SampleMismatch);

  const TrialBalanceReading& reading = packet.reading;
  const auto requested = folded_scope(request.scope_account_codes, reading.version);
  const auto scope = folded_scope(reading.origin.scope_account_codes, reading.version);
  if (!requested || !scope) return fail(Fault::UnsupportedVersion);
  // Names, year end and destination may differ in outer white space; basis and ledger must match
  // exactly.
  const bool same = trimmed(request.client_name) == trimmed(reading.client_name) &&
                    trimmed(request.year_end) == trimmed(reading.year_end) &&
                    trimmed(request.destination) == trimmed(reading.origin.destination) &&
                    request.basis == reading.origin.basis &&
                    request.ledger == reading.origin.accepted_import_fingerprint.hex && *requested == *scope;
  if (!same) return fail(Fault::ContextDiffers);
  return ok();
}

// A fault in one line gives up the whole result, so a caller never receives part of a reading.
TrialBalanceResult<std::vector<HandoffLine>> build_handoff_lines(const TrialBalanceReading& reading,
                                                                 std::string_view basis) {
  const auto scope = folded_scope(reading.origin.scope_account_codes, reading.version);
  if (!scope) return fail(Fault::UnsupportedVersion);
  const bool from_balances = reading.measure_evidence.selection.current_role == movement_from_balances;
  const bool opening_plus_movement = basis == opening_plus_movement_basis;
  std::vector<HandoffLine> lines;
  for (const core::SharedTrialBalanceLine& line : reading.lines) {
    const auto code = canonical_reading_code(line.account_code, reading.version);
    if (!code) return fail(Fault::UnsupportedVersion);
    // Skipped before its amounts are parsed, so an unreadable amount outside the scope does not
    // fail the handoff.
    if (!scope->contains(*code)) continue;
    const auto balance = parse_decimal_text(line.balance);
    if (!balance) return fail(Fault::UnreadableAmount);
    std::optional<Decimal> prior;
    if (line.prior_balance) {
      prior = parse_decimal_text(*line.prior_balance);
      if (!prior) return fail(Fault::UnreadableAmount);
    }
    HandoffLine out{line.account_code, line.account_name.value_or(""), line.balance, ""};
    // Here the current amount is the movement: balance 150 with prior 100 gives 50. A missing
    // prior is a fault, since there is nothing to subtract.
    if (from_balances && !opening_plus_movement) {
      if (!prior) return fail(Fault::UnreadableAmount);
      const auto movement = decimal_difference(*balance, *prior);
      if (!movement) return fail(Fault::UnreadableAmount);
      out.current = decimal_text(*movement);
    }
    // Under this basis the balance text stays as current and a missing prior becomes "0".
    // Otherwise a prior is passed on only if it was not already subtracted above.
    if (opening_plus_movement) {
      out.prior = line.prior_balance.value_or("0");
    } else if (line.prior_balance && !from_balances) {
      out.prior = *line.prior_balance;
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

}  // namespace ledvik::import
