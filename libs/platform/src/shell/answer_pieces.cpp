#include "ledvik/platform/shell/answer_pieces.hpp"

#include "ledvik/platform/runtime/task_runtime.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::platform {

namespace {

using detail::PlanContainer;

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void put_span(std::string& plan, std::uint64_t start, std::uint64_t end) {
  plan += "[0,";
  plan += std::to_string(start);
  plan += ',';
  plan += std::to_string(end);
  plan += ']';
}

// The steps both ways of making a plan take, so that they give the same plan.

// Writes the run of whole items `in` has gathered as one item of its plan.
void flush(PlanContainer& in) {
  if (!in.in_run) return;
  if (in.any) in.items += ',';
  put_span(in.items, in.run_start, in.run_end);
  in.any = true;
  in.in_run = false;
}

// The current item of `in` ends at `end`; `long_node` is its value's node
// when that is a container longer than the limit, and `name` its member's
// name as the text writes it (for an object).
void item_end(PlanContainer& in, std::uint64_t end, const std::string& long_node, std::size_t limit,
              std::string_view name) {
  if (end - in.item_start > limit) {
    flush(in);
    if (in.any) in.items += ',';
    in.items += "[1,";
    if (in.object) {
      in.items.append(name);
      in.items += ',';
    }
    if (long_node.empty()) {
      put_span(in.items, in.value_start, end);
    } else {
      in.items += long_node;
    }
    in.items += ']';
    in.any = true;
  } else if (in.in_run && end - in.run_start <= limit) {
    in.run_end = end;
  } else {
    flush(in);
    in.run_start = in.item_start;
    in.run_end = end;
    in.in_run = true;
  }
}

// The node of `in`, closed at `end`: empty when it is short enough to be read
// whole.
std::string closed_node(PlanContainer& in, std::uint64_t end, std::size_t limit) {
  std::string node;
  if (end - in.start > limit) {
    flush(in);
    node = in.object ? "[1,[" : "[2,[";
    node += in.items;
    node += "]]";
  }
  return node;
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
      while (end > first && white(t_[end - 1])) --end;
      std::string plan;
      put_span(plan, first, end);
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
          open_.emplace_back(start, c == '{');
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
          put_span(plan, first, end);
          return plan;
        }
        PlanContainer& in = open_.back();
        item_end(in, end, long_node, limit_, in.object ? name_of(in) : std::string_view{});
        at = skip_white(end);
        if (t_[at] == ',') {
          at = start_item(in, skip_white(at + 1));
          break;
        }
        end = at + 1;
        long_node = closed_node(in, end, limit_);
        open_.pop_back();
      }
    }
  }

 private:
  std::string_view name_of(const PlanContainer& in) const {
    return t_.substr(in.item_start, in.name_end - in.item_start);
  }

  std::size_t skip_white(std::size_t at) const {
    while (at < t_.size() && white(t_[at])) ++at;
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
      if (c == ',' || c == ']' || c == '}' || white(c)) break;
      ++at;
    }
    return at;
  }

  // Notes where the item starting at `at` stands; gives where its value starts.
  std::size_t start_item(PlanContainer& in, std::size_t at) const {
    in.item_start = at;
    if (in.object) {
      in.name_end = text_end(at);
      at = skip_white(skip_white(in.name_end) + 1);
    }
    in.value_start = at;
    return at;
  }

  std::string_view t_;
  std::size_t limit_;
  std::vector<PlanContainer> open_;
};

}  // namespace

std::string answer_piece_plan(std::string_view json, std::size_t piece_limit) {
  return PiecePlanner(json, piece_limit < 2 ? 2 : piece_limit).plan();
}

// The planner above, step by step over the bytes as they come: each open
// container as it keeps it there, a member's name kept as it is read (the
// bytes before it may be gone by the time its value turns out long).
PiecePlanFeed::PiecePlanFeed(std::size_t piece_limit) : limit_(piece_limit < 2 ? 2 : piece_limit) {}

void PiecePlanFeed::value_starts(std::uint64_t at) {
  if (!started_) {
    started_ = true;
    first_ = at;
  }
  if (open_.empty()) return;
  PlanContainer& in = open_.back();
  if (!in.object) in.item_start = at;
  in.value_start = at;
}

void PiecePlanFeed::value_ends(std::uint64_t end, std::string long_node) {
  if (open_.empty()) {
    if (long_node.empty()) {
      plan_.clear();
      put_span(plan_, first_, end);
    } else {
      plan_ = std::move(long_node);
    }
    step_ = Step::Done;
    return;
  }
  PlanContainer& in = open_.back();
  item_end(in, end, long_node, limit_, in.name);
  step_ = Step::AfterValue;
}

void PiecePlanFeed::whole(std::uint64_t length) {
  if (step_ == Step::AfterOpen) {
    open_.emplace_back(container_start_, container_object_);
    step_ = Step::Value;
  }
  value_starts(at_);
  at_ += length;
  last_end_ = at_;
  value_ends(at_, {});
}

void PiecePlanFeed::text(std::string_view bytes) {
  const std::uint64_t base = at_;
  for (std::size_t i = bytes.size(); i > 0; --i) {
    if (!white(bytes[i - 1])) {
      last_end_ = base + i;
      break;
    }
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const std::uint64_t at = base + i;
    switch (step_) {
      case Step::Value:
        if (white(c)) break;
        value_starts(at);
        if (c == '{' || c == '[') {
          container_start_ = at;
          container_object_ = c == '{';
          step_ = Step::AfterOpen;
        } else if (c == '"') {
          in_name_ = false;
          escaped_ = false;
          step_ = Step::InText;
        } else {
          step_ = Step::InWord;
        }
        break;
      case Step::AfterOpen:
        if (white(c)) break;
        if (c == '}' || c == ']') {
          const std::uint64_t end = at + 1;
          value_ends(end, end - container_start_ > limit_ ? (container_object_ ? "[1,[]]" : "[2,[]]") : "");
          break;
        }
        open_.emplace_back(container_start_, container_object_);
        step_ = container_object_ ? Step::MemberName : Step::Value;
        continue;  // this byte starts the first item
      case Step::MemberName:
        if (white(c)) break;
        open_.back().item_start = at;
        open_.back().name.assign(1, c);
        in_name_ = true;
        escaped_ = false;
        step_ = Step::InText;
        break;
      case Step::InText: {
        // Up to the quote that closes the text, past escaped characters.
        std::size_t j = i;
        bool closed = false;
        for (; j < bytes.size(); ++j) {
          const char b = bytes[j];
          if (escaped_) {
            escaped_ = false;
          } else if (b == '\\') {
            escaped_ = true;
          } else if (b == '"') {
            closed = true;
            break;
          }
        }
        const std::size_t stop = closed ? j + 1 : j;
        if (in_name_) open_.back().name.append(bytes.substr(i, stop - i));
        i = stop;
        if (closed) {
          if (in_name_) {
            step_ = Step::Colon;
          } else {
            value_ends(base + stop, {});
          }
        }
        continue;
      }
      case Step::Colon:
        if (c == ':') step_ = Step::Value;
        break;
      case Step::InWord:
        if (c == ',' || c == ']' || c == '}' || white(c)) {
          value_ends(at, {});
          continue;  // the byte that ended it is read after the value
        }
        break;
      case Step::AfterValue:
        if (white(c)) break;
        if (c == ',') {
          step_ = open_.back().object ? Step::MemberName : Step::Value;
          break;
        }
        {
          // The container closes.
          const std::uint64_t end = at + 1;
          std::string long_node = closed_node(open_.back(), end, limit_);
          open_.pop_back();
          value_ends(end, std::move(long_node));
        }
        break;
      case Step::Done:
        break;
    }
    ++i;
  }
  at_ = base + bytes.size();
}

namespace {

class PiecesWriting final : public AnswerWriting {
 public:
  explicit PiecesWriting(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {
    for (const std::string& p : pieces_) size_ += p.size();
  }
  [[nodiscard]] std::uint64_t size() const noexcept override { return size_; }
  void outline(PiecePlanFeed& plan) const override {
    for (const std::string& p : pieces_) plan.text(p);
  }
  bool next(std::string& out, std::size_t about) override {
    const std::size_t start = out.size();
    while (next_ < pieces_.size() && out.size() - start < std::max<std::size_t>(about, 1)) {
      std::string& piece = pieces_[next_];
      const std::size_t take = std::min(piece.size() - at_, std::max<std::size_t>(about, 1) - (out.size() - start));
      out.append(piece, at_, take);
      at_ += take;
      if (at_ == piece.size()) {
        std::string().swap(piece);  // sent: let it go
        ++next_;
        at_ = 0;
      }
    }
    return true;
  }

 private:
  std::vector<std::string> pieces_;
  std::uint64_t size_ = 0;
  std::size_t next_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

std::shared_ptr<AnswerWriting> answer_from_pieces(std::vector<std::string> pieces) {
  return std::make_shared<PiecesWriting>(std::move(pieces));
}

void write_answer_whole(BridgeAnswer& answer) {
  if (!answer.writing) return;
  const std::shared_ptr<AnswerWriting> writing = std::move(answer.writing);
  std::string text;
  text.reserve(static_cast<std::size_t>(writing->size()));
  while (text.size() < writing->size()) {
    const std::size_t before = text.size();
    if (!writing->next(text, static_cast<std::size_t>(writing->size()) - before) || text.size() == before ||
        text.size() > writing->size()) {
      answer = {false, json_quote(step_stopped_message)};
      return;
    }
  }
  answer.json = std::move(text);
}

std::string PiecePlanFeed::plan() {
  if (step_ == Step::InWord) value_ends(at_, {});
  if (at_ <= limit_) {
    std::string whole;
    put_span(whole, first_, last_end_ < first_ ? first_ : last_end_);
    return whole;
  }
  return plan_;
}

}  // namespace ledvik::platform
