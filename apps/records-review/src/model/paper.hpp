#pragma once
// The records-review working paper: its heading, the description of the
// journal system, the procedures with the auditor's responses, the imported
// journal sample and a save counter.
//
// One record, three outward forms: the stored file (read from its text, a
// repeated key or a byte-order mark refused, 127 levels at most; written as
// a value whose objects list their keys in byte order), the page's `paper`
// argument (read from its parsed value) and the reply (compact, keys in
// declaration order). Unknown keys are dropped; every record may also come
// as an array of its values in declaration order.
//
//   auto paper = parse_records_paper_json(bytes);      // Result<Paper>
//   files::write_json_atomic(path, paper_to_value(*paper));
//   responder.resolve(*paper_reply_text(*paper));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "model/journals.hpp"

namespace ledvik::records_review {

enum class ListingStatus : std::uint8_t { Obtained, Requested, NotAvailable };
enum class ProcedureScope : std::uint8_t { PaperLevel, PerDocument };

struct JournalPoster {
  std::string name;
  std::string role;
  bool may_post = false;
  bool approves_others = false;
  std::string own_approved_by;
  friend bool operator==(const JournalPoster&, const JournalPoster&) = default;
};
constexpr auto record_schema(records::For<JournalPoster>) {
  namespace r = records;
  using P = JournalPoster;
  return r::positional_schema<P>("struct JournalPoster", r::Unknown::Ignore, r::required("name", &P::name, r::text),
                                 r::required("role", &P::role, r::text),
                                 r::required("mayPost", &P::may_post, r::boolean),
                                 r::required("approvesOthers", &P::approves_others, r::boolean),
                                 r::required("ownApprovedBy", &P::own_approved_by, r::text));
}

struct SystemDescription {
  ListingStatus listing_status = ListingStatus::Obtained;
  std::vector<JournalPoster> posters;
  std::string discussed_with;
  std::string discussed_capacity;
  std::vector<std::string> routine_types;
  bool documented_policy = false;
  std::string narrative_override;
  friend bool operator==(const SystemDescription&, const SystemDescription&) = default;
};
constexpr auto record_schema(records::For<SystemDescription>) {
  namespace r = records;
  using S = SystemDescription;
  return r::positional_schema<S>(
      "struct SystemDescription", r::Unknown::Ignore,
      r::required("listingStatus", &S::listing_status,
                  r::text_enum<ListingStatus>("enum ListingStatus", "obtained", "requested", "notAvailable")),
      r::required("posters", &S::posters, r::list(r::record<JournalPoster>)),
      r::required("discussedWith", &S::discussed_with, r::text),
      r::required("discussedCapacity", &S::discussed_capacity, r::text),
      r::required("routineTypes", &S::routine_types, r::list(r::text)),
      r::required("documentedPolicy", &S::documented_policy, r::boolean),
      r::required("narrativeOverride", &S::narrative_override, r::text));
}

struct Procedure {
  std::string id;
  std::string wording;
  std::string source;
  ProcedureScope scope = ProcedureScope::PaperLevel;
  std::string response;
  bool custom = false;
  std::string hint;  // empty when left out; always written
  friend bool operator==(const Procedure&, const Procedure&) = default;
};
constexpr auto record_schema(records::For<Procedure>) {
  namespace r = records;
  using P = Procedure;
  return r::positional_schema<P>(
      "struct Procedure", r::Unknown::Ignore, r::required("id", &P::id, r::text),
      r::required("wording", &P::wording, r::text), r::required("source", &P::source, r::text),
      r::required("scope", &P::scope, r::text_enum<ProcedureScope>("enum ProcedureScope", "paperLevel", "perDocument")),
      r::required("response", &P::response, r::text), r::required("custom", &P::custom, r::boolean),
      r::empty_when_missing("hint", &P::hint, r::text));
}

struct Paper {
  std::string reference;
  std::string title;
  std::string audit_risk;
  std::string assertions;
  std::string performed_on;
  SystemDescription system;
  std::vector<Procedure> procedures;
  std::optional<JournalsImport> journals;  // none: nothing imported; written as null
  std::uint32_t revision = 0;
  friend bool operator==(const Paper&, const Paper&) = default;
};
constexpr auto record_schema(records::For<Paper>) {
  namespace r = records;
  using P = Paper;
  return r::positional_schema<P>(
      "struct Paper", r::Unknown::Ignore, r::required("reference", &P::reference, r::text),
      r::required("title", &P::title, r::text), r::required("auditRisk", &P::audit_risk, r::text),
      r::required("assertions", &P::assertions, r::text), r::required("performedOn", &P::performed_on, r::text),
      r::required("system", &P::system, r::record<SystemDescription>),
      r::required("procedures", &P::procedures, r::list(r::record<Procedure>)),
      r::optional("journals", &P::journals, r::record<JournalsImport>, r::Absent::WriteNull),
      r::required("revision", &P::revision, r::u32));
}

// The stored file's text as a paper, or the reader's message with its line and column.
[[nodiscard]] Result<Paper> parse_records_paper_json(std::string_view text);
// The page's `paper` argument (a parsed value) as a paper; messages without position.
[[nodiscard]] Result<Paper> paper_from_value(const json::Value& value);
// The stored form: objects list their keys in ascending byte order.
[[nodiscard]] json::Value paper_to_value(const Paper& paper);
// The reply form: compact, keys in declaration order. Fails only on a text
// that is not UTF-8, which no reader lets in.
[[nodiscard]] Result<std::string> paper_reply_text(const Paper& paper);

// The paper as a command argument, read through paper_from_value.
struct PaperCodec {
  using type = Paper;
  [[nodiscard]] constexpr std::string_view expected() const { return "struct Paper"; }
  [[nodiscard]] Result<Paper> read(const json::Value& v) const { return paper_from_value(v); }
  [[nodiscard]] json::Value to_value(const Paper& p) const { return paper_to_value(p); }
};
inline constexpr PaperCodec paper_argument{};
[[nodiscard]] inline std::string page_type(const PaperCodec&) { return "Paper"; }

}  // namespace ledvik::records_review
