#pragma once
// The built-in procedure library of each statement kind, and the paper a new
// statement paper starts as. The eight texts are embedded in the program
// (src/library/builtin/*.json) and each validates in its own window only.
//
//   LEDVIK_TRY(ValidatedLibrary library, load_builtin_procedure_library(kind));
//   LEDVIK_TRY(Paper paper, default_paper(kind));  // its procedures: those without applicability

#include <string_view>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "library/procedure_library.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// The kind's built-in library text, as embedded.
[[nodiscard]] std::string_view builtin_procedure_library_text(const StatementKindDescriptor& kind) noexcept;

// The kind's built-in library, validated in the kind's own window. Should it
// ever be refused, the refusal is "SAMPLE_JSON_READ_FAILED" with "That file is
// not a Ledvik {library noun} procedure library. Open a JSON exported from
// this program.".
[[nodiscard]] Result<ValidatedLibrary, errors::CommandError> load_builtin_procedure_library(
    const StatementKindDescriptor& kind);

// The library `text` read as load_builtin_procedure_library reads the built-in one.
[[nodiscard]] Result<ValidatedLibrary, errors::CommandError> load_procedure_library_text(
    std::string_view text, const StatementKindDescriptor& kind);

// The paper's form of a library procedure: applicable as the library's
// default, not custom, unanswered, unticked.
[[nodiscard]] PaperProcedure catalogue_procedure_to_paper_procedure(const CatalogueProcedure& procedure);

// The starting paper of the kind: its default reference and title, the
// built-in procedures that carry no applicability, a reconciliation of zeros
// that agrees, both movement percentages "10", the PPE block for property,
// plant and equipment only, revision 0 and everything else empty.
[[nodiscard]] Result<Paper, errors::CommandError> default_paper(const StatementKindDescriptor& kind);
// The same from the library `text` in place of the built-in one.
[[nodiscard]] Result<Paper, errors::CommandError> default_paper_from_text(std::string_view text,
                                                                         const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
