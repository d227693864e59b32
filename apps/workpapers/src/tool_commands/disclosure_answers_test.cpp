/*
 * Sends the disclosure paper's change commands through the real dispatcher and checks what each
 * leaves on disk. A Desk gives a test a scratch papers folder with one engagement, builds the
 * request JSON and reads the stored paper back. Accepted changes are judged by comparing the reply
 * with a view rebuilt from the saved file, refusals by the exact message and, where a paper was
 * saved first, by unchanged bytes. Expected error columns count characters of the request, so the
 * client name, the key order and the ids belong to the expected results. The sign-off tests fix
 * the time zone first, and pass a clock straight to the change where an exact time is expected.
 */
#include "tool_commands/disclosure_answers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "disclosure/checklist_content.hpp"
#include "disclosure/checklist_records.hpp"
#include "disclosure/checklist_view.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::platform {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BridgeAnswer. A reply holds a whole checklist view, hence the cut at 400 characters in failure
// output.
inline void PrintTo(const BridgeAnswer& answer, std::ostream* out) {
  *out << (answer.ok ? "ok " : "failed ") << answer.json.substr(0, 400);
}
}  // namespace ledvik::platform

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace d = disclosure;
using platform::BridgeAnswer;
using platform::CommandCall;
using platform::Responder;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;

// Pasted into the request JSON without escaping, so it must hold no quote or backslash. Its 22
// characters also count in the column numbers of the expected argument errors.
constexpr std::string_view kClient = "Acme Trading (Pty) Ltd";

// Sends one command and waits for its answer, which may come from another thread. The promise is
// shared with the responder, so it still exists if an answer arrives after this function has given
// up waiting.
BridgeAnswer call(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto answer = promise->get_future();
  CommandCall c{std::move(name), std::move(args), Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(c));
  // Without the limit, a command that never answers would block the whole run in get(). After 30
  // seconds the test fails and goes on with a default answer.
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return answer.get();
}

// A failure as the page receives it: the message as a JSON string.
BridgeAnswer refusal(std::string_view message) { return {false, "\"" + std::string(message) + "\""}; }

// One engagement's paper, changed through the real dispatcher.
struct Desk {
  // Dispatched commands are not told which folder to use, so the environment variable points them
  // at the same scratch papers the helpers read. The variable belongs to the process: a second
  // Desk would redirect the commands of the first, so build one per test.
  explicit Desk(std::string end = "2025-12-31") : year_end(std::move(end)) {
    set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    // A stored engagement: its folder, the record written where a test needs it.
    fs::create_directories(folder());
  }

  // Builds the request object; `rest` is raw JSON members without braces or a leading comma. For
  // example, "bring":true gives {"clientName":"...","yearEnd":"2025-12-31","bring":true}, and an
  // empty rest adds no comma.
  std::string args(std::string_view rest = "") const {
    std::string out = R"({"clientName":")" + std::string(kClient) + R"(","yearEnd":")" + year_end + "\"";
    if (!rest.empty()) out += "," + std::string(rest);
    return out + "}";
  }
  BridgeAnswer send(std::string name, std::string_view rest = "") const { return call(std::move(name), args(rest)); }

  // An empty `end` stands for the desk's own year end. value() throws if the folder cannot be
  // named, which ends the test at once.
  fs::path folder(std::string_view client = kClient, std::string_view end = {}) const {
    return papers::engagement_folder(home.papers(), client, end.empty() ? year_end : end).value();
  }
  fs::path file() const { return folder() / d::disclosure_paper_file; }
  std::string bytes() const { return read_text(file()).value_or(""); }
  // Reads from disk each time, so a test sees what was stored and not what it last held in memory.
  // A failed read is recorded as a test failure and an empty paper returned, so the checks after
  // it still run.
  d::Paper paper() const {
    auto reading = d::read_disclosure_paper_json(folder());
    EXPECT_TRUE(reading.paper);
    return reading.paper.value_or(d::Paper{});
  }
  // The reply every change answers: the view of the paper as saved.
  BridgeAnswer view_of_saved(const std::optional<std::string_view>& local = std::nullopt) const {
    // Built from the file and not from the reply, so equality also shows that the change was saved
    // before the view was made. `local` must be the text of the local checklist in use; none means
    // the built-in list.
    auto view = d::build_checklist_view(home.papers(), paper(), local);
    EXPECT_TRUE(view) << view.error();
    return {true, records::to_compact_text(*view).value()};
  }
  // The paper in an engagement of its own, with the record that names it.
  void save(const d::Paper& p) const {
    // The record is written only when it is missing, so a framework a test has already chosen for
    // this engagement is not replaced by IFRS for SMEs.
    if (!fs::exists(folder(p.client_name, p.year_end) / "engagement.json")) {
      engagement(ReportingFramework::IfrsForSmes, p.client_name, p.year_end);
    }
    // A failed ASSERT leaves this helper only; the calling test carries on with whatever is on
    // disk. The same holds in engagement().
    ASSERT_TRUE(d::save_disclosure_paper(folder(p.client_name, p.year_end), p));
  }
  void engagement(ReportingFramework framework, std::string_view client = kClient, std::string_view end = {}) const {
    Engagement record;
    record.client_name = std::string(client);
    record.year_end = end.empty() ? year_end : std::string(end);
    record.framework = framework;
    record.preparer.initials = "TM";
    // This name reaches the paper: the sign-off test expects it as the preparer's name on a paper
    // the preparer has not signed.
    record.preparer.full_name = "Thandi Mokoena";
    record.prepared_on = "2026-01-10";
    ASSERT_TRUE(write_engagement_file(home.papers(), record));
  }

  ScratchHome home{"workpapers"};
  std::string year_end;
};

// Kept for the whole run, because first_of and the tests hold references into this list.
const std::vector<d::ChecklistRequirement>& builtin() {
  static const auto all = d::builtin_checklist_requirements();
  return all;
}

// The first built-in requirement of `kind` under the screener `screener` ("" for none).
const d::ChecklistRequirement& first_of(RequirementKind kind, std::string_view screener = "") {
  // The kind and screener are matched on the checklist rows, then the id leads to the requirement
  // with its paragraph and words. A row with no requirement of that id is passed over.
  for (const auto& row : d::builtin_checklist_rows()) {
    if (row.kind != kind || row.screener != screener) continue;
    for (const auto& r : builtin()) {
      if (r.id == row.id) return r;
    }
  }
  // Some reference must be returned even on failure, so the first requirement stands in after the
  // failure is recorded.
  ADD_FAILURE() << "no such requirement";
  return builtin().front();
}

// The fingerprint a confirmed answer must carry. It covers the paragraph and the words but not the
// id, so an answer can be told apart from one given to an earlier wording of the same requirement.
std::string hash_of(const d::ChecklistRequirement& r) { return d::wording_hash(r.paragraph, r.words).value(); }

// The values go in as raw JSON string content, so a caller can pass escapes such as \t for the
// command's reader to decode.
std::string answer_args(std::string_view id, std::string_view compliance, std::string_view reason,
                        std::string_view comment) {
  return R"("itemId":")" + std::string(id) + R"(","compliance":")" + std::string(compliance) + R"(","reason":")" +
         std::string(reason) + R"(","comment":")" + std::string(comment) + "\"";
}

// The first three parameters are JSON values with their own quotes. Empty leaves the key out, null
// sends a null, and a bare 2015 sends a number, so one helper covers missing, null and wrongly
// typed input. Both flags are written each time because the command requires them.
std::string basis_args(std::string_view period_start, std::string_view edition, std::string_view presentation,
                       bool early = false, bool presentation_early = false) {
  std::string out;
  if (!period_start.empty()) out += R"("periodStart":)" + std::string(period_start) + ",";
  if (!edition.empty()) out += R"("smeEdition":)" + std::string(edition) + ",";
  out += R"("earlyAdoption":)" + std::string(early ? "true" : "false");
  if (!presentation.empty()) out += R"(,"presentation":)" + std::string(presentation);
  return out + R"(,"presentationEarly":)" + (presentation_early ? "true" : "false");
}

// ---- Basis and screener ------------------------------------------------------------------

TEST(DisclosureBasis, RecordsTheBasisAfterTheSharedCheck) {
  // No engagement record is written in this test, yet the reply names ifrsForSmes: a paper without
  // a record is treated as an IFRS for SMEs paper.
  Desk desk("2027-12-31");
  // From 2027-01-01 an SMEs paper sent no edition takes the 2025 edition.
  BridgeAnswer reply = desk.send("disclosure_set_basis", basis_args(R"("2027-01-01")", "", ""));
  EXPECT_EQ(reply, desk.view_of_saved());
  d::Paper paper = desk.paper();
  EXPECT_EQ(paper.sme_edition, SmeEdition::Edition2025);
  EXPECT_EQ(paper.period_start, "2027-01-01");
  // Taking the 2025 edition by default is not early adoption, so the flag stays as sent.
  EXPECT_FALSE(paper.early_adoption);
  EXPECT_NE(reply.json.find(R"("periodStart":"2027-01-01","framework":"ifrsForSmes","smeEdition":"2025")"),
            std::string::npos);

  // A day earlier: no edition is chosen, and the view asks which applies.
  reply = desk.send("disclosure_set_basis", basis_args(R"("2026-12-31")", "null", "null"));
  // Here the edition is sent as null where the first request left it out; both mean that none was
  // chosen. The period starts one day before 2027-01-01, so no default fills the gap.
  EXPECT_EQ(reply, desk.view_of_saved());
  paper = desk.paper();
  EXPECT_EQ(paper.sme_edition, std::nullopt);
  EXPECT_EQ(paper.period_start, "2026-12-31");
  auto view = d::build_checklist_view(desk.home.papers(), paper, std::nullopt);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->questions.size(), 1U);
  EXPECT_EQ(view->questions[0].id, "smeEdition");

  // The start left out clears it; an edition without a start is refused.
  reply = desk.send("disclosure_set_basis", basis_args("", "", ""));
  EXPECT_EQ(reply, desk.view_of_saved());
  // A request replaces the whole basis and is not merged into the stored one, so a page that omits
  // the start loses it.
  EXPECT_EQ(desk.paper().period_start, std::nullopt);
  EXPECT_NE(reply.json.find(R"("periodStart":null)"), std::string::npos);
  const std::string before = desk.bytes();
  EXPECT_EQ(desk.send("disclosure_set_basis", basis_args("", R"("2015")", "")),
            refusal("The edition depends on when the period begins. Enter that date first."));
  EXPECT_EQ(desk.bytes(), before);

  // An edition given is kept as given, with its early flag.
  reply = desk.send("disclosure_set_basis", basis_args(R"("2026-07-01")", R"("2025")", "null", true));
  EXPECT_EQ(reply, desk.view_of_saved());
  // This period starts before 2027-01-01, so the 2025 edition is held here because it was sent,
  // not because of the default.
  EXPECT_EQ(desk.paper().sme_edition, SmeEdition::Edition2025);
  EXPECT_TRUE(desk.paper().early_adoption);
}

TEST(DisclosureBasis, RefusesWithoutWritingAnything) {
  Desk desk("2027-12-31");
  // Full IFRS is needed for the first case, where an SMEs edition is refused because of the
  // framework.
  desk.engagement(ReportingFramework::Ifrs);
  // Opening stores the paper, so the byte comparisons below have a real file to compare with.
  ASSERT_TRUE(desk.send("disclosure_open").ok);
  const std::string saved = desk.bytes();
  struct Case {
    std::string rest;
    std::string json;
  };
  // The first case is refused by the basis check, the others while the arguments are read. The
  // column is that of the refused value's last character: 89 characters run up to the comma after
  // the period start, "earlyAdoption":false adds 21, ,"presentation": adds 16 and "IAS1" adds 6,
  // giving 132. With the edition, 89 + 13 + 4 gives 106.
  const std::vector<Case> cases = {
      {basis_args(R"("2027-01-01")", R"("2015")", ""),
       R"("An IFRS for SMEs edition only applies to IFRS for SMEs papers.")"},
      {basis_args(R"("2027-01-01")", "", R"("IAS1")"),
       R"("invalid args `presentation` for command `disclosure_set_basis`: unknown variant `IAS1`, expected `ias1` or `ifrs18` at line 1 column 132")"},
      {basis_args(R"("2027-01-01")", "2015", ""),
       R"("invalid args `smeEdition` for command `disclosure_set_basis`: invalid type: integer `2015`, expected enum SmeEdition at line 1 column 106")"},
      {R"("periodStart":"2027-01-01","presentationEarly":false)",
       R"("command disclosure_set_basis missing required key earlyAdoption")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(desk.send("disclosure_set_basis", c.rest), (BridgeAnswer{false, c.json}));
    EXPECT_EQ(desk.bytes(), saved);
  }
  // Full IFRS from 2027 takes its presentation as sent; the start is stored as sent.
  const BridgeAnswer reply = desk.send("disclosure_set_basis", basis_args(R"("2027-01-01")", "", R"("ifrs18")"));
  EXPECT_EQ(reply, desk.view_of_saved());
  EXPECT_EQ(desk.paper().presentation, PresentationStandard::Ifrs18);
  // The period starts on 2027-01-01, but the default edition is for IFRS for SMEs papers, so a
  // full IFRS paper records none.
  EXPECT_EQ(desk.paper().sme_edition, std::nullopt);
}

TEST(DisclosureScreener, StoresAnyIdAndHidesAnAnsweredTopicKeepingItsAnswers) {
  Desk desk;
  const BridgeAnswer opened = desk.send("disclosure_open");
  ASSERT_TRUE(opened.ok);

  // An id no requirement uses: stored, and the view is as it was.
  EXPECT_EQ(desk.send("disclosure_set_screener", R"("id":"no-such-topic","answer":true)"), opened);
  // The unknown id is stored although the view did not change, so an equal view alone would not
  // show that the answer was saved.
  EXPECT_EQ(desk.paper().screener.at("no-such-topic"), true);

  const d::ChecklistRequirement& stock = first_of(RequirementKind::Sme, "inventories");
  ASSERT_TRUE(desk.send("disclosure_set_screener", R"("id":"inventories","answer":true)").ok);
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(stock.id, "complied", "", "")).ok);
  const BridgeAnswer hidden = desk.send("disclosure_set_screener", R"("id":"inventories","answer":false)");
  EXPECT_EQ(hidden, desk.view_of_saved());
  EXPECT_NE(hidden.json.find(R"("hidden":[{"section":")" + stock.section), std::string::npos) << hidden.json;
  // The search includes the quote before id, so it cannot match an itemId elsewhere in the reply.
  // Only a listed requirement would be found.
  EXPECT_EQ(hidden.json.find(R"("id":")" + stock.id + "\""), std::string::npos);
  // Hiding a topic leaves its answers on the paper, so a change of mind about the screener does
  // not lose work.
  EXPECT_EQ(desk.paper().answers.count(stock.id), 1U);

  // Yes or no, never back to unanswered.
  const std::string saved = desk.bytes();
  EXPECT_EQ(desk.send("disclosure_set_screener", R"("id":"inventories","answer":null)"),
            (BridgeAnswer{false, R"("invalid args `answer` for command `disclosure_set_screener`: invalid type: null, expected a boolean at line 1 column 94")"}));
  EXPECT_EQ(desk.bytes(), saved);
}

// ---- Answers, findings and notes -----------------------------------------------------------

TEST(DisclosureAnswer, RefusesAnUnknownRequirementBeforeTheReason) {
  Desk desk;
  const d::ChecklistRequirement& cash = first_of(RequirementKind::All);
  // Upper case makes an id that differs in case alone, to show that ids are matched exactly. The
  // assertion below guards against an id without letters, for which the case would prove nothing.
  std::string other_case = cash.id;
  for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(other_case, cash.id);
  ASSERT_TRUE(desk.send("disclosure_open").ok);
  const std::string saved = desk.bytes();
  struct Case {
    std::string rest;
    std::string_view message;
  };
  // The first two cases break both rules, an unknown id and a blank reason, so they fix which
  // message wins. The third shows that ids are not trimmed. The last reason holds an ideographic
  // space, a tab and a no-break space, which count as blank, and in the fourth the comment does
  // not serve as the reason.
  const std::vector<Case> cases = {
      {answer_args("no-such-item", "notApplicable", "   ", ""), requirement_not_on_checklist_message},
      {answer_args(other_case, "notApplicable", "", ""), requirement_not_on_checklist_message},
      {answer_args(" " + cash.id, "complied", "", ""), requirement_not_on_checklist_message},
      {answer_args(cash.id, "notApplicable", "   ", "Fine"), not_applicable_needs_reason_message},
      {answer_args(cash.id, "notApplicable", "\\u3000\\t\u00a0", ""), not_applicable_needs_reason_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(desk.send("disclosure_set_answer", c.rest), refusal(c.message));
    EXPECT_EQ(desk.bytes(), saved);
  }
  // The choice is case-sensitive and refused while the arguments are read. The request has 102
  // characters up to the end of this value besides the id, so column 110 holds only while the
  // first requirement for all papers has an id of eight characters.
  EXPECT_EQ(desk.send("disclosure_set_answer", answer_args(cash.id, "NotApplicable", "x", "")),
            (BridgeAnswer{false, R"("invalid args `compliance` for command `disclosure_set_answer`: unknown variant `NotApplicable`, expected one of `complied`, `notComplied`, `notApplicable` at line 1 column 110")"}));
  EXPECT_EQ(desk.bytes(), saved);
}

TEST(DisclosureAnswer, StoresTrimmedConfirmedAnswersWithTheirFindingsInStep) {
  Desk desk;
  const d::ChecklistRequirement& cash = first_of(RequirementKind::All);
  const std::string hash = hash_of(cash);

  BridgeAnswer reply = desk.send("disclosure_set_answer", answer_args(cash.id, "notApplicable", "Immaterial ", ""));
  EXPECT_EQ(reply, desk.view_of_saved());
  // The two flags are confirmed and carried, in that order: an answer given on the screen sets the
  // first and clears the second.
  EXPECT_EQ(desk.paper().answers.at(cash.id),
            (d::Answer{d::Compliance::NotApplicable, "Immaterial", "", true, false, hash}));

  reply = desk.send("disclosure_set_answer", answer_args(cash.id, "complied", "  Seen in note 4 ", " ok "));
  EXPECT_EQ(reply, desk.view_of_saved());
  EXPECT_EQ(desk.paper().answers.at(cash.id), (d::Answer{d::Compliance::Complied, "Seen in note 4", "ok", true, false, hash}));

  // Not complied twice: one finding, the first comment; the view shows the latest.
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(cash.id, "notComplied", "", " Missing ")).ok);
  reply = desk.send("disclosure_set_answer", answer_args(cash.id, "notComplied", "", "Still missing"));
  EXPECT_EQ(reply, desk.view_of_saved());
  d::Paper paper = desk.paper();
  ASSERT_EQ(paper.findings.size(), 1U);
  // A finding takes its own copy of the paragraph and words when it is added. Its comment stays
  // the first one, while the answer and the view move on to the latest.
  EXPECT_EQ(paper.findings[0], (d::Finding{cash.id, cash.paragraph, cash.words, "Missing", "", false, ""}));
  EXPECT_NE(reply.json.find(R"("findings":[{"itemId":")" + cash.id + R"(","paragraph":")"), std::string::npos);
  EXPECT_NE(reply.json.find(R"(","comment":"Still missing","proposedCorrection":"")"), std::string::npos);

  // The follow-up, trimmed; then complied removes the finding with it.
  reply = desk.send("disclosure_set_finding",
                    R"("itemId":")" + cash.id + R"(","proposedCorrection":" Add note 4 ","clientCorrected":true,"clearedBy":"  TM  ")");
  EXPECT_EQ(reply, desk.view_of_saved());
  EXPECT_EQ(desk.paper().findings.at(0), (d::Finding{cash.id, cash.paragraph, cash.words, "Missing", "Add note 4", true, "TM"}));
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(cash.id, "complied", "", "")).ok);
  // Removal takes the follow-up with it. When the requirement is again not complied, a new finding
  // starts with the new comment, an empty correction and no clearance.
  EXPECT_TRUE(desk.paper().findings.empty());
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(cash.id, "notComplied", "", "Again")).ok);
  EXPECT_EQ(desk.paper().findings, (std::vector<d::Finding>{{cash.id, cash.paragraph, cash.words, "Again", "", false, ""}}));
}

TEST(DisclosureAnswer, ConfirmsCarriedAnswersAndKeepsACarriedFinding) {
  Desk desk;
  const d::ChecklistRequirement& cash = first_of(RequirementKind::All);
  const d::ChecklistRequirement& ifrs_only = first_of(RequirementKind::Ifrs);
  const d::ChecklistRequirement& stock = first_of(RequirementKind::Sme, "inventories");
  ASSERT_TRUE(desk.send("disclosure_open").ok);
  d::Paper paper = desk.paper();
  // A carried, unconfirmed answer whose fingerprint does not match the present wording, so the
  // test can see both flags and the fingerprint change when it is answered.
  paper.answers[cash.id] = d::Answer{d::Compliance::NotComplied, "", "Last year", false, true, "old-hash"};
  paper.findings = {{cash.id, "IAS 7.old", "Old words", "Last year", "Restate", true, "RK"}};
  paper.screener["inventories"] = false;
  desk.save(paper);

  BridgeAnswer reply = desk.send("disclosure_set_answer", answer_args(cash.id, "notComplied", "", "This year"));
  EXPECT_EQ(reply, desk.view_of_saved());
  paper = desk.paper();
  EXPECT_EQ(paper.answers.at(cash.id), (d::Answer{d::Compliance::NotComplied, "", "This year", true, false, hash_of(cash)}));
  // A finding for this requirement is already there, so none is added and nothing in it is
  // refreshed: the old wording, comment and follow-up stay, though the answer now carries the
  // present fingerprint.
  EXPECT_EQ(paper.findings, (std::vector<d::Finding>{{cash.id, "IAS 7.old", "Old words", "Last year", "Restate", true, "RK"}}));
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(cash.id, "complied", "", "")).ok);
  EXPECT_TRUE(desk.paper().findings.empty());

  // A requirement hidden by its screener, and one that does not apply to SMEs papers.
  for (const d::ChecklistRequirement* r : {&stock, &ifrs_only}) {
    reply = desk.send("disclosure_set_answer", answer_args(r->id, "complied", "", ""));
    EXPECT_EQ(reply, desk.view_of_saved());
    // The command checks that the requirement is on the checklist, not that the view shows it, so
    // answers to hidden or inapplicable requirements are stored and merely absent from the reply.
    EXPECT_EQ(desk.paper().answers.at(r->id).wording_hash, hash_of(*r));
    EXPECT_EQ(reply.json.find(R"("id":")" + r->id + "\""), std::string::npos);
  }
}

TEST(DisclosureAnswer, AnswersTheLocalChecklistInUseAndStopsWhenItNoLongerReads) {
  Desk desk;
  const fs::path base = program_data_folder().value();
  // Installs a one-item checklist whose kind the test chooses and returns the exact text, which
  // view_of_saved needs to build the same view. The fingerprint is taken over those same bytes.
  const auto install = [&](std::string_view kind) {
    const std::string bytes = R"({"schema":"ledvik.disclosureChecklist.v1","items":[{"id":"x1","section":"Cash flows",)"
                              R"("paragraph":"IAS 7.10","words":"Show cash flows.","kind":")" + std::string(kind) + "\"}]}";
    // This must succeed for the kind Mystery as well: that kind is refused when a command reads
    // the list, which is the state the second half needs.
    EXPECT_TRUE(install_disclosure_checklist(base, bytes, core::source_sha256_hex(bytes).value()));
    return bytes;
  };
  const std::string local = install("All");
  BridgeAnswer reply = desk.send("disclosure_set_answer", answer_args("x1", "notComplied", "", "Missing"));
  EXPECT_EQ(reply, desk.view_of_saved(local));
  d::Paper paper = desk.paper();
  EXPECT_EQ(paper.answers.at("x1").wording_hash, d::wording_hash("IAS 7.10", "Show cash flows.").value());
  EXPECT_EQ(paper.findings, (std::vector<d::Finding>{{"x1", "IAS 7.10", "Show cash flows.", "Missing", "", false, ""}}));
  // A local checklist replaces the built-in one and does not add to it, so a built-in id is now
  // unknown.
  EXPECT_EQ(desk.send("disclosure_set_answer", answer_args(first_of(RequirementKind::All).id, "complied", "", "")),
            refusal(requirement_not_on_checklist_message));

  // A checklist in use that no longer reads: answer and note refuse before
  // any change; the finding's change is saved before the view fails.
  install("Mystery");
  const BridgeAnswer unreadable = refusal("A requirement uses an unknown kind (Mystery). Nothing was installed.");
  const std::string saved = desk.bytes();
  EXPECT_EQ(desk.send("disclosure_set_answer", answer_args("x1", "complied", "", "")), unreadable);
  EXPECT_EQ(desk.send("disclosure_set_note", R"("itemId":"x1","note":"Note 9")"), unreadable);
  EXPECT_EQ(desk.bytes(), saved);
  EXPECT_EQ(desk.send("disclosure_set_finding",
                      R"("itemId":"x1","proposedCorrection":"Add it","clientCorrected":false,"clearedBy":"")"),
            unreadable);
  // The follow-up is matched against the paper's stored findings, so the unreadable checklist
  // stops only the view. A failed reply from this command therefore does not prove that the paper
  // is unchanged.
  EXPECT_EQ(desk.paper().findings.at(0).proposed_correction, "Add it");
}

TEST(DisclosureNotesAndFindings, TrimsRemovesAndRefuses) {
  Desk desk;
  const d::ChecklistRequirement& cash = first_of(RequirementKind::All);
  BridgeAnswer reply = desk.send("disclosure_set_note", R"("itemId":")" + cash.id + R"(","note":" AFS note 12 ")");
  EXPECT_EQ(reply, desk.view_of_saved());
  EXPECT_EQ(desk.paper().notes.at(cash.id), "AFS note 12");
  EXPECT_NE(reply.json.find(R"("noteReference":"AFS note 12")"), std::string::npos);
  reply = desk.send("disclosure_set_note", R"("itemId":")" + cash.id + R"(","note":"   ")");
  EXPECT_EQ(reply, desk.view_of_saved());
  // A blank note erases the entry, so the map holds no empty texts.
  EXPECT_TRUE(desk.paper().notes.empty());
  EXPECT_EQ(reply.json.find(R"("noteReference":"AFS)"), std::string::npos);
  EXPECT_EQ(desk.send("disclosure_set_note", R"("itemId":"no-such-item","note":"x")"),
            refusal(requirement_not_on_checklist_message));

  // A finding the view derives from a counting answer but the paper does not store.
  d::Paper paper = desk.paper();
  // Written straight to the file, past the answer command, because that command would have stored
  // the finding too.
  paper.answers[cash.id] = d::Answer{d::Compliance::NotComplied, "", "Missing", true, false, hash_of(cash)};
  desk.save(paper);
  const std::string saved = desk.bytes();
  const BridgeAnswer opened = desk.send("disclosure_open");
  EXPECT_NE(opened.json.find(R"("findings":[{"itemId":")" + cash.id), std::string::npos);
  // The view lists this finding, but a follow-up needs a stored one to write to, so the request is
  // refused until the requirement is answered again.
  EXPECT_EQ(desk.send("disclosure_set_finding",
                      R"("itemId":")" + cash.id + R"(","proposedCorrection":"x","clientCorrected":false,"clearedBy":"")"),
            refusal(finding_not_on_list_message));
  EXPECT_EQ(desk.bytes(), saved);
  // Answering again stores it.
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(cash.id, "notComplied", "", "Missing")).ok);
  EXPECT_EQ(desk.paper().findings.size(), 1U);
}

// ---- Prior year and reference ----------------------------------------------------------------

d::Paper prior_paper(std::string_view year_end, const std::map<std::string, d::Answer>& answers,
                     const std::map<std::string, std::string>& notes) {
  d::Paper p;
  p.client_name = std::string(kClient);
  p.year_end = std::string(year_end);
  p.answers = answers;
  p.notes = notes;
  return p;
}

TEST(DisclosurePrior, CarriesFromTheLatestEarlierPaperOnce) {
  Desk desk("2025-02-28");
  const d::ChecklistRequirement& a = builtin()[0];
  const d::ChecklistRequirement& b = builtin()[1];
  const d::ChecklistRequirement& c = builtin()[2];
  const d::Answer complied{d::Compliance::Complied, "", "As before", true, false, hash_of(a)};
  d::Answer b_answer = complied;
  b_answer.wording_hash = hash_of(b);
  d::Answer changed = complied;
  changed.wording_hash = "a-wording-since-changed";
  // Older than the 2024 paper below, so neither its answer nor the text "2023 note" may appear
  // after the carry.
  desk.save(prior_paper("2023-02-28", {{a.id, complied}}, {{a.id, "2023 note"}}));
  desk.save(prior_paper("2024-02-29", {{a.id, complied}, {b.id, b_answer}, {c.id, changed}},
                        {{a.id, "Note 4"}, {b.id, "Note 5"}, {c.id, "Note 6"}}));
  {
    // The same name in capitals, with a later year end than the 2024 paper. If names were matched
    // without regard to case, this paper would be the latest earlier one and carried_from would
    // read 2024-06-30.
    d::Paper other = prior_paper("2024-06-30", {{a.id, complied}}, {});
    other.client_name = "ACME TRADING (PTY) LTD";
    desk.save(other);
  }
  // A paper that has not carried yet, with its own answer to `b` and no notes.
  d::Paper own = prior_paper("2025-02-28", {{b.id, d::Answer{d::Compliance::NotApplicable, "Immaterial", "", true, false, hash_of(b)}}}, {});
  own.carried_from.reset();
  desk.save(own);

  BridgeAnswer reply = desk.send("disclosure_set_prior", R"("bring":true)");
  EXPECT_EQ(reply, desk.view_of_saved());
  d::Paper paper = desk.paper();
  EXPECT_TRUE(paper.bring_prior);
  EXPECT_EQ(paper.carried_from, "2024-02-29");
  // A carried answer arrives unconfirmed, with its comment and the present fingerprint.
  EXPECT_EQ(paper.answers.at(a.id), (d::Answer{d::Compliance::Complied, "", "As before", false, true, hash_of(a)}));
  EXPECT_EQ(paper.answers.at(b.id), own.answers.at(b.id));
  // The fingerprint stored last year no longer matches this requirement, so neither its answer nor
  // its note comes across.
  EXPECT_EQ(paper.answers.count(c.id), 0U);
  // Answers and notes are carried separately: `b` keeps its own answer yet takes last year's note,
  // because the paper had none.
  EXPECT_EQ(paper.notes, (std::map<std::string, std::string>{{a.id, "Note 4"}, {b.id, "Note 5"}}));
  EXPECT_NE(reply.json.find(R"("carriedFrom":"2024-02-29"})"), std::string::npos);

  // Off drops the carried answers not yet confirmed, nothing else.
  ASSERT_TRUE(desk.send("disclosure_set_answer", answer_args(a.id, "complied", "", "")).ok);
  paper = desk.paper();
  // Puts an unconfirmed carried answer next to `a`, which has just been confirmed, so dropping can
  // be seen to tell the two apart.
  paper.answers[c.id] = d::Answer{d::Compliance::Complied, "", "", false, true, hash_of(c)};
  desk.save(paper);
  reply = desk.send("disclosure_set_prior", R"("bring":false)");
  EXPECT_EQ(reply, desk.view_of_saved());
  d::Paper expected = paper;
  expected.bring_prior = false;
  // The whole paper is compared, so the notes, the confirmed answer to `a` and carried_from must
  // all outlast the drop. Because carried_from stays, turning the setting on again does not bring
  // `c` back.
  expected.answers.erase(c.id);
  EXPECT_EQ(desk.paper(), expected);

  // On again with a carry recorded: the flag alone.
  reply = desk.send("disclosure_set_prior", R"("bring":true)");
  EXPECT_EQ(reply, desk.view_of_saved());
  expected.bring_prior = true;
  EXPECT_EQ(desk.paper(), expected);
}

TEST(DisclosurePrior, TheEarliestYearEndRecordsThatNothingWasFound) {
  Desk desk("2022-02-28");
  // This paper is later than the desk's 2022 year end, so it must not be used as a source.
  desk.save(prior_paper("2024-02-29", {}, {}));
  d::Paper own = prior_paper("2022-02-28", {}, {});
  own.bring_prior = false;
  desk.save(own);
  const BridgeAnswer reply = desk.send("disclosure_set_prior", R"("bring":true)");
  EXPECT_EQ(reply, desk.view_of_saved());
  // The empty text records that a search was made and found nothing.
  EXPECT_EQ(desk.paper().carried_from, "");
  EXPECT_NE(reply.json.find(R"("carriedFrom":null})"), std::string::npos);  // the view gives "" as null
}

TEST(DisclosureReference, StoresTheReferenceTrimmed) {
  Desk desk;
  BridgeAnswer reply = desk.send("disclosure_set_reference", R"("indexReference":" B4.1 ")");
  EXPECT_EQ(reply, desk.view_of_saved());
  EXPECT_EQ(desk.paper().index_reference, "B4.1");
  EXPECT_NE(reply.json.find(R"("indexReference":"B4.1")"), std::string::npos);
  reply = desk.send("disclosure_set_reference", R"("indexReference":"   ")");
  EXPECT_EQ(reply, desk.view_of_saved());
  // A blank reference is accepted and stored as empty, which is how a user clears it.
  EXPECT_EQ(desk.paper().index_reference, "");
}

// ---- Sign-off ----------------------------------------------------------------------------

class DisclosureSign : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // Copied into a string at once, because the pointer from getenv may no longer hold after the
    // variable is changed.
    saved_zone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    // POSIX zone strings count hours west of Greenwich, so -2 means two hours ahead of UTC and
    // gives the offset +02:00. The C library takes the new value when tzset runs.
    set_env("TZ", "SAST-2");
    ::tzset();
  }
  void TearDown() override {
    // The zone belongs to the process, so tests that run later would otherwise keep this offset.
    set_env("TZ", saved_zone_);
    ::tzset();
  }
  std::optional<std::string> saved_zone_;
};

TEST_F(DisclosureSign, RecordsOneRoleAtATimeWithTheLocalTime) {
  Desk desk;
  desk.engagement(ReportingFramework::IfrsForSmes);
  ASSERT_TRUE(desk.send("disclosure_open").ok);
  const std::string saved = desk.bytes();
  // Roles are compared exactly, without trimming or folding case, unlike the name beside them.
  for (std::string_view role : {"Preparer", " preparer", "preparer ", "approver", ""}) {
    SCOPED_TRACE(role);
    EXPECT_EQ(desk.send("disclosure_sign", R"("role":")" + std::string(role) + R"(","name":"Thandi")"),
              refusal(choose_signing_role_message));
    EXPECT_EQ(desk.bytes(), saved);
  }

  // The reviewer first, while every requirement is still open.
  const std::string before = d::format_local_timestamp();
  BridgeAnswer reply = desk.send("disclosure_sign", R"("role":"reviewer","name":"  Rui Kruger ")");
  const std::string after = d::format_local_timestamp();
  EXPECT_EQ(reply, desk.view_of_saved());
  d::Paper paper = desk.paper();
  EXPECT_EQ(paper.reviewer_name, "Rui Kruger");
  ASSERT_TRUE(paper.reviewer_signed_at);
  EXPECT_TRUE(std::regex_match(*paper.reviewer_signed_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+02:00)")))
      << *paper.reviewer_signed_at;
  // Both stamps have the same width and offset, so comparing them as text compares the times. The
  // bounds are inclusive because stamps have whole seconds and all three may be equal.
  EXPECT_GE(*paper.reviewer_signed_at, before);
  EXPECT_LE(*paper.reviewer_signed_at, after);
  EXPECT_EQ(paper.preparer_name, "Thandi Mokoena");
  EXPECT_EQ(paper.preparer_signed_at, std::nullopt);
  // A reviewer may sign before the preparer and with requirements open; the conclusion simply
  // remains a draft.
  EXPECT_NE(reply.json.find(R"("conclusion":{"draft":true,)"), std::string::npos);
  const std::optional<std::string> reviewer_time = paper.reviewer_signed_at;

  // Signing again replaces name and time; the other role stays; a blank name is stored empty.
  const std::vector<std::string> times = {"2025-03-01T09:00:00+02:00", "2025-03-02T10:30:00+02:00"};
  std::size_t next = 0;
  // Each sign-off must read the clock once. With two times for two sign-offs, an extra call would
  // make at() throw or shift the times checked below.
  const SignOffClock clock = [&] { return times.at(next++); };
  // Runs the change without the dispatcher, since a command's JSON has no place for a clock.
  const auto sign = [&](std::string role, std::string name) {
    return change_disclosure_paper(desk.home.papers(), std::nullopt, kClient, desk.year_end,
                                   sign_disclosure_paper({std::string(kClient), desk.year_end, role, name}, clock));
  };
  ASSERT_TRUE(sign("preparer", "Thandi"));
  auto view = sign("preparer", " \t ");
  ASSERT_TRUE(view);
  paper = desk.paper();
  // A blank name is no refusal, and the new time is still recorded beside the empty name.
  EXPECT_EQ(paper.preparer_name, "");
  EXPECT_EQ(paper.preparer_signed_at, times[1]);
  EXPECT_EQ(paper.reviewer_name, "Rui Kruger");
  EXPECT_EQ(paper.reviewer_signed_at, reviewer_time);
  EXPECT_TRUE(view->conclusion.draft);
  EXPECT_EQ(view->preparer_signed_at, times[1]);
}

TEST_F(DisclosureSign, TheTimeIsTheLocalTimeWithItsOffset) {
  std::tm moment{};
  moment.tm_year = 2025 - 1900;
  moment.tm_mon = 2;
  moment.tm_mday = 1;
  moment.tm_hour = 12;
  moment.tm_min = 5;
  moment.tm_sec = 9;
  // timegm reads the fields as UTC whatever the zone is, where mktime would read them as local
  // time. The moment is 12:05:09 UTC, so the stamp two hours ahead reads 14:05:09+02:00.
  const std::time_t at = ::timegm(&moment);
  Desk desk;
  auto view = change_disclosure_paper(
      desk.home.papers(), std::nullopt, kClient, desk.year_end,
      sign_disclosure_paper({std::string(kClient), desk.year_end, "preparer", "Thandi"},
                            [at] { return d::format_local_time(at); }));
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(desk.paper().preparer_signed_at, "2025-03-01T14:05:09+02:00");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
