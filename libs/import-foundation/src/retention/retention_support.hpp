/*
 * Lookups and edits on JSON values that accept a null pointer, so a chain of lookups can run past
 * a missing member and fail only at its last test. The results point into the caller's tree and
 * are not copies, so erasing a member ends the use of pointers to it.
 */
#pragma once
// Small JSON helpers shared by the retention checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import::retention {

inline Failure<std::string> refuse(std::string_view message) { return fail(std::string(message)); }

inline const json::Array* array_of(const json::Value* value) {
  return value == nullptr ? nullptr : value->as_array();
}
inline json::Array* array_of(json::Value* value) { return value == nullptr ? nullptr : value->as_array(); }

// Yields null both for a missing key and for a value that is not an object, so callers cannot tell
// the two apart.
inline json::Value* member(json::Value* value, std::string_view key) {
  json::Object* object = value == nullptr ? nullptr : value->as_object();
  if (object == nullptr) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

inline void erase_member(json::Value* value, std::string_view key) {
  json::Object* object = value == nullptr ? nullptr : value->as_object();
  if (object == nullptr) return;
  const auto it = object->find(key);
  if (it != object->end()) object->erase(it);
}

inline const json::Value* find(const json::Value* value, std::string_view key) {
  return value == nullptr ? nullptr : value->find(key);
}

inline bool text_equals(const json::Value* value, std::string_view expected) {
  return value != nullptr && value->as_text() != nullptr && *value->as_text() == expected;
}

// Treats a missing member and an explicit null alike.
inline bool absent_or_null(const json::Value* value) { return value == nullptr || value->is_null(); }

// A JSON integer that is not negative, as an unsigned number.
inline std::optional<std::uint64_t> non_negative_integer(const json::Value* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* u = value->as_unsigned()) return *u;
  // The sign is tested before the cast, since -1 would otherwise become 18446744073709551615.
  if (const auto* i = value->as_signed(); i != nullptr && *i >= 0) return static_cast<std::uint64_t>(*i);
  return std::nullopt;
}

// A missing value is not an empty array, so null gives false.
inline bool is_empty_array(const json::Value* value) {
  const json::Array* array = array_of(value);
  return array != nullptr && array->empty();
}

}  // namespace ledvik::import::retention
