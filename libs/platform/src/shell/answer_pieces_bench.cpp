// What the window's handling of long answers and requests costs the program,
// on made-up texts shaped like the longest a planner sends and receives.
//
// An answer (a snapshot's evidence: long lists of objects of texts and
// numbers) is made into the reply's body as the window makes it now, and as
// it was made before the plan took one pass and the plan went in front of the
// text without moving it (that earlier way is kept below, as it was, for the
// comparison): the check, the plan and the body, best of three each,
// alternately, in one run, on the same text; the two plans must be the very
// same bytes. The body of the same answer handed over as a plain text and as
// a text its writer vouched for (sent unread), alternately, best of three
// each; the two bodies must be the very same bytes. A request ({name, args} with a project and a file as a list of
// numbers) is read as the window reads every call, in the body's own buffer,
// beside the reading that copied its arguments out, best of three each.
//
//   build/bin/answer_pieces_bench [<MiB of answer> | request:<MiB> | <file.json>]...
//
// With no arguments: answers of 510 and 754 MiB and a request of 314 MiB.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/written.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace {

// A snapshot's evidence much like the planner's: an import's rows and a
// population's units, each an object of texts and numbers.
std::string made_up_answer(std::size_t mib) {
  const std::size_t size = mib << 20;
  std::string text;
  text.reserve(size + 4096);
  text += R"({"snapshotId":"s-0001","acceptedImport":{"import":{"rows":[)";
  std::size_t i = 0;
  for (; text.size() < size * 3 / 5; ++i) {
    if (i != 0) text += ',';
    text += R"({"rowNumber":)" + std::to_string(i) + R"(,"accountCode":")" + std::to_string(4000 + i % 97) +
            R"(","date":"2025-0)" + std::to_string(1 + i % 9) + R"(-1)" + std::to_string(i % 10) +
            R"(","description":"Sale of goods \"A\" no. )" + std::to_string(i) + R"( \u00e9","amount":")" +
            std::to_string(i % 99731) + "." + std::to_string(10 + i % 90) + R"(","flags":[true,null]})";
  }
  text += R"(]},"fingerprint":"ab12cd34"},"population":{"units":[)";
  for (std::size_t j = 0; text.size() < size; ++j) {
    if (j != 0) text += ',';
    text += R"({"unit":)" + std::to_string(j) + R"(,"reference":"JNL-)" + std::to_string(j * 7) +
            R"(","value":)" + std::to_string(j % 104729) + "." + std::to_string(j % 100) +
            R"(,"weight":0.5,"selected":false,"cumulative":)" + std::to_string(j * 311) + "}";
  }
  text += R"(]},"pairId":null})";
  return text;
}

// A call carrying a project and a workbook's bytes, as an export sends.
std::string made_up_request(std::size_t mib) {
  const std::size_t size = mib << 20;
  std::string text;
  text.reserve(size + 4096);
  text += R"({"name":"export_audit_selection_workbook","args":{"project":{"rows":[)";
  for (std::size_t i = 0; text.size() < size / 2; ++i) {
    if (i != 0) text += ',';
    text += R"({"rowNumber":)" + std::to_string(i) + R"(,"accountCode":"4000","description":"Sale )" +
            std::to_string(i) + R"(","amount":")" + std::to_string(i % 9973) + R"(.25"})";
  }
  text += R"(]},"bytes":[80,75,3,4)";
  for (std::size_t i = 0; text.size() < size; ++i) text += "," + std::to_string((i * 131) % 256);
  text += "]}}";
  return text;
}

// ---- The plan as it was made before: a pass to find the long containers,
// then a walk that reads every item of them again.

class BeforeWalk {
 public:
  BeforeWalk(std::string_view text, std::size_t limit) : t_(text) {
    if (t_.size() <= limit) return;
    std::vector<std::size_t> open;
    for (std::size_t at = 0; at < t_.size(); ++at) {
      const char c = t_[at];
      if (c == '"') {
        at = text_end(at) - 1;
      } else if (c == '{' || c == '[') {
        open.push_back(at);
      } else if (c == '}' || c == ']') {
        const std::size_t start = open.back();
        open.pop_back();
        if (at + 1 - start > limit) long_ends_.emplace(start, at + 1);
      }
    }
  }
  std::size_t skip_white(std::size_t at) const {
    while (at < t_.size() && (t_[at] == ' ' || t_[at] == '\t' || t_[at] == '\r' || t_[at] == '\n')) ++at;
    return at;
  }
  std::size_t text_end(std::size_t at) const {
    const char* const first = t_.data() + at + 1;
    const char* const end = t_.data() + t_.size();
    const char* from = first;
    for (;;) {
      const char* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
      const char* before = quote;
      while (before > first && before[-1] == '\\') --before;
      if (((quote - before) & 1) == 0) return static_cast<std::size_t>(quote - t_.data()) + 1;
      from = quote + 1;
    }
  }
  std::size_t value_end(std::size_t at) const {
    const char first = t_[at];
    if (first == '"') return text_end(at);
    if (first != '{' && first != '[') {
      while (at < t_.size()) {
        const char c = t_[at];
        if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        ++at;
      }
      return at;
    }
    if (auto known = long_ends_.find(at); known != long_ends_.end()) return known->second;
    std::size_t depth = 0;
    for (;;) {
      const char c = t_[at];
      if (c == '"') {
        at = text_end(at);
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return at + 1;
      }
      ++at;
    }
  }
  char at(std::size_t i) const { return t_[i]; }
  std::string_view span(std::size_t start, std::size_t end) const { return t_.substr(start, end - start); }

 private:
  std::string_view t_;
  std::unordered_map<std::size_t, std::size_t> long_ends_;
};

void before_span(std::string& plan, std::size_t start, std::size_t end) {
  plan += "[0," + std::to_string(start) + ',' + std::to_string(end) + ']';
}

class BeforePlanner {
 public:
  BeforePlanner(std::string_view text, std::size_t limit) : walk_(text, limit), limit_(limit) {}
  void whole(std::string& plan) const {
    const std::size_t start = walk_.skip_white(0);
    node(plan, start, walk_.value_end(start));
  }
  void node(std::string& plan, std::size_t start, std::size_t end) const {
    const char first = walk_.at(start);
    if (end - start <= limit_ || (first != '{' && first != '[')) {
      before_span(plan, start, end);
      return;
    }
    const bool object = first == '{';
    plan += object ? "[1,[" : "[2,[";
    bool any = false;
    std::size_t run_start = 0, run_end = 0;
    bool in_run = false;
    auto flush = [&] {
      if (!in_run) return;
      if (any) plan += ',';
      before_span(plan, run_start, run_end);
      any = true;
      in_run = false;
    };
    std::size_t at = walk_.skip_white(start + 1);
    while (walk_.at(at) != (object ? '}' : ']')) {
      const std::size_t item_start = at;
      std::size_t value_start = at;
      std::size_t name_end = at;
      if (object) {
        name_end = walk_.text_end(at);
        value_start = walk_.skip_white(walk_.skip_white(name_end) + 1);
      }
      const std::size_t value_end = walk_.value_end(value_start);
      if (value_end - item_start > limit_) {
        flush();
        if (any) plan += ',';
        plan += "[1,";
        if (object) {
          plan += walk_.span(item_start, name_end);
          plan += ',';
        }
        node(plan, value_start, value_end);
        plan += ']';
        any = true;
      } else if (in_run && value_end - run_start <= limit_) {
        run_end = value_end;
      } else {
        flush();
        run_start = item_start;
        run_end = value_end;
        in_run = true;
      }
      at = walk_.skip_white(value_end);
      if (walk_.at(at) == ',') at = walk_.skip_white(at + 1);
    }
    flush();
    plan += "]]";
  }

 private:
  BeforeWalk walk_;
  std::size_t limit_;
};

std::string before_plan(std::string_view json, std::size_t limit) {
  std::string plan;
  BeforePlanner(json, limit).whole(plan);
  return plan;
}

// The body as it was made: the check, the plan, and the plan put into the
// answer's own buffer in front of the text (an answer within the limit went
// whole, as it still does).
std::string before_body(std::string json) {
  if (json.size() <= ledvik::platform::whole_answer_limit) {
    return ledvik::platform::answer_envelope(ledvik::platform::BridgeAnswer{true, std::move(json)});
  }
  if (!ledvik::json::scan_strict_json(json, ledvik::json::ReadOptions{512})) return {};
  std::string plan = before_plan(json, ledvik::platform::whole_answer_limit);
  plan += '\n';
  json.insert(0, plan);
  return json;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A writer that vouches for its text (ledvik/core/json/written.hpp), as the
// planner's evidence writer does, here for the made-up text.
struct BenchVouch : ledvik::json::VouchingWriter {
  static ledvik::json::JsonText of(std::string text) { return vouch(std::move(text)); }
};

// The answer as the responder hands it to the window.
ledvik::platform::BridgeAnswer delivered(ledvik::json::JsonText text) {
  ledvik::platform::BridgeAnswer got;
  const ledvik::platform::Responder responder([&got](ledvik::platform::BridgeAnswer a) { got = std::move(a); });
  responder.resolve(std::move(text));
  return got;
}

bool same_body(const ledvik::platform::AnswerBody& a, const ledvik::platform::AnswerBody& b) {
  return a.content_type == b.content_type && a.lead == b.lead && a.body == b.body;
}

int bench_answer(const std::string& text) {
  using ledvik::platform::BridgeAnswer;
  const double mib = static_cast<double>(text.size()) / (1 << 20);
  // The body of the same answer given as a plain text (checked, as every
  // answer was) and as a writer's vouched text, alternately, the answer's
  // copy made before each is timed.
  double plain_body = 1e9, vouched_body = 1e9;
  for (int round = 0; round < 3; ++round) {
    BridgeAnswer plain = delivered(ledvik::json::JsonText(std::string(text)));
    auto start = std::chrono::steady_clock::now();
    const auto checked = ledvik::platform::answer_body(std::move(plain));
    plain_body = std::min(plain_body, seconds_since(start));
    BridgeAnswer vouched = delivered(BenchVouch::of(std::string(text)));
    start = std::chrono::steady_clock::now();
    const auto unread = ledvik::platform::answer_body(std::move(vouched));
    vouched_body = std::min(vouched_body, seconds_since(start));
    if (!same_body(checked, unread)) {
      std::fprintf(stderr, "the plain and vouched bodies differ\n");
      return 1;
    }
  }
  std::printf("answer of %.1f MiB: body of a plain text %.3f s, of a vouched text %.3f s\n", mib, plain_body,
              vouched_body);
  double before = 1e9, after = 1e9, scan = 1e9, plan_before = 1e9, plan_after = 1e9;
  std::size_t plan_bytes = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    const std::string old_body = before_body(text);
    before = std::min(before, seconds_since(start));
    start = std::chrono::steady_clock::now();
    const auto body = ledvik::platform::answer_body(BridgeAnswer{true, text});
    after = std::min(after, seconds_since(start));
    if (old_body.size() != body.lead.size() + body.body.size() || old_body.compare(0, body.lead.size(), body.lead) != 0 ||
        old_body.compare(body.lead.size(), std::string::npos, body.body) != 0) {
      std::fprintf(stderr, "the bodies differ\n");
      return 1;
    }
    plan_bytes = body.lead.size();
  }
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    if (!ledvik::json::scan_strict_json(text, ledvik::json::ReadOptions{512})) return 1;
    scan = std::min(scan, seconds_since(start));
    start = std::chrono::steady_clock::now();
    const std::string old_plan = before_plan(text, ledvik::platform::whole_answer_limit);
    plan_before = std::min(plan_before, seconds_since(start));
    start = std::chrono::steady_clock::now();
    const std::string plan = ledvik::platform::answer_piece_plan(text, ledvik::platform::whole_answer_limit);
    plan_after = std::min(plan_after, seconds_since(start));
    if (plan != old_plan) {
      std::fprintf(stderr, "the plans differ\n");
      return 1;
    }
  }
  std::printf("answer of %.1f MiB: body before %.3f s, now %.3f s; of which the check %.3f s, the plan %.3f s before, "
              "%.3f s now (%zu bytes)\n",
              mib, before, after, scan, plan_before, plan_after, plan_bytes);
  return 0;
}

int bench_request(const std::string& body) {
  double before = 1e9, now = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    const auto request = ledvik::platform::parse_command_request(body);
    before = std::min(before, seconds_since(start));
    std::string given = body;
    start = std::chrono::steady_clock::now();
    const auto in_place = ledvik::platform::parse_command_request_in_place(std::move(given));
    now = std::min(now, seconds_since(start));
    if (!request || !in_place || request->args_json != in_place->args_json) {
      std::fprintf(stderr, "the readings differ\n");
      return 1;
    }
  }
  std::printf("request of %.1f MiB: read with its arguments copied out %.3f s, in place %.3f s\n",
              static_cast<double>(body.size()) / (1 << 20), before, now);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) args = {"510", "754", "request:314"};
  for (const std::string& arg : args) {
    int failed = 0;
    if (arg.starts_with("request:")) {
      failed = bench_request(made_up_request(std::strtoull(arg.c_str() + 8, nullptr, 10)));
    } else if (std::ifstream in(arg, std::ios::binary); in) {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      failed = bench_answer(std::move(buffer).str());
    } else {
      failed = bench_answer(made_up_answer(std::strtoull(arg.c_str(), nullptr, 10)));
    }
    if (failed != 0) return failed;
  }
  return 0;
}
