/*
 * Applies a list of changes to a JSON value in place. apply_document_changes hands the steps in
 * order to apply_step, which checks the step's shape, walks down with child to the container of
 * the last path entry, and sets, appends or erases there. A step therefore sees what earlier ones
 * did, and the first that does not fit ends the run.
 */
#include "storage/document_changes.hpp"

#include <cstdint>
#include <string>

namespace ledvik::fuel_register {

namespace {

Result<void> misfit() { return fail(std::string(changes_do_not_fit_message)); }

// The element index a path step names, or none when it is no index.
const std::uint64_t* index_of(const json::Value& step) { return step.as_unsigned(); }

// The place below `at` that `step` names, when it exists.
json::Value* child(json::Value& at, const json::Value& step) {
  if (json::Object* object = at.as_object()) {
    const std::string* name = step.as_text();
    if (name == nullptr) return nullptr;
    auto it = object->find(*name);
    return it == object->end() ? nullptr : &it->second;
  }
  if (json::Array* array = at.as_array()) {
    const std::uint64_t* index = index_of(step);
    // The index must be below the size, because a place on the way down has to exist. The last
    // index of a path, handled in apply_step, may equal the size.
    if (index == nullptr || *index >= array->size()) return nullptr;
    return &(*array)[static_cast<std::size_t>(*index)];
  }
  return nullptr;
}

Result<void> apply_step(json::Value& document, const json::Value& change) {
  const json::Object* fields = change.as_object();
  if (fields == nullptr) return misfit();
  const json::Value* path_value = change.find("path");
  const json::Array* path = path_value == nullptr ? nullptr : path_value->as_array();
  if (path == nullptr) return misfit();
  // Without this check, a step with a misspelled "value" would count as having none and would
  // remove the member it meant to set.
  for (const auto& [name, ignored] : *fields) {
    if (name != "path" && name != "value") return misfit();
  }
  const json::Value* value = change.find("value");
  // Handled first because path->back() below is undefined on an empty array.
  if (path->empty()) {
    if (value == nullptr) return misfit();
    document = *value;
    return ok();
  }
  json::Value* at = &document;
  // Stops before the last entry: for ["movements", 0, "litresMl"] it goes through movements and 0
  // and leaves `at` on the element.
  for (std::size_t i = 0; i + 1 < path->size(); ++i) {
    at = child(*at, (*path)[i]);
    if (at == nullptr) return misfit();
  }
  const json::Value& last = path->back();
  if (json::Object* object = at->as_object()) {
    const std::string* name = last.as_text();
    if (name == nullptr) return misfit();
    if (value == nullptr) {
      if (object->erase(*name) == 0) return misfit();
      return ok();
    }
    (*object)[*name] = *value;
    return ok();
  }
  if (json::Array* array = at->as_array()) {
    const std::uint64_t* index = index_of(last);
    // A missing value is refused, so array elements cannot be removed. With one element stored,
    // index 1 appends and index 2 is refused.
    if (index == nullptr || value == nullptr || *index > array->size()) return misfit();
    if (*index == array->size()) {
      array->push_back(*value);
    } else {
      (*array)[static_cast<std::size_t>(*index)] = *value;
    }
    return ok();
  }
  return misfit();
}

}  // namespace

Result<void> apply_document_changes(json::Value& document, const json::Value& changes) {
  const json::Array* steps = changes.as_array();
  if (steps == nullptr) return misfit();
  for (const json::Value& change : *steps) LEDVIK_TRY_VOID(apply_step(document, change));
  return ok();
}

}  // namespace ledvik::fuel_register
