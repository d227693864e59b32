/*
 * Builds the checklist reply from a saved paper, the checklist in use and the engagement's
 * framework. Each requirement is first tested against the paper's basis, which either makes it
 * applicable, drops it or leaves basis questions open. Applicable ones then pass their screener,
 * are matched with the saved answer by id and wording hash, and are grouped into sections while
 * the counts for the conclusion build up. Nothing derived is written back to the paper. The
 * standalone findings list applies the same tests as the full view, so a change to one belongs in
 * the other.
 */
#include "disclosure/checklist_view.hpp"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "disclosure/citations.hpp"
#include "disclosure/local_checklist.hpp"
#include "engagement/client_engagement.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "library/procedure_basis.hpp"

namespace ledvik::workpapers::disclosure {

namespace {

std::string_view framework_label(ReportingFramework framework) {
  return framework == ReportingFramework::Ifrs ? "full IFRS" : "IFRS for SMEs";
}

// These ids are also the keys of question_words and the sort order of the questions in the view. A
// new enumerator needs a case in both functions, or it ends up with an empty id and the general
// wording.
std::string_view question_id(PendingAnswer question) {
  switch (question) {
    case PendingAnswer::PeriodStart: return "periodStart";
    case PendingAnswer::SmeEdition: return "smeEdition";
    case PendingAnswer::Presentation: return "presentation";
  }
  return "";
}

std::string_view question_words(std::string_view id) {
  if (id == "periodStart") return "When does this financial period begin?";
  if (id == "presentation") {
    return "Are these full IFRS statements presented under IAS 1 or under IFRS 18? The date does not choose this.";
  }
  if (id == "smeEdition") {
    return "Which edition of IFRS for SMEs applies? The 2025 edition is required for a period that begins on or "
           "after 1 January 2027. Using it earlier is early application.";
  }
  return "An answer is still needed before the checklist can be chosen.";
}

// Whether a screened requirement's screener is answered yes; true without a screener.
bool screened_in(const Paper& paper, const ChecklistRequirement& requirement) {
  if (!requirement.screener) return true;
  const auto found = paper.screener.find(*requirement.screener);
  // An unanswered screener counts like a No here. The view builder tells the two apart, because
  // only a No lists the section as hidden.
  return found != paper.screener.end() && found->second;
}

// The pointer refers into the paper's own map, so it lasts only as long as that entry; null means
// no saved answer.
const Answer* answer_for(const Paper& paper, const std::string& id) {
  const auto found = paper.answers.find(id);
  return found == paper.answers.end() ? nullptr : &found->second;
}

std::string conflict_words(ReportingFramework saved, ReportingFramework engagement) {
  return "This saved checklist is " + std::string(framework_label(saved)) + ". The engagement is " +
         std::string(framework_label(engagement)) +
         ". Switch to the engagement's framework? Answers that still apply will be kept. Existing sign-offs will "
         "be cleared because the conclusion changed. Findings that no longer apply on the new framework will be "
         "removed.";
}

// Unanswered requirements outrank non-compliance: with 3 unanswered and 2 not complied, the words
// speak of the 3 and the conclusion stays a draft. An open basis question also keeps it a draft,
// even with none unanswered, because its answer may bring in more requirements.
ChecklistConclusion conclude(ChecklistConclusion counts, bool questions_open) {
  if (counts.unanswered != 0 || questions_open) {
    counts.draft = true;
    counts.words = "This conclusion is a draft. " + std::to_string(counts.unanswered) +
                   " requirements that apply are still unanswered.";
  } else if (counts.not_complied != 0) {
    counts.draft = false;
    counts.words = "The checklist is answered. " + std::to_string(counts.not_complied) +
                   " requirements were not complied with. They are listed for the summary of misstatements.";
  } else {
    counts.draft = false;
    counts.words =
        "Every requirement that applies is answered. Nothing on this checklist is recorded as a misstatement.";
  }
  return counts;
}

// A not-complied answer that counts gives a finding.
bool is_finding(const Answer& answer, std::string_view wording_hash) {
  return answer.compliance == Compliance::NotComplied && counts_as_answered(answer, wording_hash);
}

// The finding of a requirement whose answer is one, with the stored
// finding's correction, flag and clearing carried over.
ViewFinding finding_for(const Paper& paper, const ChecklistRequirement& requirement, const Answer& answer,
                        const std::string& citation) {
  ViewFinding finding;
  finding.item_id = requirement.id;
  finding.paragraph = citation;
  finding.words = requirement.words;
  finding.comment = std::string(text::trim_white_space(answer.comment));
  // A comment of white space alone is treated as none, so the finding still says something in the
  // summary.
  if (finding.comment.empty()) finding.comment = "Not complied";
  // The first stored finding with this id wins. Without one, the correction, flag and clearing
  // keep their defaults, while the words and comment come from the present requirement and answer
  // either way.
  for (const Finding& stored : paper.findings) {
    if (stored.item_id != requirement.id) continue;
    finding.proposed_correction = stored.proposed_correction;
    finding.client_corrected = stored.client_corrected;
    finding.cleared_by = stored.cleared_by;
    break;
  }
  return finding;
}

}  // namespace

BasisRequest paper_basis(const Paper& paper) {
  BasisRequest basis;
  basis.framework = paper.framework;
  basis.year_end = paper.year_end;
  basis.period_start = paper.period_start;
  basis.sme_edition = paper.sme_edition;
  basis.early_adoption = paper.early_adoption;
  basis.presentation = paper.presentation;
  basis.presentation_early = paper.presentation_early;
  return basis;
}

// Only a lone Applies code makes the requirement apply. Otherwise the codes are turned into the
// questions that must be answered first: codes asking for period start, period start and
// presentation give two needs, in that order.
RequirementOutcome requirement_outcome(const ChecklistRequirement& requirement, const BasisRequest& basis) {
  RequirementOutcome outcome;
  const std::vector<ApplicabilityOutcome> codes = evaluate_applicability(requirement.applicability, basis);
  if (codes.size() == 1 && codes.front() == ApplicabilityOutcome::Applies) {
    outcome.applies = true;
    return outcome;
  }
  for (ApplicabilityOutcome code : codes) {
    // One exclusion settles the matter whatever else is pending. A fresh outcome is returned so
    // that questions gathered from earlier codes are dropped and do not hold the conclusion open.
    if (code == ApplicabilityOutcome::DoesNotApply) return RequirementOutcome{};
    const std::optional<PendingAnswer> question = pending_question(code);
    if (!question) continue;
    bool seen = false;
    for (PendingAnswer already : outcome.needs) seen = seen || already == *question;
    if (!seen) outcome.needs.push_back(*question);
  }
  return outcome;
}

bool counts_as_answered(const Answer& answer, std::string_view wording_hash) {
  // The hash ties the answer to the wording it was given for, so a reworded requirement has to be
  // answered again even though the old answer is still stored.
  if (!answer.confirmed || answer.wording_hash != wording_hash) return false;
  return answer.compliance != Compliance::NotApplicable || !text::trim_white_space(answer.reason).empty();
}

std::optional<ReportingFramework> engagement_framework(const std::filesystem::path& papers_root,
                                                       std::string_view client_name, std::string_view year_end) {
  auto engagement = read_client_engagement(papers_root, client_name, year_end);
  // The outer test catches a failed read and the inner one a missing record. Both give no
  // framework, so the view reports no conflict instead of failing.
  if (!engagement || !*engagement) return std::nullopt;
  return (*engagement)->framework;
}

std::vector<ViewFinding> derive_findings(const Paper& paper, const ChecklistInUse& checklist) {
  const BasisRequest basis = paper_basis(paper);
  std::vector<ViewFinding> findings;
  // Requirements and wording hashes are parallel lists, so the index must be kept to find the hash
  // and the citation.
  for (std::size_t i = 0; i < checklist.requirements.size(); ++i) {
    const ChecklistRequirement& requirement = checklist.requirements[i];
    if (!requirement_outcome(requirement, basis).applies || !screened_in(paper, requirement)) continue;
    const Answer* answer = answer_for(paper, requirement.id);
    if (answer == nullptr || !is_finding(*answer, checklist.wording_hashes[i])) continue;
    findings.push_back(finding_for(paper, requirement, *answer, shown_citation(checklist, i, paper.sme_edition)));
  }
  return findings;
}

Result<ChecklistView> build_checklist_view(const std::filesystem::path& papers_root, const Paper& paper,
                                           const std::optional<std::string_view>& local_checklist) {
  const std::optional<ReportingFramework> engagement =
      engagement_framework(papers_root, paper.client_name, paper.year_end);
  // This pointer must live to the end of the function: the requirement list is a reference into
  // it, and the section keys further down are views of its strings.
  LEDVIK_TRY(std::shared_ptr<const ChecklistInUse> in_use, checklist_in_use(local_checklist));
  const std::vector<ChecklistRequirement>& checklist = in_use->requirements;

  ChecklistView view;
  view.local_library = local_checklist.has_value();
  if (local_checklist) view.banner = "Unverified local checklist, fingerprint " + in_use->sha256.substr(0, 12) + ".";
  // The conflict is only reported. The rest of the view is still built on the paper's own
  // framework.
  if (engagement && *engagement != paper.framework) {
    view.framework_conflict = FrameworkConflict{paper.framework, *engagement, conflict_words(paper.framework, *engagement)};
  }

  const BasisRequest basis = paper_basis(paper);
  // The set keeps each question once across all requirements and sorts by id, so the view asks
  // periodStart, presentation, then smeEdition, whatever order they arose in.
  std::set<std::string, std::less<>> open_questions;
  std::vector<std::size_t> applicable;  // positions in the checklist
  // A requirement that neither applies nor waits on a question leaves no trace in the view.
  for (std::size_t i = 0; i < checklist.size(); ++i) {
    RequirementOutcome outcome = requirement_outcome(checklist[i], basis);
    for (PendingAnswer question : outcome.needs) open_questions.emplace(question_id(question));
    if (outcome.applies) applicable.push_back(i);
  }

  if (!applicable.empty()) {
    // The catalogue of topics sets the order of the screeners, not the checklist. A topic is
    // offered only when an applicable requirement names it, and it is listed before it has an
    // answer so that the user can give one.
    for (const ScreenerTopic& topic : screener_topics()) {
      bool named = false;
      for (std::size_t i : applicable) {
        if (checklist[i].screener && *checklist[i].screener == topic.id) {
          named = true;
          break;
        }
      }
      if (!named) continue;
      ViewScreener screener;
      screener.id = std::string(topic.id);
      screener.question = std::string(topic.question);
      screener.section = section_label(topic.label, paper.framework);
      if (const auto found = paper.screener.find(screener.id); found != paper.screener.end()) {
        screener.answer = found->second;
      }
      view.screeners.push_back(std::move(screener));
    }
  }

  // Keyed by shown name, so sections come out in name order and checklist sections that share a
  // label are merged into one. Items keep checklist order within each.
  std::map<std::string, std::vector<ViewItem>, std::less<>> sections;
  // Each checklist section's shown name, made once, and its items once it has one.
  struct ShownSection {
    std::string name;
    // Points into the sections map. Map nodes stay in place when others are added, so the pointer
    // holds while the loop runs.
    std::vector<ViewItem>* items = nullptr;
  };
  std::map<std::string_view, ShownSection> shown_sections;
  ChecklistConclusion counts;
  for (std::size_t i : applicable) {
    const ChecklistRequirement* requirement = &checklist[i];
    auto shown = shown_sections.find(requirement->section);
    if (shown == shown_sections.end()) {
      shown = shown_sections.emplace(requirement->section,
                                     ShownSection{section_label(requirement->section, paper.framework)}).first;
    }
    const std::string& shown_section = shown->second.name;
    if (requirement->screener) {
      const auto found = paper.screener.find(*requirement->screener);
      // With the screener still unanswered, the requirement is neither shown nor hidden and enters
      // none of the counts.
      if (found == paper.screener.end()) continue;
      if (!found->second) {
        bool listed = false;
        // A section is listed as hidden once, with the question of the first requirement that hid
        // it. Five requirements behind the same No give one entry.
        for (const HiddenSection& hidden : view.hidden) listed = listed || hidden.section == shown_section;
        if (!listed) {
          const ScreenerTopic* topic = find_screener_topic(*requirement->screener);
          view.hidden.push_back(HiddenSection{shown_section,
                                              topic != nullptr ? std::string(topic->question) : *requirement->screener,
                                              "No"});
        }
        continue;
      }
    }
    ViewItem item;
    item.id = requirement->id;
    item.words = requirement->words;
    item.paragraph = shown_citation(*in_use, i, paper.sme_edition);
    const std::string& hash = in_use->wording_hashes[i];
    if (const Answer* answer = answer_for(paper, requirement->id)) {
      item.answer = *answer;
      // An answer to older wording is still shown and marked as changed, but it counts as
      // unanswered.
      item.changed = answer->wording_hash != hash;
      item.counts_as_answered = counts_as_answered(*answer, hash);
      // The citation must already be in the item here, and the item is moved away at the end of
      // the loop.
      if (is_finding(*answer, hash)) view.findings.push_back(finding_for(paper, *requirement, *answer, item.paragraph));
    }
    if (const auto note = paper.notes.find(requirement->id); note != paper.notes.end()) {
      item.note_reference = note->second;
    }
    // Each item shown falls into exactly one of the four counts. Past this test the answer is
    // present, because the flag is set only where one was found.
    if (!item.counts_as_answered) {
      ++counts.unanswered;
    } else {
      switch (item.answer->compliance) {
        case Compliance::Complied: ++counts.complied; break;
        case Compliance::NotComplied: ++counts.not_complied; break;
        case Compliance::NotApplicable: ++counts.not_applicable; break;
      }
    }
    // The section is created with its first item, so one whose requirements are all screened out
    // never appears empty.
    if (shown->second.items == nullptr) shown->second.items = &sections[shown_section];
    shown->second.items->push_back(std::move(item));
  }
  // The items are moved out, so the map's lists must not be used after this.
  for (auto& [name, items] : sections) view.sections.push_back(ViewSection{name, std::move(items)});

  view.conclusion = conclude(counts, !open_questions.empty());
  for (const std::string& id : open_questions) view.questions.push_back(BasisQuestion{id, std::string(question_words(id))});

  view.client_name = paper.client_name;
  view.year_end = paper.year_end;
  view.period_start = paper.period_start;
  view.framework = paper.framework;
  view.sme_edition = paper.sme_edition;
  view.early_adoption = paper.early_adoption;
  view.presentation = paper.presentation;
  view.presentation_early = paper.presentation_early;
  view.bring_prior = paper.bring_prior;
  view.index_reference = paper.index_reference;
  view.preparer_name = paper.preparer_name;
  view.preparer_signed_at = paper.preparer_signed_at;
  view.reviewer_name = paper.reviewer_name;
  view.reviewer_signed_at = paper.reviewer_signed_at;
  // An empty text is treated as nothing carried over and is written as null.
  if (paper.carried_from && !paper.carried_from->empty()) view.carried_from = paper.carried_from;
  return view;
}

}  // namespace ledvik::workpapers::disclosure
