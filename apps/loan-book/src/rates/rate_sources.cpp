/*
 * Fetches the published rate documents, reads import files picked by the user, and turns each
 * refusal into a text the page can show. A download picks its address by source name, makes one
 * GET and passes the answer through checks in a fixed order: transport, status, size, then
 * content. The blocking-pool wrapper runs such a download elsewhere and turns an exception into
 * the same kind of failure. Picking a file is a separate path that ends in a name and raw bytes.
 */
#include "rates/rate_sources.hpp"

#include <exception>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::loan_book {

namespace fs = std::filesystem;

// Each address goes through `json_quote`, so a quote or backslash in a build setting still gives a
// valid string literal in the generated module.
std::string page_rate_addresses() {
  return "// Generated from the loan book's build settings by its native core\n"
         "// (apps/loan-book/src/rates/rate_sources.cpp); a test checks that the two agree.\n\n"
         "/** The bank's published lending-rates page. */\n"
         "export const bankRatePage = " + platform::json_quote(prime_rate_page) + ";\n"
         "/** The revenue authority's page of tables of interest rates. */\n"
         "export const sarsTablesPage = " + platform::json_quote(official_rate_page) + ";\n"
         "/** The revenue authority's Table 3 (official rate of interest) PDF. */\n"
         "export const sarsTable3Document = " + platform::json_quote(table3_document) + ";\n";
}

namespace {

// Ends in a space because the cause is appended directly, as in "... manually. HTTP status 403
// from <address>".
const std::string download_failed = "Could not download the rate source. Import the PDF or enter prime changes manually. ";

// One marker anywhere in the body is enough. The markers must stay in lower case, since they are
// sought in a lowered copy: "Aperture.JS" is found as "aperture.js".
bool is_captcha_page(std::string_view body) {
  std::string lower(body);
  // Only ASCII letters are folded, so the result does not depend on the locale and UTF-8 bytes
  // stay as they are.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view marker : {"hcaptcha", "bot manager", "aperture.js"}) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Source names are matched exactly, so "SARS" or "sars " is refused before anything connects.
Result<std::string, std::string> fetch_rate_source(std::string_view source, const RateSourceSettings& settings) {
  const bool prime = source == "prime";
  if (!prime && source != "sars") {
    return fail(std::string("Choose SARS or prime; other download sources are not supported."));
  }
  const std::string& address = prime ? settings.prime_address : settings.sars_address;
  platform::HttpGetSettings get;
  get.overall_timeout = settings.deadline;
  // A redirect is handed back as the answer itself, so a 302 ends in the not-200 branch below.
  get.redirect_limit = 0;
  get.body_limit = rate_document_limit;
  get.headers = {"Cache-Control: no-cache"};
  get.test_root_file = settings.test_root_file;
  auto answer = platform::http_get(address, get);
  if (!answer) return fail(download_failed + answer.error());
  // Must come before the test for 200: a 403 or 503 is reported here with its address, while a 302
  // or 204 falls through to the source's own advice.
  if (answer->status >= 400) return fail(download_failed + platform::http_status_text(address, answer->status));
  if (answer->status != 200) {
    if (prime) {
      return fail(std::string(
          "The bank did not serve the rate table (it may have asked for a captcha). Open the bank page and paste "
          "the history, or enter prime below."));
    }
    return fail("The rate source did not return the published document (HTTP " + std::to_string(answer->status) +
                "). Import the original SARS PDF.");
  }
  // Judged before the content, because a body over the limit can still begin with "%PDF". Exactly
  // 4 MiB is accepted.
  if (answer->body_over_limit || answer->body.empty()) {
    return fail(std::string("The rate document is empty or exceeds 4 MB."));
  }
  if (!prime && !answer->body.starts_with("%PDF")) {
    return fail(std::string("SARS did not return Table 3 as a PDF. Import the original PDF from the SARS tables page."));
  }
  // A challenge can arrive with status 200, so only its text tells it from the rate page.
  if (prime && is_captcha_page(answer->body)) {
    return fail(std::string(
        "The bank asked for a captcha instead of the rate table. Open the bank page in your browser and paste the "
        "dated history, or enter prime below."));
  }
  return std::move(answer->body);
}

// A failure that `download` returns passes through unchanged; only an exception gains the "The
// download stopped: " prefix.
Result<std::string, std::string> download_on_blocking_pool(
    const std::function<Result<std::string, std::string>()>& download) {
  try {
    return platform::run_blocking(download);
  } catch (const std::exception& stopped) {
    return fail("The download stopped: " + std::string(stopped.what()));
  } catch (...) {
    return fail(std::string("The download stopped: the download job ended without an answer."));
  }
}

// ---- Choosing a file to import ---------------------------------------------------

namespace {

// What each kind of import file is chosen as: the dialog, the size it may
// have and the texts of its refusals.
struct ImportKind {
  // The views point at string literals, which outlive the returned struct; text built at run time
  // would dangle here.
  std::string_view title;
  platform::DialogFilter filter;
  std::uint64_t limit;
  std::string_view too_large;
  std::string_view unreadable;
  std::string_view fallback_name;
};

std::optional<ImportKind> import_kind(std::string_view kind) {
  if (kind == "pdf") {
    return ImportKind{"Choose the SARS Table 3 PDF", {"PDF", {"pdf"}}, rate_document_limit,
                      "Choose the original SARS Table 3 PDF, up to 4 MB.", "The PDF could not be read.", "Table 3.pdf"};
  }
  if (kind == "ledger") {
    return ImportKind{"Choose the general-ledger export for this loan", {"Spreadsheets", {"xlsx", "xls", "csv"}},
                      ledger_file_limit, "Choose a ledger export of up to 50 MB.", "That workbook could not be read.",
                      "ledger.xlsx"};
  }
  return std::nullopt;
}

}  // namespace

// Has three outcomes: a failure text, an empty optional for a cancelled dialog, or the file. The
// content is not checked against the kind.
Result<std::optional<PickedFile>, std::string> pick_import_file(std::string_view kind) {
  const std::optional<ImportKind> chosen_kind = import_kind(kind);
  if (!chosen_kind) return fail("Ledvik cannot import a file of kind \"" + std::string(kind) + "\".");
  platform::OpenDialogOptions options;
  options.title = std::string(chosen_kind->title);
  options.filters = {chosen_kind->filter};
  auto chosen = platform::open_dialog(options);
  if (!chosen) return fail(std::move(chosen.error()));
  // No selection and an empty list both count as cancelling, which is not a failure.
  if (!*chosen || (*chosen)->empty()) return std::optional<PickedFile>{};
  const fs::path& path = (*chosen)->front();
  if (path.empty() || !path.is_absolute()) return fail(std::string("That file path could not be read."));
  auto bytes = platform::read_user_file(path, chosen_kind->limit);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::TooLarge) return fail(std::string(chosen_kind->too_large));
    return fail(std::string(chosen_kind->unreadable));
  }
  // A path may have no final component, hence the fallback name; broken UTF-8 is replaced in the
  // name only, never in the bytes.
  const std::string name = path.filename().string();
  return std::optional<PickedFile>{PickedFile{
      name.empty() ? std::string(chosen_kind->fallback_name) : text::with_broken_utf8_replaced(name), std::move(*bytes)}};
}

}  // namespace ledvik::loan_book
