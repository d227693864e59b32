// GCC 12 warns, wrongly, that the optional flag of an argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/command_table.hpp"

#include "commands/dispatch.hpp"

namespace ledvik::vat_desk {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

// Built on the first call and kept until the program ends, so the returned span stays valid. The
// RunsOn value in a row only describes the command: the thread is really chosen inside the start
// function beside it, so change the two together.
std::span<const VatDeskCommand> vat_desk_commands() {
  static const std::vector<VatDeskCommand> table = {
      {command<NoArguments>("load_vat_workbook", RunsOn::WindowThread, "LoadWorkbookReply"), start_load_workbook},
      {command<SaveWorkbookArguments>("save_vat_workbook", RunsOn::WindowThread, "string"), start_save_workbook},
      {command<NoArguments>("set_aside_vat_workbook", RunsOn::WindowThread, "string"), start_set_aside_workbook},
      {command<PickArguments>("pick_vat201_pdfs", RunsOn::BlockingPool, "PickedPdf[]"), start_pick_pdfs},
      {command<ExportArguments>("export_vat_workbook", RunsOn::BlockingPool, "string | null"), start_export_workbook},
      {command<PdfBytesArguments>("read_pdf_text", RunsOn::BlockingPool, "PdfText"), start_read_pdf_text},
      {command<NoArguments>("pick_statement_pdf", RunsOn::BlockingPool, "PickedPdf | null"), start_pick_statement_pdf},
  };
  return table;
}

std::span<const program_kit::CommandEntry> vat_desk_command_entries() {
  // A span needs the entries side by side, and in the table each one sits next to its body, so
  // they are copied out once in the same order.
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const VatDeskCommand& c : vat_desk_commands()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

// A test compares this text with the page's commandTable.ts, so a changed row or reply type also
// needs that file brought up to date.
std::string page_command_table() {
  return program_kit::page_command_module(vat_desk_command_entries(), "VatDeskCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::vat_desk
