#pragma once
// The sample workbooks kept beside the source workbook tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ledvik::sample_planning::workbook::testing {

inline std::vector<std::uint8_t> source_fixture(const std::string& name) {
  std::ifstream in(std::string(LEDVIK_SOURCE_DIR) + "/libs/sample-planning/src/workbook/testdata/" + name,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ledvik::sample_planning::workbook::testing
