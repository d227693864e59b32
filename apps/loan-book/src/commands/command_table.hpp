#pragma once
// The loan book's twelve commands, declared once: dispatch, the permission
// manifest and the page's command types (ui/src/generated/commandTable.ts)
// come from this table. Every failure is one plain text.
//
// The five store commands keep the loan store on disk; open_external_url
// opens one of the two published rate pages; save_export saves a report
// through the save dialog; read_import_workbook and read_import_csv give the
// ledger import's xls and CSV cells; fetch_rate_source downloads the Table 3
// PDF or the bank's rate page; pick_import_file chooses a file to import and
// read_pdf_text gives a PDF's text layer.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "rates/rate_sources.hpp"
#include "store/loan_store.hpp"

namespace ledvik::loan_book {

// ---- Argument records ------------------------------------------------------------

struct RevisionWriteArguments {
  std::uint64_t expected_revision = 0;
  std::string raw;
};
constexpr auto record_schema(records::For<RevisionWriteArguments>) {
  namespace r = records;
  using A = RevisionWriteArguments;
  return r::schema<A>("struct RevisionWriteArguments", r::Unknown::Ignore,
                      r::required("expectedRevision", &A::expected_revision, r::u64),
                      r::required("raw", &A::raw, r::text));
}

struct RawArguments {
  std::string raw;
};
constexpr auto record_schema(records::For<RawArguments>) {
  namespace r = records;
  return r::schema<RawArguments>("struct RawArguments", r::Unknown::Ignore,
                                 r::required("raw", &RawArguments::raw, r::text));
}

struct UrlArguments {
  std::string url;
};
constexpr auto record_schema(records::For<UrlArguments>) {
  namespace r = records;
  return r::schema<UrlArguments>("struct UrlArguments", r::Unknown::Ignore,
                                 r::required("url", &UrlArguments::url, r::text));
}

struct SaveExportArguments {
  std::string suggested_name;
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(records::For<SaveExportArguments>) {
  namespace r = records;
  using A = SaveExportArguments;
  return r::schema<A>("struct SaveExportArguments", r::Unknown::Ignore,
                      r::required("suggestedName", &A::suggested_name, r::text),
                      r::required("bytes", &A::bytes, r::list(r::u8)));
}

struct SourceArguments {
  std::string source;
};
constexpr auto record_schema(records::For<SourceArguments>) {
  namespace r = records;
  return r::schema<SourceArguments>("struct SourceArguments", r::Unknown::Ignore,
                                    r::required("source", &SourceArguments::source, r::text));
}

struct KindArguments {
  std::string kind;
};
constexpr auto record_schema(records::For<KindArguments>) {
  namespace r = records;
  return r::schema<KindArguments>("struct KindArguments", r::Unknown::Ignore,
                                  r::required("kind", &KindArguments::kind, r::text));
}

struct BytesArguments {
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(records::For<BytesArguments>) {
  namespace r = records;
  return r::schema<BytesArguments>("struct BytesArguments", r::Unknown::Ignore,
                                   r::required("bytes", &BytesArguments::bytes, r::list(r::u8)));
}

// ---- The table ------------------------------------------------------------------------

// What the commands reach outside themselves: the roaming folder, the
// desktop handler and the rate sources' addresses (the platform's and the
// build's in the program, stand-ins in tests).
struct LoanBookSetting {
  RoamingFolder roaming = roaming_folder;
  platform::DesktopHandler handler;
  RateSourceSettings rate_sources;
};

using CommandBody = void (*)(platform::CommandCall&, const LoanBookSetting&);

struct LoanBookCommand {
  program_kit::CommandEntry entry;
  CommandBody body = nullptr;
};

[[nodiscard]] std::span<const LoanBookCommand> loan_book_commands();
[[nodiscard]] std::span<const program_kit::CommandEntry> loan_book_command_entries();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::loan_book
