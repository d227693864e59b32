#pragma once
// How a chosen general ledger will be read, shown on the layout step before
// it is imported: which sheet, which row is the header, how amounts and dates
// are read, what could not be decided and at most a few questions.
//
//   LEDVIK_TRY(LedgerReading reading, read_engagement_ledger_source(path, answers));
//   reading.read.questions;          // empty once everything is settled
//   reading.read.mapping;            // none when no amount layout was found
//
// A path whose file name ends in ".json" is a ledger-tidy interchange packet,
// read without questions as the fixed "GL" sheet. Anything else is a
// workbook: the file is read once, and its scan and every visible sheet come
// from those bytes, so the reading never mixes two versions of a file that
// changed meanwhile. A workbook whose header row is the program's own GL
// template is read as the template; any other layout takes the import
// engine's layout proposal and completes it with the date order, the period
// the ledger states, the amount layout and the decimal convention. The
// auditor's answers (question id to option id) come back on the next call.
//
// Failures: AUDIT_INTERCHANGE_UNAVAILABLE (the packet cannot be read from
// disk), AUDIT_INTERCHANGE_INVALID (the packet is refused) and
// AUDIT_LEDGER_READ_FAILED (the workbook cannot be scanned or read, or has no
// visible sheet). Nothing is stored.
//
// JSON: LedgerReading {path, fileName, read}; LedgerRead {sheetName,
// headerRow, proposal, mapping|null, conventions, requirements, disclosure,
// questions}; ReadQuestion {id, prompt, options}; ReadOption {id, label}.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::ledger_reading {

inline constexpr std::string_view interchange_unavailable_code = "AUDIT_INTERCHANGE_UNAVAILABLE";
inline constexpr std::string_view ledger_read_failed_code = "AUDIT_LEDGER_READ_FAILED";
inline constexpr std::string_view no_visible_sheet_message = "The workbook contains no visible sheets to read.";

struct ReadOption {
  std::string id;
  std::string label;
  friend bool operator==(const ReadOption&, const ReadOption&) = default;
};

// "no_header", "unresolved_<n>" or "date_order".
struct ReadQuestion {
  std::string id;
  std::string prompt;
  std::vector<ReadOption> options;  // empty: answered by describing the layout by hand
  friend bool operator==(const ReadQuestion&, const ReadQuestion&) = default;
};

struct LedgerRead {
  std::string sheet_name;
  std::uint32_t header_row = 1;
  LayoutProposal proposal;
  std::optional<ColumnMapping> mapping;
  ImportConventions conventions;
  ImportRequirements requirements{SamplingUnitKind::Line, true};
  std::vector<std::string> disclosure;
  std::vector<ReadQuestion> questions;
  friend bool operator==(const LedgerRead&, const LedgerRead&) = default;
};

struct LedgerReading {
  std::string path;       // as given, ill-formed UTF-8 replaced
  std::string file_name;
  LedgerRead read;
  friend bool operator==(const LedgerReading&, const LedgerReading&) = default;
};

// Question id to the chosen option id.
using ReadAnswers = std::map<std::string, std::string, std::less<>>;

[[nodiscard]] Result<LedgerReading, ProjectError> read_engagement_ledger_source(const std::filesystem::path& path,
                                                                                const ReadAnswers& answers);

// The interchange route on the packet's bytes.
[[nodiscard]] Result<LedgerRead, ProjectError> read_interchange_ledger(std::string_view bytes,
                                                                       const std::string& file_name);

// The workbook route on a workbook already opened: scan, every visible
// sheet in full, then the template or the general reading.
[[nodiscard]] Result<LedgerRead, ProjectError> read_ledger_workbook(const workbook::OpenedWorkbook& opened,
                                                                    const ReadAnswers& answers);

// The first of a sheet's first ten delivered rows whose first seven cells,
// trimmed and in any ASCII letter case, are the GL template's headings.
[[nodiscard]] std::optional<std::uint32_t> template_header_row(const workbook::SourceSheet& sheet);

// The template's instruction row ("Paste the ledger here: ...", merged across
// the seven columns) sits right below its header. It is a note, not a GL
// line: the template reading ignores it and the import never receives it.
inline constexpr std::string_view template_note_start = "Paste the ledger here:";

// The number of the row below `header_row` when the sheet's template header
// is `header_row` and that row holds only the template's note.
[[nodiscard]] std::optional<std::uint32_t> template_note_row(const workbook::SourceSheet& sheet,
                                                             std::uint32_t header_row);

// The sheet an import with this heading row takes: without the template's
// note row, otherwise unchanged.
[[nodiscard]] workbook::SourceSheet without_template_note(workbook::SourceSheet sheet, std::uint32_t header_row);

// The template reading and the general reading of sheets already read.
[[nodiscard]] LedgerRead read_template_sheet(const workbook::SourceSheet& sheet, std::uint32_t header_row);
[[nodiscard]] LedgerRead read_general_sheets(std::span<const workbook::SourceSheet> sheets,
                                             const ReadAnswers& answers);

// The period a ledger states above its header ("Period 2024-03-01 to
// 2025-02-28", "Tydperk ... tot ..."), read under a settled date order.
struct StatedPeriod {
  std::string from;  // YYYY-MM-DD
  std::string to;
  friend bool operator==(const StatedPeriod&, const StatedPeriod&) = default;
};
[[nodiscard]] std::optional<StatedPeriod> stated_period(const std::vector<workbook::SheetRow>& rows,
                                                        std::uint32_t header_row, DateConvention convention);

// ---- Schemas ------------------------------------------------------------------------

constexpr auto record_schema(records::For<ReadOption>) {
  using O = ReadOption;
  namespace r = records;
  return r::schema<O>("struct ReadOption", r::Unknown::Ignore, r::required("id", &O::id, r::text),
                      r::required("label", &O::label, r::text));
}
constexpr auto record_schema(records::For<ReadQuestion>) {
  using Q = ReadQuestion;
  namespace r = records;
  return r::schema<Q>("struct ReadQuestion", r::Unknown::Ignore, r::required("id", &Q::id, r::text),
                      r::required("prompt", &Q::prompt, r::text),
                      r::required("options", &Q::options, r::list(r::record<ReadOption>)));
}
constexpr auto record_schema(records::For<LedgerRead>) {
  using L = LedgerRead;
  namespace r = records;
  return r::schema<L>("struct LedgerRead", r::Unknown::Ignore, r::required("sheetName", &L::sheet_name, r::text),
                      r::required("headerRow", &L::header_row, r::u32),
                      r::required("proposal", &L::proposal, r::record<LayoutProposal>),
                      r::optional("mapping", &L::mapping, r::record<ColumnMapping>, r::Absent::WriteNull),
                      r::required("conventions", &L::conventions, r::record<ImportConventions>),
                      r::required("requirements", &L::requirements, r::record<ImportRequirements>),
                      r::required("disclosure", &L::disclosure, r::list(r::text)),
                      r::required("questions", &L::questions, r::list(r::record<ReadQuestion>)));
}
constexpr auto record_schema(records::For<LedgerReading>) {
  using L = LedgerReading;
  namespace r = records;
  return r::schema<L>("struct LedgerReading", r::Unknown::Ignore, r::required("path", &L::path, r::text),
                      r::required("fileName", &L::file_name, r::text),
                      r::required("read", &L::read, r::record<LedgerRead>));
}

}  // namespace ledvik::sample_planning::ledger_reading
