/*
 * Checks the shared file helpers against real files in a temporary folder and the library source
 * codec against values built in memory. Most tests run a table of cases in a loop, with a trace
 * naming the failing one, and compare whole messages, so a changed word in a refusal fails here.
 * Hand-made compound files stand in for Excel workbooks, and FIFOs check that a read gives up at
 * once.
 */
#include "shared_files/shared_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/import/testing/hostile_fixtures.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

TEST(ReadFileCapped, TakesUpToTheLimitAndRefusesEveryOtherFile) {
  TempFolder temp;
  write_text(temp / "ten", std::string(10, 'a'));
  write_text(temp / "eleven", std::string(11, 'a'));
  fs::create_directories(temp / "folder");
  // Nobody opens the writing end, so a reader using a plain blocking open would hang here instead
  // of failing.
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string bytes;  // empty: refused
    // Empty marks the accepted case: the loop branches on this field, not on the bytes.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"ten", std::string(10, 'a'), ""},
      {"eleven", "", std::string(file_too_large_message)},
      {"missing", "", std::string(file_not_opened_message)},
      {"folder", "", std::string(file_not_opened_message)},
      {"fifo", "", std::string(file_not_opened_message)},  // refused without waiting for a writer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a limit of 10, the ten-byte file sits exactly on the ceiling and the eleven-byte file
    // is one past it.
    auto read = read_file_capped(temp / c.name, 10);
    if (c.message.empty()) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, c.bytes);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.message);
    }
  }
}

// Keys go in out of order at both levels, so the expected text shows that sorting reaches nested
// objects too. "Beta" comes before "alpha" because the order is by byte: B is 0x42 and a is 0x61.
TEST(WriteJsonIndented, WritesSortedIndentedText) {
  json::Object inner;
  inner.emplace("z", json::Array{1, "two", json::Object{}});
  inner.emplace("b", json::Array{});
  json::Object outer;
  outer.emplace("zeta", true);
  outer.emplace("inner", std::move(inner));
  outer.emplace("alpha", "a \"quoted\" \\ line\n\x01 caf\xC3\xA9 /");
  outer.emplace("Beta", nullptr);
  // A float keeps its fraction, written 1.0, while the integer in the inner array is written 1.
  outer.emplace("n", 1.0);
  const std::string expected =
      "{\n"
      "  \"Beta\": null,\n"
      "  \"alpha\": \"a \\\"quoted\\\" \\\\ line\\n\\u0001 caf\xC3\xA9 /\",\n"
      "  \"inner\": {\n"
      "    \"b\": [],\n"
      "    \"z\": [\n"
      "      1,\n"
      "      \"two\",\n"
      "      {}\n"
      "    ]\n"
      "  },\n"
      "  \"n\": 1.0,\n"
      "  \"zeta\": true\n"
      "}";
  auto text = write_json_indented(json::Value(std::move(outer)));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(write_json_indented(json::Value(json::Array{})).value(), "[]");
  // The byte 0xFF can never appear in UTF-8, so the encoder must fail rather than write it.
  EXPECT_FALSE(write_json_indented(json::Value("\xFF")));
}

TEST(ReadImportWorkbookFile, RefusesBeforeReadingAndMapsTheContainerRefusals) {
  TempFolder temp;
  using import::testing::build_compound;
  using import::testing::workbook_stream;
  using import::testing::biff_bof;
  const auto write_bytes = [&](const std::string& name, const import::testing::Bytes& bytes) {
    std::ofstream(temp / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  };
  // The workbook stream alone does not decide the outcome: the EncryptedPackage stream beside it
  // brings the encryption sentence.
  write_bytes("encrypted.xls", build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})},
                                               {"EncryptedPackage", import::testing::Bytes(100, 1)}}));
  write_text(temp / "text.xlsx", "not a workbook");
  {
    // The inner scope closes the stream, leaving an empty file on disk before it is resized.
    std::ofstream big(temp / "big.xlsx", std::ios::binary);
  }
  // One byte over the import limit of 52,428,800. Growing the file by resizing avoids writing 50
  // MB, and its content is all zeros, so the size sentence cannot come from anything the file
  // says.
  fs::resize_file(temp / "big.xlsx", 52'428'801);
  // A FIFO exists, so it passes the status check, skips the size check and is refused by the
  // regular-file read as a read failure.
  ASSERT_EQ(::mkfifo((temp / "fifo.xlsx").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string code;
    std::string message;
  };
  const std::string read_failed(workbook_read_failed_message);
  // The two codes split the cases: a file that was reached but is too large or of the wrong kind
  // gets the measure code, and one that could not be read gets the read code.
  const std::vector<Case> cases = {
      {"big.xlsx", std::string(trial_balance_measure_invalid_code), std::string(workbook_too_large_message)},
      {"encrypted.xls", std::string(trial_balance_measure_invalid_code),
       "This workbook is encrypted. Open it locally and export an unencrypted copy before importing."},
      {"text.xlsx", std::string(trial_balance_measure_invalid_code),
       "This workbook format is not supported. Export a native .xlsx or OLE .xls workbook."},
      {"missing.xlsx", std::string(workbook_read_failed_code), read_failed},
      {"fifo.xlsx", std::string(workbook_read_failed_code), read_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_import_workbook_file(temp / c.name);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, c.code);
    EXPECT_EQ(read.error().message, c.message);
  }

  // Unlike the encrypted file, this one has no EncryptedPackage stream, and its workbook stream
  // holds a second, empty record.
  const auto accepted_bytes =
      build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}, {0x000A, {}}})}});
  write_bytes("plain.xls", accepted_bytes);
  auto read = read_import_workbook_file(temp / "plain.xls");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->size(), accepted_bytes.size());
}

TEST(LibrarySourceKind, ReadsTheThreeTagsExactly) {
  auto file = records::read_from_value(library_source_codec, json::Object{{"kind", "file"}, {"path", "/a/lib.json"}});
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(std::get<LibraryFileSource>(*file).path, "/a/lib.json");
  auto earlier = records::read_from_value(library_source_codec, json::Object{{"kind", "earlierFirmDefault"}});
  ASSERT_TRUE(earlier) << earlier.error();
  EXPECT_TRUE(std::holds_alternative<EarlierFirmDefaultSource>(*earlier));
  // A procedure is read from an array by position, while the basis here is an object with named
  // keys. The two flags at the end differ, so the check on default_applicable shows that it comes
  // from the seventh element, true, and not from the eighth.
  auto paper = records::read_from_value(
      library_source_codec,
      json::Object{{"kind", "paper"},
                   {"procedures", json::Array{json::Array{"agree-tb", "1", "Agree", "", "recon", "checkbox", true,
                                                          false}}},
                   {"basis", json::Object{{"framework", "ifrs"}, {"yearEnd", "2026-02-28"}}}});
  ASSERT_TRUE(paper) << paper.error();
  const auto& from_paper = std::get<LibraryPaperSource>(*paper);
  ASSERT_EQ(from_paper.procedures.size(), 1u);
  EXPECT_EQ(from_paper.procedures[0].id, "agree-tb");
  EXPECT_TRUE(from_paper.procedures[0].default_applicable);
  EXPECT_EQ(from_paper.basis.framework, ReportingFramework::Ifrs);
  EXPECT_EQ(from_paper.basis.year_end, "2026-02-28");

  struct Case {
    json::Value source;
    std::string message;
  };
  // The tail of an unknown tag's message lists the tags in the order the codec declares them.
  const std::string expected = ", expected one of `file`, `paper`, `earlierFirmDefault`";
  // Each source breaks one rule: a tag in the wrong case, unknown, of the wrong type or absent,
  // then a missing, extra or misspelt field. An empty procedures array is itself valid, so those
  // cases fail on the basis or the extra name. An error inside the basis, such as the missing
  // yearEnd, comes out without the outer field's name.
  const std::vector<Case> cases = {
      {json::Object{{"kind", "File"}, {"path", "/a"}}, "unknown variant `File`" + expected},
      {json::Object{{"kind", "builtIn"}}, "unknown variant `builtIn`" + expected},
      {json::Object{{"kind", 1}}, "invalid type: integer `1`, expected variant identifier"},
      {json::Object{{"path", "/a"}}, "missing field `kind`"},
      {json::Object{{"kind", "paper"}, {"procedures", json::Array{}}}, "missing field `basis`"},
      {json::Object{{"kind", "file"}, {"path", "/a"}, {"name", "x"}}, "unknown field `name`, expected `path`"},
      {json::Object{{"kind", "file"}, {"Path", "/a"}}, "unknown field `Path`, expected `path`"},
      {json::Object{{"kind", "paper"}, {"procedures", json::Array{}}, {"basis", json::Object{{"framework", "ifrs"}}}},
       "missing field `yearEnd`"},
      {json::Object{{"kind", "paper"},
                    {"procedures", json::Array{}},
                    {"basis", json::Object{{"framework", "ifrs"}, {"yearEnd", "2026-02-28"}}},
                    {"name", "x"}},
       "unknown field `name`, expected `procedures` or `basis`"},
      {json::Object{{"kind", "paper"}, {"procedures", json::Object{}}, {"basis", json::Array{"ifrs", "2026-02-28"}}},
       "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto read = records::read_from_value(library_source_codec, c.source);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
