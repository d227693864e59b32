#include "ledvik/sample_planning/import/run/fingerprints.hpp"

#include <algorithm>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/hashing/pieces_in_order.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"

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

namespace {

// The accepted-import fingerprint's sink: the record's bytes go through a
// buffer of 64 KiB into the digest, except a long list of rows (the import's
// rows, a scope's complete rows), whose rows are written a piece at a time by
// helper threads ahead of the digest, which takes the pieces in order. The
// bytes are those of writing the record in one pass.
class AcceptedImportDigest {
 public:
  static constexpr bool replays_shared_values = true;
  static constexpr std::size_t kBufferSize = 65536;

  explicit AcceptedImportDigest(std::size_t rows_per_piece) : rows_per_piece_(std::max<std::size_t>(rows_per_piece, 1)) {
    buffer_.reserve(kBufferSize + 4096);
  }

  bool append(const char* bytes, std::size_t n) {
    buffer_.append(bytes, n);
    if (buffer_.size() >= kBufferSize) flush();
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }

  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    if (key.codec != &records::shared_codec_tag<SharedRowsCodec> || key.list == nullptr) return produce(*this);
    const auto& rows = *static_cast<const std::vector<ImportedRow>*>(key.list);
    const std::size_t pieces = (rows.size() + rows_per_piece_ - 1) / rows_per_piece_;
    if (pieces < 2) return produce(*this);
    append("[", 1);
    flush();
    LEDVIK_TRY_VOID(digest_pieces_in_order(digest_, pieces, [&](std::size_t piece, std::string& out) {
      return write_rows_piece(rows, piece * rows_per_piece_, std::min(rows.size(), (piece + 1) * rows_per_piece_), out);
    }));
    append("]", 1);
    return ok();
  }

  [[nodiscard]] Result<std::string> finish() {
    flush();
    return digest_.finish();
  }

 private:
  // Rows [begin, end) as they stand in the list's compact text, each after a
  // comma but the list's first.
  static Result<void> write_rows_piece(const std::vector<ImportedRow>& rows, std::size_t begin, std::size_t end,
                                       std::string& out) {
    for (std::size_t i = begin; i < end; ++i) {
      if (i != 0) out.push_back(',');
      LEDVIK_TRY_VOID(append_any_row_text(out, rows[i]));
    }
    return ok();
  }

  void flush() {
    digest_.update(buffer_);
    buffer_.clear();
  }

  std::size_t rows_per_piece_;
  std::string buffer_;
  core::Sha256Stream digest_;
};

}  // namespace

Result<std::string, ProjectError> detail::accepted_import_fingerprint(const ImportResult& import,
                                                                     std::size_t rows_per_piece) {
  AcceptedImportDigest digest(rows_per_piece);
  if (auto written = write_accepted_import_input(digest, import); !written) {
    return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", written.error()));
  }
  auto hex = digest.finish();
  if (!hex) return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", hex.error()));
  return std::move(hex).value();
}

Result<std::string, ProjectError> accepted_import_fingerprint(const ImportResult& import) {
  return detail::accepted_import_fingerprint(import, accepted_import_rows_per_piece);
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
