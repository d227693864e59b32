/*
 * Turns the commands that edit a disclosure paper into changes and runs them. The dispatcher at
 * the end matches a command name, reads its arguments, and passes the change built from them to
 * run_disclosure_paper_command, which is given the call to work on. Each change owns its
 * arguments, because it is applied later, to the paper and local checklist handed to it then.
 * Where a change can refuse, it does so before it writes to the paper, so a refusal leaves no
 * half-made edit.
 */
#include "tool_commands/disclosure_answers.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "disclosure/checklist_content.hpp"
#include "disclosure/checklist_records.hpp"
#include "disclosure/local_checklist.hpp"
#include "disclosure/prior_year.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"
#include "library/procedure_basis.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;
using disclosure::Compliance;
using DisclosurePaper = disclosure::Paper;
using platform::CommandCall;
using LocalChecklist = std::optional<std::string_view>;

namespace {

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// The first requirement of the checklist in use with exactly this id, and its wording hash.
struct FoundRequirement {
  // Both members are copies, so they stay valid after the shared checklist they came from is
  // released.
  disclosure::ChecklistRequirement requirement;
  std::string wording_hash;
};

Result<FoundRequirement> find_requirement(const LocalChecklist& local, std::string_view id) {
  LEDVIK_TRY(std::shared_ptr<const disclosure::ChecklistInUse> checklist, disclosure::checklist_in_use(local));
  const auto& requirements = checklist->requirements;
  const auto found = std::ranges::find(requirements, id, &disclosure::ChecklistRequirement::id);
  if (found == requirements.end()) return fail(std::string(requirement_not_on_checklist_message));
  // The hashes are matched to requirements by position, so the two lists must keep the same order
  // and length. A requirement found at index 2 takes wording_hashes[2].
  return FoundRequirement{*found, checklist->wording_hashes[static_cast<std::size_t>(found - requirements.begin())]};
}

// Reads the call's arguments as `Args`; the refusal is answered here.
template <class Args>
std::optional<Args> read_or_refuse(const CommandCall& call) {
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) {
    call.responder.reject_text(args.error().text);
    // An empty result means that the call has already been answered, so the caller must stop
    // without sending a second answer.
    return std::nullopt;
  }
  return std::move(args).value();
}

}  // namespace

DisclosureChange set_disclosure_basis(DisclosureBasisArguments args) {
  return [args = std::move(args)](DisclosurePaper& paper, const LocalChecklist&) -> Result<bool> {
    BasisRequest request;
    // Framework and year end come from the paper, not from the arguments, so the choices are
    // checked against the engagement they will apply to.
    request.framework = paper.framework;
    request.year_end = paper.year_end;
    request.period_start = args.period_start;
    request.sme_edition = args.sme_edition;
    request.early_adoption = args.early_adoption;
    request.presentation = args.presentation;
    request.presentation_early = args.presentation_early;
    if (auto checked = validate_procedure_basis(request); !checked) return fail(std::move(checked.error().message));
    // The edition is filled in only when the user named none and gave a period start. A start
    // exactly on the threshold date already counts. The other basis choices are then reset and not
    // copied, since they would not belong to the edition chosen here.
    const bool takes_2025_edition = paper.framework == ReportingFramework::IfrsForSmes && !args.sme_edition &&
                                    args.period_start && *args.period_start >= basis_threshold_date;
    if (takes_2025_edition) {
      paper.sme_edition = SmeEdition::Edition2025;
      paper.early_adoption = false;
      paper.presentation.reset();
      paper.presentation_early = false;
    } else {
      paper.sme_edition = args.sme_edition;
      paper.early_adoption = args.early_adoption;
      paper.presentation = args.presentation;
      paper.presentation_early = args.presentation_early;
    }
    // Stored on both paths. A request without a period start therefore clears one saved earlier.
    paper.period_start = args.period_start;
    return true;
  };
}

DisclosureChange set_disclosure_screener(DisclosureScreenerArguments args) {
  return [args = std::move(args)](DisclosurePaper& paper, const LocalChecklist&) -> Result<bool> {
    paper.screener[args.id] = args.answer;
    return true;
  };
}

DisclosureChange set_disclosure_answer(DisclosureAnswerArguments args) {
  return [args = std::move(args)](DisclosurePaper& paper, const LocalChecklist& local) -> Result<bool> {
    LEDVIK_TRY(FoundRequirement found, find_requirement(local, args.item_id));
    const std::string reason = trimmed(args.reason);
    // The reason is trimmed before this test, so one made only of spaces is refused like an empty
    // one.
    if (args.compliance == Compliance::NotApplicable && reason.empty()) {
      return fail(std::string(not_applicable_needs_reason_message));
    }
    // The checklist's hash is empty only where the digest could not run: make it again.
    std::string hash = std::move(found.wording_hash);
    if (hash.empty()) {
      LEDVIK_TRY(hash, disclosure::wording_hash(found.requirement.paragraph, found.requirement.words));
    }
    const std::string comment = trimmed(args.comment);
    // The whole answer is replaced, so no reason, comment or flag from an earlier or carried
    // answer survives. The hash records the wording that was answered.
    paper.answers[args.item_id] = disclosure::Answer{args.compliance, reason, comment, true, false, std::move(hash)};
    auto& findings = paper.findings;
    if (args.compliance == Compliance::NotComplied) {
      // An item has at most one finding. If one is already there it is left alone, so answering
      // not complied again does not wipe the correction or clearance recorded on it.
      if (std::ranges::find(findings, args.item_id, &disclosure::Finding::item_id) == findings.end()) {
        findings.push_back({args.item_id, std::move(found.requirement.paragraph), std::move(found.requirement.words), comment,
                            "", false, ""});
      }
    } else {
      // Any other answer withdraws the finding, together with the correction and clearance entered
      // on it. Going back to not complied starts a new one with those fields blank.
      std::erase_if(findings, [&](const disclosure::Finding& f) { return f.item_id == args.item_id; });
    }
    return true;
  };
}

DisclosureChange set_disclosure_note(ItemNoteArguments args) {
  return [args = std::move(args)](DisclosurePaper& paper, const LocalChecklist& local) -> Result<bool> {
    // The requirement itself is not used; the lookup only refuses an id that is not on the
    // checklist. That holds for removing a note as well.
    LEDVIK_TRY_VOID(find_requirement(local, args.item_id));
    std::string note = trimmed(args.note);
    // A blank note removes the entry, so no empty notes are kept. Removing one that was never
    // there does nothing.
    if (note.empty()) {
      paper.notes.erase(args.item_id);
    } else {
      paper.notes[args.item_id] = std::move(note);
    }
    return true;
  };
}

DisclosureChange set_disclosure_finding(DisclosureFindingArguments args) {
  return [args = std::move(args)](DisclosurePaper& paper, const LocalChecklist&) -> Result<bool> {
    // A finding is created only by answering not complied, so this change edits an existing one.
    // All three fields are overwritten, and blank text clears what was there.
    const auto found = std::ranges::find(paper.findings, args.item_id, &disclosure::Finding::item_id);
    if (found == paper.findings.end()) return fail(std::string(finding_not_on_list_message));
    found->proposed_correction = trimmed(args.proposed_correction);
    found->client_corrected = args.client_corrected;
    found->cleared_by = trimmed(args.cleared_by);
    return true;
  };
}

DisclosureChange set_disclosure_reference(DisclosureSetReferenceArguments args) {
  return [args = std::move(args)](DisclosurePaper& paper, const LocalChecklist&) -> Result<bool> {
    paper.index_reference = trimmed(args.index_reference);
    return true;
  };
}

DisclosureChange set_disclosure_prior(fs::path papers_root, DisclosurePriorArguments args) {
  return [papers_root = std::move(papers_root), args](DisclosurePaper& paper, const LocalChecklist&) -> Result<bool> {
    paper.bring_prior = args.bring;
    if (args.bring) {
      disclosure::carry_prior_year_answers(papers_root, paper);
    } else {
      // Switching the carry off removes only carried answers that nobody confirmed. A carried
      // answer that was confirmed stays, as does one that was never carried.
      std::erase_if(paper.answers, [](const auto& entry) { return entry.second.carried && !entry.second.confirmed; });
    }
    return true;
  };
}

DisclosureChange sign_disclosure_paper(DisclosureSignArguments args, SignOffClock clock) {
  // An empty clock means local time. The clock is called when the change is applied, not here, so
  // the time is that of the signing itself.
  if (!clock) clock = disclosure::format_local_timestamp;
  return [args = std::move(args), clock = std::move(clock)](DisclosurePaper& paper, const LocalChecklist&) -> Result<bool> {
    // Both pointers are set together, so the name and the time always go to the same role. Any
    // other role returns before either is used.
    std::string* name = nullptr;
    std::optional<std::string>* signed_at = nullptr;
    if (args.role == "preparer") {
      name = &paper.preparer_name;
      signed_at = &paper.preparer_signed_at;
    } else if (args.role == "reviewer") {
      name = &paper.reviewer_name;
      signed_at = &paper.reviewer_signed_at;
    } else {
      return fail(std::string(choose_signing_role_message));
    }
    *name = trimmed(args.name);
    *signed_at = clock();
    return true;
  };
}

// True means that the name belongs to this group, even when the call was refused. False means that
// nothing was read or answered, so the caller can try elsewhere.
bool run_disclosure_answer_command(std::string_view name, const CommandCall& call) {
  // Each reads its own arguments, then runs in the frame.
  const auto run = [&call]<class Args>(auto make) {
    if (auto args = read_or_refuse<Args>(call)) run_disclosure_paper_command(call, make(std::move(*args)));
  };
  if (name == "disclosure_set_basis") {
    // The argument type cannot be deduced from the function passed in, so the lambda's template
    // parameter has to be named through operator().
    run.operator()<DisclosureBasisArguments>(set_disclosure_basis);
  } else if (name == "disclosure_set_screener") {
    run.operator()<DisclosureScreenerArguments>(set_disclosure_screener);
  } else if (name == "disclosure_set_answer") {
    run.operator()<DisclosureAnswerArguments>(set_disclosure_answer);
  } else if (name == "disclosure_set_note") {
    run.operator()<ItemNoteArguments>(set_disclosure_note);
  } else if (name == "disclosure_set_finding") {
    run.operator()<DisclosureFindingArguments>(set_disclosure_finding);
  } else if (name == "disclosure_set_reference") {
    run.operator()<DisclosureSetReferenceArguments>(set_disclosure_reference);
  } else if (name == "disclosure_set_prior") {
    // The carry reads the other engagements under the same papers root.
    auto args = read_or_refuse<DisclosurePriorArguments>(call);
    if (!args) return true;
    auto root = require_papers_root();
    // The call is rejected first and the comma then returns true, since it has been answered.
    // Arguments were read earlier, so bad ones are reported before a missing root.
    if (!root) return call.responder.reject_text(root.error().message), true;
    run_disclosure_paper_command(call, set_disclosure_prior(*root, *args), *root);
  } else if (name == "disclosure_sign") {
    // The wrapper leaves the clock to its default, which a plain pointer to the function would not
    // carry.
    run.operator()<DisclosureSignArguments>([](DisclosureSignArguments args) {
      return sign_disclosure_paper(std::move(args));
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace ledvik::workpapers
