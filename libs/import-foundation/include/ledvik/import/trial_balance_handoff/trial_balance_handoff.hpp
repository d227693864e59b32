#pragma once
// Taking a shared trial-balance reading into a working paper: the checks that
// the reading is the one the directed sample was drawn against, and the
// paper's lines built from it.
//
//   LEDVIK_TRY_VOID(verify_shared_reading(packet, acceptance, directed, request));   // kinds 5 to 10
//   LEDVIK_TRY(auto lines, build_handoff_lines(packet.reading, paper_basis));       // kind 2
//
// Account codes are compared as the reading's version folds them: version 2
// drops white space, hyphens and slashes and lower-cases; version 3 trims and
// lower-cases ASCII letters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"

namespace ledvik::import {

inline constexpr std::string_view movement_basis = "movement";
inline constexpr std::string_view opening_plus_movement_basis = "opening_plus_movement";

// The code as the version compares it; no value for a version other than 2 or 3.
[[nodiscard]] std::optional<std::string> canonical_reading_code(std::string_view code, std::uint8_t version);

// What the engagement's native acceptance says of a reading.
struct NativeAcceptance {
  ReadingReference reference;
  bool sampling_allowed = false;
};

// The reading a directed sample names, with the context it was drawn in.
struct DirectedReference {
  std::optional<ReadingReference> reference;  // none: the sample names no reading
};

// What the paper asks for. `ledger` is the accepted import's fingerprint.
struct ReadingRequest {
  std::string client_name;
  std::string year_end;
  std::string destination;
  std::string basis;
  std::string ledger;
  std::vector<std::string> scope_account_codes;
};

// The first failing check as its kind: no acceptance (5), acceptance not
// authorising sampling (6), acceptance of another reading (7), no directed
// reference (8), a directed reference differing from the reading (9), a
// request differing from it (10).
[[nodiscard]] TrialBalanceResult<void> verify_shared_reading(const TrialBalanceV2Packet& packet,
                                                             const std::optional<NativeAcceptance>& acceptance,
                                                             const DirectedReference& directed,
                                                             const ReadingRequest& request);

// One line of the paper's trial balance.
struct HandoffLine {
  std::string account_code;
  std::string account_name;
  std::string current;
  std::string prior;
  friend bool operator==(const HandoffLine&, const HandoffLine&) = default;
};

// The reading's in-scope lines in order, for a paper of `basis`. A balance or
// prior balance that is not an exact decimal, or a movement measured from
// balances without its prior balance on a movement paper, is kind 2.
[[nodiscard]] TrialBalanceResult<std::vector<HandoffLine>> build_handoff_lines(const TrialBalanceReading& reading,
                                                                              std::string_view basis);

}  // namespace ledvik::import
