/*
 * Turns a ledger file or its bytes into postings in one pass: choose the source, open it, settle
 * its layout, map its rows, ask whether the result is ready, then build the reading. Each step
 * needs the one before, and the first failure ends the call. Failures leave under the one code
 * GL_UNREADABLE, so the message alone tells them apart.
 */
#include "paper_ledger/general_ledger_reading.hpp"

#include <filesystem>
#include <span>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/readiness/readiness.hpp"
#include "ledvik/ledger_source/suggest/source_layout.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {

namespace {

namespace ls = ledger_source;
using program_kit::CommandError;

CommandError unreadable(std::string message) { return CommandError{std::string(gl_unreadable_code), std::move(message)}; }

// The chosen source: its bytes and the name the reader is given.
struct ChosenSource {
  std::string bytes;
  std::string name;
};

// A path that fails is refused even when bytes were also given; there is no falling back to them.
Result<ChosenSource, CommandError> choose_source(const LedgerInput& input) {
  if (input.path) {
    const std::filesystem::path path(*input.path);
    // A file is read only as a regular file, and never beyond the largest
    // source the reader accepts.
    const std::uint64_t limit = import::SourceLimits{}.max_source_bytes;
    auto read = platform::read_regular_file(path, limit);
    if (!read) {
      if (read.error().kind == platform::ReadFailure::TooLarge) {
        return fail(unreadable(std::string(import::workbook_refusal_message(import::WorkbookRefusal::resource_limit))));
      }
      return fail(unreadable("The general ledger could not be read."));
    }
    std::string name = path.filename().string();
    // The name matters beyond display, because the reader goes by its extension: a CSV file that
    // falls back to this name is opened as a workbook.
    if (name.empty() || !text::is_valid_utf8(name)) name = std::string(unnamed_ledger_name);
    return ChosenSource{std::move(read).value(), std::move(name)};
  }
  if (input.bytes) {
    return ChosenSource{std::string(input.bytes->begin(), input.bytes->end()),
                        input.file_name ? *input.file_name : std::string(unnamed_ledger_name)};
  }
  return fail(unreadable("Choose a general ledger to read."));
}

bool is_blank(std::string_view text) { return text::trim_white_space(text).empty(); }

}  // namespace

ls::LayoutMapping paper_ledger_layout(const ls::OpenedSource& source, std::string_view year_end) {
  // Unproved means marked as legacy or for inspection, with no proof at hand; an inspection-only
  // source without a legacy inspection therefore counts too.
  const bool unproved_legacy = (source.legacy_inspection || source.inspection_only) &&
                               !(source.legacy_inspection && source.legacy_inspection->proof);
  // Stands in for the first sheet of a source that has none, where front() may not be called.
  static const ls::SourceSheet no_sheet;
  ls::LayoutMapping layout =
      unproved_legacy ? ls::legacy_default_layout(source.sheets.empty() ? no_sheet : source.sheets.front(), true)
                      : ls::suggest_source_layout(source);
  // A year end found in the source is kept, even when it differs from the paper's.
  if (is_blank(layout.year_end)) layout.year_end = std::string(year_end);
  return layout;
}

Result<PaperLedgerReading, CommandError> read_paper_general_ledger(const LedgerInput& input) {
  LEDVIK_TRY(ChosenSource chosen, choose_source(input));
  // The span views the chosen bytes, so `chosen` must stay in place while it is used.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(chosen.bytes.data()),
                                            chosen.bytes.size());
  auto opened = ls::read_source_bytes(bytes, chosen.name);
  if (!opened) return fail(unreadable(std::move(opened.error().message)));
  const ls::OpenedSource& source = *opened;

  const ls::LayoutMapping layout = paper_ledger_layout(source, input.year_end);
  const ls::MappedPopulation population = ls::read_mapped_population(source, layout, {});
  // A value here is the sentence saying what is lacking; no value means ready.
  if (auto gap = ls::cleaned_ledger_readiness(ls::readiness_facts(population))) {
    return fail(unreadable("This cleaned ledger is not ready to save yet. " + *gap));
  }
  // The fingerprint is taken from the source's bytes as given, not from the postings.
  return PaperLedgerReading{core::native_source_fingerprint(chosen.bytes).hex, layout.sheet_name, layout.header_row,
                            paper_ledger_postings(population.rows)};
}

}  // namespace ledvik::workpapers
