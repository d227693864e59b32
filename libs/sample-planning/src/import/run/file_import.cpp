/*
 * Loads one sheet of a workbook, refuses it if the workbook's fingerprint differs from the one in
 * the request, and runs the import on what was loaded. A caller gets either the import together
 * with its acceptance fingerprint, or a JSON reply built from an import it already holds. The JSON
 * path hashes the import while writing it, so the record is serialized once for both uses.
 * Failures of the steps come back as CommandError values with an audit code.
 */
#include "ledvik/sample_planning/import/run/file_import.hpp"

#include <utility>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning {

Result<workbook::SourceSheet, CommandError> load_reviewed_sheet(const std::filesystem::path& checked_path,
                                                                std::string_view sheet_name) {
  auto sheet = workbook::load_source_workbook(checked_path, sheet_name);
  if (!sheet) return fail(audit_error("AUDIT_WORKBOOK_LOAD_FAILED", sheet.error().text()));
  return std::move(sheet).value();
}

Result<ImportResult, CommandError> import_reviewed_sheet(const std::filesystem::path& checked_path,
                                                        const FileImportRequest& request,
                                                        std::string_view changed_message) {
  LEDVIK_TRY(workbook::SourceSheet sheet, load_reviewed_sheet(checked_path, request.sheet_name));
  // Both digests are lower-case hex as written; any other spelling is a change.
  if (sheet.workbook_fingerprint != request.expected_workbook_fingerprint) {
    return fail(coded_error("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN", changed_message));
  }
  // The import takes the sheet whose fingerprint was just compared, not the path, so the rows come
  // from the same load that passed the check.
  auto imported = run_workbook_import(
      sheet, {request.header_row, request.mapping, request.conventions, request.requirements, request.decisions});
  if (!imported) return fail(audit_error("AUDIT_IMPORT_FAILED", imported.error().display()));
  return std::move(imported).value();
}

Result<FileImportRun, CommandError> run_file_import(const std::filesystem::path& checked_path,
                                                    const FileImportRequest& request) {
  LEDVIK_TRY(ImportResult imported, import_reviewed_sheet(checked_path, request));
  // The fingerprint reads the import, so it has to be computed before the return statement moves
  // the import away.
  auto fingerprint = accepted_import_fingerprint(imported);
  if (!fingerprint) return fail(issue_error(std::move(fingerprint).error()));
  return FileImportRun{std::move(imported), std::move(fingerprint).value()};
}

namespace {

// Every byte of the import goes into the reply and into the digest at once.
struct ReplyAndDigest {
  records::TextBuffer& reply;
  records::DigestStream& digest;
  // The reply goes first and && stops there on failure, so the digest never takes bytes that the
  // reply refused.
  bool append(const char* bytes, std::size_t n) { return reply.append(bytes, n) && digest.append(bytes, n); }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
};

}  // namespace

// For an import written as {...}, the reply is
// {"import":{...},"acceptanceFingerprint":"<digest>"}, while the digest covers ["<version
// tag>",{...}]. The wrapper bytes therefore go to one side only, and just the import goes to both.
Result<std::string, CommandError> write_import_run_json(const ImportResult& import) {
  const auto fingerprint_failed = [](std::string text) {
    return fail(issue_error(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", text)));
  };
  static constexpr std::string_view head = "{\"import\":";
  records::TextBuffer reply;
  reply.append(head.data(), head.size());
  // The digest takes the fingerprint's array around the same bytes.
  records::DigestStream digest;
  {
    records::CompactWriter<records::DigestStream> opening(digest);
    opening.begin_array();
    opening.text(accepted_import_version_tag);
  }
  // The import is written by a separate writer that knows nothing of the open array, so the comma
  // and the closing bracket are added by hand.
  digest.append(",", 1);
  ReplyAndDigest both{reply, digest};
  if (auto written = records::write_compact(both, import); !written) return fingerprint_failed(written.error());
  digest.append("]", 1);
  auto fingerprint = digest.finish();
  if (!fingerprint) return fingerprint_failed(fingerprint.error());
  // The fingerprint is placed between the quotes without escaping, which relies on its text being
  // plain hex.
  const std::string tail = ",\"acceptanceFingerprint\":\"" + *fingerprint + "\"}";
  reply.append(tail.data(), tail.size());
  return std::move(reply).take();
}

}  // namespace ledvik::sample_planning
