#include "ledvik/platform/shell/answer_pieces.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ledvik::platform {

namespace {

// Walks a text the strict scan accepted: every step below may take it as
// well formed. The ends of the containers longer than the limit are found in
// one pass at the start, so that going down into one never reads it again;
// a shorter container is read when its end is asked for.
class Walk {
 public:
  Walk(std::string_view text, std::size_t limit) : t_(text) {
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

  // The end of the quoted text that starts at `at`: the first quote after it
  // that an even run of backslashes stands before.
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

  // The end of the value that starts at `at`.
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

void put_span(std::string& plan, std::size_t start, std::size_t end) {
  plan += "[0,";
  plan += std::to_string(start);
  plan += ',';
  plan += std::to_string(end);
  plan += ']';
}

class Planner {
 public:
  Planner(std::string_view text, std::size_t limit) : walk_(text, limit), limit_(limit) {}

  void whole(std::string& plan) const {
    const std::size_t start = walk_.skip_white(0);
    node(plan, start, walk_.value_end(start));
  }

  void node(std::string& plan, std::size_t start, std::size_t end) const {
    const char first = walk_.at(start);
    if (end - start <= limit_ || (first != '{' && first != '[')) {
      put_span(plan, start, end);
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
      put_span(plan, run_start, run_end);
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
  Walk walk_;
  std::size_t limit_;
};

}  // namespace

std::string answer_piece_plan(std::string_view json, std::size_t piece_limit) {
  const std::size_t limit = piece_limit < 2 ? 2 : piece_limit;
  const Planner planner(json, limit);
  std::string plan;
  planner.whole(plan);
  return plan;
}

}  // namespace ledvik::platform
