// GCC 12 warns, wrongly, that the optional flag of an argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/command_table.hpp"

#include "commands/dispatch.hpp"

namespace ledvik::loan_book {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

// The table is built on the first call and lives until the program ends, so the returned span
// stays valid. Each row pairs the command's description with the function that starts it. The last
// text in a description is the reply's type on the page, so it must change together with what that
// function answers: fetch_rate_source says Uint8Array because its function resolves with raw
// bytes.
std::span<const LoanBookCommand> loan_book_commands() {
  static const std::vector<LoanBookCommand> table = {
      {command<NoArguments>("read_loan_store", RunsOn::BlockingPool, "LoanStoreTexts"), start_read_loan_store},
      {command<RevisionWriteArguments>("write_loan_store_if_revision", RunsOn::BlockingPool, "null"),
       start_write_if_revision},
      {command<RawArguments>("write_loan_store_backup", RunsOn::BlockingPool, "null"), start_write_backup},
      {command<RawArguments>("preserve_corrupt_loan_store", RunsOn::BlockingPool, "string"), start_preserve_corrupt},
      {command<NoArguments>("loan_store_location", RunsOn::BlockingPool, "string"), start_store_location},
      {command<UrlArguments>("open_external_url", RunsOn::BlockingPool, "null"), start_open_external_url},
      {command<SaveExportArguments>("save_export", RunsOn::BlockingPool, "string | null"), start_save_export},
      {command<SourceArguments>("fetch_rate_source", RunsOn::BlockingPool, "Uint8Array"), start_fetch_rate_source},
      {command<BytesArguments>("read_import_workbook", RunsOn::BlockingPool, "PageGrid"), start_read_workbook},
      {command<BytesArguments>("read_import_csv", RunsOn::BlockingPool, "PageGrid"), start_read_csv},
      {command<KindArguments>("pick_import_file", RunsOn::BlockingPool, "PickedFile | null"), start_pick_import_file},
      {command<BytesArguments>("read_pdf_text", RunsOn::BlockingPool, "PdfText"), start_read_pdf_text},
  };
  return table;
}

// A span needs its elements side by side, but in the table the entries alternate with function
// pointers, so they are copied once into a vector of their own, in table order.
std::span<const program_kit::CommandEntry> loan_book_command_entries() {
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const LoanBookCommand& c : loan_book_commands()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

// Only the entries go in, so giving a command another start function leaves this text unchanged.
std::string page_command_table() {
  return program_kit::page_command_module(loan_book_command_entries(), "LoanBookCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::loan_book
