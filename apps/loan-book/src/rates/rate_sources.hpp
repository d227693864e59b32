#pragma once
// The published rate sources: the three addresses the build names, the
// download of the revenue authority's Table 3 PDF and of the bank's
// lending-rates page, and the choice of a file to import.
//
// The download is one bounded GET (20 s for the whole exchange, no
// redirects, no proxy, the built-in roots, a body of at most 4 MiB) whose
// answer is checked for what it must be: a PDF from the revenue authority,
// a page from the bank that is not a bot-protection challenge. It writes
// nothing; every failure is one text that says what to do instead.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/http/http_get.hpp"

// Build settings (CMake cache values), compared byte for byte.
#ifndef LEDVIK_LOAN_BOOK_PRIME_RATE_PAGE
#define LEDVIK_LOAN_BOOK_PRIME_RATE_PAGE "https://www.fnb.co.za/rates/LendingRates.html"
#endif
#ifndef LEDVIK_LOAN_BOOK_OFFICIAL_RATE_PAGE
#define LEDVIK_LOAN_BOOK_OFFICIAL_RATE_PAGE \
  "https://www.sars.gov.za/legal-counsel/legal-counsel-publications/tables-of-interest-rates/"
#endif
#ifndef LEDVIK_LOAN_BOOK_TABLE3_DOCUMENT
#define LEDVIK_LOAN_BOOK_TABLE3_DOCUMENT \
  "https://www.sars.gov.za/wp-content/uploads/Legal/Tables/LAPD-IntR-Tables-Table-3-Official-Rate-of-Interest.pdf"
#endif

namespace ledvik::loan_book {

// The bank's lending-rates page (downloaded and opened), the revenue
// authority's tables page (opened) and its Table 3 PDF (downloaded).
inline constexpr std::string_view prime_rate_page = LEDVIK_LOAN_BOOK_PRIME_RATE_PAGE;
inline constexpr std::string_view official_rate_page = LEDVIK_LOAN_BOOK_OFFICIAL_RATE_PAGE;
inline constexpr std::string_view table3_document = LEDVIK_LOAN_BOOK_TABLE3_DOCUMENT;

// The pages' copy of the three addresses (ui/shared/src/loan-model/rateAddresses.ts).
[[nodiscard]] std::string page_rate_addresses();

inline constexpr std::size_t rate_document_limit = std::size_t{4} * 1024 * 1024;

struct RateSourceSettings {
  std::string prime_address{prime_rate_page};
  std::string sars_address{table3_document};
  std::chrono::milliseconds deadline{20000};
  // Tests only: a PEM file of roots instead of the built-in ones.
  std::optional<std::string> test_root_file;
};

// The document's bytes for "sars" or "prime", or the text of the failure.
[[nodiscard]] Result<std::string, std::string> fetch_rate_source(std::string_view source,
                                                                 const RateSourceSettings& settings = {});

// Runs `download` on the blocking pool and waits for it; a job that ends
// without an answer gives "The download stopped: <reason>".
[[nodiscard]] Result<std::string, std::string> download_on_blocking_pool(
    const std::function<Result<std::string, std::string>()>& download);

// ---- Choosing a file to import ---------------------------------------------------

struct PickedFile {
  std::string name;  // the final path component, U+FFFD for bytes that are not UTF-8
  std::string bytes;
};

// The general-ledger export a loan's movements are imported from (xlsx, xls
// or csv) is read up to the import sources' own size limit.
inline constexpr std::size_t ledger_file_limit = std::size_t{50} * 1024 * 1024;

// The native open dialog for a kind of import file ("pdf": the "PDF"
// filter, files up to 4 MiB; "ledger": the spreadsheet filter, files up to
// 50 MiB); nothing when the user cancels.
[[nodiscard]] Result<std::optional<PickedFile>, std::string> pick_import_file(std::string_view kind);

}  // namespace ledvik::loan_book
