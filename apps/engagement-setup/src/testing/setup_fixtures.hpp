#pragma once
// Test fixtures of the set-up program: an install folder with stub tools
// that record how they were started, a papers root seeded with engagements,
// and a call through the real bridge (the window's gate, then the
// dispatcher) with the install folder as this program's folder.
//
//   SetupFixture f;
//   f.install.add_stub("ledvik_workpapers");
//   f.papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
//   auto answer = f.call("launch_workpapers", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
//   auto run = f.install.wait_for_run();

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "lib/application_context.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::engagement_setup::testing {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;

// How one stub was started: its report (args, cwd, fd0..fd2) and environment.
struct StubRun {
  std::map<std::string, std::string> report;
  std::vector<std::string> environment;  // NAME=value lines
  [[nodiscard]] std::optional<std::string> variable(std::string_view name) const {
    const std::string prefix = std::string(name) + "=";
    for (const auto& line : environment) {
      if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return std::nullopt;
  }
};

class InstallFolder {
 public:
  explicit InstallFolder(fs::path folder) : folder_(std::move(folder)), runs_(folder_.parent_path() / "runs") {
    fs::create_directories(folder_);
    fs::create_directories(runs_);
  }
  [[nodiscard]] const fs::path& folder() const { return folder_; }

  // A program file that records its start in the runs folder; `at` is the
  // folder it is put in (this program's folder by default).
  void add_stub(const std::string& stem, std::optional<fs::path> at = std::nullopt) const {
    const fs::path file = at.value_or(folder_) / stem;
    fs::create_directories(file.parent_path());
    platform::testing::write_text(file, "#!/bin/sh\n"
                                        "out='" + runs_.string() + "'/$$\n"
                                        "printf 'args=%s\\ncwd=%s\\nfd0=%s\\nfd1=%s\\nfd2=%s\\nself=%s\\n' \"$#\" \"$(pwd)\" "
                                        "\"$(readlink /proc/$$/fd/0)\" \"$(readlink /proc/$$/fd/1)\" "
                                        "\"$(readlink /proc/$$/fd/2)\" \"$0\" > \"$out.tmp\"\n"
                                        "tr '\\0' '\\n' < /proc/$$/environ > \"$out.env\"\n"
                                        "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(file.c_str(), 0755);
  }

  // A program file that cannot be run (no execute permission).
  void add_unexecutable(const std::string& stem) const {
    platform::testing::write_text(folder_ / stem, "#!/bin/sh\nexit 0\n");
    ::chmod((folder_ / stem).c_str(), 0644);
  }

  // The finished runs so far.
  [[nodiscard]] std::vector<StubRun> runs() const {
    std::vector<StubRun> out;
    for (const auto& entry : fs::directory_iterator(runs_)) {
      const std::string name = entry.path().filename().string();
      if (name.find('.') != std::string::npos) continue;
      StubRun run;
      std::istringstream report(platform::testing::read_text(entry.path()));
      for (std::string line; std::getline(report, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) run.report[line.substr(0, eq)] = line.substr(eq + 1);
      }
      std::istringstream env(platform::testing::read_text(runs_ / (name + ".env")));
      for (std::string line; std::getline(env, line);) {
        if (!line.empty()) run.environment.push_back(line);
      }
      out.push_back(std::move(run));
    }
    return out;
  }

  // Waits for `count` finished runs and gives them.
  [[nodiscard]] std::vector<StubRun> wait_for_runs(std::size_t count) const {
    EXPECT_TRUE(platform::testing::eventually([&] { return runs().size() >= count; }));
    return runs();
  }

 private:
  fs::path folder_;
  fs::path runs_;
};

// A papers root with engagements, named to the program by LEDVIK_PAPERS_ROOT.
class PapersRoot {
 public:
  explicit PapersRoot(fs::path root) : root_(std::move(root)) { fs::create_directories(root_ / "engagements"); }
  [[nodiscard]] const fs::path& root() const { return root_; }
  [[nodiscard]] fs::path engagements() const { return root_ / "engagements"; }

  // engagements/<folder_name>/engagement.json naming the client and year end.
  fs::path add_engagement(const std::string& folder_name, const std::string& client, const std::string& year_end) const {
    const fs::path folder = engagements() / folder_name;
    platform::testing::write_text(folder / "engagement.json", "{\"clientName\":\"" + client + "\",\"yearEnd\":\"" +
                                                                  year_end + "\"}");
    return folder;
  }

 private:
  fs::path root_;
};

// Zombie children of this process.
inline std::vector<int> zombie_children() {
  std::vector<int> out;
  const int self = ::getpid();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = platform::testing::read_text(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (state == 'Z' && parent == self) out.push_back(std::stoi(pid));
  }
  return out;
}

// One answer of the bridge, waited for.
struct Answer {
  bool ok = false;
  std::string json;
  // The raw bytes a reply carries, and where each run stands in it.
  std::string bytes = {};
  std::vector<platform::ByteRun> runs = {};
};

class SetupFixture : public ::testing::Test {
 protected:
  SetupFixture()
      : install(temp.path() / "install"),
        papers(temp.path() / "Ledvik"),
        root_variable_("LEDVIK_PAPERS_ROOT", papers.root().string()),
        local_("LOCALAPPDATA", (temp.path() / "local").string()),
        profile_("USERPROFILE", (temp.path() / "profile").string()),
        session_("LEDVIK_TEST_SESSION_ROOT", std::nullopt),
        kind_("LEDVIK_STATEMENT_KIND", std::nullopt),
        client_("LEDVIK_ENGAGEMENT_CLIENT", std::nullopt),
        year_("LEDVIK_ENGAGEMENT_YEAR_END", std::nullopt) {}

  // The call through the window's gate and the dispatcher; `folder` is this
  // program's folder (the install folder unless given).
  Answer call(std::string name, std::string args = "{}", std::shared_ptr<const std::string> body = nullptr,
              std::optional<fs::path> folder = std::nullopt) const {
    return invoke_and_wait(std::move(name), std::move(args), {}, std::move(body), std::move(folder));
  }
  // The same with `bytes` sent raw for the argument `key` beside the named
  // arguments `args`, as the page's bytesArguments sends them.
  Answer call_with_bytes(std::string name, std::string args, std::string key, std::string bytes) const {
    return invoke_and_wait(std::move(name), std::move(args), std::move(key),
                           std::make_shared<const std::string>(std::move(bytes)), std::nullopt);
  }

  static std::string quoted(std::string_view text) { return platform::json_quote(text); }

  TempFolder temp;
  InstallFolder install;
  PapersRoot papers;

 private:
  Answer invoke_and_wait(std::string name, std::string args, std::string bytes_key,
                         std::shared_ptr<const std::string> body, std::optional<fs::path> folder) const {
    const platform::AppConfig config = build_application_context();
    platform::CommandGate gate(config.permissions, config.capability, config.window.label);
    const fs::path program_folder = folder.value_or(install.folder());
    platform::CommandBridge bridge(
        gate, make_command_handler([program_folder] { return Result<fs::path, std::string>(program_folder); }),
        [](platform::CommandCall& c) { c.responder.reject_text("dialog reached"); });
    auto mutex = std::make_shared<std::mutex>();
    auto got = std::make_shared<std::optional<Answer>>();
    auto deliver = [mutex, got](platform::BridgeAnswer a) {
      std::lock_guard lock(*mutex);
      *got = Answer{a.ok, std::move(a.json), std::move(a.bytes), std::move(a.runs)};
    };
    if (bytes_key.empty()) bridge.invoke(std::move(name), std::move(args), std::move(body), deliver);
    else bridge.invoke_with_bytes(std::move(name), std::move(args), std::move(bytes_key), std::move(body), deliver);
    EXPECT_TRUE(platform::testing::eventually([&] {
      std::lock_guard lock(*mutex);
      return got->has_value();
    }));
    std::lock_guard lock(*mutex);
    return got->value_or(Answer{});
  }

  ScopedVariable root_variable_, local_, profile_, session_, kind_, client_, year_;
};

}  // namespace ledvik::engagement_setup::testing
