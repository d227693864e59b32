#pragma once
// The changes the disclosure checklist screen makes to its paper, each run
// in the disclosure command frame (load, change, save, reply with the view):
// the basis of preparation, a screener answer, one requirement's answer with
// its finding kept in step, a note, a finding's follow-up, the index
// reference, bringing or dropping last year's answers, and a sign-off.
//
//   run_disclosure_paper_command(call, set_disclosure_answer(args));
//   LEDVIK_TRY(ChecklistView view, change_disclosure_paper(root, local, client, year_end, sign_disclosure_paper(args)));
//
// A refusal is the plain message the user reads; the paper on disk then
// stays as loading left it. Typed text is trimmed of white space at both
// ends before it is stored; ids, the role and the period start are used
// exactly as sent.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "disclosure/checklist_paper.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "commands/argument_records.hpp"
#include "paper/value_sets.hpp"
#include "tool_commands/disclosure_commands.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view requirement_not_on_checklist_message = "That requirement is not on this checklist.";
inline constexpr std::string_view not_applicable_needs_reason_message =
    "Not applicable needs a reason. Materiality, if that is the reason, is written here.";
inline constexpr std::string_view finding_not_on_list_message = "That finding is not on the list.";
inline constexpr std::string_view choose_signing_role_message = "Choose the preparer or the reviewer.";

// ---- The arguments of each change, read strictly in this order ------------------------
// The command table's records pass any JSON value for a choice, a flag or an
// optional text; these read them as their kinds, so "IAS1" or 2015 as a
// number is refused before the paper is loaded. The note, reference and
// sign-off commands read the table's own records, which are already exact.

struct DisclosureBasisArguments {
  std::string client_name;
  std::string year_end;
  std::optional<std::string> period_start;  // missing or null: none
  std::optional<SmeEdition> sme_edition;
  bool early_adoption = false;
  std::optional<PresentationStandard> presentation;
  bool presentation_early = false;
};

constexpr auto record_schema(records::For<DisclosureBasisArguments>) {
  namespace r = records;
  using A = DisclosureBasisArguments;
  constexpr auto null = r::Absent::WriteNull;
  return r::schema<A>("struct DisclosureBasisArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::optional("periodStart", &A::period_start, r::text, null),
                      r::optional("smeEdition", &A::sme_edition, sme_edition_codec, null),
                      r::required("earlyAdoption", &A::early_adoption, r::boolean),
                      r::optional("presentation", &A::presentation, presentation_standard_codec, null),
                      r::required("presentationEarly", &A::presentation_early, r::boolean));
}

struct DisclosureScreenerArguments {
  std::string client_name;
  std::string year_end;
  std::string id;
  bool answer = false;
};

constexpr auto record_schema(records::For<DisclosureScreenerArguments>) {
  namespace r = records;
  using A = DisclosureScreenerArguments;
  return r::schema<A>("struct DisclosureScreenerArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("id", &A::id, r::text),
                      r::required("answer", &A::answer, r::boolean));
}

struct DisclosureAnswerArguments {
  std::string client_name;
  std::string year_end;
  std::string item_id;
  disclosure::Compliance compliance = disclosure::Compliance::Complied;
  std::string reason;
  std::string comment;
};

constexpr auto record_schema(records::For<DisclosureAnswerArguments>) {
  namespace r = records;
  using A = DisclosureAnswerArguments;
  return r::schema<A>("struct DisclosureAnswerArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("itemId", &A::item_id, r::text),
                      r::required("compliance", &A::compliance, disclosure::compliance_codec),
                      r::required("reason", &A::reason, r::text), r::required("comment", &A::comment, r::text));
}

struct DisclosureFindingArguments {
  std::string client_name;
  std::string year_end;
  std::string item_id;
  std::string proposed_correction;
  bool client_corrected = false;
  std::string cleared_by;
};

constexpr auto record_schema(records::For<DisclosureFindingArguments>) {
  namespace r = records;
  using A = DisclosureFindingArguments;
  return r::schema<A>("struct DisclosureFindingArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("itemId", &A::item_id, r::text),
                      r::required("proposedCorrection", &A::proposed_correction, r::text),
                      r::required("clientCorrected", &A::client_corrected, r::boolean),
                      r::required("clearedBy", &A::cleared_by, r::text));
}

struct DisclosurePriorArguments {
  std::string client_name;
  std::string year_end;
  bool bring = false;
};

constexpr auto record_schema(records::For<DisclosurePriorArguments>) {
  namespace r = records;
  using A = DisclosurePriorArguments;
  return r::schema<A>("struct DisclosurePriorArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("bring", &A::bring, r::boolean));
}

// ---- The changes ------------------------------------------------------------------------

// The basis after the shared basis check on the paper's year end and
// framework; an IFRS for SMEs paper sent no edition for a period from
// 2027-01-01 records the 2025 edition.
[[nodiscard]] DisclosureChange set_disclosure_basis(DisclosureBasisArguments args);

// One screener answer under its id as sent, whether or not a topic uses it.
[[nodiscard]] DisclosureChange set_disclosure_screener(DisclosureScreenerArguments args);

// One requirement's answer, confirmed against the present wording; a
// not-complied answer adds its finding once, any other removes it.
[[nodiscard]] DisclosureChange set_disclosure_answer(DisclosureAnswerArguments args);

// One requirement's note; a blank note removes it.
[[nodiscard]] DisclosureChange set_disclosure_note(ItemNoteArguments args);

// The follow-up of one stored finding.
[[nodiscard]] DisclosureChange set_disclosure_finding(DisclosureFindingArguments args);

[[nodiscard]] DisclosureChange set_disclosure_reference(DisclosureSetReferenceArguments args);

// Brings last year's answers (once per paper) or drops the carried answers
// not yet confirmed.
[[nodiscard]] DisclosureChange set_disclosure_prior(std::filesystem::path papers_root, DisclosurePriorArguments args);

// The time a sign-off records; the local time stamp unless a test says otherwise.
using SignOffClock = std::function<std::string()>;

// One role's sign-off: the trimmed name and the time; the other role's stays.
[[nodiscard]] DisclosureChange sign_disclosure_paper(DisclosureSignArguments args, SignOffClock clock = {});

// Answers the disclosure commands of these changes; false for any other name.
bool run_disclosure_answer_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
