// The loan book's commands through the window's gate and the real
// dispatcher: the table and its generated page types, the rate pages, the
// report save with its dialog, and the ledger import's readers.

#include "commands/dispatch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "export/save_export.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"
#include "ledvik/platform/testing/https_server.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "testing/loan_book_fixtures.hpp"

namespace ledvik::loan_book {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_file_text;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::write_text;
using testing::LoanBookFixture;

// Spells bytes as the JSON array of decimal numbers that the calls below carry in `bytes`: {80,
// 75} gives "[80,75]" and an empty vector gives "[]". The comma goes before every element but the
// first, because JSON allows none at the end.
std::string byte_list(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
  return out + "]";
}

using LoanBookCommands = LoanBookFixture;

// The set comparison ignores the order of the rows and would hide a name listed twice; the size
// check at the end of the next test catches that.
TEST_F(LoanBookCommands, TheTableHoldsTheTwelveCommandsAndThePageTypesMatchIt) {
  std::set<std::string_view> names;
  for (const auto& c : loan_book_commands()) names.insert(c.entry.name);
  EXPECT_EQ(names, (std::set<std::string_view>{"read_loan_store", "write_loan_store_if_revision",
                                               "write_loan_store_backup", "preserve_corrupt_loan_store",
                                               "loan_store_location", "open_external_url", "save_export",
                                               "fetch_rate_source", "read_import_workbook", "read_import_csv",
                                               "pick_import_file", "read_pdf_text"}));
  // The page's types are a file in the source tree, compared as text with what the table generates
  // now. A changed table therefore fails here until the file is written anew; with the variable
  // set the write comes first, so the comparison after it reads the fresh text.
  const fs::path generated = fs::path(LEDVIK_SOURCE_DIR) / "apps/loan-book/ui/src/generated/commandTable.ts";
  if (std::getenv("LEDVIK_WRITE_GENERATED") != nullptr) write_text(generated, page_command_table());
  EXPECT_EQ(read_text(generated), page_command_table()) << "run with LEDVIK_WRITE_GENERATED=1 to write it anew";

  // Names match exactly; the permissions are allow-<name>.
  EXPECT_EQ(call("Read_loan_store").json, quoted("Command Read_loan_store not found"));
  // The identifier has hyphens where the command name has underscores:
  // write_loan_store_if_revision is granted as allow-write-loan-store-if-revision. Looking it up
  // in the built context also covers the step that hands the table to the program's configuration.
  const platform::AppConfig config = build_application_context();
  bool granted = false;
  for (const auto& p : config.permissions) granted = granted || p.identifier == "allow-write-loan-store-if-revision";
  EXPECT_TRUE(granted);
  // A missing argument is the kit's text, before any work.
  EXPECT_EQ(call("write_loan_store_if_revision", R"({"raw":"{}"})").json,
            quoted("command write_loan_store_if_revision missing required key expectedRevision"));
  // The refused call must not have reached the store, so no loans.json may exist after it.
  EXPECT_FALSE(fs::exists(data() / "loans.json"));
  // The rate download refuses another source before any network use.
  EXPECT_EQ(call("fetch_rate_source", R"({"source":"SARS"})").json,
            quoted("Choose SARS or prime; other download sources are not supported."));
  // The pages' copy of the rate addresses is the build's.
  const fs::path addresses = fs::path(LEDVIK_SOURCE_DIR) / "ui/shared/src/loan-model/rateAddresses.ts";
  // The same variable renews this file too, so one run brings both generated files up to date.
  if (std::getenv("LEDVIK_WRITE_GENERATED") != nullptr) write_text(addresses, page_rate_addresses());
  EXPECT_EQ(read_text(addresses), page_rate_addresses()) << "run with LEDVIK_WRITE_GENERATED=1 to write it anew";
}

// Every row's body is built: with arguments of the right form each call
// reaches its body, which answers or refuses in its own words (a dialog is
// refused by the stand-in shell, an address and a source by the body, before
// anything is opened or downloaded), never that it is not available.
TEST_F(LoanBookCommands, EveryRowReachesItsBuiltBody) {
  // Well formed means only that the arguments can be read. Several values are chosen so that the
  // body turns them down, such as the source "elsewhere", the kind "csv" and three bytes that are
  // no workbook; that keeps the test away from the network and the desktop. A new command needs an
  // entry here.
  const std::map<std::string_view, std::string> well_formed = {
      {"read_loan_store", "{}"},
      {"write_loan_store_if_revision", R"({"expectedRevision":7,"raw":"{}"})"},
      {"write_loan_store_backup", R"({"raw":"{}"})"},
      {"preserve_corrupt_loan_store", R"({"raw":"{"})"},
      {"loan_store_location", "{}"},
      {"open_external_url", R"({"url":"https://example.com/"})"},
      {"save_export", R"({"suggestedName":"book.xlsx","bytes":[80,75]})"},
      {"fetch_rate_source", R"({"source":"elsewhere"})"},
      {"read_import_workbook", R"({"bytes":[1,2,3]})"},
      {"read_import_csv", R"({"bytes":[97,44,98]})"},
      {"pick_import_file", R"({"kind":"csv"})"},
      {"read_pdf_text", R"({"bytes":[1,2,3]})"},
  };
  for (const auto& c : loan_book_commands()) {
    const std::string name(c.entry.name);
    SCOPED_TRACE(name);
    const auto args = well_formed.find(c.entry.name);
    // This must stop the test, not just record a failure, because the next line dereferences the
    // iterator.
    ASSERT_NE(args, well_formed.end());
    const auto answer = call(name, args->second);
    EXPECT_FALSE(program_kit::test_support::is_not_available(answer.json)) << answer.json;
    // The arguments were read: the answer is the body's.
    EXPECT_FALSE(answer.json.starts_with("\"command ") || answer.json.starts_with("\"invalid args")) << answer.json;
  }
  // Every row was found in the map above, so equal sizes also rule out an entry for a command that
  // is gone and a name that the table holds twice.
  EXPECT_EQ(well_formed.size(), loan_book_commands().size());
}

// A small shell script stands in for the desktop's handler. It appends its first argument to a
// file named after itself plus ".urls" and exits with OPENER_STATUS, or with 0 when that is unset.
// It writes no line break, so a second start would show up as the address doubled.
TEST_F(LoanBookCommands, OnlyTheTwoRatePagesOpenAndTheHandlersStatusIsReported) {
  const fs::path opener = temp.path() / "opener";
  write_text(opener, "#!/bin/sh\nprintf '%s' \"$1\" >> \"$0.urls\"\nexit \"${OPENER_STATUS:-0}\"\n");
  ::chmod(opener.c_str(), 0755);
  // Without this line the call would go to the handler the fixture's setting names, and the script
  // would record nothing.
  setting.handler.program = opener.string();

  for (const std::string_view url : {prime_rate_page, official_rate_page}) {
    SCOPED_TRACE(url);
    // The script appends, so the file of the previous round has to go; otherwise the second page's
    // address would follow the first one in it.
    std::filesystem::remove(temp.path() / "opener.urls");
    auto opened = call("open_external_url", R"({"url":)" + quoted(url) + "}");
    EXPECT_TRUE(opened.ok) << opened.json;
    // The file is read directly after the answer, with no waiting or retrying. That holds only
    // while the command answers after the handler has ended.
    EXPECT_EQ(read_text(temp.path() / "opener.urls"), url) << "the command waits for the handler";
  }
  // Cleared so that the existence check after the loop speaks for the refused addresses alone.
  std::filesystem::remove(temp.path() / "opener.urls");
  const std::string refusal = quoted("Ledvik will only open the published SARS or FNB rate source.");
  // Near misses, since the address must match to the last character: a slash added at the end,
  // http in place of https (`substr(5)` drops the five letters of "https" and "http" goes in front
  // of the rest), and another host.
  for (const std::string& url : {std::string(prime_rate_page) + "/", "http" + std::string(prime_rate_page).substr(5),
                                  std::string("https://example.com/rates/LendingRates.html")}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(call("open_external_url", R"({"url":)" + quoted(url) + "}").json, refusal);
  }
  EXPECT_FALSE(fs::exists(temp.path() / "opener.urls")) << "nothing is started for a refused address";

  // The script inherits this variable and exits with 4, and that number has to turn up in the text
  // the user sees.
  ScopedVariable status("OPENER_STATUS", "4");
  EXPECT_EQ(call("open_external_url", R"({"url":)" + quoted(prime_rate_page) + "}").json,
            quoted("Could not open the browser. Launcher " + opener.string() + " failed with 4"));
}

// Each row pins one rule. In the first, the colon and the space after it collapse to one space,
// the slash becomes another, and XLSX is lower-cased. "abcdef" has six letters, one too many for
// an extension, so that name stays as it is. ".pdf" has nothing before the dot and gets the
// default name. The no-break space (C2 A0) counts as white space, while an extension with an
// accented letter is not ASCII and is left in the name.
TEST(ReportName, CleaningTheSuggestedName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Year-end pack: 2026/02.XLSX", "Year-end pack 2026 02.xlsx"},
      {"Loan.abcdef", "Loan.abcdef"},
      {".pdf", "Loan Book report.pdf"},
      {"  a\t\tb \x7f c  ", "a b c"},
      {"", "Loan Book report"},
      {"|<>?*", "Loan Book report"},
      {"Acme \xC2\xA0 loan .PDF", "Acme loan.pdf"},
      {"caf\xC3\xA9.x\xC3\xA9", "caf\xC3\xA9.x\xC3\xA9"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(clean_report_name(in), out);
  }
  // The filter depends on the extension alone; a name with any other extension gets no filter.
  EXPECT_EQ(report_save_options("a.xlsx").filters.at(0).name, "Excel");
  EXPECT_EQ(report_save_options("a.pdf").filters.at(0).name, "PDF");
  EXPECT_TRUE(report_save_options("a.csv").filters.empty());
}

// The downloaded source reaches the page as its own bytes, raw (a
// Uint8Array there), never as a list of numbers: every byte value survives.
TEST_F(LoanBookCommands, TheDownloadedSourceArrivesAsItsRawBytes) {
  // A short PDF header of 9 bytes, then each value from 0 to 255 once, 265 bytes in all. Zero
  // bytes and bytes that are not valid UTF-8 are among them, so a path that treats the document as
  // text would change it.
  std::string document = "%PDF-1.4\n";
  for (int b = 0; b < 256; ++b) document += static_cast<char>(b);
  platform::testing::HttpsServer server([&](platform::testing::HttpsConnection& c, const std::string&) {
    c.send(platform::testing::http_response(200, document));
  });
  // Both addresses point at the local server, and the server's own root file lets the download
  // accept its certificate. The deadline bounds the wait if the server never answers.
  setting.rate_sources.sars_address = server.url("/table-3.pdf");
  setting.rate_sources.prime_address = server.url("/prime.html");
  setting.rate_sources.test_root_file = server.root_file();
  setting.rate_sources.deadline = std::chrono::seconds(10);
  // The source name is lower case here; the first test shows that "SARS" is refused.
  const auto fetched = call("fetch_rate_source", R"({"source":"sars"})");
  ASSERT_TRUE(fetched.ok) << fetched.json;
  EXPECT_EQ(fetched.bytes, document);
  // The empty path "[]" says that the bytes are the whole answer, not a field within it, and one
  // run covers the full length.
  EXPECT_EQ(fetched.runs, (std::vector<platform::ByteRun>{{"[]", document.size()}}));
  // 37,80,68,70 is how "%PDF" would read if the bytes had been spelled out as numbers.
  EXPECT_EQ(fetched.json.find("37,80,68,70"), std::string::npos) << "no list of numbers";
}

// Each round has its own script file and log, both named from `round_`, so `log()` shows only the
// dialogs of the current round. Call `next()` before `script()` when a test needs another answer;
// the other order would prepare the answer in the old round and leave `log()` looking at a new,
// unused name.
class ReportSave : public LoanBookFixture {
 protected:
  // The scripted dialog answers `answer` (a path or null).
  void script(const std::string& answer) {
    // The script is a JSON array, here with a single answer, so `answer` must itself be valid
    // JSON: a quoted path or null.
    write_text(script_path(), "[" + answer + "]");
    // `emplace` destroys the previous variable object before it makes the new one, so two of them
    // never overlap.
    variable_.emplace("LEDVIK_DIALOG_SCRIPT", script_path().string());
  }
  [[nodiscard]] fs::path script_path() const { return temp.path() / ("dialog-" + std::to_string(round_) + ".json"); }
  [[nodiscard]] std::string log() const { return read_text(script_path().string() + ".log"); }
  void next() { ++round_; }

 private:
  int round_ = 0;
  std::optional<ScopedVariable> variable_;
};

// The folders "out" and "deep" are not made here, so a successful save also shows that the write
// creates missing parents.
TEST_F(ReportSave, ProposesTheCleanedNameWithTheFilterAndWritesTheFileWhole) {
  const fs::path chosen = temp.path() / "out" / "deep" / "pack.xlsx";
  script(quoted(chosen.string()));
  auto saved = call("save_export", R"({"suggestedName":"Year-end pack: 2026/02.XLSX","bytes":[80,75,3,4]})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, quoted(chosen.string()));
  // 80, 75, 3, 4 are the bytes "PK\x03\x04"; they must reach the file unchanged.
  EXPECT_EQ(read_file_text(chosen), std::string("PK\x03\x04", 4));
  EXPECT_NE(log().find(R"("title":"Save the Loan Book report")"), std::string::npos) << log();
  EXPECT_NE(log().find("Year-end pack 2026 02.xlsx"), std::string::npos) << log();
  EXPECT_NE(log().find(R"({"extensions":["xlsx"],"name":"Excel"})"), std::string::npos) << log();

  // A cancel answers null and writes nothing.
  next();
  script("null");
  EXPECT_EQ(call("save_export", R"({"suggestedName":"x.pdf","bytes":[1]})").json, "null");

  // A location that is not a plain file path.
  next();
  // The dialog hands this path over as a normal choice, so the refusal comes from the check in
  // `save_report` that the path is absolute.
  script(quoted("relative/pack.xlsx"));
  EXPECT_EQ(call("save_export", R"({"suggestedName":"x.pdf","bytes":[1]})").json,
            quoted("That save location cannot be used. Nothing was saved."));
  // Looked up from the working directory, which is where a relative path would have been written.
  EXPECT_FALSE(fs::exists("relative"));
}

// The picked file's bytes travel beside the JSON value, not inside it: `bytes` is null in the text
// and the run says where the raw bytes belong.
TEST_F(ReportSave, ALedgerExportIsChosenThroughTheSpreadsheetFilterAndReadWhole) {
  const fs::path chosen = temp.path() / "gl" / "loan account.csv";
  write_text(chosen, "Date,Debit\n2026-03-01,5\n");
  script(quoted(chosen.string()));
  auto picked = call("pick_import_file", R"({"kind":"ledger"})");
  ASSERT_TRUE(picked.ok) << picked.json;
  // The name in the value, the file's bytes raw at its `bytes`.
  EXPECT_EQ(picked.json, R"({"name":"loan account.csv","bytes":null})");
  EXPECT_EQ(picked.bytes, "Date,Debit\n2026-03-01,5\n");
  // The length is 11 bytes for the heading line and 13 for the data line, line breaks included, 24
  // together.
  EXPECT_EQ(picked.runs, (std::vector<platform::ByteRun>{{R"(["bytes"])", 24}}));
  EXPECT_NE(log().find(R"({"extensions":["xlsx","xls","csv"],"name":"Spreadsheets"})"), std::string::npos) << log();

  // A cancel answers null; a path that names no file is refused with the ledger's text.
  next();
  script("null");
  EXPECT_EQ(call("pick_import_file", R"({"kind":"ledger"})").json, "null");
  next();
  script(quoted((temp.path() / "missing.xlsx").string()));
  EXPECT_EQ(call("pick_import_file", R"({"kind":"ledger"})").json, quoted("That workbook could not be read."));
}

TEST_F(ReportSave, EmptyBytesFailBeforeAnyDialogAndAFailedWriteLeavesTheOldFileWhole) {
  // An answer lies ready for the dialog, so the empty log means that it was never asked for, not
  // that the script had run out.
  script(quoted((temp.path() / "never.pdf").string()));
  EXPECT_EQ(call("save_export", R"({"suggestedName":"x.pdf","bytes":[]})").json,
            quoted("That report produced no data. Nothing was saved."));
  EXPECT_EQ(log(), "") << "no dialog was shown";

  // The write cannot replace what is at the chosen path (a folder holding
  // the old report, which even root cannot rename over): it stays whole.
  next();
  const fs::path chosen = temp.path() / "out" / "pack.xlsx";
  write_text(chosen / "old.xlsx", "old report");
  script(quoted(chosen.string()));
  auto failed = call("save_export", R"({"suggestedName":"pack.xlsx","bytes":[1,2,3]})");
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.json.starts_with("\"Cannot write file: ")) << failed.json;
  EXPECT_EQ(read_file_text(chosen / "old.xlsx"), "old report");
  // Counts what lies beside the chosen folder: each comparison adds 1 for another entry and 0 for
  // the folder itself.
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(chosen.parent_path())) left += entry.path() != chosen;
  EXPECT_EQ(left, 0u) << "no temporary file is left beside it";
}

// The same ledger is read from both workbook formats and must give the same grid, so a difference
// points to one of the two readers.
TEST_F(LoanBookCommands, TheImportReadersAnswerThePageGridOrTheReadersSentence) {
  const auto xls = import::testing::workbook_fixture("libreoffice_ledger.xls");
  const auto xlsx = import::testing::workbook_fixture("libreoffice_ledger.xlsx");
  auto from_xls = call("read_import_workbook", R"({"bytes":)" + byte_list(xls) + "}");
  auto from_xlsx = call("read_import_workbook", R"({"bytes":)" + byte_list(xlsx) + "}");
  ASSERT_TRUE(from_xls.ok) << from_xls.json;
  // The same cells but one: LibreOffice wrote 2468.195 to the xlsx where
  // the xls keeps the whole double 2468.1949999999997.
  const std::string xls_form = R"("2468.1949999999997","number":2468.1949999999997)";
  std::string aligned = from_xls.json;
  // Stops here if the number is missing, since `replace` at `npos` would throw instead of failing
  // with a clear message.
  ASSERT_NE(aligned.find(xls_form), std::string::npos);
  aligned.replace(aligned.find(xls_form), xls_form.size(), R"("2468.195","number":2468.195)");
  EXPECT_EQ(aligned, from_xlsx.json);
  // Rows and columns count from 1. A date cell carries both its written form and its serial
  // number, 45382 for 2024-03-31.
  EXPECT_NE(from_xls.json.find(R"({"row":2,"column":1,"text":"2024-03-31","number":45382.0})"), std::string::npos);

  // The quotes keep the comma of "1,234.50" inside one field. The CSV reader hands the text on as
  // written and leaves `number` null, unlike the workbook reader above.
  const std::string csv = "Date,Amount\n2024-03-31,\"1,234.50\"\n";
  auto grid = call("read_import_csv", R"({"bytes":)" + byte_list({csv.begin(), csv.end()}) + "}");
  ASSERT_TRUE(grid.ok) << grid.json;
  EXPECT_NE(grid.json.find(R"({"row":2,"column":2,"text":"1,234.50","number":null})"), std::string::npos);

  // The quote opened before b is never closed, so the field runs to the end of the input.
  const std::string bad = "a,\"b\nc";
  auto refused = call("read_import_csv", R"({"bytes":)" + byte_list({bad.begin(), bad.end()}) + "}");
  EXPECT_FALSE(refused.ok);
  // The expected sentence is taken from the reader itself, so the test holds that the command
  // passes the reader's error on, without fixing its wording here.
  auto expected = import::read_literal_csv(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()), import::SourceLimits{});
  ASSERT_FALSE(expected);
  EXPECT_EQ(refused.json, quoted(import::csv_error_message(expected.error())));
}

TEST_F(LoanBookCommands, PdfTextAnswersTheWordsOrTheReadersSentence) {
  const std::string bytes =
      read_text(fs::path(LEDVIK_SOURCE_DIR) / "libs/pdf-text/src/pdf_text/fuzz-corpus/read_pdf_text/two-lines.pdf");
  ASSERT_FALSE(bytes.empty());
  auto read = call("read_pdf_text", R"({"bytes":)" + byte_list({bytes.begin(), bytes.end()}) + "}");
  ASSERT_TRUE(read.ok) << read.json;
  // The closing brace is part of the search so that a longer number starting with the same digits
  // cannot match.
  EXPECT_NE(read.json.find(R"("sizeBytes":)" + std::to_string(bytes.size()) + "}"), std::string::npos) << read.json;
  EXPECT_NE(read.json.find(R"("endsLine":true)"), std::string::npos) << read.json;
  // These four bytes are just "%PDF", a beginning with no document behind it.
  EXPECT_EQ(call("read_pdf_text", R"({"bytes":[37,80,68,70]})").json, quoted("Invalid PDF structure."));
  EXPECT_EQ(call("pick_import_file", R"({"kind":"csv"})").json, quoted("Ledvik cannot import a file of kind \"csv\"."));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::loan_book
