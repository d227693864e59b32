/*
 * Builds the disclosure checklist view from small in-memory papers and checks what it holds: open
 * questions, screeners, hidden sections, items, findings and the conclusion. The helpers make a
 * paper for one framework, turn it into a view, and write answers back into the paper. A view does
 * not follow later edits, so the tests change the paper first and then build the view again. Each
 * test has its own scratch home, and the last one writes an engagement file into its papers
 * folder. Expected counts and ids rest on the built-in checklist, so changing its rows can change
 * them.
 */
#include "disclosure/checklist_view.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engagement/engagement_file.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::ScratchHome;

// An empty edition or period start leaves that basis question open, which is how the tests bring
// up `smeEdition` and `periodStart`.
Paper sme_paper(std::optional<SmeEdition> edition, std::optional<std::string> start) {
  Paper paper;
  paper.client_name = "Acme Trading (Pty) Ltd";
  paper.year_end = "2025-12-31";
  paper.period_start = std::move(start);
  paper.framework = ReportingFramework::IfrsForSmes;
  paper.sme_edition = edition;
  return paper;
}

// Starts from the SME paper with a period start but no edition, then switches the framework. With
// an empty presentation, `presentation` is then the one question left open.
Paper ifrs_paper(std::optional<PresentationStandard> presentation) {
  Paper paper = sme_paper(std::nullopt, "2025-01-01");
  paper.framework = ReportingFramework::Ifrs;
  paper.presentation = presentation;
  return paper;
}

ChecklistView view_of(const ScratchHome& home, const Paper& paper,
                      const std::optional<std::string_view>& local = std::nullopt) {
  auto view = build_checklist_view(home.papers(), paper, local);
  // A failed build is recorded with its message and the test runs on with an empty view, because
  // gtest's fatal assertions cannot be used in a function that returns a value.
  EXPECT_TRUE(view) << (view ? "" : view.error());
  return view ? *view : ChecklistView{};
}

// Keeps the order of the view, so comparing whole lists also fixes the order in which the
// questions are asked.
std::vector<std::string> question_ids(const ChecklistView& view) {
  std::vector<std::string> ids;
  for (const BasisQuestion& q : view.questions) ids.push_back(q.id);
  return ids;
}

std::size_t item_count(const ChecklistView& view) {
  std::size_t count = 0;
  for (const ViewSection& section : view.sections) count += section.items.size();
  return count;
}

const ChecklistRequirement& requirement(std::string_view id) {
  // Static, so the references handed out stay valid after the call and the list is built only
  // once. An unknown id fails the test but still has to return something, hence the first
  // requirement.
  static const std::vector<ChecklistRequirement> all = builtin_checklist_requirements();
  for (const ChecklistRequirement& r : all) {
    if (r.id == id) return r;
  }
  ADD_FAILURE() << "no requirement " << id;
  return all.front();
}

// Gives an answer that meets every condition for counting: it is confirmed, its hash matches the
// current wording, and "not applicable" comes with a reason. Tests spoil one of these at a time to
// see the answer stop counting.
Answer answered(const ChecklistRequirement& r, Compliance compliance, std::string comment = "") {
  Answer answer;
  answer.compliance = compliance;
  answer.comment = std::move(comment);
  answer.reason = compliance == Compliance::NotApplicable ? "No such balances" : "";
  answer.confirmed = true;
  answer.wording_hash = wording_hash(r.paragraph, r.words).value();
  return answer;
}

// Answers every shown item of the view as complied.
void answer_all_shown(const ChecklistView& view, Paper& paper) {
  for (const ViewSection& section : view.sections) {
    // Looks the wording up in the built-in list, so this suits views of the built-in checklist
    // only. An answer already stored under the same id is replaced.
    for (const ViewItem& item : section.items) paper.answers[item.id] = answered(requirement(item.id), Compliance::Complied);
  }
}

TEST(ChecklistView, AsksTheBasisQuestionsStillOpenAndStaysADraft) {
  ScratchHome home("workpapers");
  Paper paper = sme_paper(std::nullopt, std::nullopt);
  ChecklistView view = view_of(home, paper);
  EXPECT_EQ(question_ids(view), (std::vector<std::string>{"periodStart", "smeEdition"}));
  EXPECT_EQ(view.questions[0].words, "When does this financial period begin?");
  // No item of one edition only is shown while the edition is open.
  const ChecklistView with_2015 = view_of(home, sme_paper(SmeEdition::Edition2015, "2025-01-01"));
  EXPECT_LT(item_count(view), item_count(with_2015));
  // The lower count alone would not tell which items are missing, so each row that belongs to a
  // single edition is looked for by id in every section.
  for (const auto& row : builtin_checklist_rows()) {
    if (row.kind != RequirementKind::Sme2015 && row.kind != RequirementKind::Sme2025) continue;
    for (const ViewSection& section : view.sections) {
      for (const ViewItem& item : section.items) EXPECT_NE(item.id, row.id);
    }
  }
  // Answering no to every screener changes which items are shown, so the view is built again
  // before the remaining items are answered.
  for (const ViewScreener& screener : view.screeners) paper.screener[screener.id] = false;
  view = view_of(home, paper);
  answer_all_shown(view, paper);
  view = view_of(home, paper);
  // Nothing is left unanswered here, yet the two basis questions are still open, and that alone
  // keeps the conclusion a draft. This is why the words can speak of 0 requirements.
  EXPECT_TRUE(view.conclusion.draft);
  EXPECT_EQ(view.conclusion.words, "This conclusion is a draft. 0 requirements that apply are still unanswered.");

  // With the period start given, only the edition is still asked for. A full IFRS paper is asked
  // for its presentation standard instead, not for an edition.
  EXPECT_EQ(question_ids(view_of(home, sme_paper(std::nullopt, "2025-01-01"))),
            (std::vector<std::string>{"smeEdition"}));
  EXPECT_EQ(question_ids(view_of(home, ifrs_paper(std::nullopt))), (std::vector<std::string>{"presentation"}));
}

TEST(ChecklistView, UnansweredBuiltInChecklistOfEachBasis) {
  ScratchHome home("workpapers");
  struct Case {
    Paper paper;
    std::size_t screeners;
    std::size_t items;
  };
  const std::vector<Case> cases = {
      {sme_paper(SmeEdition::Edition2015, "2025-01-01"), 22, 77},
      {sme_paper(SmeEdition::Edition2025, "2025-01-01"), 23, 79},
      {ifrs_paper(PresentationStandard::Ias1), 32, 43},
      {ifrs_paper(PresentationStandard::Ifrs18), 32, 34},
  };
  for (const Case& c : cases) {
    const ChecklistView view = view_of(home, c.paper);
    // The item count labels a failure because it differs in all four cases, while the two full
    // IFRS cases share 32 screeners.
    EXPECT_EQ(view.screeners.size(), c.screeners) << c.items;
    for (const ViewScreener& s : view.screeners) EXPECT_EQ(s.answer, std::nullopt);
    EXPECT_EQ(item_count(view), c.items);
    // An unanswered screener hides nothing: its items stay in view and count as unanswered until
    // someone says no.
    EXPECT_TRUE(view.hidden.empty());
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(view.conclusion.unanswered, c.items);
    // Strictly ascending names prove two things at once: the sections are sorted, and no heading
    // appears twice, even where two topics are merged under one.
    for (std::size_t i = 1; i < view.sections.size(); ++i) {
      EXPECT_LT(view.sections[i - 1].name, view.sections[i].name);
    }
  }
  const ChecklistView full = view_of(home, ifrs_paper(PresentationStandard::Ias1));
  bool benefits = false;
  // The screener carries the merged heading that `section_label` gives under full IFRS, not the
  // stored topic name.
  for (const ViewScreener& s : full.screeners) benefits = benefits || (s.id == "benefits" && s.section == "Employee benefits (IAS 19)");
  EXPECT_TRUE(benefits);
}

TEST(ChecklistView, ScreenerNoHidesItsSectionOnce) {
  ScratchHome home("workpapers");
  Paper paper = sme_paper(SmeEdition::Edition2015, "2025-01-01");
  paper.screener["inventories"] = false;
  const ChecklistView view = view_of(home, paper);
  // Fatal, because the next line reads the first entry. One screener answered no gives one hidden
  // entry, holding the section name, the question asked and the answer.
  ASSERT_EQ(view.hidden.size(), 1U);
  EXPECT_EQ(view.hidden[0], (HiddenSection{"Inventories", "Does the entity hold inventory?", "No"}));
  paper.screener["inventories"] = true;
  const ChecklistView shown = view_of(home, paper);
  EXPECT_TRUE(shown.hidden.empty());
  // Changing the answer to yes brings the section's items back, so the view made from the no
  // answer must have fewer.
  EXPECT_GT(item_count(shown), item_count(view));
}

TEST(ChecklistView, WhichAnswersCountAndTheFindingsTheyGive) {
  ScratchHome home("workpapers");
  Paper paper = sme_paper(SmeEdition::Edition2015, "2025-01-01");
  ChecklistView view = view_of(home, paper);
  std::vector<std::string> ids;
  for (const ViewSection& section : view.sections) {
    for (const ViewItem& item : section.items) ids.push_back(item.id);
  }
  // The test goes on to use `ids[0]` to `ids[4]`, so it stops here if fewer than five items are
  // shown.
  ASSERT_GE(ids.size(), 5U);
  answer_all_shown(view, paper);
  Answer changed = answered(requirement(ids[0]), Compliance::NotComplied);
  // The stored hash no longer matches the requirement's wording, so the answer is reported as
  // changed and does not count, even though it is confirmed.
  changed.wording_hash = std::string(64, '0');
  paper.answers[ids[0]] = changed;
  Answer carried = answered(requirement(ids[1]), Compliance::Complied);
  // A carried answer does not count until it is confirmed. Its wording still matches, so it must
  // not be reported as changed.
  carried.confirmed = false;
  carried.carried = true;
  paper.answers[ids[1]] = carried;
  Answer blank_reason = answered(requirement(ids[2]), Compliance::NotApplicable);
  // A reason made only of white space is no reason, so this "not applicable" does not count.
  blank_reason.reason = " \t ";
  paper.answers[ids[2]] = blank_reason;
  // A blank comment does not stop a "not complied" answer from counting. The finding it gives
  // falls back to the words "Not complied".
  paper.answers[ids[3]] = answered(requirement(ids[3]), Compliance::NotComplied, "  ");
  paper.answers[ids[4]] = answered(requirement(ids[4]), Compliance::NotComplied, "  Lease note missing \n");
  paper.findings.push_back(Finding{ids[4], "", "", "", "Add the note", true, "TM"});
  // Belongs to no requirement, so it must not appear among the view's findings. The finding above
  // it matches `ids[4]` and is expected to keep its correction, flag and initials.
  paper.findings.push_back(Finding{"not-a-requirement", "", "", "", "kept", false, ""});
  view = view_of(home, paper);

  // Captures the view by reference, so it reads whichever view was built last. Items are returned
  // by value, and an unknown id fails the test and gives an empty item.
  auto item = [&](const std::string& id) {
    for (const ViewSection& section : view.sections) {
      for (const ViewItem& i : section.items) {
        if (i.id == id) return i;
      }
    }
    ADD_FAILURE() << id;
    return ViewItem{};
  };
  EXPECT_TRUE(item(ids[0]).changed);
  EXPECT_FALSE(item(ids[0]).counts_as_answered);
  EXPECT_FALSE(item(ids[1]).changed);
  EXPECT_FALSE(item(ids[1]).counts_as_answered);
  EXPECT_FALSE(item(ids[2]).counts_as_answered);
  EXPECT_TRUE(item(ids[3]).counts_as_answered);
  // Items 0, 1 and 2 do not count, which makes 3 unanswered. Items 3 and 4 are the 2 not complied;
  // item 0 also says so, but its outdated wording keeps it out of both that number and the
  // findings.
  EXPECT_EQ(view.conclusion.unanswered, 3U);
  EXPECT_EQ(view.conclusion.not_complied, 2U);
  ASSERT_EQ(view.findings.size(), 2U);
  const ChecklistRequirement& third = requirement(ids[3]);
  EXPECT_EQ(view.findings[0].comment, "Not complied");
  EXPECT_EQ(view.findings[0].words, third.words);
  EXPECT_EQ(view.findings[0].proposed_correction, "");
  // The comment comes from the answer with its outer white space trimmed, while the correction,
  // flag and initials come from the saved finding.
  EXPECT_EQ(view.findings[1], (Finding{ids[4], view.findings[1].paragraph, requirement(ids[4]).words,
                                       "Lease note missing", "Add the note", true, "TM"}));

  // Every shown item counted, one not complied.
  paper.answers[ids[0]] = answered(requirement(ids[0]), Compliance::Complied);
  paper.answers[ids[1]] = answered(requirement(ids[1]), Compliance::Complied);
  // This time the reason filled in by `answered` is kept, so the answer counts. Only item 4 is
  // still not complied.
  paper.answers[ids[2]] = answered(requirement(ids[2]), Compliance::NotApplicable);
  paper.answers[ids[3]] = answered(requirement(ids[3]), Compliance::Complied);
  view = view_of(home, paper);
  // No screener was answered in this test, so open screeners do not by themselves keep the
  // conclusion a draft.
  EXPECT_FALSE(view.conclusion.draft);
  EXPECT_EQ(view.conclusion.words,
            "The checklist is answered. 1 requirements were not complied with. They are listed for the summary of "
            "misstatements.");
}

TEST(ChecklistView, ConflictBannerAndCopiedMembers) {
  ScratchHome home("workpapers");
  Paper paper = sme_paper(SmeEdition::Edition2015, "2025-01-01");
  // Empty text here is shown as no value at all, which the serialised view later writes as null.
  paper.carried_from = "";
  ChecklistView view = view_of(home, paper);
  EXPECT_EQ(view.framework_conflict, std::nullopt);
  EXPECT_EQ(view.banner, "");
  EXPECT_FALSE(view.local_library);
  EXPECT_EQ(view.carried_from, std::nullopt);

  // Same client and year end as the paper, but another framework, so the framework is what the two
  // disagree on.
  Engagement record;
  record.client_name = paper.client_name;
  record.year_end = paper.year_end;
  record.framework = ReportingFramework::Ifrs;
  record.preparer.initials = "TM";
  record.preparer.full_name = "Thandi Mokoena";
  record.prepared_on = "2026-01-10";
  ASSERT_TRUE(write_engagement_file(home.papers(), record));
  view = view_of(home, paper);
  ASSERT_TRUE(view.framework_conflict);
  // `saved` is the framework of the paper and `engagement` that of the file just written. The view
  // only reports the conflict; the paper keeps its own framework.
  EXPECT_EQ(view.framework_conflict->saved, ReportingFramework::IfrsForSmes);
  EXPECT_EQ(view.framework_conflict->engagement, ReportingFramework::Ifrs);
  EXPECT_EQ(view.framework_conflict->words,
            "This saved checklist is IFRS for SMEs. The engagement is full IFRS. Switch to the engagement's "
            "framework? Answers that still apply will be kept. Existing sign-offs will be cleared because the "
            "conclusion changed. Findings that no longer apply on the new framework will be removed.");

  const std::string local =
      R"({"schema":"ledvik.disclosureChecklist.v1","items":[{"id":"x1","section":"Cash flows","paragraph":"IAS 7.10","words":"Show cash flows.","kind":"All"}]})";
  // A firm's own list replaces the built-in one for this call only. `view`, used again below,
  // still comes from the built-in list.
  auto local_view = build_checklist_view(home.papers(), paper, std::string_view(local));
  if (local_view) {
    EXPECT_TRUE(local_view->local_library);
    EXPECT_EQ(local_view->banner.size(), 53U);
  } else {
    ADD_FAILURE() << local_view.error();
  }
  auto text = records::to_compact_text(view);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("carriedFrom":null)"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. It fixes the member order and the text forms of the two frameworks.
  EXPECT_EQ(text->rfind(R"({"banner":"","frameworkConflict":{"saved":"ifrsForSmes","engagement":"ifrs","words":)", 0), 0U);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
