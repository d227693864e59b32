/*
 * Checks that a directed sample agrees, side by side, with the finalised snapshots and accepted
 * readings held in an engagement, and returns the matched sides. verify_bound_sample splits a
 * grouped packet and hands each inner one to verify_bound_packet, which reads the scope common to
 * the sides and then runs the steps for each side in turn. Between sides it carries the snapshot
 * ids seen, the first side's evidence and whether rich accounts are present. The first refusal
 * ends the whole check. The returned sides point into the engagement view, which has to outlive
 * them.
 */
#include "ledvik/sample_planning/shared_reading_verification/bound_sample.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "shared_reading_verification/bound_steps.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

namespace {

// The default type lets the packet-level functions write refuse(...) plainly; steps with another
// result name it. The refusals made here share one code and differ only in the message.
template <class T = std::vector<BoundSide>>
Result<T, CommandError> refuse(std::string message) {
  return fail(CommandError(std::string(shared_context_invalid), std::move(message)));
}

// Accepts a null value, so lookups can be nested: a missing outer member makes the whole chain
// null instead of needing a test at each level.
const json::Value* member(const json::Value* value, std::string_view key) {
  return value == nullptr ? nullptr : value->find(key);
}

}  // namespace

namespace bound_steps {

// Decides whether a side counts as bound. It does when its workbook is an object with this key,
// even if the value there is a JSON null; decoding deals with the content later.
const json::Value* frozen_trial_balance_of(const json::Value& side) {
  const json::Value* workbook = side.find("workbook");
  if (workbook == nullptr || !workbook->is_object()) return nullptr;
  return workbook->find("frozenTrialBalance");
}

// The caller tells three situations apart by this count: none bound means there is nothing to
// check, all bound goes on, and a mixture is refused in read_bound_scope.
std::size_t bound_side_count(const json::Array& sides) {
  return static_cast<std::size_t>(std::count_if(
      sides.begin(), sides.end(), [](const json::Value& side) { return frozen_trial_balance_of(side) != nullptr; }));
}

// Collects what the sides must have in common: pair id, reading version, folding rule and account
// codes. The sides must not be empty, because the version is taken from the first of them.
Result<BoundScope, CommandError> read_bound_scope(const json::Value& packet, const json::Array& sides,
                                                  std::string_view destination) {
  const json::Value* schema = packet.find("schema");
  const json::Value* packet_destination = packet.find("destination");
  // With two sides of which one is frozen the count is 1 against 2, so the packet is refused as a
  // whole instead of checking only the frozen side.
  if (bound_side_count(sides) != sides.size() || schema == nullptr || schema->as_text() == nullptr ||
      *schema->as_text() != "ledvik.auditSample.v1" || packet_destination == nullptr ||
      packet_destination->as_text() == nullptr || *packet_destination->as_text() != destination) {
    return refuse<BoundScope>("Every new frozen side needs the same explicit destination and bound context.");
  }
  BoundScope scope;
  // A missing pairId and a null one both mean an unpaired sample. Anything else must be text that
  // is not blank.
  if (const json::Value* pair = packet.find("pairId"); pair != nullptr && !pair->is_null()) {
    if (pair->as_text() == nullptr || text::is_blank(*pair->as_text())) {
      return refuse<BoundScope>("The paired frozen identity is invalid.");
    }
    scope.pair_id = *pair->as_text();
  }
  const json::Value* codes_value = packet.find("accountCodes");
  const json::Array* codes = codes_value == nullptr ? nullptr : codes_value->as_array();
  if (codes == nullptr) return refuse<BoundScope>("The confirmed sample account scope is missing.");

  // Only the first side is read here. check_same_version later holds each side to this version.
  const json::Value* version_value = member(member(frozen_trial_balance_of(sides.front()), "readingReference"), "version");
  const std::uint64_t* version = version_value == nullptr ? nullptr : version_value->as_unsigned();
  // A missing version, one that is not an unsigned number and one above 255 are all refused here,
  // before the value is looked up.
  if (version == nullptr || *version > 255) return refuse<BoundScope>("Missing reading identity version.");
  LEDVIK_TRY(const bool plain, reading_identity_version_flag(*version));
  scope.version = *version;
  // The version settles how account codes are folded for comparison, and the same fold must be
  // used for each later comparison with scope.codes.
  scope.fold = plain ? text::MatchFold::Plain : text::MatchFold::Compact;

  for (const json::Value& code : *codes) {
    if (code.as_text() == nullptr) return refuse<BoundScope>("The sample account scope is invalid.");
    std::string folded = text::fold_match_text(*code.as_text(), scope.fold);
    // insert reports false when the folded code is already there. Two spellings that fold to the
    // same text would make the scope ambiguous, so they are refused rather than merged.
    if (folded.empty() || !scope.codes.insert(std::move(folded)).second) {
      return refuse<BoundScope>("The sample account scope is empty or ambiguous.");
    }
  }
  return scope;
}

// Ties a side to the account and snapshot it was frozen from. The caller passes the same seen set
// for each side of a packet; that is how a repeated snapshot is noticed.
Result<MatchedSide, CommandError> match_bound_side(const EngagementView& engagement, const json::Value& side,
                                                   std::unordered_set<std::string>& seen) {
  const json::Value* frozen = frozen_trial_balance_of(side);
  // A side without frozen data is decoded as a JSON null, so the decoder gives the refusal and no
  // null pointer is followed.
  LEDVIK_TRY(FrozenTrialBalanceEvidence evidence,
             require_valid_reading_context(decode_frozen_reading_context(frozen != nullptr ? *frozen : json::Value())));
  const EngagementAccountView* account = nullptr;
  for (const EngagementAccountView& candidate : engagement.accounts) {
    // An account without a project is passed over, so the project of the returned account can be
    // used by the later steps without a test.
    if (candidate.account_id == evidence.context.account_id && candidate.project != nullptr) {
      account = &candidate;
      break;
    }
  }
  if (account == nullptr) return refuse<MatchedSide>("The frozen originating account is missing.");
  // The id is recorded before the snapshot is looked up, so a repeat is reported as such even if
  // the snapshot does not exist.
  if (!seen.insert(evidence.context.snapshot_id).second) {
    return refuse<MatchedSide>("A paired sample repeats a frozen snapshot.");
  }
  const FinalisedSelectionSnapshot* snapshot =
      find_snapshot_by_id(account->project->finalised_snapshots, evidence.context.snapshot_id);
  if (snapshot == nullptr) return refuse<MatchedSide>("The native frozen snapshot is missing.");
  const json::Value* side_name = side.find("side");
  // A credits population needs "credits"; any other sign scope needs "debits". The packet's text
  // is lowered first, so "Credits" is accepted as well.
  const bool credits = snapshot->population_definition.sign_scope == SignScope::Credits;
  if (side_name == nullptr || side_name->as_text() == nullptr ||
      text::lower_case(*side_name->as_text()) != (credits ? "credits" : "debits")) {
    return refuse<MatchedSide>("The directed side differs from its native frozen population.");
  }
  return MatchedSide{std::move(evidence), account, snapshot};
}

// Holds by itself for the first side, whose version became the scope's; it takes effect from the
// second side on.
Result<void, CommandError> check_same_version(const FrozenTrialBalanceEvidence& evidence, const BoundScope& scope) {
  if (evidence.reading_reference.version != scope.version) return refuse<void>("The sample mixes reading identity versions.");
  return ok();
}

// The snapshot must have a section scope, as it is dereferenced at once; verify_bound_packet calls
// this only when there is one. Two code lists are compared: the packet's sampling codes with the
// frozen sampling scope, and its account codes with the reconciled accounts.
Result<void, CommandError> check_ppe_scope(const json::Value& packet, const FinalisedSelectionSnapshot& snapshot,
                                           const BoundScope& scope) {
  const section_scope::SectionAccountScope& frozen = *snapshot.section_scope;
  const json::Value* plan = packet.find("ppe");
  // A missing plan is turned into a failed read, so an absent plan and an unreadable one end in
  // the same refusal.
  auto read = plan == nullptr ? Result<PpeSamplingPlan>(fail(std::string("absent")))
                              : records::read_record_from_value<PpeSamplingPlan>(*plan);
  if (!read) return refuse<void>("The directed PPE sample is missing its frozen sampling plan.");
  if (!(*read == frozen.ppe_plan)) {
    return refuse<void>("The directed PPE treatment or account classifications differ from the frozen native plan.");
  }
  const json::Value* codes = packet.find("samplingAccountCodes");
  if (codes == nullptr || codes->as_array() == nullptr) {
    return refuse<void>("The directed PPE sample needs its separate sampling scope.");
  }
  LEDVIK_TRY(const std::vector<std::string> sampling, read_sampling_account_codes(*codes->as_array()));
  constexpr std::string_view differs = "The directed PPE reconciliation or sampling scope differs from the frozen native scope.";
  // Both sampling lists go through the same validation under the frozen version before they are
  // compared, so the packet is measured by the rules in force when the snapshot was made.
  if (!section_scope::ppe_scope_identity_version(frozen.version) ||
      section_scope::validated_ppe_scope(frozen.version, sampling) !=
          section_scope::validated_ppe_scope(frozen.version, frozen.sampling_account_codes)) {
    return refuse<void>(std::string(differs));
  }
  if (!snapshot.trial_balance_reconciliation) return refuse<void>("The native comparison is missing.");
  const std::vector<std::string> reconciled = section_scope::canonical_codes_in_scope(
      snapshot.trial_balance_reconciliation->report, frozen.reconciliation_account_codes,
      scope.fold == text::MatchFold::Plain);
  // Compared as sets, so neither order nor repeats in the reconciled list matter. The codes are
  // picked under the scope's fold, which is the form scope.codes is in.
  if (std::set<std::string>(reconciled.begin(), reconciled.end()) != scope.codes) {
    return refuse<void>(std::string(differs));
  }
  return ok();
}

Result<void, CommandError> check_reading_scope(const FrozenTrialBalanceEvidence& evidence, const BoundScope& scope,
                                               std::string_view destination) {
  const auto& reference = evidence.reading_reference;
  // The reading's codes are brought into the same folded form as scope.codes, since a difference
  // in spelling alone should not count. The destination is compared exactly.
  if (core::canonical_account_codes(reference.scope_account_codes, scope.fold) != scope.codes ||
      reference.destination != destination) {
    return refuse<void>("The sample scope or destination differs from its accepted reading.");
  }
  return ok();
}

// Sides of a pair come from one reading, so the reference, the measure evidence and the comparison
// figures must all be equal. Each later side is compared with the first, which makes them equal to
// one another.
Result<void, CommandError> check_paired_reading(const FrozenTrialBalanceEvidence& evidence,
                                                const FrozenTrialBalanceEvidence& first) {
  if (!(evidence.reading_reference == first.reading_reference) || !(evidence.measure_evidence == first.measure_evidence) ||
      evidence.comparisons != first.comparisons) {
    return refuse<void>("The paired sides carry incompatible readings or comparison figures.");
  }
  return ok();
}

namespace {

// The rich rows of one side against its context's comparisons.
Result<void, CommandError> check_rich_rows(const json::Array& rows, const FrozenTrialBalanceEvidence& evidence,
                                           text::MatchFold fold) {
  if (!evidence.comparisons) return refuse<void>("The native frozen comparison is missing.");
  const auto& comparisons = *evidence.comparisons;
  // Equal counts, no repeated row and a match for each row together make the two lists correspond
  // one to one. With three rows for three accounts, a repeated row means another account is
  // missing, and the seen set catches it.
  if (rows.size() != comparisons.size()) return refuse<void>("The rich frozen account scope changed.");
  std::unordered_set<std::string> seen;
  for (const json::Value& row : rows) {
    const json::Value* code_value = row.find("accountCode");
    const std::string* code = code_value == nullptr ? nullptr : code_value->as_text();
    // A row without a text code is folded as empty text, so it goes through the same search and is
    // refused as outside the scope when no native code folds to nothing.
    const std::string folded = text::fold_match_text(code == nullptr ? std::string_view() : std::string_view(*code), fold);
    const FrozenTrialBalanceAccount* native = nullptr;
    for (const FrozenTrialBalanceAccount& candidate : comparisons) {
      if (text::fold_match_text(candidate.account_code, fold) == folded) {
        native = &candidate;
        break;
      }
    }
    if (native == nullptr) return refuse<void>("A rich account is outside its native frozen scope.");
    if (!seen.insert(folded).second) return refuse<void>("The rich frozen account scope is ambiguous.");
    // Figures are compared as text, so "100.00" and "100.0" do not agree. Where the native figure
    // is absent, the row must not give a text for it either; a missing balance is not the same as
    // "0.00".
    const auto figure_agrees = [&row](std::string_view key, const std::optional<std::string>& expected) {
      const json::Value* found = row.find(key);
      const std::string* text = found == nullptr ? nullptr : found->as_text();
      return expected ? text != nullptr && *text == *expected : text == nullptr;
    };
    if (!figure_agrees("trialBalance", native->current) || !figure_agrees("priorBalance", native->prior) ||
        !figure_agrees("ledgerMovement", native->ledger_movement) ||
        !figure_agrees("expectedClosing", native->expected_closing)) {
      return refuse<void>("The rich frozen figures differ from the native comparison.");
    }
    const json::Value* flag_value = row.find("openingBlankReadAsNil");
    const bool* flag = flag_value == nullptr ? nullptr : flag_value->as_bool();
    // A missing marker counts as false, so a row may leave it out when the opening balance was not
    // read from a blank.
    if ((flag != nullptr ? *flag : false) != native->opening_blank_read_as_nil) {
      return refuse<void>("The frozen blank opening marker changed.");
    }
  }
  return ok();
}

}  // namespace

// Called once per side on the same object, which remembers what the earlier sides had. The first
// side settles it: if that one has rich accounts, a second without them is refused, and the other
// way round.
Result<void, CommandError> RichAccounts::check(const json::Value& workbook, const FrozenTrialBalanceEvidence& evidence,
                                               text::MatchFold fold) {
  const json::Value* completeness = workbook.find("completeness");
  // A workbook without completeness, or with one that is not an object, is treated as having no
  // rich accounts.
  const json::Value* rows = completeness != nullptr && completeness->is_object() ? completeness->find("accounts") : nullptr;
  if (rows == nullptr) {
    if (state_ == State::With) return refuse<void>("Only part of the paired sample carries rich frozen accounts.");
    state_ = State::Without;
    return ok();
  }
  if (state_ == State::Without) return refuse<void>("Only part of the paired sample carries rich frozen accounts.");
  if (!rows->is_array()) return refuse<void>("The rich frozen account rows are invalid.");
  LEDVIK_TRY_VOID(check_rich_rows(*rows->as_array(), evidence, fold));
  // Reached only when the rows agreed with the native figures.
  state_ = State::With;
  return ok();
}

// For a pair, counts the project's snapshots with the same pair id: two such snapshots need two
// sides, so a packet with one is refused. Without a pair id exactly one side is expected. The
// count is enough because match_bound_side has already refused repeated snapshots.
Result<void, CommandError> check_pair_complete(const AuditProject& project, const std::optional<std::string>& pair_id,
                                               std::size_t sides) {
  const std::size_t expected =
      pair_id ? static_cast<std::size_t>(std::count_if(
                    project.finalised_snapshots.begin(), project.finalised_snapshots.end(),
                    [&](const FinalisedSelectionSnapshot& s) { return s.pair_id == pair_id; }))
              : 1;
  if (sides != expected) return refuse<void>("The directed sample does not contain the complete native frozen pair.");
  return ok();
}

}  // namespace bound_steps

namespace {

// Goes from cheap checks on the packet to the checks of each side, and last to the completeness of
// the pair, which needs the number of sides that passed.
Result<std::vector<BoundSide>, CommandError> verify_bound_packet(const EngagementView& engagement,
                                                                 const json::Value& packet,
                                                                 std::string_view destination,
                                                                 const BoundChecks& checks,
                                                                 const core::EvidenceMembers* found) {
  namespace steps = bound_steps;
  // When the caller has already searched the packet for signed artifacts, that finding is used; a
  // null pointer means the search is done here.
  if (found != nullptr) {
    if (found->signed_found) return refuse(std::string(core::signed_artifacts_message));
  } else if (auto signed_source = core::refuse_signed_source_artifacts(packet); !signed_source) {
    return refuse(std::move(signed_source).error());
  }
  const json::Value* sides_value = packet.find("sides");
  const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
  if (sides == nullptr) return refuse("The sample sides are missing.");
  if (sides->empty()) return refuse("The sample contains no frozen sides.");
  // A sample without frozen sides is accepted with an empty list, so a caller must tell "nothing
  // was bound" from "all sides agreed" by looking at the size.
  if (steps::bound_side_count(*sides) == 0) return std::vector<BoundSide>{};
  LEDVIK_TRY(const steps::BoundScope scope, steps::read_bound_scope(packet, *sides, destination));

  std::vector<BoundSide> result;
  std::unordered_set<std::string> snapshots;
  // Lives outside the loop, as do the snapshot ids, because both compare one side with those
  // before it.
  steps::RichAccounts rich;
  std::optional<FrozenTrialBalanceEvidence> first_given;  // the first side's evidence as the sample gives it
  for (const json::Value& side : *sides) {
    LEDVIK_TRY(steps::MatchedSide matched, steps::match_bound_side(engagement, side, snapshots));
    const FrozenTrialBalanceEvidence& evidence = matched.evidence;
    const FinalisedSelectionSnapshot& snapshot = *matched.snapshot;

    // The bound reading: versions, then the caller's retained reading checks,
    // then the frozen selection.
    if (evidence.version != 1 || evidence.context.version != 1) {
      return refuse("The frozen reading metadata version is unsupported.");
    }
    // The caller supplies this check, so the kind of access to retained readings is its choice;
    // retained_reading_check below has the matching parts plus the document path.
    LEDVIK_TRY_VOID(checks.retained_reading(*matched.account, snapshot, evidence));
    // read_bound_scope has established that each side has a workbook object, so the lookup finds
    // one here.
    const json::Value& workbook = *side.find("workbook");
    // The evidence built again from the project is what the caller gets back, while the
    // comparisons below use the evidence as the packet gave it.
    LEDVIK_TRY(FrozenTrialBalanceEvidence rebuilt,
               verify_frozen_selection(*matched.account->project, evidence, workbook, scope.pair_id));

    LEDVIK_TRY_VOID(steps::check_same_version(evidence, scope));
    // Only a snapshot frozen with a section scope has a PPE plan to compare; for others the
    // packet's plan is not looked at.
    if (snapshot.section_scope) LEDVIK_TRY_VOID(steps::check_ppe_scope(packet, snapshot, scope));
    LEDVIK_TRY_VOID(steps::check_reading_scope(evidence, scope, destination));
    if (first_given) LEDVIK_TRY_VOID(steps::check_paired_reading(evidence, *first_given));
    LEDVIK_TRY_VOID(rich.check(workbook, evidence, scope.fold));
    // Copied, because matched ends with this turn of the loop and the later sides still need the
    // first one's evidence.
    if (!first_given) first_given = evidence;
    result.push_back(BoundSide{matched.account, matched.snapshot, std::move(rebuilt)});
  }
  // The list cannot be empty here: there was at least one side, and each one that did not return
  // early added an entry. The first side's project supplies the snapshots to count.
  LEDVIK_TRY_VOID(steps::check_pair_complete(*result.front().account->project, scope.pair_id, result.size()));
  return result;
}

}  // namespace

// An error from the grouping check is a refusal, no groups means that the packet is itself the
// sample, and otherwise each group holds a packet of its own.
Result<std::vector<BoundSide>, CommandError> verify_bound_sample(const EngagementView& engagement,
                                                                 const json::Value& packet,
                                                                 std::string_view destination,
                                                                 const BoundChecks& checks,
                                                                 const core::EvidenceMembers* found) {
  auto grouped = core::check_expense_groups_packet(packet);
  if (!grouped) return refuse(std::move(grouped).error());
  if (!grouped->has_value()) return verify_bound_packet(engagement, packet, destination, checks, found);
  std::vector<BoundSide> all;
  for (const core::ExpenseGroupEntry& entry : **grouped) {
    const json::Value* inner = entry.value.find("packet");
    if (inner == nullptr) return refuse("The sample sides are missing.");
    // The null pointer makes each inner packet be searched for signed artifacts on its own instead
    // of relying on the caller's finding.
    LEDVIK_TRY(std::vector<BoundSide> sides, verify_bound_packet(engagement, *inner, destination, checks, nullptr));
    // Sides are appended in group order. A group without frozen sides adds nothing, while one
    // refused group refuses the whole sample.
    all.insert(all.end(), sides.begin(), sides.end());
  }
  return all;
}


// Compares the evidence with what is kept beside the engagement document: first the ledger sidecar
// when there is a section scope, then the retained reading, then the snapshot's reconciliation
// against that reading. Messages are kept from the failing step, but the code becomes
// shared_context_invalid.
Result<void, CommandError> retained_reading_check(const std::filesystem::path& document,
                                                  const EngagementAccountView& account,
                                                  const FinalisedSelectionSnapshot& snapshot,
                                                  const FrozenTrialBalanceEvidence& evidence) {
  if (snapshot.section_scope) {
    // The project's engagement id is preferred; the one frozen in the snapshot serves an account
    // that has no project.
    const std::string& engagement_id =
        account.project != nullptr ? account.project->engagement.engagement_id : snapshot.engagement.engagement_id;
    if (auto sidecar =
            section_scope::verify_full_gl_sidecar(document, engagement_id, *snapshot.section_scope, snapshot.accepted_import);
        !sidecar) {
      return fail(audit_error(shared_context_invalid, sidecar.error().message));
    }
  }
  // The reading is looked up from the folder that holds the document, so the path must be that of
  // the document itself and not of its folder.
  auto reading = verify_retained_reading_identity(document.parent_path(), evidence.reading_reference.reading_id);
  if (!reading) return fail(audit_error(shared_context_invalid, reading.error().message));
  const std::string project_id = account.project != nullptr ? account.project->project_id : evidence.context.project_id;
  // Needs the reading just verified, so it must come after that step.
  if (auto frozen = require_frozen_reconciliation(project_id, snapshot, *reading); !frozen) {
    return fail(audit_error(shared_context_invalid, frozen.error().message));
  }
  return ok();
}

}  // namespace ledvik::sample_planning::shared_reading_verification
