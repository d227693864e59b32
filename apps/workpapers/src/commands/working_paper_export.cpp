// GCC 12 warns, wrongly, that the optional member of the argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/working_paper_export.hpp"

#include <array>
#include <utility>

#include "commands/argument_records.hpp"
#include "lib/command_failures.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/sample_workbook/sheet_rows.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/sample_planning/dialog_start/dialog_start.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

using program_kit::CommandError;
using Checked = Result<void, CommandError>;

// One code for every refusal that concerns the workbook's content or its legacy evidence. A file
// that does not even start like an xlsx package gets EXPORT_XLSX_INVALID instead.
constexpr std::string_view source_invalid = "LEGACY_SOURCE_INVALID";

// Gives a bare failure that converts to the result type of the calling check. It also wraps the
// plain messages of the import readers, so they reach the page under the same code.
Failure<CommandError> refuse(std::string message) {
  return fail(CommandError{std::string(source_invalid), std::move(message)});
}

// A selected item's fields, each under the heading that shows it.
struct SelectedField {
  std::string_view heading;
  std::string_view member;
};
// Heading and member differ in more than case for one pair: the column "Ref" holds the item's
// "reference". The array size must match the entries, since a larger one would add fields with
// empty names that the sheet is then searched for.
constexpr std::array<SelectedField, 5> selected_fields{{{"Date", "date"},
                                                        {"Description", "description"},
                                                        {"Ref", "reference"},
                                                        {"Amount", "amount"},
                                                        {"Account", "account"}}};

// The Credits or Debits sheet still shows the paper's selected items, in
// order, as literal values, with the total row straight after them.
Checked check_selection_sheet(const import::workbook::Workbook& book, const json::Value& paper,
                              std::string_view member, std::string_view sheet_name) {
  const json::Value* items_value = paper.find(member);
  const json::Array* items = items_value != nullptr ? items_value->as_array() : nullptr;
  // A list that is absent or not an array is refused; it is not treated as an empty selection.
  if (items == nullptr) return refuse("Legacy paper selected rows missing.");
  const import::workbook::Sheet* sheet = book.find_sheet(sheet_name);
  if (sheet == nullptr) return refuse("Legacy paper lost selected worksheet.");
  const import::SheetRows rows(*sheet);
  if (items->empty()) {
    // With nothing selected, a table heading on the sheet can only mean that rows were added.
    // Without one the sheet passes, and its other content is not compared.
    if (import::find_selection_method_row(rows)) {
      return refuse("Legacy empty selection gained an unsupported sample table.");
    }
    return ok();
  }
  const auto header = import::find_selection_method_row(rows);
  if (!header) return refuse("Legacy paper selection header missing.");
  // The total row has one allowed place. With the heading at row 4 and 3 items, the items fill
  // rows 5 to 7 and "Total" must stand in row 8; an inserted or deleted row moves it and is
  // refused.
  const std::size_t total_row = *header + items->size() + 1;
  if (total_row >= rows.row_count() || rows.text(total_row, 1) != "Total") {
    return refuse("Legacy paper changed selected row count.");
  }
  // Stands for a member the paper does not have, so the cell is then compared with JSON null.
  const json::Value missing;
  for (std::size_t k = 0; k < items->size(); ++k) {
    const json::Value& item = (*items)[k];
    const std::size_t row = *header + 1 + k;
    for (const SelectedField& field : selected_fields) {
      // Columns are found by heading, so their order does not matter, but each of the five
      // headings must be there.
      const auto column = rows.find_in_row(*header, field.heading);
      if (!column) return refuse("Legacy paper lost an original source field.");
      const auto cell = rows.cell(row, *column);
      // Refused even when the cached result equals the saved value, because the result of a
      // formula can change later while the evidence must not.
      if (cell && cell->formula()) return refuse("Legacy paper original selected fields cannot use formula caches.");
      // An item that is not an object has no members to offer, so each of its cells is compared
      // with null as well.
      const json::Value* saved = item.is_object() ? item.find(field.member) : nullptr;
      if (import::cell_differs(cell, field.heading, saved != nullptr ? *saved : missing)) {
        return refuse("Legacy paper Excel changed original selected evidence (" + std::string(field.heading) + ").");
      }
    }
  }
  return ok();
}

// The legacy evidence sheets against the paper the page passed (none for a
// paper without a legacy population).
Checked check_legacy_sheets(const import::workbook::Workbook& book, const std::optional<json::Value>& legacy_evidence) {
  auto stored = import::read_legacy_evidence_sheet(book, legacy_paper_sheet_name, legacy_paper_schema);
  if (!stored) return refuse(std::move(stored).error());
  const json::Value& paper = *stored;
  // Refuses in both directions: a workbook that carries the evidence sheet when the page passed
  // none, and one whose sheet differs from what the page passed.
  if (!legacy_evidence || !records::same_json(paper, *legacy_evidence)) {
    return refuse("Legacy paper Excel differs from the saved paper evidence.");
  }
  // The retention check of the sheet's paper is the one already passed by
  // the equal paper the page handed over; the population is verified again
  // below, against the original source as it is now.
  const json::Value null_value;
  // A missing population is read as null, so the population reader decides what that means.
  // null_value must outlive the reference bound to it.
  const json::Value* population_value = paper.find("legacyAlignmentPopulation");
  const json::Value& population_json = population_value != nullptr ? *population_value : null_value;
  auto population = import::read_legacy_population_evidence(population_json);
  if (!population) return refuse(std::move(population).error());
  // The workbook holds the population twice, inside the paper and on a sheet of its own, and the
  // two must be the same JSON.
  auto source = import::read_legacy_evidence_sheet(book, import::legacy_evidence_sheet_name, legacy_paper_schema);
  if (!source) return refuse(std::move(source).error());
  if (!records::same_json(*source, population_json)) {
    return refuse("Legacy paper Excel changed its complete source proof.");
  }
  // The two machine-read copies agree by now; this compares the readable source sheet with the
  // verified population, so that a person sees the same evidence.
  if (auto readable = import::check_legacy_source_sheet(book, *population); !readable) {
    return refuse(std::move(readable).error());
  }
  // Credits are checked first, so a workbook wrong on both sides is refused for its credits.
  LEDVIK_TRY_VOID(check_selection_sheet(book, paper, "credits", "Credits"));
  return check_selection_sheet(book, paper, "debits", "Debits");
}

}  // namespace

// Runs from the cheapest check to the dearest: leading bytes, the evidence the page passed, the
// container, the full read, then the legacy sheets. A workbook without the legacy paper sheet
// passes if the page passed no evidence; if either side has evidence, both must, and it must
// agree.
Checked check_working_paper_workbook(std::span<const std::uint8_t> bytes,
                                     const std::optional<json::Value>& legacy_evidence,
                                     const StatementKindDescriptor& kind) {
  static constexpr std::array<std::uint8_t, 4> package_signature{0x50, 0x4B, 0x03, 0x04};
  // The size comes first because std::equal reads four bytes from bytes.begin() whatever the
  // span's length.
  if (bytes.size() < package_signature.size() ||
      !std::equal(package_signature.begin(), package_signature.end(), bytes.begin())) {
    return fail(CommandError{"EXPORT_XLSX_INVALID", "The " + std::string(kind.section_noun_title) +
                                                        " working paper could not be built as an Excel file. "
                                                        "Nothing was saved."});
  }
  if (legacy_evidence) {
    // The sense is the reverse of the other checks: a value here is the message of a refusal, and
    // an empty result is a pass.
    if (auto refused = import::check_legacy_paper_retention(*legacy_evidence)) return refuse(std::move(*refused));
  }
  const import::SourceLimits limits{};
  import::LimitReached reached;
  // Runs before the full read and under the same limits, so an oversized container is turned away
  // early. When a limit is the cause, reached carries it into the message.
  if (auto sniffed = import::sniff_workbook_container(bytes, limits, &reached); !sniffed) {
    return refuse(import::workbook_refusal_message(sniffed.error(), reached));
  }
  auto book = import::workbook::read_workbook(bytes, limits);
  // A workbook that can be read but is in another format is refused too, since the export is saved
  // as xlsx.
  if (!book || book->format() != import::workbook::WorkbookFormat::xlsx) {
    return refuse("Working paper workbook is unreadable.");
  }
  if (book->find_sheet(legacy_paper_sheet_name) == nullptr) {
    if (legacy_evidence) return refuse("Legacy paper Excel lost its required evidence envelope.");
    return ok();
  }
  return check_legacy_sheets(*book, legacy_evidence);
}

// The kind's short name is handed over beside the suggestion, and the result is used as the
// dialog's starting name.
std::string proposed_working_paper_name(std::string_view suggested, const StatementKindDescriptor& kind) {
  return sample_planning::safe_file_name(suggested, kind.short_name, "xlsx");
}

// Has three outcomes: a path when the workbook was saved, an empty optional when the user
// cancelled, and an error when it was refused or could not be written.
Result<std::optional<fs::path>, CommandError> export_working_paper(std::span<const std::uint8_t> bytes,
                                                                   std::string_view suggested_name,
                                                                   const std::optional<json::Value>& legacy_evidence,
                                                                   const StatementKindDescriptor& kind) {
  // Checked before the dialog opens, so nobody is asked to choose a place for a workbook that will
  // be refused.
  LEDVIK_TRY_VOID(check_working_paper_workbook(bytes, legacy_evidence, kind));
  platform::SaveDialogOptions options;
  options.title = "Export " + std::string(kind.section_noun_title) + " working paper";
  options.filters = {{"Excel working paper", {"xlsx"}}};
  options.default_path = fs::path(proposed_working_paper_name(suggested_name, kind));
  auto chosen = platform::save_dialog(options);
  // A dialog that could not be shown saves nothing, as a cancel does not.
  if (!chosen) return fail(excel_paper_write_failed());
  // The outer result was checked above; this tests the optional inside it, which is empty after a
  // cancel. Both tests are needed before the double dereference below.
  if (!*chosen) return std::optional<fs::path>();
  const fs::path path = **chosen;
  // A relative path would be written under the process's current folder, and a path without a file
  // name gives nothing to write to.
  if (!path.is_absolute() || !path.has_filename()) return fail(excel_paper_write_failed());
  // Written beside the target and renamed over it, so that a failed write
  // leaves an earlier workbook of the same name whole.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The content is a view of the caller's bytes, not a copy, so what is written is exactly what
  // was checked.
  if (!files::write_file_atomic(path, content)) return fail(excel_paper_write_failed());
  return std::optional<fs::path>(path);
}

// Answers with the saved path as a JSON string, or with null when the user cancelled, so the page
// can tell a cancel from a failure. Undecodable arguments are refused as plain text, other
// failures as code-and-message JSON.
void export_revenue_working_paper_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ExportRevenueWorkingPaperArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto saved = export_working_paper(args->bytes, args->suggested_name, args->legacy_evidence, current_paper_kind());
  if (!saved) return void(call.responder.reject(program_kit::code_message_json(saved.error())));
  if (!*saved) return void(call.responder.resolve("null"));
  // Goes through the JSON writer so that backslashes and quotes in the path are escaped.
  auto reply = json::to_compact_text(json::Value((*saved)->string()));
  if (!reply) return void(call.responder.reject(program_kit::code_message_json(excel_paper_write_failed())));
  call.responder.resolve(std::move(reply).value());
}

}  // namespace ledvik::workpapers
