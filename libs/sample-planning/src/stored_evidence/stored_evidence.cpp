/*
 * Puts evidence arrays back where a document keeps only a fingerprint and a count. The store is
 * first detached from the document's top level; then references are counted and the tree is
 * walked, with each reference swapped for its array. The count and the store change together
 * during the walk, so the last holder of a fingerprint empties its entry. A missing fingerprint
 * stops the walk, leaving earlier replacements in place.
 */
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"

#include <map>
#include <string>
#include <utility>

#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

namespace {

using Remaining = std::map<std::string, std::uint64_t>;

std::string missing_message(std::string_view label, const std::string& fingerprint) {
  return "AUDIT_STORED_EVIDENCE_MISSING: this file records " + std::string(label) + " under fingerprint " +
         fingerprint + ", but the file's own evidence store does not hold it. The file is incomplete; open the "
         "most recent backup instead.";
}

// The array for one reference: a copy while other references remain, else
// the store's own entry.
Result<json::Value> take_array(const std::string& fingerprint, std::string_view label, EvidenceStore& store,
                               Remaining& remaining) {
  auto entry = store.find(fingerprint);
  if (entry == store.end()) return fail(missing_message(label, fingerprint));
  auto count = remaining.find(fingerprint);
  // With three references to one fingerprint, the counts 3 and 2 yield copies and the count 1
  // falls through to the move below.
  if (count != remaining.end() && count->second > 1) {
    --count->second;
    return entry->second;
  }
  // Moved out before the erase, which destroys the entry.
  json::Value array = std::move(entry->second);
  store.erase(entry);
  return array;
}

Result<void> restore(json::Value& value, EvidenceStore& store, Remaining& remaining) {
  if (json::Array* array = value.as_array()) {
    for (json::Value& element : *array) LEDVIK_TRY_VOID(restore(element, store, remaining));
    return ok();
  }
  json::Object* object = value.as_object();
  if (object == nullptr) return ok();
  if (const std::string* fingerprint = stored_rows_reference(value)) {
    LEDVIK_TRY(json::Value rows, take_array(*fingerprint, "imported rows", store, remaining));
    // Relies on stored_rows_reference reporting only objects whose "import" member is itself an
    // object.
    json::Object& import = *object->find("import")->second.as_object();
    import.erase("rowCount");
    import.insert_or_assign("rows", std::move(rows));
  }
  if (const std::string* fingerprint = stored_units_reference(value)) {
    LEDVIK_TRY(json::Value units, take_array(*fingerprint, "population units", store, remaining));
    object->erase("unitCount");
    object->insert_or_assign("units", std::move(units));
  }
  // Runs after the replacements, so restored arrays are walked too.
  for (auto& member : *object) LEDVIK_TRY_VOID(restore(member.second, store, remaining));
  return ok();
}

}  // namespace

std::optional<EvidenceStore> read_evidence_store_ref(json::Value& value) {
  json::Object* object = value.as_object();
  if (object == nullptr) return std::nullopt;
  auto member = object->find("evidenceStore");
  if (member == object->end()) return std::nullopt;
  json::Value store = std::move(member->second);
  // The field goes even when its value turns out not to be an object.
  object->erase(member);
  if (json::Object* entries = store.as_object()) return std::move(*entries);
  return std::nullopt;
}

Result<void> restore_stored_evidence(json::Value& value, EvidenceStore& store) {
  // Must precede the walk, which removes the count fields as it goes.
  Remaining remaining = count_compacted_evidence_references(value);
  return restore(value, store, remaining);
}

}  // namespace ledvik::sample_planning
