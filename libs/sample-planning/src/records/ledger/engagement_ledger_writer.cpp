#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"

#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planning {

namespace {

const std::string* fingerprint_of(const json::Object& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end()) return nullptr;
  const std::string* t = at->second.as_text();
  return t != nullptr && !t->empty() ? t : nullptr;
}

// Takes `list_key` out of `holder`; an array goes to the store (once per
// fingerprint) and leaves its length under `count_key`.
void move_list(json::Object& holder, std::string_view list_key, std::string_view count_key,
               const std::string& fingerprint, EvidenceStore& store) {
  auto at = holder.find(list_key);
  if (at == holder.end()) return;
  json::Value list = std::move(at->second);
  holder.erase(at);
  json::Array* array = list.as_array();
  if (array == nullptr) return;
  holder.insert_or_assign(std::string(count_key),
                          json::Value(static_cast<std::uint64_t>(array->size())));
  store.try_emplace(fingerprint, std::move(list));
}

}  // namespace

void move_evidence_to_store(json::Value& value, EvidenceStore& store) {
  if (json::Array* a = value.as_array()) {
    for (json::Value& e : *a) move_evidence_to_store(e, store);
    return;
  }
  json::Object* object = value.as_object();
  if (object == nullptr) return;
  if (const std::string* fingerprint = fingerprint_of(*object, "fullImportFingerprint")) {
    auto import = object->find("import");
    if (import != object->end()) {
      if (json::Object* inner = import->second.as_object()) {
        move_list(*inner, "rows", "rowCount", *fingerprint, store);
      }
    }
  }
  if (const std::string* fingerprint = fingerprint_of(*object, "populationFingerprint")) {
    const std::string copy = *fingerprint;
    move_list(*object, "units", "unitCount", copy, store);
  }
  for (auto& member : *object) move_evidence_to_store(member.second, store);
}

void write_evidence_store_field(json::Value& value, EvidenceStore store) {
  json::Object* object = value.as_object();
  if (store.empty() || object == nullptr) return;
  object->insert_or_assign("evidenceStore", json::Value(std::move(store)));
}

namespace {

Failure<DocumentWriteError> atomic_write_failed(std::string_view code_prefix, std::string_view inner) {
  return fail(DocumentWriteError{std::string(code_prefix) + "_ATOMIC_WRITE_FAILED",
                                 "The project could not be written safely: " + std::string(inner)});
}

}  // namespace

Result<void, DocumentWriteError> write_ledger_bytes_atomically(const std::filesystem::path& path,
                                                               std::string_view bytes, std::string_view code_prefix) {
  auto written = files::write_file_atomic(path, bytes);
  if (!written) return atomic_write_failed(code_prefix, written.error());
  return ok();
}

Result<void, DocumentWriteError> write_ledger_json_atomically(const std::filesystem::path& path,
                                                              const json::Value& value,
                                                              std::string_view code_prefix) {
  json::TextWriter out(json::TextStyle::Compact);
  out.value(value);
  auto text = std::move(out).finish();
  if (!text) return atomic_write_failed(code_prefix, "Serialisation error: " + text.error());
  return write_ledger_bytes_atomically(path, *text, code_prefix);
}

Result<void, DocumentWriteError> write_engagement_ledger_body_json(
    const std::filesystem::path& path, std::string_view record_text,
    std::string_view code_prefix) {
  auto parsed = json::read_strict_json_value(record_text);
  if (!parsed) {
    return fail(DocumentWriteError{std::string(code_prefix) + "_SERIALISATION_FAILED",
                                   "Validated project JSON could not be prepared: " +
                                       parsed.error()});
  }
  json::Value value = std::move(parsed).value();
  EvidenceStore store;
  if (core::refuse_signed_source_artifacts(value)) move_evidence_to_store(value, store);
  write_evidence_store_field(value, std::move(store));
  return write_ledger_json_atomically(path, value, code_prefix);
}

}  // namespace ledvik::sample_planning
