#pragma once
// Reading a record that may stand as JSON null (no record): the text reader
// meets anything but a bare null straight from its tokens, so its messages
// and positions are the record's own.

#include <optional>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::trialbalance::detail {

[[nodiscard]] inline bool is_bare_null(std::string_view text) noexcept {
  const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  while (!text.empty() && white(text.back())) text.remove_suffix(1);
  return text == "null";
}

template <class T>
[[nodiscard]] Result<std::optional<T>> read_optional_from_text(std::string_view text) {
  if (is_bare_null(text)) return std::optional<T>();
  auto record = records::read_record_from_text<T>(text);
  if (!record) return fail(std::move(record).error());
  return std::optional<T>(std::move(record).value());
}

template <class T>
[[nodiscard]] Result<std::optional<T>> read_optional_from_value(const json::Value& value) {
  if (value.is_null()) return std::optional<T>();
  auto record = records::read_record_from_value<T>(value);
  if (!record) return fail(std::move(record).error());
  return std::optional<T>(std::move(record).value());
}

}  // namespace ledvik::sample_planning::trialbalance::detail
