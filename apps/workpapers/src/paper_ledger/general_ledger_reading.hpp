#pragma once
// A general-ledger export read straight into a paper's postings, without the
// ledger tidy: the source opened and laid out as the ledger tidy would open
// it, and taken only when the ledger tidy would publish that reading as it
// stands. A ledger that still needs the user's layout decisions is refused
// with the ledger tidy's own readiness sentence, so the user cleans it there.
//
//   auto reading = read_paper_general_ledger(LedgerInput{"2025-02-28", "/in/gl.xlsx", {}, {}});
//   if (!reading) show(reading.error().message);     // GL_UNREADABLE, ...
//   reading->postings[0].account_code;
//
// Nothing is written, locked or kept between calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "balance/ledger_postings.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view gl_unreadable_code = "GL_UNREADABLE";
// The source name of a path without a usable last component, and of bytes
// that come without a name.
inline constexpr std::string_view unnamed_ledger_name = "general-ledger.xlsx";

struct PaperLedgerReading {
  std::string fingerprint;
  std::string sheet_name;
  std::uint32_t header_row = 0;
  std::vector<PaperLedgerPosting> postings;
};

constexpr auto record_schema(records::For<PaperLedgerReading>) {
  namespace r = records;
  using R = PaperLedgerReading;
  return r::schema<R>("struct PaperLedgerReading", r::Unknown::Ignore,
                      r::required("fingerprint", &R::fingerprint, r::text),
                      r::required("sheetName", &R::sheet_name, r::text),
                      r::required("headerRow", &R::header_row, r::u32),
                      r::required("postings", &R::postings, r::list(r::record<PaperLedgerPosting>)));
}

// The layout a source is read under: a legacy worksheet without its
// alignment proof gets its inspection layout ("Legacy worksheet", the header
// row of its first 80 rows), any other source the ledger tidy's suggestion;
// a blank year end becomes `year_end`.
[[nodiscard]] ledger_source::LayoutMapping paper_ledger_layout(const ledger_source::OpenedSource& source,
                                                               std::string_view year_end);

// What the page hands over: the paper's year end and the ledger, as a path
// (which wins) or as bytes with their name.
struct LedgerInput {
  std::string year_end;
  std::optional<std::string> path;  // the path's bytes as given
  std::optional<std::string> file_name;
  std::optional<std::vector<std::uint8_t>> bytes;
};

[[nodiscard]] Result<PaperLedgerReading, program_kit::CommandError> read_paper_general_ledger(
    const LedgerInput& input);

}  // namespace ledvik::workpapers
