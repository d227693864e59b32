/*
 * Guards the way to the source file and decides when a saved layout needs a fresh native reading.
 * Reading and digest checking begin with the same path test and share one size limit, and they
 * turn a failed read into the same refusal, so a caller cannot tell a missing file from an altered
 * one. The confirmation test touches no file; it looks at the opened source and the mapping.
 */
#include "publication/source_access.hpp"

#include <filesystem>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

// A ".." component between separators (either kind of slash) would step
// out of the folder the user chose; ".." inside a name is only a name.
bool has_parent_component(std::string_view path) {
  std::size_t start = 0;
  // The bound is inclusive so that the empty component after a trailing separator is still looked
  // at: "/a/" has length 3 and start reaches 3, where substr is still valid.
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string_view component = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (component == "..") return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

Result<std::string, CommandError> read_permitted_source(std::string_view path) {
  if (has_parent_component(path) || !program_kit::is_usable_path_text(path)) return fail(path_not_permitted());
  auto bytes = platform::read_user_file(std::filesystem::path(std::string(path)), max_source_bytes);
  if (!bytes) return fail(source_changed());
  return std::move(bytes).value();
}

Result<void, CommandError> verify_source_digest(std::string_view path, std::string_view expected_digest) {
  if (has_parent_component(path) || !program_kit::is_usable_path_text(path)) return fail(path_not_permitted());
  // Digested as it is read: the check needs the digest, not the bytes.
  core::Sha256Stream digest;
  auto read = platform::read_user_file_in_pieces(std::filesystem::path(std::string(path)), max_source_bytes,
                                                 [&](std::string_view bytes) { digest.update(bytes); });
  // A read that fails part way may already have fed some pieces to the digest; returning here
  // keeps that partial digest from being compared.
  if (!read) return fail(source_changed());
  auto hex = digest.finish();
  if (!hex || *hex != expected_digest) return fail(source_changed());
  return ok();
}

bool needs_native_confirmation(const OpenedSource& source, const LayoutMapping& mapping) {
  // When there is an inspection its proof alone decides here, and inspection_only is not
  // consulted.
  if (source.legacy_inspection ? !source.legacy_inspection->proof : source.inspection_only) return true;
  for (const ColumnAssignment& column : mapping.columns) {
    if (column.role == AssignmentRole::signedAmount || column.role == AssignmentRole::amountMagnitude ||
        column.role == AssignmentRole::sideIndicator) {
      return true;
    }
  }
  if (!mapping.included_sheets.empty()) return true;
  const SourceSheet* sheet = source.find_sheet(mapping.sheet_name);
  return sheet != nullptr && recognise_summary_totals(*sheet).has_value();
}

bool is_amount_caption(std::string_view caption) { return text::trim_white_space(caption) == "Amount"; }

}  // namespace ledvik::ledger_tidy
