#pragma once
// An issue or warning the engine raises on a grid, a row or a cell: its code
// (capitals and underscores) and the fields its message fills in, in the
// order they were given.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ledvik::ageing {

struct Issue {
  std::string code;
  std::vector<std::pair<std::string, std::string>> fields;

  [[nodiscard]] std::optional<std::string> field(std::string_view name) const {
    for (const auto& [key, value] : fields) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  friend bool operator==(const Issue&, const Issue&) = default;
};

}  // namespace ledvik::ageing
