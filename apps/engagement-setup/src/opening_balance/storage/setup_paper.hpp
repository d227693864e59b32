#pragma once
// The setup paper `opening-balance.v1.json`: its envelope record, its reader
// and its two writers.
//
// The reader gives no paper (no file), the paper with the exact bytes read,
// or one code: "SETUP_CORRUPT" for anything damaged, unreadable, of another
// engagement or invalid, "SETUP_FUTURE_SCHEMA" for a schema this program does
// not know (4 and above, told before any other member is looked at). It
// never writes, renames or sets the file aside, and takes no lock: its
// callers hold the engagement's document locks.
//
//   auto read = read_setup_paper(folder / setup_paper_file_name, client, year_end);
//   if (!read) return read.error();                // "SETUP_CORRUPT", ...
//   if (!*read) ... no paper ...
//
// The file form (`serialize_setup_paper`) lists every object's members in
// byte order and leaves out absent sources and empty histories; the reply
// form (`write_setup_paper_json`) is compact, in declaration order, and writes
// every member.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "opening_balance/sections/section_forms.hpp"
#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

inline constexpr std::string_view setup_paper_file_name = "opening-balance.v1.json";
inline constexpr std::string_view setup_paper_backup_name = "opening-balance.v1.json.bak";

inline constexpr std::string_view setup_corrupt_code = "SETUP_CORRUPT";
inline constexpr std::string_view setup_future_schema_code = "SETUP_FUTURE_SCHEMA";

// The largest stored paper read; a larger file is damaged.
inline constexpr std::uint64_t setup_paper_read_limit = 1024ULL * 1024 * 1024;

struct SetupPaper {
  JournalReviews journal_reviews;
  std::vector<JournalReviews> journal_review_history;
  std::uint32_t schema_version = 0;
  std::uint64_t revision = 0;
  std::string client_name;
  std::string year_end;
  bool year_end_confirmed = false;
  std::string prior_closing_date;
  std::optional<bool> prior_year_end_override;
  std::string engagement_type;
  std::string prior_audit_status;
  std::string provider;
  std::string comparative_basis;
  std::optional<PriorSource> prior_source;
  std::vector<PriorSource> prior_source_history;
  std::optional<PriorReviewDraft> prior_review_draft;
  std::optional<PriorSource> client_source;
  std::vector<PriorSource> client_source_history;
  std::optional<PriorReviewDraft> client_review_draft;
  std::optional<MappingPaper> mapping;
  std::vector<MappingPaper> mapping_history;
  std::optional<ExplanationPaper> explanation;
  std::vector<ExplanationPaper> explanation_history;
  std::optional<ClosingPaper> closing;
  std::vector<ClosingPaper> closing_history;
  std::optional<MovementPaper> movement;
  std::vector<MovementPaper> movement_history;
  std::optional<ProcedurePaper> procedure;
  std::vector<ProcedurePaper> procedure_history;
  friend bool operator==(const SetupPaper&, const SetupPaper&) = default;
};

constexpr auto record_schema(records::For<SetupPaper>) {
  namespace r = ledvik::records;
  using P = SetupPaper;
  constexpr auto omit = r::Absent::Omit;
  return r::schema<P>(
      "struct SetupPaper", r::Unknown::Refuse,
      r::empty_when_missing("journalReviews", &P::journal_reviews, journal_reviews_codec, r::WriteDefault::Omit),
      r::defaulted_list("journalReviewHistory", &P::journal_review_history, journal_reviews_codec, omit),
      r::required("schemaVersion", &P::schema_version, r::u32), r::required("revision", &P::revision, r::u64),
      r::required("clientName", &P::client_name, r::text), r::required("yearEnd", &P::year_end, r::text),
      r::required("yearEndConfirmed", &P::year_end_confirmed, r::boolean),
      r::required("priorClosingDate", &P::prior_closing_date, r::text),
      r::optional("priorYearEndOverride", &P::prior_year_end_override, r::boolean, omit),
      r::required("engagementType", &P::engagement_type, r::text),
      r::required("priorAuditStatus", &P::prior_audit_status, r::text),
      r::required("provider", &P::provider, r::text),
      r::required("comparativeBasis", &P::comparative_basis, r::text),
      r::optional("priorSource", &P::prior_source, r::record<PriorSource>, omit),
      r::defaulted_list("priorSourceHistory", &P::prior_source_history, r::record<PriorSource>, omit),
      r::optional("priorReviewDraft", &P::prior_review_draft, r::record<PriorReviewDraft>, omit),
      r::optional("clientSource", &P::client_source, r::record<PriorSource>, omit),
      r::defaulted_list("clientSourceHistory", &P::client_source_history, r::record<PriorSource>, omit),
      r::optional("clientReviewDraft", &P::client_review_draft, r::record<PriorReviewDraft>, omit),
      r::optional("mapping", &P::mapping, r::record<MappingPaper>, omit),
      r::defaulted_list("mappingHistory", &P::mapping_history, r::record<MappingPaper>, omit),
      r::optional("explanation", &P::explanation, r::record<ExplanationPaper>, omit),
      r::defaulted_list("explanationHistory", &P::explanation_history, r::record<ExplanationPaper>, omit),
      r::optional("closing", &P::closing, r::record<ClosingPaper>, omit),
      r::defaulted_list("closingHistory", &P::closing_history, r::record<ClosingPaper>, omit),
      r::optional("movement", &P::movement, r::record<MovementPaper>, omit),
      r::defaulted_list("movementHistory", &P::movement_history, r::record<MovementPaper>, omit),
      r::optional("procedure", &P::procedure, r::record<ProcedurePaper>, omit),
      r::defaulted_list("procedureHistory", &P::procedure_history, r::record<ProcedurePaper>, omit));
}

// What the reader found: no paper, or the paper and the bytes it was read from.
struct StoredSetupPaper {
  SetupPaper paper;
  std::string bytes;
};

// An error is a bare code (setup_corrupt_code or setup_future_schema_code).
[[nodiscard]] Result<std::optional<StoredSetupPaper>, std::string> read_setup_paper(
    const std::filesystem::path& path, std::string_view client_name, std::string_view year_end);

// The same steps from bytes already read (the reader's steps after the file).
[[nodiscard]] Result<SetupPaper, std::string> parse_setup_paper(std::string_view bytes,
                                                                std::string_view client_name,
                                                                std::string_view year_end);

// The save command's `paper` argument, by the same record rules (no schema
// gate or validation: the save runs its own steps).
[[nodiscard]] Result<SetupPaper> decode_setup_paper(const json::Value& value);

// The file form: members in byte order, every absent record, an absent
// override, the empty histories and an empty journal map left out.
[[nodiscard]] json::Value serialize_setup_paper(const SetupPaper& paper);

// The reply form: compact, declaration order, every member written (absent
// records as null, empty histories and maps as empty).
[[nodiscard]] Result<std::string> write_setup_paper_json(const SetupPaper& paper);

}  // namespace ledvik::engagement_setup::opening_balance
