#pragma once
// The journal picker's saved engagement as records review reads it: the
// settings, the parsed journal population with its receipt, a source report
// it could not use, and the clerk's choices. Read straight from the file's
// text: unknown keys skipped, every repeated key refused (in the reasons map
// too), a record also accepted as the array of its fields, integers only as
// JSON integers of their range.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "model/provenance.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view kEngagementKindV1 = "ledvik.journalPicker.engagement";
inline constexpr std::string_view kEngagementKindV2 = "ledvik.journalPicker.engagement.v2";

// A saved line: a sample line with its amounts in whole cents.
struct BackupLine {
  std::optional<std::uint32_t> source_row;
  std::vector<std::uint32_t> continuation_rows;
  std::optional<PairedLineEvidence> companion_evidence;
  std::optional<FlatRegisterLineEvidence> flat_register_evidence;
  std::optional<HierarchicalLineEvidence> hierarchical_evidence;
  std::optional<std::string> date;
  std::optional<std::string> account_code;
  std::optional<std::string> account_name;
  std::optional<std::string> description;
  std::optional<std::string> reference;
  std::int64_t debit_cents = 0;
  std::int64_t credit_cents = 0;
  friend bool operator==(const BackupLine&, const BackupLine&) = default;

  [[nodiscard]] bool has_line_evidence() const {
    return companion_evidence.has_value() || flat_register_evidence.has_value() || hierarchical_evidence.has_value();
  }
};
constexpr auto record_schema(records::For<BackupLine>) {
  namespace r = records;
  using L = BackupLine;
  constexpr auto null = r::Absent::WriteNull;
  // All twelve elements in the positional form.
  return r::positional_schema<L>(
      "struct BackupLine", r::Unknown::Ignore, r::optional("sourceRow", &L::source_row, r::u32, null),
      r::defaulted_list("continuationRows", &L::continuation_rows, r::u32, r::Absent::Omit).may_be_left_off(false),
      r::optional("companionEvidence", &L::companion_evidence, r::record<PairedLineEvidence>, null),
      r::optional("flatRegisterEvidence", &L::flat_register_evidence, r::record<FlatRegisterLineEvidence>, null),
      r::optional("hierarchicalEvidence", &L::hierarchical_evidence, r::record<HierarchicalLineEvidence>, null),
      r::optional("date", &L::date, r::text, null), r::optional("accountCode", &L::account_code, r::text, null),
      r::optional("accountName", &L::account_name, r::text, null),
      r::optional("description", &L::description, r::text, null),
      r::optional("reference", &L::reference, r::text, null), r::required("debitCents", &L::debit_cents, cents),
      r::required("creditCents", &L::credit_cents, cents));
}

struct BackupJournal {
  std::string journal_id;
  std::optional<std::string> date;
  std::optional<std::string> posted_by;
  std::optional<std::string> posted_on;
  std::optional<std::string> description;
  std::optional<std::string> source;
  bool balances = false;
  std::vector<BackupLine> lines;
  friend bool operator==(const BackupJournal&, const BackupJournal&) = default;
};
constexpr auto record_schema(records::For<BackupJournal>) {
  namespace r = records;
  using J = BackupJournal;
  constexpr auto omit = r::Absent::Omit;
  // Five to eight elements: the four texts after the id need theirs.
  return r::positional_schema<J>(
      "struct BackupJournal", r::Unknown::Ignore, r::required("journalId", &J::journal_id, r::text),
      r::optional("date", &J::date, r::text, omit).may_be_left_off(false),
      r::optional("postedBy", &J::posted_by, r::text, omit).may_be_left_off(false),
      r::optional("postedOn", &J::posted_on, r::text, omit).may_be_left_off(false),
      r::optional("description", &J::description, r::text, omit).may_be_left_off(false),
      r::optional("source", &J::source, r::text, omit), r::defaulted("balances", &J::balances, r::boolean, false),
      r::defaulted_list("lines", &J::lines, r::record<BackupLine>, omit));
}

struct BackupParsed {
  std::optional<json::Value> import_evidence;
  std::optional<std::string> format;
  std::vector<BackupJournal> journals;
  friend bool operator==(const BackupParsed&, const BackupParsed&) = default;
};
constexpr auto record_schema(records::For<BackupParsed>) {
  namespace r = records;
  using P = BackupParsed;
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<P>(
      "struct BackupParsed", r::Unknown::Ignore,
      r::optional("importEvidence", &P::import_evidence, program_kit::json_value, omit),
      r::optional("format", &P::format, r::text, omit),
      r::defaulted_list("journals", &P::journals, r::record<BackupJournal>, omit));
}

struct BackupSettings {
  std::string entity_name;
  std::string year_end;
  std::int64_t performance_materiality_cents = 0;
  std::vector<std::string> unusual_keywords;
  std::vector<std::string> routine_keywords;
  friend bool operator==(const BackupSettings&, const BackupSettings&) = default;
};
constexpr auto record_schema(records::For<BackupSettings>) {
  namespace r = records;
  using S = BackupSettings;
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<S>(
      "struct BackupSettings", r::Unknown::Ignore, r::required("entityName", &S::entity_name, r::text),
      r::required("yearEnd", &S::year_end, r::text),
      r::required("performanceMaterialityCents", &S::performance_materiality_cents, cents),
      r::defaulted_list("unusualKeywords", &S::unusual_keywords, r::text, omit),
      r::defaulted_list("routineKeywords", &S::routine_keywords, r::text, omit));
}

struct EngagementBackup {
  std::string kind;
  std::optional<std::uint64_t> version;
  BackupSettings settings;
  std::optional<BackupParsed> parsed;
  // The picker's record of a report it could not use, as read.
  std::optional<json::Value> source_failure;
  std::vector<std::string> kept_from_routine;
  std::vector<std::string> unusual_ticks;
  std::map<std::string, std::string> no_date_reasons;
  friend bool operator==(const EngagementBackup&, const EngagementBackup&) = default;
};
constexpr auto record_schema(records::For<EngagementBackup>) {
  namespace r = records;
  using B = EngagementBackup;
  constexpr auto omit = r::Absent::Omit;
  // Three to eight elements: `version` needs its element, null allowed.
  return r::positional_schema<B>(
      "struct EngagementBackup", r::Unknown::Ignore, r::required("kind", &B::kind, r::text),
      r::optional("version", &B::version, r::u64, omit).may_be_left_off(false),
      r::required("settings", &B::settings, r::record<BackupSettings>),
      r::optional("parsed", &B::parsed, r::record<BackupParsed>, omit),
      r::optional("sourceFailure", &B::source_failure, program_kit::json_value, omit),
      r::defaulted_list("keptFromRoutine", &B::kept_from_routine, r::text, omit),
      r::defaulted_list("unusualTicks", &B::unusual_ticks, r::text, omit),
      r::empty_when_missing("noDateReasons", &B::no_date_reasons, r::text_map(r::text), r::WriteDefault::Omit));
}

// The saved engagement, or the JSON reader's own refusal (which callers
// never show). Nesting stops at 127 levels counting the document itself.
[[nodiscard]] Result<EngagementBackup> read_engagement_backup(std::string_view text);

}  // namespace ledvik::records_review
