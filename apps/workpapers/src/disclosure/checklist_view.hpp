#pragma once
// The whole checklist as the screen shows it, built fresh from the paper, the
// checklist in use and the engagement record for every disclosure command.
//
//   LEDVIK_TRY(ChecklistView view, build_checklist_view(root, paper, local_bytes));
//   auto text = records::to_compact_text(view);  // the commands' reply
//
// Also the pieces other commands use alone: whether a requirement applies to
// the paper's basis, whether an answer counts, the findings the answers give
// and the framework the engagement record names.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disclosure/checklist_content.hpp"
#include "disclosure/checklist_paper.hpp"
#include "disclosure/checklist_records.hpp"
#include "disclosure/local_checklist.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers::disclosure {

struct FrameworkConflict {
  ReportingFramework saved = ReportingFramework::IfrsForSmes;
  ReportingFramework engagement = ReportingFramework::Ifrs;
  std::string words;
  friend bool operator==(const FrameworkConflict&, const FrameworkConflict&) = default;
};

constexpr auto record_schema(records::For<FrameworkConflict>) {
  namespace r = records;
  using C = FrameworkConflict;
  return r::schema<C>("struct FrameworkConflict", r::Unknown::Ignore,
                      r::required("saved", &C::saved, reporting_framework_codec),
                      r::required("engagement", &C::engagement, reporting_framework_codec),
                      r::required("words", &C::words, r::text));
}

struct BasisQuestion {
  std::string id;
  std::string words;
  friend bool operator==(const BasisQuestion&, const BasisQuestion&) = default;
};

constexpr auto record_schema(records::For<BasisQuestion>) {
  namespace r = records;
  using Q = BasisQuestion;
  return r::schema<Q>("struct BasisQuestion", r::Unknown::Ignore, r::required("id", &Q::id, r::text),
                      r::required("words", &Q::words, r::text));
}

struct ViewScreener {
  std::string id;
  std::string question;
  std::string section;
  std::optional<bool> answer;
  friend bool operator==(const ViewScreener&, const ViewScreener&) = default;
};

constexpr auto record_schema(records::For<ViewScreener>) {
  namespace r = records;
  using S = ViewScreener;
  return r::schema<S>("struct ViewScreener", r::Unknown::Ignore, r::required("id", &S::id, r::text),
                      r::required("question", &S::question, r::text),
                      r::required("section", &S::section, r::text),
                      r::optional("answer", &S::answer, r::boolean, r::Absent::WriteNull));
}

struct ViewItem {
  std::string id;
  std::string words;
  std::string paragraph;  // short citation under the paper's edition
  std::optional<Answer> answer;
  std::string note_reference;
  bool changed = false;
  bool counts_as_answered = false;
  friend bool operator==(const ViewItem&, const ViewItem&) = default;
};

constexpr auto record_schema(records::For<ViewItem>) {
  namespace r = records;
  using I = ViewItem;
  return r::schema<I>("struct ViewItem", r::Unknown::Ignore, r::required("id", &I::id, r::text),
                      r::required("words", &I::words, r::text), r::required("paragraph", &I::paragraph, r::text),
                      r::optional("answer", &I::answer, r::record<Answer>, r::Absent::WriteNull),
                      r::required("noteReference", &I::note_reference, r::text),
                      r::required("changed", &I::changed, r::boolean),
                      r::required("countsAsAnswered", &I::counts_as_answered, r::boolean));
}

struct ViewSection {
  std::string name;
  std::vector<ViewItem> items;
  friend bool operator==(const ViewSection&, const ViewSection&) = default;
};

constexpr auto record_schema(records::For<ViewSection>) {
  namespace r = records;
  using S = ViewSection;
  return r::schema<S>("struct ViewSection", r::Unknown::Ignore, r::required("name", &S::name, r::text),
                      r::required("items", &S::items, r::list(r::record<ViewItem>)));
}

// A finding as the view lists it: the paper's Finding members, in its order.
using ViewFinding = Finding;

struct ChecklistView {
  std::string banner;
  std::optional<FrameworkConflict> framework_conflict;
  bool local_library = false;
  std::string client_name;
  std::string year_end;
  std::optional<std::string> period_start;
  ReportingFramework framework = ReportingFramework::IfrsForSmes;
  std::optional<SmeEdition> sme_edition;
  bool early_adoption = false;
  std::optional<PresentationStandard> presentation;
  bool presentation_early = false;
  bool bring_prior = false;
  std::string index_reference;
  std::vector<BasisQuestion> questions;
  std::vector<ViewScreener> screeners;
  std::vector<ViewSection> sections;
  std::vector<HiddenSection> hidden;
  std::vector<ViewFinding> findings;
  ChecklistConclusion conclusion;
  std::string preparer_name;
  std::optional<std::string> preparer_signed_at;
  std::string reviewer_name;
  std::optional<std::string> reviewer_signed_at;
  std::optional<std::string> carried_from;
  friend bool operator==(const ChecklistView&, const ChecklistView&) = default;
};

constexpr auto record_schema(records::For<ChecklistView>) {
  namespace r = records;
  using V = ChecklistView;
  constexpr auto null = r::Absent::WriteNull;
  return r::schema<V>(
      "struct ChecklistView", r::Unknown::Ignore, r::required("banner", &V::banner, r::text),
      r::optional("frameworkConflict", &V::framework_conflict, r::record<FrameworkConflict>, null),
      r::required("localLibrary", &V::local_library, r::boolean),
      r::required("clientName", &V::client_name, r::text), r::required("yearEnd", &V::year_end, r::text),
      r::optional("periodStart", &V::period_start, r::text, null),
      r::required("framework", &V::framework, reporting_framework_codec),
      r::optional("smeEdition", &V::sme_edition, sme_edition_codec, null),
      r::required("earlyAdoption", &V::early_adoption, r::boolean),
      r::optional("presentation", &V::presentation, presentation_standard_codec, null),
      r::required("presentationEarly", &V::presentation_early, r::boolean),
      r::required("bringPrior", &V::bring_prior, r::boolean),
      r::required("indexReference", &V::index_reference, r::text),
      r::required("questions", &V::questions, r::list(r::record<BasisQuestion>)),
      r::required("screeners", &V::screeners, r::list(r::record<ViewScreener>)),
      r::required("sections", &V::sections, r::list(r::record<ViewSection>)),
      r::required("hidden", &V::hidden, r::list(r::record<HiddenSection>)),
      r::required("findings", &V::findings, r::list(r::record<ViewFinding>)),
      r::required("conclusion", &V::conclusion, r::record<ChecklistConclusion>),
      r::required("preparerName", &V::preparer_name, r::text),
      r::optional("preparerSignedAt", &V::preparer_signed_at, r::text, null),
      r::required("reviewerName", &V::reviewer_name, r::text),
      r::optional("reviewerSignedAt", &V::reviewer_signed_at, r::text, null),
      r::optional("carriedFrom", &V::carried_from, r::text, null));
}

// Whether a requirement applies to the paper's basis, and the basis
// questions (each once, in the order they arose) it still waits on.
struct RequirementOutcome {
  bool applies = false;
  std::vector<PendingAnswer> needs;
  friend bool operator==(const RequirementOutcome&, const RequirementOutcome&) = default;
};

[[nodiscard]] BasisRequest paper_basis(const Paper& paper);

[[nodiscard]] RequirementOutcome requirement_outcome(const ChecklistRequirement& requirement,
                                                     const BasisRequest& basis);

// Confirmed, answered against this wording, and not "not applicable" without a reason.
[[nodiscard]] bool counts_as_answered(const Answer& answer, std::string_view wording_hash);

// The framework the engagement record names; none when it is missing or
// cannot be read (that failure is not passed on).
[[nodiscard]] std::optional<ReportingFramework> engagement_framework(const std::filesystem::path& papers_root,
                                                                     std::string_view client_name,
                                                                     std::string_view year_end);

// The not-complied answers that count, in checklist order, with the stored
// finding's correction, flag and clearing carried over.
[[nodiscard]] std::vector<ViewFinding> derive_findings(const Paper& paper, const ChecklistInUse& checklist);

[[nodiscard]] Result<ChecklistView> build_checklist_view(const std::filesystem::path& papers_root,
                                                         const Paper& paper,
                                                         const std::optional<std::string_view>& local_checklist);

}  // namespace ledvik::workpapers::disclosure
