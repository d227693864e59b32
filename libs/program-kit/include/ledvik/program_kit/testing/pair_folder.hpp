#pragma once
// For tests of a two-file publication: a scratch folder, made fresh for each
// test and removed after it, with the workbook and packet paths of one pair
// and small helpers to put, read back and list files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace ledvik::program_kit::test_support {

class PairFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ledvik-publication-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    workbook_ = folder_ / "cleaned-gl.xlsx";
    packet_ = folder_ / "cleaned-gl.interchange.json";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static void put(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::optional<std::string> get(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the folder.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  std::filesystem::path folder_;
  std::filesystem::path workbook_;
  std::filesystem::path packet_;
};

}  // namespace ledvik::program_kit::test_support
