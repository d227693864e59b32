/*
 * Pairs each argument record declared here with a record_schema overload that ties the page's
 * camelCase keys to fields and to the reader for each value. The command table names these
 * records, and dispatch fills one from the call before the command's body starts. A key can only
 * change together with the page that sends it, while a field can be renamed freely within the
 * program.
 */
#pragma once
// The records-review program's twenty-one commands, declared once, with the
// argument records the page sends: dispatch, the permission manifest and the
// page's command types (ui/src/generated/commandTable.ts) all come from this
// table. Records (`engagement`, `paper`, `preparer`) are read by their own
// readers (model/), which decide which of their members are required.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "model/engagement.hpp"
#include "model/paper.hpp"

namespace ledvik::records_review {

using program_kit::ClientArguments;
using program_kit::PathArguments;

// Shared by create_engagement and save_engagement, so both take the same shape, {"engagement":
// {...}}.
struct EngagementArguments {
  Engagement engagement;
};
// The parameter carries no data: its type alone picks the overload, which is how each record gets
// a schema of its own.
constexpr auto record_schema(records::For<EngagementArguments>) {
  namespace r = records;
  return r::schema<EngagementArguments>("struct EngagementArguments", r::Unknown::Ignore,
                                        r::required("engagement", &EngagementArguments::engagement,
                                                    engagement_argument));
}

struct SavePaperArguments {
  std::string client_name;
  std::string year_end;
  Paper paper;
};
constexpr auto record_schema(records::For<SavePaperArguments>) {
  namespace r = records;
  using A = SavePaperArguments;
  // The order matters when several members fail, because the call is refused for the first one.
  // With yearEnd and paper both missing, the refusal speaks of yearEnd.
  return r::schema<A>("struct SavePaperArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("paper", &A::paper, paper_argument));
}

struct PreparerArguments {
  Preparer preparer;
};
constexpr auto record_schema(records::For<PreparerArguments>) {
  namespace r = records;
  return r::schema<PreparerArguments>("struct PreparerArguments", r::Unknown::Ignore,
                                      r::required("preparer", &PreparerArguments::preparer, preparer_argument));
}

// The file's content comes as a JSON list of numbers, one for each byte, so [1,255] gives two
// bytes and 256 does not fit.
struct ExportArguments {
  std::vector<std::uint8_t> bytes;
  std::string suggested_name;
};
constexpr auto record_schema(records::For<ExportArguments>) {
  namespace r = records;
  return r::schema<ExportArguments>("struct ExportArguments", r::Unknown::Ignore,
                                    r::required("bytes", &ExportArguments::bytes, r::list(r::u8)),
                                    r::required("suggestedName", &ExportArguments::suggested_name, r::text));
}

// The document travels as one JSON string and stays text here; reading the arguments does not
// parse what is inside it.
struct BackupArguments {
  std::string json;
  std::string suggested_name;
};
constexpr auto record_schema(records::For<BackupArguments>) {
  namespace r = records;
  return r::schema<BackupArguments>("struct BackupArguments", r::Unknown::Ignore,
                                    r::required("json", &BackupArguments::json, r::text),
                                    r::required("suggestedName", &BackupArguments::suggested_name, r::text));
}

struct ImportSampleArguments {
  std::string client_name;
  std::string year_end;
  // The initial false only covers a record not yet read. The schema requires the member, so a page
  // that leaves it out is refused rather than taken as unconfirmed.
  bool association_confirmed = false;
};
constexpr auto record_schema(records::For<ImportSampleArguments>) {
  namespace r = records;
  using A = ImportSampleArguments;
  return r::schema<A>("struct ImportSampleArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("associationConfirmed", &A::association_confirmed, r::boolean));
}

// Differs from ImportSampleArguments by the path, which names the workbook to read instead of
// leaving it to be found from the engagement.
struct ImportJournalsArguments {
  std::string path;
  std::string client_name;
  std::string year_end;
  bool association_confirmed = false;
};
constexpr auto record_schema(records::For<ImportJournalsArguments>) {
  namespace r = records;
  using A = ImportJournalsArguments;
  // The path has the kit's own reader, not plain text, so one holding a NUL character is refused
  // before the import starts.
  return r::schema<A>("struct ImportJournalsArguments", r::Unknown::Ignore,
                      r::required("path", &A::path, program_kit::path_text),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("associationConfirmed", &A::association_confirmed, r::boolean));
}

// The reply of papers_root_status and set_papers_root, the kit's: this
// program has no launch performance member.
using PapersRootStatusReply = program_kit::PapersRootStatusReply;

// The span views storage that lasts as long as the program, so callers may keep it.
[[nodiscard]] std::span<const program_kit::CommandEntry> records_review_commands();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::records_review
