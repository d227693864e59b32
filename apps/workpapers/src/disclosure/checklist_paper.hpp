#pragma once
// The disclosure checklist paper of an engagement: the document
// `disclosure-checklist-paper.json` in the engagement folder, with its basis,
// screener answers, one answer per requirement, notes, findings, index
// reference, prior-year carry and sign-off.
//
//   PaperReading reading = read_disclosure_paper_json(folder);
//   if (reading.paper) ...;                                    // else: reading.unread says why
//   LEDVIK_TRY_VOID(save_disclosure_paper(folder, *reading.paper));  // the old file kept as .bak
//
// Read strictly from its text: a key the paper does not know is dropped at
// every level; a repeated field, or a repeated id under `screener`, `answers`
// or `notes`, makes the file invalid (the reading says so, for the caller
// that must leave such a file as it is); a value of the wrong JSON type or an
// enumeration outside its words ("IFRS", 2015 as a number) likewise. Written
// pretty in table order, maps in byte order of their ids, absent values as
// null, non-ASCII text as it is, no line break at the end.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers::disclosure {

inline constexpr std::string_view disclosure_paper_file = "disclosure-checklist-paper.json";
inline constexpr std::string_view disclosure_paper_backup_file = "disclosure-checklist-paper.json.bak";
inline constexpr std::string_view disclosure_paper_version = "ledvik-disclosure-checklist-v1";

enum class Compliance : std::uint8_t { Complied, NotComplied, NotApplicable };
inline constexpr auto compliance_codec =
    records::text_enum<Compliance>("enum Compliance", "complied", "notComplied", "notApplicable");

// The answer recorded for one requirement.
struct Answer {
  Compliance compliance = Compliance::Complied;
  std::string reason;   // why it does not apply; may be empty
  std::string comment;
  bool confirmed = false;  // a carried answer stays unconfirmed until the user confirms it
  bool carried = false;    // brought forward from last year's paper
  std::string wording_hash;  // of the requirement's wording when it was answered
  friend bool operator==(const Answer&, const Answer&) = default;
};

constexpr auto record_schema(records::For<Answer>) {
  namespace r = records;
  using A = Answer;
  return r::schema<A>("struct Answer", r::Unknown::Ignore, r::required("compliance", &A::compliance, compliance_codec),
                      r::required("reason", &A::reason, r::text), r::required("comment", &A::comment, r::text),
                      r::required("confirmed", &A::confirmed, r::boolean),
                      r::required("carried", &A::carried, r::boolean),
                      r::required("wordingHash", &A::wording_hash, r::text));
}

// A requirement answered not complied, listed for the summary of
// misstatements. Stored on the paper (pretty) and returned in the checklist
// view (compact) by the same table.
struct Finding {
  std::string item_id;
  std::string paragraph;  // empty when missing on reading
  std::string words;
  std::string comment;    // empty when missing on reading
  std::string proposed_correction;
  bool client_corrected = false;
  std::string cleared_by;
  friend bool operator==(const Finding&, const Finding&) = default;
};

constexpr auto record_schema(records::For<Finding>) {
  namespace r = records;
  using F = Finding;
  return r::positional_schema<F>(
      "struct Finding", r::Unknown::Ignore, r::required("itemId", &F::item_id, r::text),
      r::empty_when_missing("paragraph", &F::paragraph, r::text), r::required("words", &F::words, r::text),
      r::empty_when_missing("comment", &F::comment, r::text),
      r::required("proposedCorrection", &F::proposed_correction, r::text),
      r::required("clientCorrected", &F::client_corrected, r::boolean),
      r::required("clearedBy", &F::cleared_by, r::text));
}

struct Paper {
  std::string version{disclosure_paper_version};
  std::string client_name;
  std::string year_end;
  std::optional<std::string> period_start;
  ReportingFramework framework = ReportingFramework::IfrsForSmes;
  std::optional<SmeEdition> sme_edition;
  bool early_adoption = false;
  std::optional<PresentationStandard> presentation;
  bool presentation_early = false;
  std::string index_reference;
  bool bring_prior = false;
  std::map<std::string, bool> screener;
  std::map<std::string, Answer> answers;
  std::map<std::string, std::string> notes;
  std::vector<Finding> findings;
  std::string preparer_name;
  std::optional<std::string> preparer_signed_at;
  std::string reviewer_name;
  std::optional<std::string> reviewer_signed_at;
  // None: no carry recorded; "": a carry found no earlier paper; else that paper's year end.
  std::optional<std::string> carried_from;
  friend bool operator==(const Paper&, const Paper&) = default;
};

constexpr auto record_schema(records::For<Paper>) {
  namespace r = records;
  using P = Paper;
  constexpr auto null = r::Absent::WriteNull;
  return r::schema<P>(
      "struct Paper", r::Unknown::Ignore, r::required("version", &P::version, r::text),
      r::required("clientName", &P::client_name, r::text), r::required("yearEnd", &P::year_end, r::text),
      r::optional("periodStart", &P::period_start, r::text, null),
      r::required("framework", &P::framework, reporting_framework_codec),
      r::optional("smeEdition", &P::sme_edition, sme_edition_codec, null),
      r::required("earlyAdoption", &P::early_adoption, r::boolean),
      r::optional("presentation", &P::presentation, presentation_standard_codec, null),
      r::required("presentationEarly", &P::presentation_early, r::boolean),
      r::required("indexReference", &P::index_reference, r::text),
      r::required("bringPrior", &P::bring_prior, r::boolean),
      r::required("screener", &P::screener, r::text_map(r::boolean)),
      r::required("answers", &P::answers, r::text_map(r::record<Answer>)),
      r::empty_when_missing("notes", &P::notes, r::text_map(r::text)),
      r::required("findings", &P::findings, r::list(r::record<Finding>)),
      r::required("preparerName", &P::preparer_name, r::text),
      r::optional("preparerSignedAt", &P::preparer_signed_at, r::text, null),
      r::required("reviewerName", &P::reviewer_name, r::text),
      r::optional("reviewerSignedAt", &P::reviewer_signed_at, r::text, null),
      r::optional("carriedFrom", &P::carried_from, r::text, null));
}

// Why no paper was read.
enum class PaperUnread : std::uint8_t {
  Missing,      // no such file
  Unreadable,   // there, but not a regular file that could be read within the limit
  Damaged,      // read, but not a valid paper (a syntax error, a byte-order mark, a wrong type...)
  RepeatedKey,  // valid but for a repeated field or id: to be left exactly as it is
};

struct PaperReading {
  std::optional<Paper> paper;
  PaperUnread unread = PaperUnread::Missing;  // meaningful only without a paper
};

// The paper of its text, or the toolkit's message; a repeat is "duplicate field `k`".
[[nodiscard]] Result<Paper> read_disclosure_paper_text(std::string_view text);

// The paper as written to its file.
[[nodiscard]] Result<std::string> disclosure_paper_text(const Paper& paper);

// The paper in the engagement folder; never fails and never touches the file.
[[nodiscard]] PaperReading read_disclosure_paper_json(const std::filesystem::path& engagement_folder);

// Writes the paper into the engagement folder (made when missing), copying
// the file it replaces to `disclosure-checklist-paper.json.bak` first (a
// failed copy is ignored). Nothing, or the atomic writer's message with the
// previous paper still in place.
[[nodiscard]] Result<void> save_disclosure_paper(const std::filesystem::path& engagement_folder, const Paper& paper);

}  // namespace ledvik::workpapers::disclosure
