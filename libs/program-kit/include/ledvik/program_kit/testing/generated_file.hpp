#pragma once
// For tests of a program's generated files (the page's command table): the
// file in the source tree must hold exactly what the program generates. Run
// with LEDVIK_WRITE_GENERATED=1, the test writes the file anew first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace ledvik::program_kit::test_support {

// `relative`: the file's path from the source tree's root (LEDVIK_SOURCE_DIR).
inline void expect_generated_file(std::string_view relative, const std::string& expected) {
  const std::filesystem::path file = std::filesystem::path(LEDVIK_SOURCE_DIR) / relative;
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected) << file;
}

}  // namespace ledvik::program_kit::test_support
