/*
 * Checks a trial-balance reading, brings it to one normal form and ties it to an id made from a
 * hash of that form. check_trial_balance_reading is the centre: building, verifying and loading a
 * packet all pass through it before bytes are written and hashed. Building stores the normalised
 * reading with its id, while verifying repeats the same steps on a copy and compares ids. The
 * order matters, because hashing an unnormalised reading could give another id for the same
 * content. Packet failures come back as faults, each with a fixed message.
 */
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/measures/measure_selection.hpp"

namespace ledvik::import {
namespace {

using Fault = TrialBalanceReadingFault;
using core::Measure;
using core::SelectedEvidence;

struct Destination {
  std::string_view name;
  std::string_view basis;
};

constexpr std::array<Destination, 9> kDestinations = {{
    {"revenue", "movement"},
    {"cost-of-sales", "movement"},
    {"operating-expenses", "movement"},
    {"other-income", "movement"},
    {"operating-gains", "movement"},
    {"investment-income", "movement"},
    {"finance-cost", "movement"},
    {"ppe", "opening_plus_movement"},
    {"cash-and-bank", "opening_plus_movement"},
}};

std::optional<std::string_view> basis_of(std::string_view destination) {
  for (const auto& d : kDestinations) {
    if (d.name == destination) return d.basis;
  }
  return std::nullopt;
}

// Versions 2 and 3 are the supported ones; another gives no tag, which the callers turn into a
// fault.
std::optional<std::string_view> schema_tag(std::uint8_t version) {
  if (version == 2) return "ledvik.trialBalance.v2";
  if (version == 3) return "ledvik.trialBalance.v3";
  return std::nullopt;
}

std::optional<std::string_view> digest_tag(std::uint8_t version) {
  if (version == 2) return "ledvik.trialBalance.reading.v2";
  if (version == 3) return "ledvik.trialBalance.reading.v3";
  return std::nullopt;
}

// Requires small letters, since the packet id is later compared as text with a newly computed
// digest. The form below also lets capitals through.
bool is_lower_hex_64(std::string_view value) {
  return value.size() == 64 && std::all_of(value.begin(), value.end(), [](char c) {
           return text::is_ascii_digit(c) || (c >= 'a' && c <= 'f');
         });
}

bool is_hex_64(std::string_view value) {
  return value.size() == 64 && std::all_of(value.begin(), value.end(), [](char c) {
           return text::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool blank(std::string_view value) { return text::is_blank(value); }

// Exactly `width` ASCII digits at `at`, as a number.
std::optional<unsigned> digits_at(std::string_view value, std::size_t at, std::size_t width) {
  if (at + width > value.size()) return std::nullopt;
  unsigned out = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (!text::is_ascii_digit(value[i])) return std::nullopt;
    out = out * 10 + static_cast<unsigned>(value[i] - '0');
  }
  return out;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)"; a space or a small "t"
// may stand for the "T", and a small "z" for the "Z".
bool is_rfc3339_timestamp(std::string_view value) {
  // Nineteen characters of date and time plus "Z" make twenty, so the fixed positions read below,
  // up to 19, exist once this passes.
  if (value.size() < 20) return false;
  const auto year = digits_at(value, 0, 4);
  const auto month = digits_at(value, 5, 2);
  const auto day = digits_at(value, 8, 2);
  if (!year || !month || !day || value[4] != '-' || value[7] != '-') return false;
  if (!Date::from_ymd(static_cast<int>(*year), *month, *day)) return false;
  if (value[10] != 'T' && value[10] != 't' && value[10] != ' ') return false;
  const auto hour = digits_at(value, 11, 2);
  const auto minute = digits_at(value, 14, 2);
  const auto second = digits_at(value, 17, 2);
  if (!hour || !minute || !second || value[13] != ':' || value[16] != ':') return false;
  // Second 60 is let through for a leap second, as RFC 3339 permits.
  if (*hour > 23 || *minute > 59 || *second > 60) return false;
  std::size_t at = 19;
  if (value[at] == '.') {
    const std::size_t start = ++at;
    while (at < value.size() && text::is_ascii_digit(value[at])) ++at;
    if (at == start) return false;
  }
  if (at >= value.size()) return false;
  if (value[at] == 'Z' || value[at] == 'z') return at + 1 == value.size();
  if (value[at] != '+' && value[at] != '-') return false;
  const auto offset_hour = digits_at(value, at + 1, 2);
  const auto offset_minute = digits_at(value, at + 4, 2);
  // An offset takes six characters, as in "+02:00". The length is tested first, so the colon
  // position is read only when it exists.
  return at + 6 == value.size() && offset_hour && offset_minute && value[at + 3] == ':' && *offset_hour <= 23 &&
         *offset_minute <= 59;
}

// A debit and credit pair needs two columns, a signed measure one. Columns count from 1, must
// differ from each other and may not be the code or name column. Zero is refused as a position.
bool measure_form_valid(const Measure& m, const SelectedEvidence& e) {
  if (m.representation == "debitCredit") {
    if (m.columns.size() != 2) return false;
  } else if (m.representation == "signed") {
    if (m.columns.size() != 1) return false;
  } else {
    return false;
  }
  std::set<std::uint32_t> distinct(m.columns.begin(), m.columns.end());
  if (distinct.size() != m.columns.size()) return false;
  for (auto column : m.columns) {
    if (column < 1 || column == e.code_column || (e.name_column && column == *e.name_column)) return false;
  }
  for (const auto& cell : m.headings) {
    if (cell.row < 1 || cell.column < 1) return false;
  }
  if (m.echo_column) {
    const auto echo = *m.echo_column;
    if (echo < 1 || distinct.count(echo) != 0 || echo == e.code_column ||
        (e.name_column && echo == *e.name_column))
      return false;
  }
  return true;
}

// Tests form only, before anything is rebuilt. A blank-balance policy must be version 1, name the
// same source fingerprint as the selection and come with a name column but no identity layout.
bool check_selected_evidence(const SelectedEvidence& e) {
  if (e.blank_balance_policy) {
    const auto& policy = *e.blank_balance_policy;
    if (policy.version != 1 || policy.source_fingerprint != e.selection.source_fingerprint ||
        !is_hex_64(policy.source_fingerprint.hex) || e.identity_layout || !e.name_column)
      return false;
  }
  if (e.header_row < 1 || e.code_column < 1 || (e.name_column && *e.name_column < 1)) return false;
  if (!measure_form_valid(e.current, e)) return false;
  return !e.prior || measure_form_valid(*e.prior, e);
}

// Turns the stored evidence back into a request, with the current measure first and the prior one
// second if there is one, so that validation can be run afresh and its result compared with what
// the reading carries.
SheetMeasureEvidence measure_evidence_request(const TrialBalanceReading& reading) {
  const SelectedEvidence& e = reading.measure_evidence;
  SheetMeasureEvidence request;
  request.version = std::string(kMeasureEvidenceTag);
  request.sheet_name = reading.sheet_name;
  request.header_row = e.header_row;
  request.code_column = e.code_column;
  request.name_column = e.name_column;
  request.identity_layout = e.identity_layout;
  request.measures.push_back(e.current);
  if (e.prior) request.measures.push_back(*e.prior);
  return request;
}

TrialBalanceResult<std::string> written_form(const TrialBalanceReading& reading) {
  std::string bytes;
  if (!core::write_trial_balance_reading_json(reading, bytes)) return fail(Fault::Inconsistent);
  return bytes;
}

}  // namespace

std::string_view fault_message(TrialBalanceReadingFault fault) noexcept {
  switch (fault) {
    case Fault::UnsupportedVersion:
      return "The shared trial-balance schema or evidence version is unsupported.";
    case Fault::Inconsistent:
      return "The shared trial-balance reading is incomplete, ambiguous or inconsistent.";
    case Fault::UnreadableAmount:
      return "The shared trial balance contains an unreadable, duplicate or inexact amount.";
    case Fault::BasisUnsupported:
      return "The selected source measures cannot support this working-paper basis.";
    case Fault::ReferenceMismatch:
      return "The shared trial-balance content no longer matches its reading reference.";
    case Fault::NoVerifiedReconciliation:
      return "This reading has no verified native saved reconciliation.";
    case Fault::SamplingNotAuthorised:
      return "The native saved reconciliation does not authorize sampling.";
    case Fault::DifferentReading:
      return "The current saved originating reconciliation refers to a different reading.";
    case Fault::NoAcceptedReference:
      return "The directed sample has no accepted shared-reading reference.";
    case Fault::SampleMismatch:
      return "The directed sample does not match the accepted reading and context.";
    case Fault::ContextDiffers:
      return "The requested client, year, destination, basis, ledger or scope differs.";
  }
  return "The shared trial-balance reading is incomplete, ambiguous or inconsistent.";
}

// Adds the policy to freshly rebuilt evidence. Evidence that already has one is refused, and no
// policy returns the evidence unchanged. Conflicts in the current or the prior measure also block
// it, which the form check in check_selected_evidence does not look at.
Result<SelectedEvidence> retain_blank_balance_policy(SelectedEvidence evidence,
                                                     const std::optional<core::BlankBalancePolicy>& policy) {
  if (evidence.blank_balance_policy)
    return fail("Rebuild ordinary measure evidence before retaining its convention.");
  if (!policy) return evidence;
  const bool conflicts =
      !evidence.current.conflicts.empty() || (evidence.prior && !evidence.prior->conflicts.empty());
  if (policy->version != 1 || policy->source_fingerprint != evidence.selection.source_fingerprint ||
      !is_hex_64(evidence.selection.source_fingerprint.hex) || evidence.identity_layout ||
      !evidence.name_column || conflicts)
    return fail("The retained blank-balance evidence is invalid.");
  evidence.blank_balance_policy = policy;
  return evidence;
}

bool is_blank_balance_evidence_bound(const core::BlankBalancePolicy& evidence,
                                     std::string_view workbook_fingerprint) noexcept {
  return evidence.version == 1 && is_hex_64(evidence.source_fingerprint.hex) &&
         evidence.source_fingerprint.hex == workbook_fingerprint;
}

// Takes the reading by value and returns it normalised, with balances rewritten and scope codes
// folded and sorted; account codes on the lines are left as given. The first failing check decides
// the fault, so the order of the checks is part of what callers see.
TrialBalanceResult<TrialBalanceReading> check_trial_balance_reading(TrialBalanceReading reading) {
  const SelectedEvidence& evidence = reading.measure_evidence;
  const auto& origin = reading.origin;
  const auto& selection = evidence.selection;

  // Identity layout and versions.
  bool combined = false;
  // The only layout accepted is "combined", which has no name column of its own and calls for
  // evidence version 2; without a layout the version must be 1.
  if (evidence.identity_layout) {
    if (*evidence.identity_layout != "combined" || evidence.name_column) return fail(Fault::UnsupportedVersion);
    combined = true;
  }
  if (reading.version != 2 && reading.version != 3) return fail(Fault::UnsupportedVersion);
  if (evidence.version != (combined ? 2 : 1)) return fail(Fault::Inconsistent);

  // The reading's own fields.
  const auto destination_basis = basis_of(origin.destination);
  // Skipped rows must be empty and lines must not be, so a reading that lists rows it left out
  // cannot pass.
  const bool fields_valid =
      reading.value_semantics == "selectedSourceValues" && !blank(reading.client_name) &&
      !blank(reading.source_path) && !blank(reading.sheet_name) && reading.skipped_rows.empty() &&
      !reading.lines.empty() && !blank(origin.project_id) && !blank(origin.account_id) && !blank(origin.actor) &&
      is_rfc3339_timestamp(origin.recorded_at) && destination_basis.has_value() &&
      is_lower_hex_64(origin.accepted_import_fingerprint.hex) && is_lower_hex_64(selection.source_fingerprint.hex) &&
      reading.sheet_name == selection.sheet_name;
  if (!fields_valid) return fail(Fault::Inconsistent);
  if (origin.basis != *destination_basis) return fail(Fault::BasisUnsupported);

  // The measure evidence, checked in form and then rebuilt from its measures.
  if (!check_selected_evidence(evidence)) return fail(Fault::Inconsistent);
  // Asks for "movement" whatever basis the origin names, so the needs of "opening_plus_movement"
  // are checked separately further down.
  auto rebuilt = validate_measure_selection(measure_evidence_request(reading), selection,
                                            selection.source_fingerprint.hex, "movement", reading.year_end);
  if (!rebuilt) return fail(Fault::Inconsistent);
  auto retained = retain_blank_balance_policy(std::move(*rebuilt), evidence.blank_balance_policy);
  // The policy is not part of the request, so it is put back before the rebuilt evidence is
  // compared with the supplied evidence. A mismatch refuses the reading.
  if (!retained || !(*retained == evidence)) return fail(Fault::Inconsistent);

  // This basis needs a prior measure for its opening balance, and a current measure that is itself
  // a movement does not fit it.
  if (origin.basis == "opening_plus_movement" && (selection.current_role == "movement" || !evidence.prior))
    return fail(Fault::BasisUnsupported);
  const bool derived = selection.current_role == "movementFromBalances";

  // Lines.
  const auto fold = reading.version == 3 ? ledvik::text::MatchFold::Plain : ledvik::text::MatchFold::Compact;
  std::set<std::string> line_codes;
  for (auto& line : reading.lines) {
    const std::string folded = ledvik::text::fold_match_text(line.account_code, fold);
    // A code that folds to nothing or to one already seen is refused, so each folded code names
    // exactly one line.
    if (folded.empty() || !line_codes.insert(folded).second) return fail(Fault::UnreadableAmount);
    const auto balance = parse_decimal_text(line.balance);
    if (!balance) return fail(Fault::UnreadableAmount);
    // Stores the text made from the parsed value, so the bytes hashed later come from it and not
    // from the source spelling.
    line.balance = decimal_text(*balance);
    // A line may lack a prior balance unless the movement is derived from two balances, where both
    // are needed.
    if (!line.prior_balance) {
      if (derived) return fail(Fault::UnreadableAmount);
      continue;
    }
    const auto prior = parse_decimal_text(*line.prior_balance);
    if (!prior) return fail(Fault::UnreadableAmount);
    line.prior_balance = decimal_text(*prior);
    if (!evidence.prior) return fail(Fault::Inconsistent);
    // Only tests that the difference of the two balances can be formed; the value itself is not
    // stored.
    if (derived && origin.basis == "movement" && !decimal_difference(*balance, *prior))
      return fail(Fault::UnreadableAmount);
  }

  // Scope codes: folded, sorted by their bytes, repeats merged (version 2) or refused.
  std::vector<std::string> scope;
  for (const auto& code : reading.origin.scope_account_codes) {
    std::string folded = ledvik::text::fold_match_text(code, fold);
    if (folded.empty()) return fail(Fault::Inconsistent);
    scope.push_back(std::move(folded));
  }
  // Sorting puts equal codes side by side, which the search for repeats needs, and makes the
  // result independent of the order supplied. With folded codes b, a, b, version 2 keeps a, b and
  // version 3 refuses.
  std::sort(scope.begin(), scope.end());
  const auto repeat = std::adjacent_find(scope.begin(), scope.end());
  if (repeat != scope.end()) {
    if (reading.version == 3) return fail(Fault::Inconsistent);
    scope.erase(std::unique(scope.begin(), scope.end()), scope.end());
  }
  // Every scope code must name a line; an empty scope passes, as there is nothing to look up.
  for (const auto& code : scope) {
    if (line_codes.count(code) == 0) return fail(Fault::Inconsistent);
  }
  reading.origin.scope_account_codes = std::move(scope);
  return reading;
}

std::optional<std::string> trial_balance_reading_id(std::string_view written, std::uint8_t version) {
  const auto tag = digest_tag(version);
  if (!tag) return std::nullopt;
  std::string bytes(*tag);
  // A zero byte marks where the tag ends, as neither tag contains one.
  bytes.push_back('\0');
  bytes.append(written);
  auto digest = core::source_sha256_hex(bytes);
  if (!digest) return std::nullopt;
  return std::move(*digest);
}

TrialBalanceResult<TrialBalanceV2Packet> build_trial_balance_packet(TrialBalanceReading reading) {
  LEDVIK_TRY(TrialBalanceReading normal, check_trial_balance_reading(std::move(reading)));
  LEDVIK_TRY(std::string written, written_form(normal));
  const auto schema = schema_tag(normal.version);
  if (!schema) return fail(Fault::UnsupportedVersion);
  const auto id = trial_balance_reading_id(written, normal.version);
  if (!id) return fail(Fault::Inconsistent);
  TrialBalanceV2Packet packet;
  packet.schema = std::string(*schema);
  packet.reading_id = core::Sha256Fingerprint{*id};
  packet.reading = std::move(normal);
  return packet;
}

// The schema text and the form of the id are looked at before the reading itself. The id is then
// worked out again from a normalised copy; the packet is not changed, and its scope codes need not
// be in sorted order to match.
TrialBalanceResult<void> verify_trial_balance_packet(const TrialBalanceV2Packet& packet) {
  const auto schema = schema_tag(packet.reading.version);
  if (!schema || packet.schema != *schema) return fail(Fault::UnsupportedVersion);
  if (!is_lower_hex_64(packet.reading_id.hex)) return fail(Fault::ReferenceMismatch);
  LEDVIK_TRY(TrialBalanceReading normal, check_trial_balance_reading(packet.reading));
  LEDVIK_TRY(std::string written, written_form(normal));
  const auto id = trial_balance_reading_id(written, normal.version);
  if (!id || *id != packet.reading_id.hex) return fail(Fault::ReferenceMismatch);
  return ok();
}

// Text that cannot be read as a packet is reported as Inconsistent; a packet that reads well must
// still pass verification. The packet comes back as read, not normalised.
TrialBalanceResult<TrialBalanceV2Packet> load_trial_balance_reading(std::string_view json_text) {
  auto packet = core::read_trial_balance_packet_from_text(json_text);
  if (!packet) return fail(Fault::Inconsistent);
  LEDVIK_TRY_VOID(verify_trial_balance_packet(*packet));
  return std::move(*packet);
}

TrialBalanceResult<ReadingReference> read_trial_balance_packet(const TrialBalanceV2Packet& packet) {
  LEDVIK_TRY_VOID(verify_trial_balance_packet(packet));
  // Verification keeps its normalised reading to itself, so it is made again here to fill the
  // reference with folded, sorted scope codes.
  LEDVIK_TRY(TrialBalanceReading normal, check_trial_balance_reading(packet.reading));
  ReadingReference reference;
  reference.reading_id = packet.reading_id.hex;
  reference.client_name = normal.client_name;
  reference.year_end = normal.year_end;
  reference.project_id = normal.origin.project_id;
  reference.account_id = normal.origin.account_id;
  reference.destination = normal.origin.destination;
  reference.basis = normal.origin.basis;
  reference.scope_account_codes = normal.origin.scope_account_codes;
  reference.accepted_import_fingerprint = normal.origin.accepted_import_fingerprint.hex;
  reference.version = normal.version;
  return reference;
}

}  // namespace ledvik::import
