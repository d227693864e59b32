/*
 * Checks the command bridge from its parts up to whole calls: single answers, the gate's verdicts,
 * routing to handlers, byte lists read ahead of parsing, and raw byte payloads. Answers gathers
 * what a Responder delivers, and most bridge tests build their CommandBridge through the fixture's
 * make, with one granted program command and one granted dialog command. Where nothing is handed
 * to another thread, invoke has finished its answer by the time it returns, so tests read the
 * results directly. ListPreReader is fed growing prefixes of a text that stays at one address, and
 * then take hands over the lists it found.
 */
#include "ledvik/platform/shell/command_bridge.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

// Collects every answer delivered for one call.
struct Answers {
  // Deliveries may come from several threads at once, as in the concurrent test below.
  std::mutex mutex;
  std::vector<BridgeAnswer> got;
  // The callback holds a plain pointer to this object, so it must outlive each Responder built
  // from it. That is why tests declare Answers outside the block that holds the responders.
  std::function<void(BridgeAnswer)> sink() {
    return [this](BridgeAnswer a) {
      std::lock_guard lock(mutex);
      got.push_back(std::move(a));
    };
  }
  std::vector<BridgeAnswer> all() {
    std::lock_guard lock(mutex);
    return got;
  }
};

TEST(Responder, AnswersExactlyOnceWhicheverCopyAnswersFirst) {
  Answers answers;
  {
    // The block ends both copies before the check, so the comparison also shows that destroying an
    // answered State adds no second answer.
    Responder first(answers.sink());
    Responder copy = first;
    EXPECT_TRUE(copy.resolve("1"));
    EXPECT_FALSE(first.reject("\"late\""));
    EXPECT_FALSE(copy.resolve("2"));
    EXPECT_TRUE(first.answered());
  }
  EXPECT_EQ(answers.all(), (std::vector<BridgeAnswer>{{true, "1"}}));
}

TEST(Responder, DroppedUnansweredRejectsWithTheStoppedStepText) {
  Answers answers;
  {
    Responder r(answers.sink());
    Responder copy = r;  // the last copy going away is what counts
  }
  // The text is spelled out here instead of taken from step_stopped_message, so a change to its
  // wording fails this test.
  EXPECT_EQ(answers.all(), (std::vector<BridgeAnswer>{
                               {false, "\"That step stopped before it finished. Nothing was "
                                       "changed, so please try it again.\""}}));
}

TEST(Responder, ConcurrentAnswersDeliverOne) {
  Answers answers;
  {
    Responder r(answers.sink());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // Each thread holds its own copy of the responder, and all share one State. Which number
      // wins is left open; the test counts answers only.
      threads.emplace_back([r, i] { r.resolve(std::to_string(i)); });
    }
    // Joined inside the block, since destroying a thread that is still joinable ends the process.
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(answers.all().size(), 1u);
}

TEST(Responder, RejectTextQuotesAsJson) {
  Answers answers;
  // The temporary lives until the end of this statement and has answered by then, so its
  // destruction delivers nothing more.
  Responder(answers.sink()).reject_text("Say \"no\"\n\\ done");
  EXPECT_EQ(answers.all().at(0).json, R"("Say \"no\"\n\\ done")");
}

// Two commands the program has. The capabilities below never list the second, which makes
// load_session the known but refused case.
std::vector<Permission> program_permissions() {
  return {{"allow-launch-target", {"launch_target"}}, {"allow-load-session", {"load_session"}}};
}

TEST(CommandGate, SortsNamesIntoCommandsRefusalsAndGrants) {
  // The last identifier matches no permission and must be passed over without disturbing the
  // grants beside it.
  Capability capability{"default",
                        {"main"},
                        {"core:default", "dialog:allow-open", "dialog:allow-save",
                         "dialog:allow-message", "allow-launch-target", "no-such-permission"}};
  CommandGate gate(program_permissions(), capability, "main");
  struct Case {
    const char* name;
    GateVerdict verdict;
  };
  // Names must match exactly: a capital letter or a trailing space makes an unknown command. The
  // dialog's ask is in the shell's table without a grant, so it is NotAllowed, while nope is in no
  // table and so NotFound.
  const Case cases[] = {
      {"launch_target", GateVerdict::ProgramCommand},
      {"load_session", GateVerdict::NotAllowed},  // the program has it; the window is not granted it
      {"plugin:dialog|open", GateVerdict::ShellCommand},
      {"plugin:dialog|save", GateVerdict::ShellCommand},
      {"plugin:dialog|message", GateVerdict::ShellCommand},
      {"plugin:dialog|ask", GateVerdict::NotAllowed},
      {"plugin:dialog|confirm", GateVerdict::NotAllowed},
      {"plugin:dialog|nope", GateVerdict::NotFound},
      {"Launch_target", GateVerdict::NotFound},
      {"launch_target ", GateVerdict::NotFound},
      {"", GateVerdict::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gate.check(c.name), c.verdict);
  }
}

// The shell plug-in's open exists only for a window granted it; starting
// processes is no command at all.
TEST(CommandGate, ShellOpenOnlyWhereGranted) {
  // dialog:default covers all five dialog commands, so confirm is served without a permission of
  // its own.
  const CommandGate plain({}, Capability{"default", {"main"}, {"dialog:default"}}, "main");
  EXPECT_EQ(plain.check("plugin:shell|open"), GateVerdict::NotFound);
  EXPECT_EQ(plain.check("plugin:dialog|confirm"), GateVerdict::ShellCommand);
  const CommandGate opens({}, Capability{"default", {"main"}, {"dialog:default", "shell:allow-open"}}, "main");
  EXPECT_EQ(opens.check("plugin:shell|open"), GateVerdict::ShellCommand);
  // The granted permission carries the open command alone, so other names with the same prefix
  // stay unknown.
  EXPECT_EQ(opens.check("plugin:shell|execute"), GateVerdict::NotFound);
  EXPECT_EQ(opens.check("plugin:shell|spawn"), GateVerdict::NotFound);
}

TEST(CommandGate, CapabilityOfAnotherWindowGrantsNothing) {
  Capability capability{"default", {"other"}, {"allow-launch-target", "dialog:allow-open"}};
  CommandGate gate(program_permissions(), capability, "main");
  // NotAllowed, not NotFound: the gate records which commands exist before it looks at the window,
  // and skips just the grants.
  EXPECT_EQ(gate.check("launch_target"), GateVerdict::NotAllowed);
  EXPECT_EQ(gate.check("plugin:dialog|open"), GateVerdict::NotAllowed);
}

TEST(CommandGate, AnAllowListWindowRefusesUnlistedNamesAsNotAllowed) {
  Capability capability{"default", {"main"}, {"allow-launch-target", "dialog:allow-open"}};
  // Changes the verdict only for names in neither command set; known names get the same verdicts
  // as without it.
  capability.unlisted_not_allowed = true;
  CommandGate gate(program_permissions(), capability, "main");
  EXPECT_EQ(gate.check("launch_target"), GateVerdict::ProgramCommand);
  EXPECT_EQ(gate.check("Launch_target"), GateVerdict::NotAllowed);
  // This is the hyphenated form used in the permission's identifier, not the command's name, so it
  // is unlisted.
  EXPECT_EQ(gate.check("launch-target"), GateVerdict::NotAllowed);
  EXPECT_EQ(gate.check("plugin:dialog|open"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|ask"), GateVerdict::NotAllowed);
}

TEST(CommandGate, AllowPermissionNames) {
  EXPECT_EQ(allow_permission_for("launcher_client_changed"), "allow-launcher-client-changed");
  EXPECT_EQ(allow_permission_for("launch_target"), "allow-launch-target");
}

class BridgeTest : public ::testing::Test {
 protected:
  // Grants launch_target and the dialog's open to the main window. Without a shell argument the
  // bridge has an empty shell handler, which dispatch answers as not found.
  CommandBridge make(CommandHandler handler, ShellCommandHandler shell = nullptr) {
    Capability capability{"default", {"main"}, {"allow-launch-target", "dialog:allow-open"}};
    return CommandBridge(CommandGate(program_permissions(), capability, "main"), std::move(handler),
                         std::move(shell));
  }
  // Starts at zero for each test, because GoogleTest builds a fresh fixture object every time.
  int handler_calls = 0;
};

TEST_F(BridgeTest, RefusalsNeverReachTheHandler) {
  CommandBridge bridge = make([this](CommandCall&) {
    ++handler_calls;
    return true;
  });
  struct Case {
    const char* name;
    const char* answer;
  };
  // The first three are refused by the gate. The last passes it and is refused by dispatch, yet
  // the page reads the same wording as for an unknown command.
  const Case cases[] = {
      {"unknown", R"("Command unknown not found")"},
      {"load_session", R"("Command load_session not allowed by ACL")"},
      {"plugin:dialog|ask", R"("Command plugin:dialog|ask not allowed by ACL")"},
      // A granted shell command with no plug-in registered.
      {"plugin:dialog|open", R"("Command plugin:dialog|open not found")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers answers;
    bridge.invoke(c.name, "{}", answers.sink());
    EXPECT_EQ(answers.all(), (std::vector<BridgeAnswer>{{false, c.answer}}));
  }
  EXPECT_EQ(handler_calls, 0);
}

TEST_F(BridgeTest, HandlerReportingNotHandledIsNotFound) {
  CommandBridge bridge = make([this](CommandCall&) {
    ++handler_calls;
    return false;
  });
  Answers answers;
  // The handler runs once and leaves the call unanswered, so the rejection comes from the copy of
  // the responder that dispatch kept.
  bridge.invoke("launch_target", "{}", answers.sink());
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(answers.all(), (std::vector<BridgeAnswer>{{false, R"("Command launch_target not found")"}}));
}

TEST_F(BridgeTest, HandlerGetsNameAndArgumentsAndMayAnswerFromAnotherThread) {
  std::promise<std::string> seen_args;
  CommandBridge bridge = make([&](CommandCall& call) {
    seen_args.set_value(call.name + " " + call.args_json);
    // The task takes the responder by value, because call refers to an object that is gone once
    // invoke returns.
    spawn_task([responder = call.responder] { responder.resolve(R"({"clientName":null})"); });
    return true;
  });
  std::promise<BridgeAnswer> answered;
  // A promise accepts one value and throws on a second, so this callback relies on the call being
  // answered once.
  bridge.invoke("launch_target", R"({"x":1})", [&](BridgeAnswer a) { answered.set_value(a); });
  EXPECT_EQ(seen_args.get_future().get(), R"(launch_target {"x":1})");
  auto future = answered.get_future();
  // The wait has a limit, so an answer that never comes fails the test instead of hanging it.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), (BridgeAnswer{true, R"({"clientName":null})"}));
}

TEST_F(BridgeTest, HandlerThatThrowsOrDropsTheCallRejectsOnce) {
  for (bool throws : {true, false}) {
    SCOPED_TRACE(throws ? "throws" : "drops");
    // The two cases reach the same text by different ways: a throw is caught in dispatch, while a
    // dropped call is rejected by State's destructor when the last copy goes.
    CommandBridge bridge = make([throws](CommandCall&) -> bool {
      if (throws) throw std::runtime_error("broken");
      return true;  // claims the call but never answers it
    });
    Answers answers;
    bridge.invoke("launch_target", "{}", answers.sink());
    auto got = answers.all();
    // Must stop the test on failure, since the lines below index the first answer.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].json, json_quote(step_stopped_message));
  }
}

// A call whose list of bytes was read as it arrived (its text given back):
// a program handler that reads such lists is handed the call as it came, its
// list kept; any other handler, and the shell's own, the text whole.
TEST_F(BridgeTest, OnlyAHandlerThatReadsKeptListsIsHandedThem) {
  // Makes 20,001 numbers in 71,381 characters, so the list spans many of the 4096-character pieces
  // fed below. The closing 9 avoids a trailing comma.
  std::string list = "[";
  for (int i = 0; i < 20000; ++i) list += std::to_string(i % 256) + ",";
  list += "9]";
  const std::string args = R"({"title":"t","bytes":)" + list + "}";
  const std::string body = R"({"name":"launch_target","args":)" + args + "}";
  struct Case {
    const char* label;
    std::function<bool(std::string_view)> reads_kept_lists;
    std::string name;
    std::size_t kept;  // the kept lists the handler is handed
  };
  // The second row shows that the predicate is asked about the command by name. In the last it
  // would say yes, but dispatch does not ask it for shell commands.
  const Case cases[] = {
      {"a handler reading kept lists", [](std::string_view) { return true; }, "launch_target", 1},
      {"a handler reading them for other commands", [](std::string_view name) { return name != "launch_target"; },
       "launch_target", 0},
      {"any other handler", nullptr, "launch_target", 0},
      {"the shell's own command", [](std::string_view) { return true; }, "plugin:dialog|open", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string arrived;
    // Room for the whole body up front keeps append from moving the text, so the reader sees the
    // same address on each feed.
    arrived.reserve(body.size());
    ListPreReader reader(body.size(), 8192);
    for (std::size_t at = 0; at < body.size(); at += 4096) {
      // The last piece is shorter, as append stops at the end of the body: 71,435 characters make
      // 17 full pieces and one of 1,803.
      arrived.append(body, at, 4096);
      // Gets everything that has arrived so far, not just the new piece.
      reader.feed(arrived.data(), arrived.size());
    }
    // Taken before the next line moves the text into the parser.
    std::vector<KeptByteList> lists = std::move(reader).take(arrived.data());
    auto request = parse_command_request_in_place(std::move(arrived), std::move(lists));
    ASSERT_TRUE(request.has_value());
    // Makes sure there is a list to lose, so a count of zero in the handler must come from
    // dispatch writing it back.
    ASSERT_EQ(request->checked_args->kept->size(), 1u);
    std::string seen;
    // No case expects 99, so it shows up if the handler never ran.
    std::size_t seen_kept = 99;
    const auto note = [&](CommandCall& call) {
      seen = call.args_json;
      seen_kept = call.checked_args->kept->size();
      call.responder.resolve("null");
    };
    Capability capability{"default", {"main"}, {"allow-launch-target", "dialog:allow-open"}};
    CommandBridge bridge(CommandGate(program_permissions(), capability, "main"),
                         [&](CommandCall& call) {
                           note(call);
                           return true;
                         },
                         note, c.reads_kept_lists);
    Answers answers;
    // The name comes from the case, not from the body, which says launch_target throughout. The
    // checked arguments are shared, so the handler sees the very vector that dispatch may empty.
    bridge.invoke_checked(c.name, std::move(request->args_json), request->checked_args, answers.sink());
    EXPECT_EQ(seen_kept, c.kept);
    EXPECT_EQ(seen == args, c.kept == 0);  // whole when no list is kept, not when one is
  }
}

// Lists read with pages handed back at every step, in a text shorter than a
// page, hand back nothing wherever the text stands in its page: no whole page
// of the system's lies inside it, and none before it is ever touched.
TEST(ListPreReader, AShortTextHandsBackNoPageWhereverItStands) {
  const std::string body =
      R"({"name":"export_audit_selection_workbook","args":{"bytes":[80,75,3,4,20,0,6,0,8,0,0,0,33,0],)"
      R"("jsonBytes":[123,34,97,34,58,49,125,10],"suggestedName":"a.xlsx"}})";
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Two pages starting on a page boundary, so an offset into the block is also the text's place
  // within its page.
  char* block = static_cast<char*>(std::aligned_alloc(page, 2 * page));
  ASSERT_NE(block, nullptr);
  // With page - body.size() the text ends exactly at the page's end; with page - 10 it crosses
  // into the second page after ten bytes.
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{100}, page - body.size(), page - 10}) {
    SCOPED_TRACE(offset);
    char* text = block + offset;
    std::memcpy(text, body.data(), body.size());
    ListPreReader reader(body.size(), 1);
    // Growing by one byte at a time cuts the text at each possible point, including inside a
    // number such as 80 and between the two lists.
    for (std::size_t n = 1; n <= body.size(); ++n) reader.feed(text, n);
    const std::vector<KeptByteList> lists = std::move(reader).take(text);
    ASSERT_EQ(lists.size(), 2u);
    for (const KeptByteList& list : lists) {
      // A start at or past the end is an empty range, meaning that no part of the text was given
      // up.
      EXPECT_GE(list.given_from, list.given_to) << "handed back " << list.given_from << ".." << list.given_to;
    }
    EXPECT_EQ(lists[0].bytes, (std::vector<std::uint8_t>{80, 75, 3, 4, 20, 0, 6, 0, 8, 0, 0, 0, 33, 0}));
    // The text must still be there byte for byte, since nothing has written it back.
    EXPECT_EQ(std::string_view(text, body.size()), body);
  }
  std::free(block);
}

// Lists are read ahead in a call to a command that wants them; a call that
// names, first, any other command is not read further; one that does not
// name its command first, or names it with escapes, is read throughout.
TEST(ListPreReader, ReadsAheadOnlyInACallToACommandThatWantsIt) {
  // Comes to 10,683 characters, more than the 8192 passed to the reader below.
  std::string list = "[";
  for (int i = 0; i < 3000; ++i) list += std::to_string(i % 256) + ",";
  list += "9]";
  const auto wanted = [](std::string_view name) { return name == "export_it"; };
  struct Case {
    std::string body;
    std::size_t kept;
  };
  const Case cases[] = {
      {R"({"name":"export_it","args":{"bytes":)" + list + "}}", 1},
      {R"({"name":"save_it","args":{"bytes":)" + list + "}}", 0},
      {R"({"args":{"bytes":)" + list + R"(},"name":"save_it"})", 1},
      {R"({"name":"s\u0061ve_it","args":{"bytes":)" + list + "}}", 1},
      {R"({"name" : "save_it" ,"args":{"bytes":)" + list + "}}", 0},
  };
  for (const Case& c : cases) {
    // The start of the body is enough to tell the cases apart and keeps the long list out of
    // failure messages.
    SCOPED_TRACE(c.body.substr(0, 40));
    std::string arrived = c.body;
    ListPreReader reader(arrived.size(), 8192, wanted);
    reader.feed(arrived.data(), arrived.size());
    EXPECT_EQ(std::move(reader).take(arrived.data()).size(), c.kept);
  }
}

TEST_F(BridgeTest, BytesPayloadReachesTheHandlerAsTheSameBufferAndIsGatedLikeAnyCall) {
  const std::string* seen_buffer = nullptr;
  std::vector<std::uint8_t> seen_bytes;
  bool seen_bytes_payload = false;
  std::string seen_args;
  CommandBridge bridge = make([&](CommandCall& call) {
    ++handler_calls;
    seen_buffer = call.body.get();
    seen_bytes_payload = call.bytes_payload();
    seen_bytes.assign(call.bytes().begin(), call.bytes().end());
    seen_args = call.args_json;
    call.responder.resolve("null");
    return true;
  });
  // The length is given because the first byte is NUL, which would otherwise end the literal at
  // once. The 0xff can never occur in valid UTF-8, so the payload cannot pass as text.
  auto body = std::make_shared<const std::string>(std::string("\x00\xff\x7f{", 4));
  Answers answers;
  bridge.invoke("launch_target", "{}", body, answers.sink());
  EXPECT_EQ(answers.all(), (std::vector<BridgeAnswer>{{true, "null"}}));
  // Comparing addresses, not contents, shows that the body was passed along without a copy.
  EXPECT_EQ(seen_buffer, body.get());
  EXPECT_TRUE(seen_bytes_payload);
  EXPECT_EQ(seen_bytes, (std::vector<std::uint8_t>{0x00, 0xff, 0x7f, '{'}));
  EXPECT_EQ(seen_args, "{}");

  // An ordinary call is no bytes payload, and a refused bytes call reaches nothing.
  Answers ordinary;
  bridge.invoke("launch_target", "{}", ordinary.sink());
  // The handler ran again for this call and overwrote the true left by the one before.
  EXPECT_FALSE(seen_bytes_payload);
  const int before = handler_calls;
  Answers refused;
  bridge.invoke("load_session", "{}", body, refused.sink());
  EXPECT_EQ(refused.all(),
            (std::vector<BridgeAnswer>{{false, R"("Command load_session not allowed by ACL")"}}));
  // The load_session call carried the same body, but the gate refused it before any handler saw
  // it.
  EXPECT_EQ(handler_calls, before);
}

TEST(BytesPayloadText, NamesTheCommandAndItsFirstKey) {
  EXPECT_EQ(bytes_payload_text("planner_seed", "clientName"),
            "command planner_seed expected a value for key clientName but the IPC call used a "
            "bytes payload");
}

TEST_F(BridgeTest, GrantedShellCommandGoesToThePlugin) {
  std::string seen;
  // The program handler declines everything, so a call sent to it by mistake would be answered as
  // not found instead of null.
  CommandBridge bridge = make([](CommandCall&) { return false; },
                              [&](CommandCall& call) {
                                seen = call.name;
                                call.responder.resolve("null");
                              });
  Answers answers;
  bridge.invoke("plugin:dialog|open", "{}", answers.sink());
  EXPECT_EQ(seen, "plugin:dialog|open");
  EXPECT_EQ(answers.all(), (std::vector<BridgeAnswer>{{true, "null"}}));
}

// Raw bytes reach the page as a list of their values, every byte from 0 to 255
// written as its number.
TEST(JsonByteList, WritesEachByteAsItsNumber) {
  EXPECT_EQ(json_byte_list(""), "[]");
  // The explicit length is needed, since a view made from the bare literal would stop at the NUL
  // and be empty.
  EXPECT_EQ(json_byte_list(std::string_view("\0", 1)), "[0]");
  // Picks the values where the writing changes: 9 to 10 and 99 to 100 gain a digit, and 127 to 128
  // is where a signed char turns negative.
  EXPECT_EQ(json_byte_list("\x09\x0a\x63\x64\x7f\x80\xff"), "[9,10,99,100,127,128,255]");
  std::string all;
  std::string expected = "[";
  // Goes through all 256 values, with the comma before each number but the first, as
  // json_byte_list places it.
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
    expected += (b > 0 ? "," : "") + std::to_string(b);
  }
  EXPECT_EQ(json_byte_list(all), expected + "]");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
