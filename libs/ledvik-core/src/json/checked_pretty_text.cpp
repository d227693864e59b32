#include "ledvik/core/json/checked_pretty_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::json {

namespace {

bool is_pretty_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

const char* past_white(const char* p, const char* end) {
  while (p < end && is_pretty_white(*p)) ++p;
  return p;
}

// Past the text whose opening quote stands at `p`; `escaped` tells whether it
// holds an escape (the text was checked, so every escape is whole).
const char* past_text(const char* p, const char* end, bool& escaped) {
  ++p;
  for (;;) {
    while (p < end && *p != '"' && *p != '\\') ++p;
    if (p >= end || *p == '"') return p < end ? p + 1 : p;
    escaped = true;
    p += 2;
  }
}

// Past the text whose opening quote stands at `p`, found by the quotes alone:
// a quote ends the text unless an odd run of backslashes stands before it.
const char* past_text_quickly(const char* p, const char* end) {
  const char* const open = p;
  ++p;
  for (;;) {
    const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    if (quote == nullptr) return end;
    const char* run = quote;
    while (run - 1 > open && run[-1] == '\\') --run;
    p = quote + 1;
    if ((quote - run) % 2 == 0) return p;
  }
}

// Where each container (object or array) whose text is at least `large_from`
// long ends, by where it starts: found in one pass over the text that only
// follows the brackets outside texts.
class LargeContainers {
 public:
  LargeContainers(std::string_view text, std::size_t large_from) : base_(text.data()) {
    if (text.size() < large_from) return;
    std::vector<std::size_t> open;
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
      switch (*p) {
        case '"':
          p = past_text_quickly(p, end);
          continue;
        case '[':
        case '{':
          open.push_back(static_cast<std::size_t>(p - base_));
          break;
        case ']':
        case '}': {
          const std::size_t start = open.back();
          open.pop_back();
          const auto after = static_cast<std::size_t>(p + 1 - base_);
          if (after - start >= large_from) ends_.emplace_back(start, after);
          break;
        }
        default:
          break;
      }
      ++p;
    }
    std::sort(ends_.begin(), ends_.end());
  }

  // Past the closing bracket of the large container opening at `p`, or
  // nothing when the container there is not a large one.
  [[nodiscard]] const char* end_of(const char* p) const {
    if (ends_.empty()) return nullptr;
    const auto start = static_cast<std::size_t>(p - base_);
    const auto found = std::lower_bound(ends_.begin(), ends_.end(), start,
                                        [](const std::pair<std::size_t, std::size_t>& e, std::size_t s) {
                                          return e.first < s;
                                        });
    if (found == ends_.end() || found->first != start) return nullptr;
    return base_ + found->second;
  }

 private:
  const char* base_ = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> ends_;
};

// Past the value at `p` (no white space before it), without writing it.
const char* past_value(const char* p, const char* end, const LargeContainers& large) {
  if (*p == '"') return past_text_quickly(p, end);
  if (*p == '[' || *p == '{') {
    if (const char* after = large.end_of(p)) return after;
    std::size_t open = 0;
    for (; p < end; ++p) {
      if (*p == '"') {
        p = past_text_quickly(p, end) - 1;
      } else if (*p == '[' || *p == '{') {
        ++open;
      } else if ((*p == ']' || *p == '}') && --open == 0) {
        return p + 1;
      }
    }
    return p;
  }
  while (p < end && *p != ',' && *p != ']' && *p != '}' && !is_pretty_white(*p)) ++p;
  return p;
}

// A member name as the writer orders it: its decoded text (the raw text
// when it holds no escape).
struct MemberName {
  std::string_view raw;
  std::string decoded;
  bool escaped = false;
  [[nodiscard]] std::string_view name() const { return escaped ? std::string_view(decoded) : raw; }

  // Reads the name whose opening quote stands at `p`; gives its end.
  const char* read(const char* p, const char* end) {
    const char* after = past_text(p, end, escaped);
    if (escaped) {
      Lexer lexer(std::string_view(p, static_cast<std::size_t>(after - p)));
      (void)lexer.read_text(decoded);
    } else {
      raw = std::string_view(p + 1, static_cast<std::size_t>(after - p - 2));
    }
    return after;
  }
};

// One member written: its decoded name (the raw text when it holds no
// escape) and where its line stands in the output.
struct PlacedMember : MemberName {
  std::size_t from = 0;
  std::size_t to = 0;
  // Where its line was copied aside while the lines are put in order.
  static constexpr std::size_t in_place = static_cast<std::size_t>(-1);
  std::size_t kept = in_place;
};

// One member of a large object: its name and where its value's text stands.
struct MemberAt : MemberName {
  const char* value = nullptr;
};

// Writes into `out`, which it hands to `put` (and empties) whenever it holds
// at least `piece_bytes` and what it holds is final: only while no object
// written as it stands is open, since that object's lines still move at its
// close. Objects at least `large_from` long are written in name order as
// they are made, so that a long document is handed over as it goes. Without
// `put`, `out` gathers the whole text.
class CheckedPrettyWriter {
 public:
  explicit CheckedPrettyWriter(std::string& out) : out_(out) {}
  CheckedPrettyWriter(std::string& out, const std::function<bool(std::string_view)>& put, std::size_t piece_bytes,
                      const LargeContainers& large)
      : out_(out), put_(&put), piece_bytes_(piece_bytes), large_(&large) {}

  // Writes the value at `p` (white space before it skipped), `depth`
  // containers in; gives the end of its text, or nothing once `put` has
  // refused a piece.
  const char* value(const char* p, const char* end, std::size_t depth) {
    p = past_white(p, end);
    switch (*p) {
      case '"': return text(p, end);
      case '[': return array(p, end, depth);
      case '{': {
        if (large_ != nullptr) {
          if (const char* after = large_->end_of(p)) return object_in_order(p, after, end, depth);
        }
        return object(p, end, depth);
      }
      default: return scalar(p, end);
    }
  }

 private:
  // Hands over what is held, when it is final and at least a piece; false
  // once `put` has refused.
  bool hand_over() {
    if (put_ == nullptr || objects_open_ != 0 || out_.size() < piece_bytes_) return true;
    if (!(*put_)(out_)) return false;
    out_.clear();
    return true;
  }
  void newline_indent(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
  }

  const char* text(const char* p, const char* end) {
    bool escaped = false;
    const char* after = past_text(p, end, escaped);
    // Checked text with no escape is already as the writer spells it: no raw
    // control character, no quote, well-formed UTF-8.
    if (!escaped) {
      out_.append(p, static_cast<std::size_t>(after - p));
      return after;
    }
    Lexer lexer(std::string_view(p, static_cast<std::size_t>(after - p)));
    decoded_.clear();
    (void)lexer.read_text(decoded_);
    (void)append_quoted_text(out_, decoded_);
    return after;
  }

  const char* scalar(const char* p, const char* end) {
    const char* after = p;
    while (after < end && *after != ',' && *after != ']' && *after != '}' && !is_pretty_white(*after)) ++after;
    const std::string_view token(p, static_cast<std::size_t>(after - p));
    // A word, or a plain integer short enough to be an unsigned value, is
    // written as it stands (the grammar allows no leading zero); any other
    // number as the reader reads it and the writer spells it.
    const bool digits_only = token.size() <= 19 && std::all_of(token.begin(), token.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (digits_only || token == "null" || token == "true" || token == "false") {
      out_.append(token);
      return after;
    }
    Lexer lexer(token);
    (void)lexer.read_scalar(number_);
    if (auto spelt = to_compact_text(number_)) out_ += *spelt;
    return after;
  }

  const char* array(const char* p, const char* end, std::size_t depth) {
    const char* at = past_white(p + 1, end);
    if (*at == ']') {
      out_ += "[]";
      return at + 1;
    }
    out_.push_back('[');
    for (bool first = true;; first = false) {
      if (!first) out_.push_back(',');
      newline_indent(depth + 1);
      const char* after = value(at, end, depth + 1);
      if (after == nullptr || !hand_over()) return nullptr;
      at = past_white(after, end);
      if (*at != ',') break;
      ++at;
    }
    newline_indent(depth);
    out_.push_back(']');
    return at + 1;
  }

  // A large object, ending before `after`: its members found first, then
  // written in name order, each handed over as soon as it is written.
  const char* object_in_order(const char* p, const char* after, const char* end, std::size_t depth) {
    const char* at = past_white(p + 1, end);
    if (*at == '}') {
      out_ += "{}";
      return after;
    }
    std::vector<MemberAt> members;
    for (;;) {
      MemberAt& member = members.emplace_back();
      at = member.read(past_white(at, end), end);
      member.value = past_white(past_white(at, end) + 1, end);  // past the `:`
      at = past_white(past_value(member.value, end, *large_), end);
      if (*at != ',') break;
      ++at;
    }
    std::sort(members.begin(), members.end(),
              [](const MemberAt& a, const MemberAt& b) { return a.name() < b.name(); });
    out_.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i != 0) out_.push_back(',');
      newline_indent(depth + 1);
      (void)append_quoted_text(out_, members[i].name());
      out_ += ": ";
      if (value(members[i].value, end, depth + 1) == nullptr || !hand_over()) return nullptr;
    }
    newline_indent(depth);
    out_.push_back('}');
    return after;
  }

  // The members are written in the order they stand; when their names are
  // not already in order, the lines written are put in order afterwards.
  const char* object(const char* p, const char* end, std::size_t depth) {
    const char* at = past_white(p + 1, end);
    if (*at == '}') {
      out_ += "{}";
      return at + 1;
    }
    if (members_.size() <= depth) members_.resize(depth + 1);
    members_[depth].clear();
    const std::size_t open = out_.size();
    out_.push_back('{');
    ++objects_open_;
    bool in_order = true;
    for (;;) {
      PlacedMember member;
      const char* name_end = member.read(past_white(at, end), end);
      if (!members_[depth].empty()) {
        if (!(members_[depth].back().name() < member.name())) in_order = false;
        out_.push_back(',');
      }
      member.from = out_.size();
      newline_indent(depth + 1);
      (void)append_quoted_text(out_, member.name());
      out_ += ": ";
      at = past_white(name_end, end) + 1;  // past the `:`
      const char* after = value(at, end, depth + 1);
      if (after == nullptr) return nullptr;
      at = past_white(after, end);
      member.to = out_.size();
      // members_ may have grown under this object: index it again.
      members_[depth].push_back(std::move(member));
      if (*at != ',') break;
      ++at;
    }
    if (!in_order) put_in_order(members_[depth], open + 1);
    newline_indent(depth);
    out_.push_back('}');
    --objects_open_;
    return at + 1;
  }

  // The members' lines (each after the comma that parts it from the one
  // before) laid again in name order where they stand. The longest line is
  // moved within the output and only the others are copied aside: an
  // object's text is never held twice when one member is most of it (a
  // document whose top object holds one long list).
  void put_in_order(std::vector<PlacedMember>& members, std::size_t start) {
    std::size_t longest = 0;
    for (std::size_t i = 1; i < members.size(); ++i) {
      if (members[i].to - members[i].from > members[longest].to - members[longest].from) longest = i;
    }
    moved_.clear();
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i == longest) continue;
      PlacedMember& member = members[i];
      member.kept = moved_.size();
      moved_.append(out_, member.from, member.to - member.from);
    }
    std::sort(members.begin(), members.end(),
              [](const PlacedMember& a, const PlacedMember& b) { return a.name() < b.name(); });
    std::size_t at = start;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i != 0) ++at;
      if (members[i].kept == PlacedMember::in_place) {
        std::memmove(out_.data() + at, out_.data() + members[i].from, members[i].to - members[i].from);
        break;
      }
      at += members[i].to - members[i].from;
    }
    at = start;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i != 0) out_[at++] = ',';
      const std::size_t length = members[i].to - members[i].from;
      if (members[i].kept != PlacedMember::in_place) std::memcpy(out_.data() + at, moved_.data() + members[i].kept, length);
      at += length;
    }
  }

  std::string& out_;
  const std::function<bool(std::string_view)>* put_ = nullptr;
  std::size_t piece_bytes_ = std::numeric_limits<std::size_t>::max();
  const LargeContainers* large_ = nullptr;
  // Objects written as they stand that are open: nothing is handed over
  // while one is.
  std::size_t objects_open_ = 0;
  std::string decoded_;
  Value number_;
  std::string moved_;
  // Per depth, the members of the object open there.
  std::vector<std::vector<PlacedMember>> members_;
};

}  // namespace

std::string checked_pretty_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  CheckedPrettyWriter writer(out);
  (void)writer.value(text.data(), text.data() + text.size(), 0);
  return out;
}

bool write_checked_pretty_text(std::string_view text, const std::function<bool(std::string_view)>& put) {
  return detail::write_checked_pretty_text(text, put, detail::pretty_large_container_bytes, detail::pretty_piece_bytes);
}

namespace detail {

bool write_checked_pretty_text(std::string_view text, const std::function<bool(std::string_view)>& put,
                               std::size_t large_from, std::size_t piece_bytes) {
  const LargeContainers large(text, large_from);
  std::string held;
  held.reserve(std::min(text.size() + text.size() / 8, piece_bytes + piece_bytes / 2));
  CheckedPrettyWriter writer(held, put, piece_bytes, large);
  if (writer.value(text.data(), text.data() + text.size(), 0) == nullptr) return false;
  return held.empty() || put(held);
}

}  // namespace detail

}  // namespace ledvik::json
