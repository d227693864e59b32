/*
 * Turns procedure library text, embedded or supplied, into a validated library and then into a new
 * paper. Text is picked by kind number, validated for that kind, and its unconditional procedures
 * are copied into a paper with zero amounts. Embedded text passes through the same validation as
 * supplied text, so both fail with the same error.
 */
#include "library/builtin_libraries.hpp"

#include <array>
#include <string>
#include <utility>

#include "procedure_library_texts.inc"

namespace ledvik::workpapers {

namespace {

// The size counts one closing byte, which the view leaves out: 101 gives 100 characters. It must
// be at least 1, or the subtraction wraps. The view does not own the bytes.
std::string_view text_of(const unsigned char* bytes, std::size_t size_with_end) noexcept {
  return {reinterpret_cast<const char*>(bytes), size_with_end - 1};
}

// The one kind whose new paper starts with a PpePaperWork.
constexpr std::uint8_t ppe_kind_number = 7;

}  // namespace

std::string_view builtin_procedure_library_text(const StatementKindDescriptor& kind) noexcept {
  // Built once, on the first call. The position in this list is the kind number, so the order must
  // not change.
  static const std::array<std::string_view, 8> texts = {
      text_of(kProcedureLibrary0, sizeof kProcedureLibrary0), text_of(kProcedureLibrary1, sizeof kProcedureLibrary1),
      text_of(kProcedureLibrary2, sizeof kProcedureLibrary2), text_of(kProcedureLibrary3, sizeof kProcedureLibrary3),
      text_of(kProcedureLibrary4, sizeof kProcedureLibrary4), text_of(kProcedureLibrary5, sizeof kProcedureLibrary5),
      text_of(kProcedureLibrary6, sizeof kProcedureLibrary6), text_of(kProcedureLibrary7, sizeof kProcedureLibrary7),
  };
  // Numbers 0 to 7 pick their own text; 8 or more gets text 0, which keeps the index inside the
  // array.
  return texts[kind.kind_number < texts.size() ? kind.kind_number : 0];
}

Result<ValidatedLibrary, errors::CommandError> load_procedure_library_text(std::string_view text,
                                                                           const StatementKindDescriptor& kind) {
  auto library = validate_procedure_library(text, kind);
  if (!library) {
    // The validator's own reason is dropped; the caller learns only which kind of library was
    // expected.
    return fail(errors::CommandError("SAMPLE_JSON_READ_FAILED",
                                     "That file is not a Ledvik " + std::string(kind.library_noun) +
                                         " procedure library. Open a JSON exported from this program."));
  }
  return library;
}

Result<ValidatedLibrary, errors::CommandError> load_builtin_procedure_library(const StatementKindDescriptor& kind) {
  return load_procedure_library_text(builtin_procedure_library_text(kind), kind);
}

// Copies the catalogue's fields and turns its default applicability into the paper's starting
// choice. Fields not set here keep their defaults.
PaperProcedure catalogue_procedure_to_paper_procedure(const CatalogueProcedure& procedure) {
  PaperProcedure out;
  out.id = procedure.id;
  out.number = procedure.number;
  out.wording = procedure.wording;
  out.source = procedure.source;
  out.destination = procedure.destination;
  out.answer_mode = procedure.answer_mode;
  out.applicable = procedure.default_applicable;
  out.completeness = procedure.completeness;
  out.applicability = procedure.applicability;
  out.content_status = procedure.content_status;
  return out;
}

Result<Paper, errors::CommandError> default_paper_from_text(std::string_view text,
                                                            const StatementKindDescriptor& kind) {
  LEDVIK_TRY(ValidatedLibrary library, load_procedure_library_text(text, kind));
  Paper paper;
  paper.reference = std::string(kind.default_reference);
  paper.title = std::string(kind.default_title);
  for (const CatalogueProcedure& procedure : library.catalogue.procedures) {
    // A procedure with an applicability condition is left out of the new paper, not added as
    // inapplicable.
    if (!procedure.applicability) paper.procedures.push_back(catalogue_procedure_to_paper_procedure(procedure));
  }
  // Goes through pointers so that the paper's own six strings are set, not copies of them.
  for (std::string* amount : {&paper.recon.material_debits, &paper.recon.material_credits,
                              &paper.recon.non_material_debits, &paper.recon.non_material_credits,
                              &paper.recon.lead_sheet_total, &paper.recon.difference}) {
    *amount = "0";
  }
  // All amounts are "0", the difference included, so the reconciliation starts out agreed.
  paper.recon.agrees = true;
  paper.movement_percent = "10";
  paper.movement_of_pm_percent = "10";
  if (kind.kind_number == ppe_kind_number) paper.ppe = PpePaperWork{};
  paper.revision = 0;
  return paper;
}

Result<Paper, errors::CommandError> default_paper(const StatementKindDescriptor& kind) {
  return default_paper_from_text(builtin_procedure_library_text(kind), kind);
}

}  // namespace ledvik::workpapers
