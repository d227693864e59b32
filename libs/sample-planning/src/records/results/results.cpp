/*
 * Holds imported rows in shared, read-only storage, reads and writes import results through the
 * record layer, and searches raw JSON documents for legacy alignment evidence and for references
 * to rows or units stored elsewhere. A SharedRows keeps two separate counts, one of the list's
 * holders and one of the storage's holders, and take() moves the rows out only when both show a
 * single holder. The document searches walk arrays and objects to any depth and leave the JSON
 * unchanged.
 */
#include "ledvik/sample_planning/records/results/results.hpp"

#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning {

// Every caller gets the same vector, made on the first call and held by the static for the rest of
// the program. It carries no KeepRows, which is how the other methods tell it apart.
std::shared_ptr<const std::vector<ImportedRow>> SharedRows::empty() {
  static const auto none = std::make_shared<const std::vector<ImportedRow>>();
  return none;
}

namespace {

// A list's hold on its rows' storage, let go with the list's last holder.
struct KeepRows {
  std::shared_ptr<std::vector<ImportedRow>> rows;
  // Deletes nothing itself: it drops the list's hold on the vector, which is freed only once no
  // holder from storage() remains either.
  void operator()(const std::vector<ImportedRow>*) noexcept { rows.reset(); }
};

}  // namespace

SharedRows::SharedRows(std::vector<ImportedRow> rows) {
  auto stored = std::make_shared<std::vector<ImportedRow>>(std::move(rows));
  // The address must be taken before `stored` is moved into the deleter, since the moved-from
  // pointer is null.
  const std::vector<ImportedRow>* at = stored.get();
  rows_ = std::shared_ptr<const std::vector<ImportedRow>>(at, KeepRows{std::move(stored)});
}

// Gives out the storage's own pointer, not the list's, so a part that keeps it raises the count in
// KeepRows and stops take() from moving the rows away beneath it.
std::shared_ptr<const std::vector<ImportedRow>> SharedRows::storage() const {
  if (const KeepRows* keep = std::get_deleter<KeepRows>(rows_)) return keep->rows;
  return rows_;  // the shared empty list
}

std::vector<ImportedRow> SharedRows::take() && {
  std::shared_ptr<const std::vector<ImportedRow>> held = std::move(rows_);
  // Leaves this object with a valid empty list, not a null pointer, after its rows are taken.
  rows_ = empty();
  // A list held here alone, whose rows no shared part holds either, may be
  // moved from (its storage was made as a non-const vector).
  if (held.use_count() == 1) {
    if (KeepRows* keep = std::get_deleter<KeepRows>(held); keep != nullptr && keep->rows.use_count() == 1) {
      return std::move(*keep->rows);
    }
  }
  // Someone else still reads these rows, or this is the shared empty list, so the caller gets a
  // copy.
  return *held;
}

Result<SharedRows> SharedRowsCodec::read(const json::Value& v) const {
  auto rows = records::list(records::record<ImportedRow>).read(v);
  if (!rows) return fail(std::move(rows).error());
  return SharedRows(std::move(rows).value());
}

json::Value SharedRowsCodec::to_value(const SharedRows& rows) const {
  json::Array a;
  a.reserve(rows->size());
  for (const ImportedRow& row : rows.get()) a.push_back(records::record_to_value(row));
  return json::Value(std::move(a));
}

Result<ImportResult> read_import_result_from_text(std::string_view text) {
  return records::read_record_from_text<ImportResult>(text);
}
Result<AcceptedImport> read_accepted_import_from_text(std::string_view text) {
  return records::read_record_from_text<AcceptedImport>(text);
}
Result<ImportResult> read_import_result(const json::Value& value) {
  return records::read_record_from_value<ImportResult>(value);
}
Result<AcceptedImport> read_accepted_import(const json::Value& value) {
  return records::read_record_from_value<AcceptedImport>(value);
}
json::Value import_result_to_value(const ImportResult& import) {
  return records::record_to_value(import);
}
json::Value accepted_import_to_value(const AcceptedImport& accepted) {
  return records::record_to_value(accepted);
}

// Stops at the first sign found. A scalar holds none.
bool holds_legacy_alignment_evidence(const json::Value& document) {
  if (const json::Array* a = document.as_array()) {
    for (const json::Value& e : *a) {
      if (holds_legacy_alignment_evidence(e)) return true;
    }
    return false;
  }
  const json::Object* object = document.as_object();
  if (object == nullptr) return false;
  // The key alone is enough, whatever its value, even null.
  if (object->contains("legacyAlignmentPopulation") ||
      object->contains("legacyAlignmentAccountScope")) {
    return true;
  }
  if (const json::Value* version = document.find("importVersion")) {
    const std::string* text = version->as_text();
    // Another version does not end the search, as a nested member may still hold evidence.
    if (text != nullptr && *text == import_version_legacy_alignment) return true;
  }
  for (const auto& member : *object) {
    if (holds_legacy_alignment_evidence(member.second)) return true;
  }
  return false;
}

namespace {

// The pointer returned is to the text inside the JSON value, so it lasts no longer than that
// value.
const std::string* non_empty_text(const json::Value* v) {
  if (v == nullptr) return nullptr;
  const std::string* t = v->as_text();
  return t != nullptr && !t->empty() ? t : nullptr;
}

bool lacks_array(const json::Value& holder, std::string_view list_key) {
  const json::Value* list = holder.find(list_key);
  return list == nullptr || !list->is_array();
}

void count_compacted(const json::Value& value, std::map<std::string, std::uint64_t>& counts) {
  if (const json::Array* a = value.as_array()) {
    for (const json::Value& e : *a) count_compacted(e, counts);
    return;
  }
  const json::Object* object = value.as_object();
  if (object == nullptr) return;
  // An object that passes both tests adds to both counts, and its members are still searched
  // afterwards, so nested references count too.
  if (const std::string* fingerprint = stored_rows_reference(value)) ++counts[*fingerprint];
  if (const std::string* fingerprint = stored_units_reference(value)) ++counts[*fingerprint];
  for (const auto& member : *object) count_compacted(member.second, counts);
}

}  // namespace

// Recognises an object whose import has a rowCount but no rows array, beside a non-empty
// fullImportFingerprint. If the rows are present as an array, nothing is referred to and the
// result is null.
const std::string* stored_rows_reference(const json::Value& value) {
  const std::string* fingerprint = non_empty_text(value.find("fullImportFingerprint"));
  if (fingerprint == nullptr) return nullptr;
  const json::Value* import = value.find("import");
  if (import == nullptr || !import->is_object() || !lacks_array(*import, "rows") ||
      import->find("rowCount") == nullptr) {
    return nullptr;
  }
  return fingerprint;
}

// The same test for units, but here the unitCount and the missing units array sit beside the
// fingerprint in one object.
const std::string* stored_units_reference(const json::Value& value) {
  const std::string* fingerprint = non_empty_text(value.find("populationFingerprint"));
  if (fingerprint == nullptr || !lacks_array(value, "units") || value.find("unitCount") == nullptr) return nullptr;
  return fingerprint;
}

// A fingerprint referred to twice, anywhere in the document, maps to 2; one never referred to has
// no entry.
std::map<std::string, std::uint64_t> count_compacted_evidence_references(
    const json::Value& document) {
  std::map<std::string, std::uint64_t> counts;
  count_compacted(document, counts);
  return counts;
}

}  // namespace ledvik::sample_planning

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::AcceptedImport);
