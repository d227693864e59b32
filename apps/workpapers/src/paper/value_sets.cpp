/*
 * Reads a procedure area from its text or its position, and gives an area's text back by indexing
 * the same word list.
 */
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {

Result<ProcedureArea> ProcedureAreaCodec::read(const json::Value& v) const {
  if (v.as_text() != nullptr) return words.read(v);
  // A number that is no position, such as 9, brings its own error.
  if (auto index = records::detail::variant_index(v, words.names.size())) {
    if (!*index) return fail(std::move(*index).error());
    return static_cast<ProcedureArea>(**index);
  }
  return fail(records::invalid_type(v, words.expected()));
}

std::string_view procedure_area_text(ProcedureArea area) {
  return ProcedureAreaCodec::words.names[static_cast<std::size_t>(area)];
}

}  // namespace ledvik::workpapers
