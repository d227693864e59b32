#include "ledvik/core/json/checked_pretty_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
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

// One member written: its decoded name (the raw text when it holds no
// escape) and where its line stands in the output.
struct PlacedMember {
  std::string_view raw;
  std::string decoded;
  bool escaped = false;
  std::size_t from = 0;
  std::size_t to = 0;
  // Where its line was copied aside while the lines are put in order.
  static constexpr std::size_t in_place = static_cast<std::size_t>(-1);
  std::size_t kept = in_place;
  [[nodiscard]] std::string_view name() const { return escaped ? std::string_view(decoded) : raw; }
};

class CheckedPrettyWriter {
 public:
  explicit CheckedPrettyWriter(std::string& out) : out_(out) {}

  // Writes the value at `p` (white space before it skipped), `depth`
  // containers in; gives the end of its text.
  const char* value(const char* p, const char* end, std::size_t depth) {
    p = past_white(p, end);
    switch (*p) {
      case '"': return text(p, end);
      case '[': return array(p, end, depth);
      case '{': return object(p, end, depth);
      default: return scalar(p, end);
    }
  }

 private:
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
      at = past_white(value(at, end, depth + 1), end);
      if (*at != ',') break;
      ++at;
    }
    newline_indent(depth);
    out_.push_back(']');
    return at + 1;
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
    bool in_order = true;
    for (;;) {
      at = past_white(at, end);
      PlacedMember member;
      const char* name_end = past_text(at, end, member.escaped);
      if (member.escaped) {
        Lexer lexer(std::string_view(at, static_cast<std::size_t>(name_end - at)));
        (void)lexer.read_text(member.decoded);
      } else {
        member.raw = std::string_view(at + 1, static_cast<std::size_t>(name_end - at - 2));
      }
      if (!members_[depth].empty()) {
        if (!(members_[depth].back().name() < member.name())) in_order = false;
        out_.push_back(',');
      }
      member.from = out_.size();
      newline_indent(depth + 1);
      (void)append_quoted_text(out_, member.name());
      out_ += ": ";
      at = past_white(name_end, end) + 1;  // past the `:`
      at = past_white(value(at, end, depth + 1), end);
      member.to = out_.size();
      // members_ may have grown under this object: index it again.
      members_[depth].push_back(std::move(member));
      if (*at != ',') break;
      ++at;
    }
    if (!in_order) put_in_order(members_[depth], open + 1);
    newline_indent(depth);
    out_.push_back('}');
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

}  // namespace ledvik::json
