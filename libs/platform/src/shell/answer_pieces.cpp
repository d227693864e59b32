#include "ledvik/platform/shell/answer_pieces.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::platform {

namespace {

void put_piece_span(std::string& plan, std::size_t start, std::size_t end) {
  plan += "[0,";
  plan += std::to_string(start);
  plan += ',';
  plan += std::to_string(end);
  plan += ']';
}

// Makes a plan in one pass over a text the strict scan accepted (or a writer
// vouched for): every step below may take it as well formed. Each open
// container keeps the run of whole items it is gathering; only a container
// that turns out longer than the limit ever writes an item of the plan, so
// the short ones (nearly all of a long answer) cost a few comparisons per
// item and nothing more.
class PiecePlanner {
 public:
  PiecePlanner(std::string_view text, std::size_t limit) : t_(text), limit_(limit) {}

  std::string plan() {
    const std::size_t first = skip_white(0);
    if (t_.size() <= limit_) {
      // Read whole: the value runs to the text's last byte that is not white space.
      std::size_t end = t_.size();
      while (end > first && (t_[end - 1] == ' ' || t_[end - 1] == '\t' || t_[end - 1] == '\r' || t_[end - 1] == '\n')) --end;
      std::string plan;
      put_piece_span(plan, first, end);
      return plan;
    }
    std::size_t at = first;
    std::string long_node;  // the node of the container just closed, when longer than the limit
    for (;;) {
      // A value starts at `at`.
      std::size_t end = 0;
      const char c = t_[at];
      long_node.clear();
      if (c == '{' || c == '[') {
        const std::size_t start = at;
        at = skip_white(at + 1);
        if (t_[at] != '}' && t_[at] != ']') {
          open_.push_back(Open{start, c == '{'});
          at = start_item(open_.back(), at);
          continue;
        }
        end = at + 1;
        // Empty, but longer than the limit when white space fills it.
        if (end - start > limit_) long_node = c == '{' ? "[1,[]]" : "[2,[]]";
      } else {
        end = c == '"' ? text_end(at) : word_end(at);
      }
      // The value ends at `end`: close what it completes.
      for (;;) {
        if (open_.empty()) {
          if (!long_node.empty()) return long_node;
          std::string plan;
          put_piece_span(plan, first, end);
          return plan;
        }
        Open& in = open_.back();
        item_end(in, end, long_node);
        at = skip_white(end);
        if (t_[at] == ',') {
          at = start_item(in, skip_white(at + 1));
          break;
        }
        end = at + 1;
        long_node.clear();
        if (end - in.start > limit_) {
          flush(in);
          long_node = in.object ? "[1,[" : "[2,[";
          long_node += in.items;
          long_node += "]]";
        }
        open_.pop_back();
      }
    }
  }

 private:
  struct Open {
    Open(std::size_t at, bool is_object) : start(at), object(is_object) {}
    std::size_t start;  // its opening bracket
    bool object;
    std::size_t item_start = 0;  // the current item's first byte (a member's, its name's quote)
    std::size_t name_end = 0;    // a member's name's end
    std::size_t value_start = 0;
    std::size_t run_start = 0;  // the run of whole items being gathered
    std::size_t run_end = 0;
    bool in_run = false;
    bool any = false;   // an item written to `items`
    std::string items;  // the plan's items so far
  };

  std::size_t skip_white(std::size_t at) const {
    while (at < t_.size() && (t_[at] == ' ' || t_[at] == '\t' || t_[at] == '\r' || t_[at] == '\n')) ++at;
    return at;
  }

  // The end of the quoted text that starts at `at`: the first quote after it
  // that an even run of backslashes stands before.
  std::size_t text_end(std::size_t at) const {
    const char* const open = t_.data() + at + 1;
    const char* const end = t_.data() + t_.size();
    const char* from = open;
    for (;;) {
      const char* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
      const char* before = quote;
      while (before > open && before[-1] == '\\') --before;
      if (((quote - before) & 1) == 0) return static_cast<std::size_t>(quote - t_.data()) + 1;
      from = quote + 1;
    }
  }

  // The end of the number or word that starts at `at`.
  std::size_t word_end(std::size_t at) const {
    while (at < t_.size()) {
      const char c = t_[at];
      if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
      ++at;
    }
    return at;
  }

  // Notes where the item starting at `at` stands; gives where its value starts.
  std::size_t start_item(Open& in, std::size_t at) const {
    in.item_start = at;
    if (in.object) {
      in.name_end = text_end(at);
      at = skip_white(skip_white(in.name_end) + 1);
    }
    in.value_start = at;
    return at;
  }

  void flush(Open& in) const {
    if (!in.in_run) return;
    if (in.any) in.items += ',';
    put_piece_span(in.items, in.run_start, in.run_end);
    in.any = true;
    in.in_run = false;
  }

  // The current item of `in` ends at `end`; `long_node` is its value's node
  // when that is a container longer than the limit.
  void item_end(Open& in, std::size_t end, const std::string& long_node) const {
    if (end - in.item_start > limit_) {
      flush(in);
      if (in.any) in.items += ',';
      in.items += "[1,";
      if (in.object) {
        in.items.append(t_.substr(in.item_start, in.name_end - in.item_start));
        in.items += ',';
      }
      if (long_node.empty()) {
        put_piece_span(in.items, in.value_start, end);
      } else {
        in.items += long_node;
      }
      in.items += ']';
      in.any = true;
    } else if (in.in_run && end - in.run_start <= limit_) {
      in.run_end = end;
    } else {
      flush(in);
      in.run_start = in.item_start;
      in.run_end = end;
      in.in_run = true;
    }
  }

  std::string_view t_;
  std::size_t limit_;
  std::vector<Open> open_;
};

}  // namespace

std::string answer_piece_plan(std::string_view json, std::size_t piece_limit) {
  return PiecePlanner(json, piece_limit < 2 ? 2 : piece_limit).plan();
}

}  // namespace ledvik::platform
