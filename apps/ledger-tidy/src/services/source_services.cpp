/*
 * Fills the table of source operations that the commands call through, and wraps a population read
 * from a book so that it can be shown, checked and exported. A book is opened, or inspected as a
 * legacy worksheet, and then given its source path; reading it under a layout yields a reading
 * that owns its population. The path belongs before that read, because the read copies it into a
 * signed population that has none. The display calls leave the population as it is, but writing
 * moves its rows out, so another write needs a fresh reading.
 */
#include "services/source_services.hpp"

#include <utility>

#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/amount_basis.hpp"
#include "ledvik/ledger_source/mapping/continuation_repeat.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"
#include "publication/export_pipeline.hpp"
#include "publication/export_view.hpp"
#include "ledvik/ledger_source/suggest/layout_suggestion.hpp"
#include "ledvik/ledger_source/suggest/source_layout.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

std::vector<SplitCode> split_codes_of(const std::vector<SplitCodeEntry>& entries) {
  std::vector<SplitCode> codes;
  codes.reserve(entries.size());
  for (const SplitCodeEntry& entry : entries) {
    SplitCode code{entry.account_code, {}};
    for (const NamedPostings& name : entry.names) code.names.push_back({name.name, name.postings});
    codes.push_back(std::move(code));
  }
  return codes;
}

// A population read from an opened book, as the commands see it. The
// population is owned here for as long as the command holds the reading.
class MappedPopulationReading final : public PopulationReading {
 public:
  explicit MappedPopulationReading(MappedPopulation population) : population_(std::move(population)) {}

  [[nodiscard]] LayoutReading reading() const override {
    LayoutReading out = reading_without_rows();
    // The keeps are positions in population_.rows, so each one is resolved to a copy of its row
    // here. A position past the end is skipped, not read.
    out.keeps_for_review.reserve(population_.keeps_for_review.size());
    for (std::size_t at : population_.keeps_for_review) {
      if (at < population_.rows.size()) out.keeps_for_review.push_back(population_.rows[at]);
    }
    out.blocked = population_.blocked;
    return out;
  }

  [[nodiscard]] LayoutReading preview_reading() const override {
    LayoutReading out = reading_without_rows();
    // Pointers stand in for the rows until review_keeps_shown has chosen, so a long population is
    // not copied just to be trimmed. The result must stay equal to reading() after
    // trim_for_preview, so a change to either trimming has to be made in both.
    std::vector<const ClassifiedRow*> keeps;
    keeps.reserve(population_.keeps_for_review.size());
    for (std::size_t at : population_.keeps_for_review) {
      if (at < population_.rows.size()) keeps.push_back(&population_.rows[at]);
    }
    out.keeps_for_review = review_keeps_shown(keeps);
    // The smaller of the two counts keeps the end iterator inside the list when there are fewer
    // blocked rows than the limit.
    const std::size_t blocked = std::min(population_.blocked.size(), kBlockedShown);
    out.blocked.assign(population_.blocked.begin(), population_.blocked.begin() + static_cast<std::ptrdiff_t>(blocked));
    return out;
  }

 private:
  // Everything of the reading but its keeps for review and blocked rows.
  [[nodiscard]] LayoutReading reading_without_rows() const {
    LayoutReading out;
    out.summary = population_.summary;
    out.still_needed = population_.still_needed;
    out.sample_keeps = population_.sample_keeps;
    out.amount_basis = population_.amount_basis;
    if (population_.signed_population) out.signed_amount_basis = population_.signed_population->signed_amount_basis;
    out.implied_amount_basis = population_.implied_amount_basis;
    out.amount_basis_stale = population_.amount_basis_stale;
    out.split_codes = split_codes_of(population_.split_codes);
    out.synthesised_accounts = population_.synthesised_accounts;
    out.accounts_without_controls = population_.accounts_without_controls;
    return out;
  }

 public:
  [[nodiscard]] const std::vector<ClassifiedRow>& rows() const override { return population_.rows; }

  [[nodiscard]] bool supports_confirmation() const override {
    // Blocked rows play no part here: a reading can support confirmation while
    // publication_readiness still asks for them to be resolved.
    return !population_.review_only && !population_.refusal;
  }

  [[nodiscard]] std::optional<std::string> publication_readiness() const override {
    return cleaned_ledger_readiness(export_view(population_));
  }

  // The rows are handed over to the export: a reading is written once.
  [[nodiscard]] Result<ExportReceipt, CommandError> write_cleaned_ledger(
      std::string_view source_path, std::string_view source_digest,
      const std::filesystem::path& workbook_path) override {
    // The view is taken while the population is still whole; only then are the rows moved into it.
    // They are gone even if the export fails, so a retry has to read the population again.
    ExportPopulation population = export_view(population_);
    population.rows = std::move(population_.rows);
    // These are positions in the rows just moved out, so they would point at nothing.
    population_.keeps_for_review.clear();
    static const ExportServices services = shared_evidence_services();
    LEDVIK_TRY(ExportResult written, export_cleaned_ledger(std::move(population), source_path, source_digest,
                                                           workbook_path.string(), services));
    return ExportReceipt{std::move(written.template_path), std::move(written.interchange_path),
                         std::move(written.summary)};
  }

 private:
  MappedPopulation population_;
};

// The records of a legacy worksheet stream: 16-bit type and length headers
// up to and including the end-of-file record.
std::uint64_t count_legacy_records(const std::vector<std::uint8_t>& bytes) {
  // Both header fields are little-endian. The bytes 09 04 06 00 give type 0x0409 and length 6, so
  // the next header is 10 bytes further on; 0A 00 gives the type that ends the count.
  constexpr std::uint16_t end_of_file = 0x000A;
  std::uint64_t records = 0;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto type = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2] | (bytes[at + 3] << 8));
    // A record is counted once its four header bytes are there, even if its body runs past the end
    // of the stream. Each step moves on by at least four bytes, so a zero length cannot stall the
    // loop.
    ++records;
    if (type == end_of_file) break;
    at += 4 + length;
  }
  return records;
}

std::optional<LegacyFacts> facts_of(const OpenedSource& book) {
  if (!book.legacy_inspection) return std::nullopt;
  const LegacyInspection& inspection = *book.legacy_inspection;
  LegacyFacts facts;
  facts.proof = inspection.proof;
  // Without a stop, the row stays 0 and the reason empty, so readers should look at the proof
  // first.
  if (inspection.proof_stop) {
    facts.stop_row = inspection.proof_stop->row;
    facts.stop_reason = inspection.proof_stop->reason;
  }
  facts.physical_rows = inspection.row_count;
  facts.physical_columns = inspection.column_count;
  facts.explicit_cells = inspection.cell_count;
  facts.records = inspection.bytes ? count_legacy_records(*inspection.bytes) : 0;
  facts.mapping_confirmed = false;
  return facts;
}

SourceServices build_program_services() {
  SourceServices s;
  s.open_source_book = [](std::span<const std::uint8_t> bytes, std::string_view name) {
    return open_source(bytes, name);
  };
  s.inspect_legacy_workbook = [](std::span<const std::uint8_t> bytes, std::string_view name) {
    return inspect_legacy_workbook(bytes, name);
  };
  s.record_source_path = [](OpenedSource& book, const std::string& path) {
    // The call gives back a whole book that replaces this one, so the book's own path is set after
    // it and holds for either kind of book.
    if (book.legacy_inspection) book = with_legacy_source_path(book, path);
    book.source_path = path;
  };
  s.legacy_facts = facts_of;
  s.read_mapped_population = [](const OpenedSource& book, const LayoutMapping& mapping,
                                const std::vector<FateOverride>& overrides) -> std::shared_ptr<PopulationReading> {
    MappedPopulation population = read_mapped_population(book, mapping, overrides);
    if (population.signed_population && population.signed_population->source_path.empty()) {
      population.signed_population->source_path = book.source_path;
    }
    return std::make_shared<MappedPopulationReading>(std::move(population));
  };
  s.suggest_layout = [](const OpenedSource& book, const SourceSheet& sheet,
                        const std::optional<std::string>& accounting_system) {
    // The hint is a view into the caller's string, which outlives this call; no accounting system
    // means no hint.
    std::optional<std::string_view> hint;
    if (accounting_system) hint = *accounting_system;
    return suggest_layout(book, sheet, hint);
  };
  s.header_row_roles = [](const RowView& row) { return assign_header_roles(row); };
  s.suggest_amount_basis = [](const SourceSheet& sheet, const LayoutMapping& mapping) {
    return suggest_amount_basis(sheet, mapping);
  };
  s.continuation_column_shift = continuation_column_shift;
  s.legacy_proof_mapping = [](const core::AlignmentProof& proof) { return mapping_from_alignment_proof(proof); };
  s.legacy_layout_matches = [](const core::AlignmentProof& proof, const LayoutMapping& mapping) {
    LayoutMapping implied = mapping_from_alignment_proof(proof);
    // A proof says nothing of the client or the year end, so both are taken from the layout under
    // test; otherwise a filled-in client name alone would make the comparison fail.
    implied.client_name = mapping.client_name;
    implied.year_end = mapping.year_end;
    return implied == mapping;
  };
  return s;
}

}  // namespace

const SourceServices& program_source_services() {
  // Built on first use and kept for the life of the program, so callers may hold the reference.
  static const SourceServices services = build_program_services();
  return services;
}

bool is_unproved_legacy(const SourceServices& services, const OpenedSource& book) {
  if (!book.inspection_only) return false;
  // With no legacy_facts entry in the table, an inspection-only book counts as unproved, which is
  // the cautious answer.
  std::optional<LegacyFacts> facts = services.legacy_facts ? services.legacy_facts(book) : std::nullopt;
  return !facts || !facts->proof;
}

// The plain way, for readings that do not override it: copy everything, then trim.
LayoutReading PopulationReading::preview_reading() const {
  LayoutReading out = reading();
  trim_for_preview(out);
  return out;
}

}  // namespace ledvik::ledger_tidy
