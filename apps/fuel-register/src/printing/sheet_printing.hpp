#pragma once
// Turning a printable sheet (an HTML document the page builds) into paper:
// the HTML is written to the prints folder of the data folder and either
// opened as it is or printed to a PDF by a headless browser and that opened.
//
//   LEDVIK_TRY(std::string pdf, render_sheet_pdf(data_dir, html, "BOER-TA1-2026-W28", print_settings()));
//
// Files are named from the suggested name (`sheet_file_name`); a later print
// of the same name overwrites the earlier files, and nothing here deletes
// them. The browser's throw-away profile `.render-profile` lives only while
// one render runs.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::fuel_register {

inline constexpr std::string_view prints_folder_name = "prints";
inline constexpr std::string_view render_profile_name = ".render-profile";
inline constexpr std::string_view default_print_stem = "diesel-week-sheet";

// What printing reaches outside itself: the program that opens a finished
// file, and the waits for a browser (how long it may run, how long its PDF
// may take to appear, and how often both are checked). Tests shorten them.
struct PrintSettings {
  platform::DesktopHandler handler;
  std::chrono::milliseconds finish_limit{60'000};
  std::chrono::milliseconds appear_limit{15'000};
  std::chrono::milliseconds poll{150};
};

// The process's settings, read by the printing commands.
[[nodiscard]] PrintSettings& print_settings();

// The file stem from a suggested name: the characters a file name cannot
// hold become spaces, white space collapses to single spaces, an ending of
// exactly ".<extension>" in lower or upper case goes, and an empty result is
// `fallback` ("diesel-week-sheet" for the sheets). Also names the JSON
// backup's and the evidence workbook's files.
[[nodiscard]] std::string sanitise_file_stem(std::string_view suggested_name, std::string_view extension,
                                             std::string_view fallback = default_print_stem);
// The stem with ".<extension>" appended.
[[nodiscard]] std::string sheet_file_name(std::string_view suggested_name, std::string_view extension);

// The browsers tried in order: `LEDVIK_PDF_BROWSER` alone when it is set and
// not blank, otherwise Edge, Chrome and then Chromium by name on the search path.
[[nodiscard]] std::vector<std::string> pdf_browser_candidates();
// The address a browser is given for a local file, not percent-encoded.
[[nodiscard]] std::string print_file_url(const std::filesystem::path& file);
// The browser's arguments ("--no-sandbox" added when this process runs as root).
[[nodiscard]] std::vector<std::string> pdf_browser_arguments(const std::filesystem::path& profile,
                                                             const std::filesystem::path& pdf,
                                                             const std::filesystem::path& html);

// What was at the PDF path before a browser started: its last-write time
// when a file was still there.
using PdfBefore = std::optional<std::filesystem::file_time_type>;
// Waits for a PDF newer than `before` at `pdf` that begins "%PDF-" and whose
// size is above 0 and the same at two polls in a row.
[[nodiscard]] bool wait_for_new_pdf(const std::filesystem::path& pdf, const PdfBefore& before,
                                    const PrintSettings& settings);

// What the two print commands answer when their work stops without a
// result (a worker that dies), in place of a generic text.
inline constexpr std::string_view render_stopped_message = "The sheet PDF render stopped unexpectedly.";
inline constexpr std::string_view open_print_stopped_message = "Opening the print file stopped unexpectedly.";

// Runs `work` on the blocking pool: its result, or `stopped` as the error
// when the worker stops without one.
template <class Work>
[[nodiscard]] Result<std::string> print_work_or_stopped(Work&& work, std::string_view stopped) {
  return program_kit::on_blocking_pool_or(std::forward<Work>(work), Result<std::string>(fail(std::string(stopped))));
}

// The PDF's path; its work runs on the blocking pool (see print_work_or_stopped).
[[nodiscard]] Result<std::string> render_sheet_pdf(const std::filesystem::path& data_dir, std::string_view html,
                                                   std::string_view suggested_name, const PrintSettings& settings);
// The print file's path; its work runs on the blocking pool.
[[nodiscard]] Result<std::string> open_sheet_print_html(const std::filesystem::path& data_dir, std::string_view html,
                                                        std::string_view suggested_name,
                                                        const PrintSettings& settings);
// nullopt when the user cancels the save dialog.
[[nodiscard]] Result<std::optional<std::string>> save_sheet_print_html(std::string_view html,
                                                                       std::string_view suggested_name,
                                                                       const PrintSettings& settings);

// "Print HTML was empty." when only white space was given.
[[nodiscard]] Result<void> check_print_html(std::string_view html);

}  // namespace ledvik::fuel_register
