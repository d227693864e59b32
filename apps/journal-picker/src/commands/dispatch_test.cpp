#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_arguments.hpp"
#include "commands/command_fixtures.hpp"
#include "commands/command_table.hpp"

namespace ledvik::journal_picker {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

// The page's command types are generated from the table; this fails when the
// checked-in file and the table differ (LEDVIK_WRITE_GENERATED=1 rewrites it).
TEST(CommandTable, PageCommandTypesMatchTheTable) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/journal-picker/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  EXPECT_EQ(read_text(file), expected) << file;
}

TEST(DispatchCommand, HandlesExactlyTheNineNames) {
  ScratchHome home;
  std::size_t handled = 0;
  for (const program_kit::CommandEntry& entry : journal_picker_commands()) {
    SCOPED_TRACE(entry.name);
    // Every command answers, with or without its arguments; every body is
    // built, so none answers that it is not available.
    Answer answer = dispatch(std::string(entry.name));
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(program_kit::test_support::is_not_available(answer.json)) << answer.json;
    handled += answer.handled ? 1 : 0;
  }
  EXPECT_EQ(handled, 9u);
  for (const char* name : {"set_papers_roots", "papers_root_statuS", "Set_papers_root", "save_sample_copy ",
                           " save_sample_copy", "read_journal_report_gri", "", "plugin:dialog|save"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dispatch(name).handled);
  }
  // Same length as a command, one byte different.
  EXPECT_FALSE(dispatch(std::string("set_papers_roo\0", 15)).handled);
}

// Arguments the body cannot use are the shell's plain texts, not records.
TEST(DispatchCommand, RefusesMissingAndMistypedArgumentsWithPlainTexts) {
  ScratchHome home;
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"set_papers_root", "{}", "command set_papers_root missing required key path"},
      {"set_papers_root", R"({"path":7})",
       "invalid args `path` for command `set_papers_root`: invalid type: integer `7`, expected a string at line 1 "
       "column 9"},
      {"adopt_launcher_client", R"({"clientName":"Acme"})", "command adopt_launcher_client missing required key yearEnd"},
      {"save_engagement_backup", R"({"json":"{}"})",
       "command save_engagement_backup missing required key suggestedName"},
      {"save_sample_copy", R"({"json":"{}","suggestedName":"a"})",
       "command save_sample_copy missing required key xlsxBytes"},
      {"save_sample_to_engagement", R"({"xlsxBytes":[1,2],"json":"{}","clientName":"Acme"})",
       "command save_sample_to_engagement missing required key yearEnd"},
      // The packet goes once: as its text, or as the last bytes of those sent, no more of them than were sent.
      {"save_sample_to_engagement", R"({"xlsxBytes":[1,2],"clientName":"Acme","yearEnd":"2025-02-28"})",
       "command save_sample_to_engagement missing required key json"},
      {"save_sample_to_engagement", R"({"xlsxBytes":[1,2],"json":"{}","packetLength":1,"clientName":"Acme","yearEnd":"2025-02-28"})",
       "invalid args `packetLength` for command `save_sample_to_engagement`: the packet is sent once, as json or as bytes"},
      {"save_sample_to_engagement", R"({"xlsxBytes":[1,2],"packetLength":3,"clientName":"Acme","yearEnd":"2025-02-28"})",
       "invalid args `packetLength` for command `save_sample_to_engagement`: more bytes than were sent"},
      {"save_sample_copy", R"({"xlsxBytes":[1,2],"packetLength":-1,"suggestedName":"a"})", nullptr},
      {"save_sample_copy", R"({"xlsxBytes":[1,2],"packetLength":3,"suggestedName":"a"})",
       "invalid args `packetLength` for command `save_sample_copy`: more bytes than were sent"},
      {"read_journal_report_grid", "{}", "command read_journal_report_grid missing required key bytes"},
      // A repeated argument is refused like any text that is not JSON.
      {"set_papers_root", R"({"path":"/a","path":"/b"})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    Answer answer = dispatch(c.command, c.args);
    ASSERT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    auto value = json::read_strict_json_value(answer.json);
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->is_text()) << answer.json;
    if (c.text != nullptr) {
      EXPECT_EQ(*value->as_text(), c.text);
    }
  }
  // Nothing was saved by the refused calls.
  EXPECT_FALSE(fs::exists(home.settings_file()));
}

// The packet sent as the last bytes after the workbook's is split off them, the same text the
// call would have carried under `json`; none of them is left on the workbook.
TEST(SampleSaveArguments, APacketSentAsBytesIsSplitFromTheWorkbook) {
  const std::string packet = R"({"engagement":{"entityName":"Acme","yearEnd":"2025-02-28"},"note":"\u00e9 \u2014"})";
  const std::string workbook = std::string("PK\x03\x04", 4) + std::string(5, '\0');
  const auto raw = std::make_shared<const std::string>(workbook + packet);
  const program_kit::RawBytesArgument sent{"xlsxBytes", raw};
  struct Case {
    const char* label;
    std::size_t length;
    std::string workbook;
    std::string packet;
  };
  const Case cases[] = {
      {"the whole packet", packet.size(), workbook, packet},
      {"no packet bytes", 0, workbook + packet, ""},
      {"every byte", raw->size(), "", *raw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string rest = R"({"packetLength":)" + std::to_string(c.length) + R"(,"clientName":"Acme","yearEnd":"2025-02-28"})";
    auto save = read_engagement_save_arguments(rest, program_kit::Payload::Json, &sent);
    ASSERT_TRUE(save) << save.error();
    EXPECT_EQ(std::string(save->xlsx_bytes.begin(), save->xlsx_bytes.end()), c.workbook);
    EXPECT_EQ(save->json, c.packet);
    EXPECT_EQ(save->client_name, "Acme");
    const std::string copy_rest = R"({"packetLength":)" + std::to_string(c.length) + R"(,"suggestedName":"a.xlsx"})";
    auto copy = read_sample_copy_arguments(copy_rest, program_kit::Payload::Json, &sent);
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(std::string(copy->xlsx_bytes.begin(), copy->xlsx_bytes.end()), c.workbook);
    EXPECT_EQ(copy->json, c.packet);
  }
  // The text form still reads as it did.
  auto text = read_engagement_save_arguments(R"({"xlsxBytes":[80,75],"json":"{}","clientName":"Acme","yearEnd":"2025-02-28"})",
                                             program_kit::Payload::Json);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->xlsx_bytes, (std::vector<std::uint8_t>{80, 75}));
  EXPECT_EQ(text->json, "{}");
}

TEST(DispatchCommand, ReadingAReportGridAnswersTheContainerRefusal) {
  ScratchHome home;
  Answer answer = dispatch("read_journal_report_grid", R"({"bytes":[208,207,17,224]})");
  EXPECT_EQ(failure_code(answer), "WORKBOOK_UNSUPPORTED");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::journal_picker
