/*
 * Tests sheet printing at two levels. The first tests call the naming, argument and waiting
 * functions directly. The fixture's tests then send commands through the dispatcher, with
 * environment variables pointing the data folders into a scratch folder and shell scripts standing
 * in for the opener and the browsers. Those scripts leave records beside themselves, which the
 * tests read back to see what was started and with which arguments. The last test needs a real
 * browser on the search path. Print settings belong to the whole process, so the fixture saves and
 * restores them.
 */
#include "printing/sheet_printing.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::eventually;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

TEST(SheetFileNames, FromTheSuggestedName) {
  struct Case {
    std::string suggested, html, pdf;
  };
  // Each name is cleaned once for either ending, which shows that only the ending asked for is
  // cut. The "a\x01" "b" literals are split because a hex escape would otherwise take the
  // following letter as another digit. \xc2\x85 is the control character U+0085, \xc2\xa0 the
  // no-break space and \xe2\x80\x83 the em space; all separate words.
  const std::vector<Case> cases = {
      {"BOER-TA1-2026-W28", "BOER-TA1-2026-W28.html", "BOER-TA1-2026-W28.pdf"},
      {"Week: 28 / Tank?.HTML", "Week 28 Tank.html", "Week 28 Tank .HTML.pdf"},
      {"", "diesel-week-sheet.html", "diesel-week-sheet.pdf"},
      {"  \t ", "diesel-week-sheet.html", "diesel-week-sheet.pdf"},
      {"sheet.Html", "sheet.Html.html", "sheet.Html.pdf"},
      {"sheet.html", "sheet.html", "sheet.html.pdf"},
      {"sheet.PDF", "sheet.PDF.html", "sheet.pdf"},
      {"a\x01" "b\x7f" "c\xc2\x85" "d\xc2\xa0" "e", "a b c d e.html", "a b c d e.pdf"},
      {"<>|*\"\\.html", "diesel-week-sheet.html", ".html.pdf"},
      {"Ab  \xe2\x80\x83 Co", "Ab Co.html", "Ab Co.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sheet_file_name(c.suggested, "html"), c.html) << c.suggested;
    EXPECT_EQ(sheet_file_name(c.suggested, "pdf"), c.pdf) << c.suggested;
  }
}

TEST(SheetPrinting, BrowserCandidatesAndArguments) {
  {
    // A value of spaces counts as not set, so the default list comes back.
    ScopedVariable chosen("LEDVIK_PDF_BROWSER", "  ");
    EXPECT_EQ(pdf_browser_candidates(), (std::vector<std::string>{"microsoft-edge", "google-chrome", "chromium"}));
  }
  {
    ScopedVariable chosen("LEDVIK_PDF_BROWSER", "/opt/my browser");
    EXPECT_EQ(pdf_browser_candidates(), std::vector<std::string>{"/opt/my browser"});
  }
  EXPECT_EQ(print_file_url("/data/prints/Week 28 #1.html"), "file:///data/prints/Week 28 #1.html");
  EXPECT_EQ(print_file_url("C:\\data\\a.html"), "file:///C:/data/a.html");
  std::vector<std::string> expected = {"--headless",
                                       "--disable-gpu",
                                       "--no-pdf-header-footer",
                                       "--user-data-dir=/p/.render-profile",
                                       "--print-to-pdf=/p/a.pdf",
                                       "file:///p/a.html"};
  // The tests may run as root in a container, where the extra argument stands before the profile
  // folder. The whole list is compared, so its order matters.
  if (::geteuid() == 0) expected.insert(expected.begin() + 3, "--no-sandbox");
  EXPECT_EQ(pdf_browser_arguments("/p/.render-profile", "/p/a.pdf", "/p/a.html"), expected);
}

// Limits short enough for a failing case to end quickly: a missing PDF costs 400 ms. The poll of
// 20 ms leaves room for the two equal looks a good PDF needs.
PrintSettings quick_settings(const fs::path& opener) {
  PrintSettings settings;
  settings.handler.program = opener.string();
  settings.finish_limit = std::chrono::milliseconds(3000);
  settings.appear_limit = std::chrono::milliseconds(400);
  settings.poll = std::chrono::milliseconds(20);
  return settings;
}

// A PDF that was there before the browser started and was not rewritten is
// not the browser's; rewritten, it counts once its size holds still.
TEST(SheetPrinting, AnOldPdfIsNotTakenAsNew) {
  TempFolder temp;
  const fs::path pdf = temp / "old.pdf";
  write_text(pdf, "%PDF-1.4 old");
  // Taken from the file itself, so the first wait sees equal times and runs into its limit.
  const PdfBefore before = fs::last_write_time(pdf);
  const PrintSettings settings = quick_settings("/bin/true");
  EXPECT_FALSE(wait_for_new_pdf(pdf, before, settings));
  // Moves the time on by a second instead of rewriting the file, which avoids depending on how
  // finely the file system keeps times. The contents are the same; the newer time alone turns the
  // answer to true.
  fs::last_write_time(pdf, *before + std::chrono::seconds(1));
  EXPECT_TRUE(wait_for_new_pdf(pdf, before, settings));
  // With nullopt the time no longer counts, so these two refusals come from the contents: wrong
  // first bytes, then a file too short to hold them.
  write_text(pdf, "not a pdf");
  EXPECT_FALSE(wait_for_new_pdf(pdf, std::nullopt, settings));
  write_text(pdf, "");
  EXPECT_FALSE(wait_for_new_pdf(pdf, std::nullopt, settings));
}

// A print worker that dies answers its command's own text, not the
// dispatcher's generic one; one that finishes gives its result.
TEST(SheetPrinting, AWorkerThatStopsAnswersTheCommandsOwnText) {
  for (const std::string_view stopped : {render_stopped_message, open_print_stopped_message}) {
    auto died = print_work_or_stopped([]() -> Result<std::string> { throw std::runtime_error("worker lost"); }, stopped);
    ASSERT_FALSE(died);
    EXPECT_EQ(died.error(), stopped);
  }
  EXPECT_EQ(render_stopped_message, "The sheet PDF render stopped unexpectedly.");
  EXPECT_EQ(open_print_stopped_message, "Opening the print file stopped unexpectedly.");
  auto done = print_work_or_stopped([]() -> Result<std::string> { return std::string("/p/a.pdf"); }, render_stopped_message);
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, "/p/a.pdf");
  // An error the work returns itself must come through as it is; the stopped text is for work that
  // gave no result.
  auto refused = print_work_or_stopped([]() -> Result<std::string> { return fail(std::string("Print HTML was empty.")); }, render_stopped_message);
  EXPECT_EQ(refused.error(), "Print HTML was empty.");
}

// The commands through the real dispatcher, with scratch data folders, a
// stand-in opener that records what it was given and stand-in browsers.
class SheetPrintCommands : public ::testing::Test {
 protected:
  // Puts both data folders into the scratch folder and copies the settings before changing them.
  // The opener script appends its first argument to a file named after itself with ".opened"
  // added, so each file it is given adds one line.
  SheetPrintCommands()
      : local_("LOCALAPPDATA", (temp.path() / "local").string()),
        roaming_("APPDATA", (temp.path() / "roaming").string()),
        saved_(print_settings()) {
    write_text(opener(), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.opened\"\n");
    ::chmod(opener().c_str(), 0755);
    print_settings() = quick_settings(opener());
  }
  // Runs before the members are destroyed, so the settings no longer name the scratch opener by
  // the time the folder goes.
  ~SheetPrintCommands() override { print_settings() = saved_; }

  [[nodiscard]] fs::path prints() const { return temp.path() / "roaming" / "com.ledvik.fuelregister" / "prints"; }
  [[nodiscard]] fs::path opener() const { return temp.path() / "opener"; }
  [[nodiscard]] std::string opened() const { return read_text(temp.path() / "opener.opened"); }
  // The opener is a program of its own and may still be running when the command answers, so its
  // record is polled for up to ten seconds instead of read once.
  bool opened_is(const std::string& lines) const {
    return eventually([&] { return opened() == lines; }, std::chrono::seconds(10));
  }

  // A stand-in browser: records its arguments and whether the profile
  // folder was there, runs `action` with $pdf set, and ends with `status`.
  fs::path browser(const std::string& name, const std::string& action, int status) const {
    // The script writes one argument per line to "<name>.args" and picks the PDF path and profile
    // folder out of the arguments, as a browser would. "<name>.profile" is written only if that
    // folder exists at that moment. Because `action` is pasted in as shell text, a percent sign
    // meant for printf has to be doubled there.
    const fs::path file = temp.path() / name;
    write_text(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"
                     "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*) pdf=\"${a#--print-to-pdf=}\";; "
                     "--user-data-dir=*) [ -d \"${a#--user-data-dir=}\" ] && echo yes > \"$0.profile\";; esac; done\n" +
                         action + "\nexit " + std::to_string(status) + "\n");
    ::chmod(file.c_str(), 0755);
    return file;
  }

  static Answer call(const std::string& name, const std::string& html, const std::string& suggested) {
    const std::string args = R"({"html":)" + platform::json_quote(html) + R"(,"suggestedName":)" +
                             platform::json_quote(suggested) + "}";
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  // An answer that is not a JSON text comes back with a prefix, so the comparison in the test
  // fails and shows the raw answer.
  static std::string text_of(const Answer& answer) {
    auto value = json::read_strict_json_value(answer.json);
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }

  // Declared before the variables below because members are built in order of declaration and
  // their values are paths inside it. It is also destroyed after them.
  TempFolder temp;

 private:
  ScopedVariable local_;
  ScopedVariable roaming_;
  PrintSettings saved_;
};

TEST_F(SheetPrintCommands, BlankHtmlIsRefusedAndNothingIsWritten) {
  // An answer is laid ready for the save dialog, so if the check came too late the dialog would
  // take it and leave a log. The missing log at the end is the proof that none was shown.
  const fs::path script = temp / "dialogs.json";
  write_text(script, "[\"/tmp/never.html\"]");
  ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script.string());
  for (const char* name : {"render_sheet_pdf", "open_sheet_print_html", "save_sheet_print_html"}) {
    const Answer answer = call(name, " \n \n", "w");
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(text_of(answer), "Print HTML was empty.") << name;
  }
  EXPECT_FALSE(fs::exists(temp / "roaming" / "com.ledvik.fuelregister")) << "no data folder was made";
  EXPECT_FALSE(fs::exists(temp / "dialogs.json.log")) << "no dialog was shown";
}

TEST_F(SheetPrintCommands, OpenWritesThePrintFileAndOpensIt) {
  const Answer answer = call("open_sheet_print_html", "<p>W28</p>", "Week: 28 / Tank?.HTML");
  ASSERT_TRUE(answer.ok) << answer.json;
  const fs::path file = prints() / "Week 28 Tank.html";
  EXPECT_EQ(text_of(answer), file.string());
  EXPECT_EQ(read_text(file), "<p>W28</p>");
  EXPECT_TRUE(opened_is(file.string() + "\n"));
  // A later print of the same name overwrites the file.
  ASSERT_TRUE(call("open_sheet_print_html", "<p>again</p>", "Week 28 Tank").ok);
  EXPECT_EQ(read_text(file), "<p>again</p>");
}

TEST_F(SheetPrintCommands, AMissingChosenBrowserIsTheOnlyOneTried) {
  const std::string missing = (temp / "no-such-browser").string();
  ScopedVariable chosen("LEDVIK_PDF_BROWSER", missing);
  const Answer answer = call("render_sheet_pdf", "<p>W28</p>", "BOER-TA1-2026-W28");
  EXPECT_FALSE(answer.ok);
  const std::string text = text_of(answer);
  // Stops at the bracket because the reason after it comes from the system and is not fixed. The
  // missing " | " further down shows that no second browser was tried.
  const std::string prefix = "No browser on this machine could render the sheet to PDF. Tried: " + missing +
                             ": could not start (";
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(")")) << text;
  EXPECT_EQ(text.find(" | "), std::string::npos) << text;
  EXPECT_EQ(read_text(prints() / "BOER-TA1-2026-W28.html"), "<p>W28</p>") << "the HTML file stays";
  EXPECT_FALSE(fs::exists(prints() / ".render-profile"));
  EXPECT_EQ(opened(), "");
}

TEST_F(SheetPrintCommands, ABrowserThatFailsButWritesThePdfSucceeds) {
  // Writes a good PDF but exits with 1, so success here proves that the file decides and not the
  // status. printf turns "%%" into the single percent sign of "%PDF-".
  const fs::path stand_in = browser("browser", "printf '%%PDF-1.7 three pages' > \"$pdf\"", 1);
  ScopedVariable chosen("LEDVIK_PDF_BROWSER", stand_in.string());
  const Answer answer = call("render_sheet_pdf", "<p>W28</p>", "BOER-TA1-2026-W28.pdf");
  ASSERT_TRUE(answer.ok) << answer.json;
  const fs::path pdf = prints() / "BOER-TA1-2026-W28.pdf";
  EXPECT_EQ(text_of(answer), pdf.string());
  EXPECT_EQ(read_text(pdf), "%PDF-1.7 three pages");
  EXPECT_TRUE(opened_is(pdf.string() + "\n"));
  // The suggested name ends in ".pdf", which is cut for the PDF but is part of the stem for the
  // HTML file, hence the double ending.
  const fs::path html = prints() / "BOER-TA1-2026-W28.pdf.html";
  std::string expected;
  for (const std::string& a : pdf_browser_arguments(prints() / ".render-profile", pdf, html)) expected += a + "\n";
  EXPECT_EQ(read_text(temp / "browser.args"), expected);
  EXPECT_EQ(read_text(temp / "browser.profile"), "yes\n") << "the profile folder is there while the browser runs";
  EXPECT_FALSE(fs::exists(prints() / ".render-profile")) << "and goes afterwards";
}

TEST_F(SheetPrintCommands, ABrowserThatWritesNothingProducedNoReadablePdf) {
  // Last week's PDF has the right name and a valid start, so it would pass for the new one if it
  // were neither removed nor checked by time.
  write_text(prints() / "w.pdf", "%PDF-1.4 from last week");
  // ":" is the shell's command that does nothing; with status 0 the browser looks successful but
  // leaves no file.
  const fs::path stand_in = browser("quiet", ":", 0);
  ScopedVariable chosen("LEDVIK_PDF_BROWSER", stand_in.string());
  const Answer answer = call("render_sheet_pdf", "<p>W28</p>", "w");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(text_of(answer),
            "No browser on this machine could render the sheet to PDF. Tried: " + stand_in.string() +
                ": produced no readable PDF");
  EXPECT_FALSE(fs::exists(prints() / "w.pdf")) << "the old PDF was cleared before the browser started";
  EXPECT_FALSE(fs::exists(prints() / ".render-profile"));
  EXPECT_EQ(opened(), "");
}

TEST_F(SheetPrintCommands, ABrowserThatHangsIsEnded) {
  // Far below the script's 30 seconds of sleep, so the limit is certain to pass first. 200 ms cut
  // to whole seconds is the 0 in the expected text.
  print_settings().finish_limit = std::chrono::milliseconds(200);
  const fs::path stand_in = browser("slow", "sleep 30", 0);
  ScopedVariable chosen("LEDVIK_PDF_BROWSER", stand_in.string());
  const Answer answer = call("render_sheet_pdf", "<p>W28</p>", "w");
  EXPECT_EQ(text_of(answer), "No browser on this machine could render the sheet to PDF. Tried: " +
                                 stand_in.string() + ": did not finish within 0 seconds");
}

TEST_F(SheetPrintCommands, SaveAsksWhereAndACancelGivesNull) {
  const fs::path script = temp / "dialogs.json";
  const fs::path chosen = temp / "out" / "mine.html";
  fs::create_directories(chosen.parent_path());
  // The dialogs take these answers in order, one for each call below: a cancel, a full path and a
  // relative path.
  write_text(script, "[null, " + platform::json_quote(chosen.string()) + ", \"relative.html\"]");
  ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script.string());

  const Answer cancelled = call("save_sheet_print_html", "<p>W28</p>", "Week: 28");
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  // The log holds what the dialog was asked for. "Week: 28" shows up there as "Week 28.html", so
  // the offered name was cleaned before the user saw it.
  const std::string log = read_text(temp / "dialogs.json.log");
  EXPECT_NE(log.find("\"title\":\"Save weekly sheet for print / PDF\""), std::string::npos) << log;
  EXPECT_NE(log.find("Week 28.html"), std::string::npos) << log;
  EXPECT_NE(log.find("\"name\":\"HTML\""), std::string::npos) << log;

  const Answer saved = call("save_sheet_print_html", "<p>W28</p>", "Week: 28");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  EXPECT_EQ(read_text(chosen), "<p>W28</p>");
  EXPECT_TRUE(opened_is(chosen.string() + "\n"));

  const Answer relative = call("save_sheet_print_html", "<p>W28</p>", "Week: 28");
  EXPECT_EQ(text_of(relative), "Invalid save path.");
}

// Debian's Chromium, found by name, prints a three-page landscape sheet to
// a three-page A4 landscape PDF.
TEST_F(SheetPrintCommands, ChromiumRendersTheSheet) {
  // Clears the variable for this test, so the browser is looked up by name from the default list
  // even if the machine has one chosen.
  ScopedVariable chosen("LEDVIK_PDF_BROWSER", std::nullopt);
  // The fixture's short limits suit scripts; a real browser needs longer to start and print, so
  // these are the defaults again.
  print_settings().finish_limit = std::chrono::milliseconds(60'000);
  print_settings().appear_limit = std::chrono::milliseconds(15'000);
  print_settings().poll = std::chrono::milliseconds(150);
  // Each section is 180 mm high, which fits the 210 mm of a landscape A4 page, and forces a break
  // after itself, so three sections make three pages.
  std::string html =
      "<!doctype html><html><head><style>@page{size:A4 landscape;margin:0}"
      "section{height:180mm;page-break-after:always}</style></head><body>";
  for (int page = 1; page <= 3; ++page) html += "<section>PAGE " + std::to_string(page) + " OF 3</section>";
  html += "</body></html>";
  const Answer answer = call("render_sheet_pdf", html, "BOER-TA1-2026-W28");
  ASSERT_TRUE(answer.ok) << answer.json;
  const fs::path pdf = prints() / "BOER-TA1-2026-W28.pdf";
  const std::string bytes = read_text(pdf);
  ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // The [^s] keeps "/Type /Pages", the page tree's own object, out of the count.
  const std::regex page_object(R"(/Type\s*/Page[^s])");
  EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page_object), std::sregex_iterator()), 3);
  // A4 landscape: 297 mm by 210 mm is 842 by 595 points.
  const std::regex media_box(R"(/MediaBox\s*\[\s*0\s+0\s+(\d+(?:\.\d+)?)\s+(\d+(?:\.\d+)?)\s*\])");
  std::smatch box;
  ASSERT_TRUE(std::regex_search(bytes, box, media_box)) << "no media box";
  // 297 / 25.4 x 72 is 841.89 and 210 / 25.4 x 72 is 595.28, so one point of tolerance covers the
  // rounding. The width comes first, which also proves the landscape setting was followed.
  EXPECT_NEAR(std::stod(box[1]), 842.0, 1.0);
  EXPECT_NEAR(std::stod(box[2]), 595.0, 1.0);
  EXPECT_TRUE(opened_is(pdf.string() + "\n"));
  EXPECT_FALSE(fs::exists(prints() / ".render-profile"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
