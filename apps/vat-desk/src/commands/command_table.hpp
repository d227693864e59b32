#pragma once
// The VAT desk's seven commands, declared once: dispatch, the permission
// manifest and the page's command types (ui/src/generated/commandTable.ts)
// come from this table. Every failure is one plain text.
//
// load_vat_workbook, save_vat_workbook and set_aside_vat_workbook (the way
// on from a file that cannot be read and has no readable backup) keep the
// workbook file and run on the window's thread; pick_vat201_pdfs chooses and reads VAT201 PDFs and
// pick_statement_pdf one VATSA statement; read_pdf_text gives a PDF's text layer; export_vat_workbook's body is
// still to come (it reads its arguments and answers that it is not
// available yet).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/pdf_text/pdf_text.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/workbook_file.hpp"

namespace ledvik::vat_desk {

// ---- Argument records ------------------------------------------------------------

// `revision`: the revision of the file the window read or last saved (the
// empty text when it found none); left out, the save is not checked.
struct SaveWorkbookArguments {
  json::Value workbook;
  std::optional<std::string> revision;
};
constexpr auto record_schema(records::For<SaveWorkbookArguments>) {
  namespace r = records;
  return r::schema<SaveWorkbookArguments>(
      "struct SaveWorkbookArguments", r::Unknown::Ignore,
      r::required("workbook", &SaveWorkbookArguments::workbook, program_kit::json_value),
      r::optional("revision", &SaveWorkbookArguments::revision, r::text, r::Absent::Omit));
}

struct PickArguments {
  bool multiple = false;
};
constexpr auto record_schema(records::For<PickArguments>) {
  namespace r = records;
  return r::schema<PickArguments>("struct PickArguments", r::Unknown::Ignore,
                                  r::required("multiple", &PickArguments::multiple, r::boolean));
}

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

// `order`: "reading" (left out or null: lines as the eye reads them, which
// the statement reader's rows start from) or "content" (as the page draws
// its words, which the VAT201 reader's box lines need).
struct PdfBytesArguments {
  std::vector<std::uint8_t> bytes;
  std::optional<pdf_text::TextOrder> order;
};
constexpr auto record_schema(records::For<PdfBytesArguments>) {
  namespace r = records;
  return r::schema<PdfBytesArguments>(
      "struct PdfBytesArguments", r::Unknown::Ignore,
      r::required("bytes", &PdfBytesArguments::bytes, r::list(r::u8)),
      r::optional("order", &PdfBytesArguments::order,
                  r::text_enum<pdf_text::TextOrder>("enum TextOrder", "reading", "content"), r::Absent::Omit));
}

// ---- The table ------------------------------------------------------------------------

// What the commands reach outside themselves: the roaming folder and the
// storage lock (the process's in the program, a test's own in tests).
struct VatDeskSetting {
  RoamingFolder roaming = roaming_folder;
  StorageLock* lock = &storage_lock();
};

using CommandBody = void (*)(platform::CommandCall&, const VatDeskSetting&);

struct VatDeskCommand {
  program_kit::CommandEntry entry;
  CommandBody body = nullptr;
};

[[nodiscard]] std::span<const VatDeskCommand> vat_desk_commands();
[[nodiscard]] std::span<const program_kit::CommandEntry> vat_desk_command_entries();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::vat_desk
