#pragma once
// A sample template: a workbook the auditor prepared by hand, with sheets of
// credits, debits and cut-off entries, read into a statement paper's three
// sample lists. The selection workbook the planner exports is recognised and
// refused: that sample is adopted through its JSON packet.
//
//   auto paper = import_sample_template("/papers/sample.xlsx", current_paper_kind());
//   if (!paper) return reject(paper.error());   // WORKBOOK_READ_FAILED ...
//
// Nothing is written.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/workbook.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// The three lists a template holds, each in workbook order.
struct TemplateSamples {
  std::vector<SampleTransaction> credits;
  std::vector<SampleTransaction> debits;
  std::vector<SampleTransaction> cutoff;
};

// A cell's text as the template reads it: trimmed text, a number's decimal
// text, "true"/"false", a date-time cell's serial day number, empty otherwise.
[[nodiscard]] std::string template_cell_text(const import::workbook::Cell& cell);

// The amount text of a cell's text: spaces, non-breaking spaces and commas
// removed, read as an exact decimal and written without trailing zeros; "0"
// for anything else.
[[nodiscard]] std::string template_amount_text(std::string_view text);

// The lists of an opened workbook, or the refusal naming the kind.
[[nodiscard]] Result<TemplateSamples, errors::CommandError> read_template_samples(
    const import::workbook::Workbook& book, const StatementKindDescriptor& kind);

// The workbook of the file's bytes, opened by the name's extension.
[[nodiscard]] Result<import::workbook::Workbook, errors::CommandError> open_template_workbook(
    std::string_view file_name, std::span<const std::uint8_t> bytes);

// The starting paper of `kind` with the template's three lists.
[[nodiscard]] Result<Paper, errors::CommandError> import_sample_template(const std::filesystem::path& path,
                                                                         const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
