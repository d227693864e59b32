/*
 * Builds the trial balance lines a paper takes from an adopted sample, reading them from one of
 * three places: the sample's merged account evidence, the comparisons of its verified frozen
 * reading, or the shared packet in the engagement folder. When the sample has frozen sides, they
 * are verified against the engagement document before a figure is taken from any of these, and the
 * verified readings travel with the lines as provenance. Failures come in two kinds: a returned
 * error, or a successful handoff that holds a reason in place of lines.
 */
#include "trial_balance/handoff/handoff.hpp"

#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_sample.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
namespace srv = sample_planning::shared_reading_verification;
namespace ntb = sample_planning::native_trial_balance;
using import::TrialBalanceReadingFault;

// The shared packet is small beside this; a larger file is not read.
constexpr std::uint64_t packet_limit = 512ull * 1024 * 1024;

errors::CommandError handoff_error(std::string message) {
  return errors::CommandError(std::string(handoff_error_code), std::move(message));
}

// Passed as the callback to both the bound engagement load and the origin check, so the two paths
// hold the project document to the same validation.
std::vector<sample_planning::ValidationIssue> validate(const sample_planning::project::AuditProject& project) {
  return sample_planning::project::validate_project_document(project);
}

// A successful result without lines: the caller receives the reason as data, not as an error.
TrialBalanceHandoff unavailable(std::string_view reason) {
  TrialBalanceHandoff out;
  out.reason = std::string(reason);
  return out;
}

// `available` is worked out from the lines, so it must be set before they are moved away.
// Provenance is added only when there are readings; a sample without frozen sides passes none and
// gets lines without provenance.
TrialBalanceHandoff taken(std::vector<TrialBalanceLine> lines, std::string_view source,
                          const std::vector<TrialBalanceReading>& readings) {
  TrialBalanceHandoff out;
  out.available = !lines.empty();
  out.lines = std::move(lines);
  out.source = std::string(source);
  if (!readings.empty()) out.provenance = TrialBalanceProvenance{1, out.source, readings};
  return out;
}

// Callers pass an empty string for a missing name or prior figure, so a missing prior stays
// distinct from a prior of "0".
TrialBalanceLine line_of(std::string code, std::string name, std::string current, std::string prior) {
  return TrialBalanceLine{std::move(code), std::move(name), std::move(current), std::move(prior), "", false};
}

// Step 8: the sample's merged account evidence.
TrialBalanceHandoff from_account_evidence(const std::vector<PlannerAccountEvidence>& evidence,
                                          const std::vector<TrialBalanceReading>& readings) {
  std::vector<TrialBalanceLine> lines;
  for (const PlannerAccountEvidence& account : evidence) {
    // An account without a current figure gives no line, while a figure of zero still does:
    // current figures of 500, none and 0 give two lines.
    if (!account.trial_balance) continue;
    lines.push_back(line_of(account.account_code, account.account_name.value_or(""), *account.trial_balance,
                            account.prior_balance.value_or("")));
  }
  if (lines.empty()) return unavailable(no_evidence_figure_reason);
  return taken(std::move(lines), frozen_sample_source, readings);
}

// Step 6: every rich figure agrees with the first verified context.
Result<void, errors::CommandError> check_rich_figures(const std::vector<PlannerAccountEvidence>& evidence,
                                                      const TrialBalanceReading& context) {
  // The version is settled first because the account codes below are put into canonical form by
  // the rules of that version.
  const std::uint8_t version = context.reading_reference.version;
  if (version != 2 && version != 3) {
    return fail(handoff_error(std::string(import::fault_message(TrialBalanceReadingFault::UnsupportedVersion))));
  }
  if (!context.comparisons) return fail(handoff_error("The verified frozen comparison is missing."));
  const auto& comparisons = *context.comparisons;
  // Equal counts are needed as well as the lookup below, which would not notice a comparison
  // account that the evidence lacks: evidence for A and B against comparisons for A, B and C stops
  // here.
  if (comparisons.size() != evidence.size()) {
    return fail(handoff_error("The rich frozen account scope differs from its native comparison."));
  }
  for (const PlannerAccountEvidence& account : evidence) {
    // Both codes go through the same canonical form, so a mere difference in how a code is written
    // does not count as a different account.
    const auto code = import::canonical_reading_code(account.account_code, version);
    const FrozenTrialBalanceAccount* partner = nullptr;
    for (const FrozenTrialBalanceAccount& comparison : comparisons) {
      if (import::canonical_reading_code(comparison.account_code, version) == code) {
        partner = &comparison;
        break;
      }
    }
    if (partner == nullptr) return fail(handoff_error("A rich frozen account is outside its native scope."));
    // A balance present on one side and absent on the other is a difference too, and so is a
    // differing flag for an opening blank read as nil, even when the figures agree.
    if (account.trial_balance != partner->current || account.prior_balance != partner->prior ||
        account.ledger_movement != partner->ledger_movement || account.expected_closing != partner->expected_closing ||
        account.opening_blank_read_as_nil != partner->opening_blank_read_as_nil) {
      return fail(handoff_error("The rich frozen figures or their meaning differ from the native snapshot."));
    }
  }
  return ok();
}

// Step 5: the packet form the verifier reads. The pair is under "pairId", the
// key the page writes and the verifier reads; under any other key a paired
// sample would be checked as unpaired and refused.
json::Value packet_form(const AdoptedSample& sample, std::string_view destination) {
  json::Array codes;
  for (const std::string& code : sample.account_codes) codes.emplace_back(code);
  json::Array sides;
  // Only the side's name and workbook go into the packet. The reading stored with the side stays
  // out, so the verifier is not handed it here.
  for (const FrozenSide& side : sample.frozen_trial_balances) {
    sides.emplace_back(json::Object{{"side", side.side}, {"workbook", side.workbook}});
  }
  json::Object packet{{"schema", "ledvik.auditSample.v1"},
                      {"destination", std::string(destination)},
                      {"accountCodes", std::move(codes)},
                      {"pairId", sample.pair_id ? json::Value(*sample.pair_id) : json::Value(nullptr)},
                      {"sides", std::move(sides)}};
  // Unlike "pairId", which is written as null when there is no pair, this key and "ppe" are left
  // out altogether when the sample has no value for them.
  if (sample.sampling_account_codes) {
    json::Array sampling;
    for (const std::string& code : *sample.sampling_account_codes) sampling.emplace_back(code);
    packet.emplace("samplingAccountCodes", std::move(sampling));
  }
  if (sample.ppe) packet.emplace("ppe", records::record_to_value(*sample.ppe));
  return json::Value(std::move(packet));
}

// Step 7, the shared packet of the engagement folder.
TrialBalanceHandoff from_shared_packet(const fs::path& folder, const AdoptedSample& sample, std::string_view destination,
                                       const std::vector<TrialBalanceReading>& readings) {
  // From here on each failure becomes an unavailable handoff with a reason, not an error, because
  // the frozen sides have already passed verification.
  auto text = platform::read_regular_file(folder / "trial-balance.v1.json", packet_limit);
  if (!text) return unavailable(shared_unavailable_reason);
  auto packet = parse_trial_balance_packet_text(*text);
  if (!packet) return unavailable(import::fault_message(packet.error()));
  // The packet is checked against the engagement document first; the acceptance this yields is an
  // input to the reading check below.
  auto acceptance = stage_engagement_trial_balance(folder / "audit-engagement.json", *packet);
  if (!acceptance) return unavailable(acceptance.error().message);

  const std::string_view basis = paper_basis(destination);
  // Taking the first reading relies on the caller having refused an empty list.
  const TrialBalanceReading& first = readings.front();
  import::DirectedReference directed{first.reading_reference};
  // An empty reading id means the frozen side points to no particular shared reading, so the
  // request goes on without a directed reference.
  if (first.reading_reference.reading_id.empty()) directed.reference.reset();
  import::ReadingRequest request{sample.client_name,
                                 sample.year_end,
                                 std::string(text::trim_white_space(destination)),
                                 std::string(basis),
                                 first.reading_reference.accepted_import_fingerprint,
                                 sample.sampling_account_codes.value_or(sample.account_codes)};
  // The lines are built only after this check passes, and on the same basis that the request
  // named.
  if (auto checked = import::verify_shared_reading(*packet, *acceptance, directed, request); !checked) {
    return unavailable(import::fault_message(checked.error()));
  }
  auto built = import::build_handoff_lines(packet->reading, basis);
  if (!built) return unavailable(import::fault_message(built.error()));
  std::vector<TrialBalanceLine> lines;
  lines.reserve(built->size());
  for (import::HandoffLine& line : *built) {
    lines.push_back(line_of(std::move(line.account_code), std::move(line.account_name), std::move(line.current),
                            std::move(line.prior)));
  }
  return taken(std::move(lines), shared_source, readings);
}

}  // namespace

// Surrounding white space is ignored but case is not: " ppe " gives the opening plus movement
// basis, while "PPE" falls to the movement basis like other destinations.
std::string_view paper_basis(std::string_view destination) {
  const std::string_view trimmed = text::trim_white_space(destination);
  return trimmed == "ppe" || trimmed == "cash-and-bank" ? import::opening_plus_movement_basis : import::movement_basis;
}

import::TrialBalanceResult<core::TrialBalanceV2Packet> parse_trial_balance_packet_text(std::string_view text) {
  // The schema is looked at before the full load so that the two faults stay apart: text that is
  // not strict JSON is Inconsistent, while valid JSON such as `[]`, or an object with a missing,
  // non-text or different schema, is UnsupportedVersion.
  auto value = json::read_strict_json_value(text);
  if (!value) return fail(TrialBalanceReadingFault::Inconsistent);
  const json::Value* schema = value->is_object() ? value->find("schema") : nullptr;
  const std::string* name = schema != nullptr ? schema->as_text() : nullptr;
  if (name == nullptr || (*name != "ledvik.trialBalance.v2" && *name != "ledvik.trialBalance.v3")) {
    return fail(TrialBalanceReadingFault::UnsupportedVersion);
  }
  return import::load_trial_balance_reading(text);
}

// Loads the engagement document, then checks the packet's origin against it. The result pairs the
// accepted reference with whether sampling is allowed, which the shared reading check needs.
Result<import::NativeAcceptance, errors::CommandError> stage_engagement_trial_balance(
    const fs::path& document, const core::TrialBalanceV2Packet& packet) {
  auto engagement = ntb::load_origin_engagement(document, validate);
  if (!engagement) return fail(errors::CommandError(std::string(stage_failed_code), std::move(engagement).error()));
  auto origin = ntb::check_trial_balance_origin(document, *engagement, packet, validate);
  if (!origin) return fail(errors::CommandError(origin.error()));
  return import::NativeAcceptance{std::move(origin->reference), origin->sampling_allowed};
}

// The order matters: workbooks are screened first, then the folder is resolved, the frozen sides
// verified, and only then a source of lines chosen. Account evidence comes before frozen
// comparisons, and the shared packet is used only when the sample has neither.
Result<TrialBalanceHandoff, errors::CommandError> read_trial_balance_handoff(const fs::path& root,
                                                                             const AdoptedSample& sample,
                                                                             std::string_view destination) {
  // One workbook with signed artifacts refuses the whole sample, before the engagement document is
  // opened.
  for (const FrozenSide& side : sample.frozen_trial_balances) {
    if (auto clean = core::refuse_signed_source_artifacts(side.workbook); !clean) {
      return fail(handoff_error(std::string(core::signed_artifacts_message)));
    }
  }
  auto folder = papers::engagement_folder(root, sample.client_name, sample.year_end);
  if (!folder) return fail(handoff_error(std::move(folder).error()));

  // With no frozen sides there is nothing to verify, so account evidence is used as it stands,
  // with no readings and hence no provenance.
  if (sample.frozen_trial_balances.empty()) {
    if (!sample.account_evidence) return unavailable(older_sample_reason);
    return from_account_evidence(*sample.account_evidence, {});
  }

  const fs::path document = *folder / "audit-engagement.json";
  auto held = srv::load_bound_engagement(document.string(), validate);
  if (!held) return fail(handoff_error(std::move(held).error().message));
  // The callback refers to `held`, and the engagement view is made from it too, so `held` must
  // stay alive and unmoved until verification returns.
  const srv::BoundChecks checks{[&](const srv::EngagementAccountView& account,
                                    const sample_planning::project::FinalisedSelectionSnapshot& snapshot,
                                    const srv::FrozenTrialBalanceEvidence& evidence) {
    return srv::retained_reading_check(held->document, account, snapshot, evidence);
  }};
  const std::string trimmed_destination(text::trim_white_space(destination));
  auto sides = srv::verify_bound_sample(srv::engagement_view(held->engagement), packet_form(sample, trimmed_destination),
                                        trimmed_destination, checks);
  if (!sides) return fail(handoff_error(std::move(sides).error().message));
  std::vector<TrialBalanceReading> readings;
  readings.reserve(sides->size());
  for (srv::BoundSide& side : *sides) readings.push_back(std::move(side.evidence));
  // The code below takes the first reading without checking, so an empty result has to stop here.
  if (readings.empty()) return fail(handoff_error("The verified frozen comparison is missing."));

  if (sample.account_evidence) {
    LEDVIK_TRY_VOID(check_rich_figures(*sample.account_evidence, readings.front()));
    return from_account_evidence(*sample.account_evidence, readings);
  }
  // The sample's stored reading only decides the branch; the figures come from the verified
  // reading. If that one has no comparisons, the loop adds nothing and the error below is
  // returned.
  if (sample.frozen_trial_balances.front().reading.comparisons) {
    std::vector<TrialBalanceLine> lines;
    for (const FrozenTrialBalanceAccount& comparison : readings.front().comparisons.value_or(
             std::vector<FrozenTrialBalanceAccount>{})) {
      if (!comparison.current) continue;
      lines.push_back(line_of(comparison.account_code, comparison.account_name.value_or(""), *comparison.current,
                              comparison.prior.value_or("")));
    }
    // An error here, whereas account evidence without figures gives an unavailable handoff: the
    // shared packet is not tried as a substitute.
    if (lines.empty()) return fail(handoff_error("The bound frozen reading contains no comparison figures."));
    return taken(std::move(lines), frozen_reading_source, readings);
  }
  return from_shared_packet(*folder, sample, trimmed_destination, readings);
}

}  // namespace ledvik::workpapers
