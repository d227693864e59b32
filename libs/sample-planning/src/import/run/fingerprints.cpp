#include "ledvik/sample_planning/import/run/fingerprints.hpp"

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/hashing/pipelined_digest.hpp"

namespace ledvik::sample_planning {

Result<std::string> compute_mapping_fingerprint(std::uint32_t header_row, const ColumnMapping& mapping,
                                                const ImportConventions& conventions,
                                                const ImportRequirements& requirements) {
  records::TextBuffer buffer;
  buffer.reserve(128);
  records::CompactWriter<records::TextBuffer> out(buffer);
  out.begin_object();
  out.key("version");
  out.text(mapping_fingerprint_version);
  out.key("header_row");
  out.unsigned_integer(header_row);
  out.key("mapping");
  records::write_record(out, mapping);
  out.key("conventions");
  records::write_record(out, conventions);
  out.key("requirements");
  records::write_record(out, requirements);
  out.end_object();
  LEDVIK_TRY_VOID(out.finish());
  return core::source_sha256_hex(buffer.bytes());
}

Result<std::string, ProjectError> accepted_import_fingerprint(const ImportResult& import) {
  PipelinedDigest digest;
  if (auto written = write_accepted_import_input(digest, import); !written) {
    return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", written.error()));
  }
  auto hex = digest.finish();
  if (!hex) return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", hex.error()));
  return std::move(hex).value();
}

Result<std::string, ProjectError> accepted_import_fingerprint_of_text(std::string_view import_json) {
  // The array's opening and first element exactly as write_accepted_import_input writes them.
  records::TextBuffer head;
  records::CompactWriter<records::TextBuffer> out(head);
  out.begin_array();
  out.text(accepted_import_version_tag);
  core::Sha256Stream digest;
  digest.update(head.bytes());
  digest.update(",");
  digest.update(import_json);
  digest.update("]");
  auto hex = digest.finish();
  if (!hex) return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", hex.error()));
  return std::move(hex).value();
}

Result<std::string> accepted_import_fingerprint_input(const ImportResult& import) {
  records::TextBuffer buffer;
  LEDVIK_TRY_VOID(write_accepted_import_input(buffer, import));
  return std::move(buffer).take();
}

}  // namespace ledvik::sample_planning
