#include "ledvik/core/json/reader.hpp"

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <memory>
#include <unordered_set>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/passing_over.hpp"
#include "ledvik/core/json/scan.hpp"

namespace ledvik::json {

namespace {

using namespace lexer_messages;

// The grammar of one value, walked without recursion, so nesting depth costs
// heap, not stack. A sink keeps what it needs of the value: the whole tree
// (TreeBuilder), or only the open objects' names (NameScanner). Every refusal
// is made here or by the lexer, so every sink accepts the same texts and
// refuses the rest with the same words at the same positions.
//
// A sink has: depth(), the containers open; take_later_wins(), whether the
// value about to be read stands under a member whose object keeps the later
// of a repeated name (and forgets it); start(object), the value at the
// current place is an array or object; ended(), that value ends here;
// enter(object, later_wins), it opens, an array's first element's place made;
// member(), `"name" :` read into the innermost object and its value's place
// made (false after a failure); next_element(), the innermost array's next
// place; scalar(), a scalar read at the current place (false after a
// failure); value_end(), a value is complete, its container innermost;
// innermost_is_array(); leave(), the innermost container closes here;
// pass_elements(), at an array element's place (white space skipped, not at
// the end), may pass over a run of elements the walk would accept without a
// word, leaving the cursor at the place of the element after them.
template <class Sink>
bool walk_value(Lexer& lex, Sink& sink, std::uint32_t open, std::uint32_t max_depth) {
  for (;;) {
    // A value is wanted at the current place.
    lex.skip_white_space();
    if (lex.at_end()) return lex.fail_before(kEofValue);
    const char c = lex.peek();
    const bool later_wins = sink.take_later_wins();
    if (c == '[' || c == '{') {
      if (open + sink.depth() >= max_depth) return lex.fail_here(kRecursionLimit);
      lex.advance();
      lex.skip_white_space();
      const bool object = c == '{';
      sink.start(object);
      if (lex.at_end()) return lex.fail_before(object ? kEofObject : kEofList);
      if (lex.peek() == (object ? '}' : ']')) {
        lex.advance();
        sink.ended();
      } else if (!object) {
        sink.enter(false, false);
        sink.pass_elements();
        continue;
      } else if (lex.peek() == '"') {
        sink.enter(true, later_wins);
        if (!sink.member()) return false;
        continue;
      } else {
        return lex.fail_here(kKeyMustBeString);
      }
    } else if (!sink.scalar()) {
      return false;
    }

    // A value is complete; close containers and find the next place.
    for (;;) {
      if (sink.depth() == 0) return true;
      sink.value_end();
      lex.skip_white_space();
      const bool array = sink.innermost_is_array();
      if (lex.at_end()) return lex.fail_before(array ? kEofList : kEofObject);
      if (lex.peek() == ',') {
        lex.advance();
        lex.skip_white_space();
        if (lex.at_end()) return lex.fail_before(kEofValue);
        if (array) {
          if (lex.peek() == ']') return lex.fail_here(kTrailingComma);
          sink.next_element();
          sink.pass_elements();
        } else {
          if (lex.peek() == '}') return lex.fail_here(kTrailingComma);
          if (lex.peek() != '"') return lex.fail_here(kKeyMustBeString);
          if (!sink.member()) return false;
        }
        break;
      }
      if (lex.peek() != (array ? ']' : '}')) return lex.fail_here(array ? "expected `,` or `]`" : "expected `,` or `}`");
      lex.advance();
      sink.leave();
    }
  }
}

// Builds the value: a stack of the containers being filled.
class TreeBuilder {
 public:
  TreeBuilder(Lexer& lexer, std::uint32_t open, const ReadOptions& options, std::string_view under,
              std::string_view passed = {}, ScanWatch* passed_watch = nullptr)
      : lex_(lexer),
        options_(options),
        passed_(passed),
        passed_watch_(passed_watch),
        open_(open),
        max_depth_(options.max_depth),
        duplicate_keys_(options.duplicate_keys),
        later_value_wins_under_(options.later_value_wins_under),
        under_later_wins_name_(keeps_later_under(under)) {}

  bool read(Value& root) {
    target_ = &root;
    return walk_value(lex_, *this, open_, max_depth_);
  }

  // ---- the walk's sink ----
  [[nodiscard]] std::size_t depth() const { return stack_.size(); }
  bool take_later_wins() { return std::exchange(under_later_wins_name_, false); }
  void start(bool object) {
    if (object) {
      target_->data().emplace<Object>();
    } else {
      target_->data().emplace<Array>();
    }
  }
  void ended() { target_->end = lex_.here(); }
  void enter(bool object, bool later_wins) {
    stack_.push_back(target_);
    later_wins_.push_back(later_wins);
    if (!object) target_ = &std::get<Array>(target_->data()).emplace_back();
  }
  bool member() {
    target_ = read_member(std::get<Object>(stack_.back()->data()));
    if (target_ == nullptr) return false;
    return passed_.empty() || member_name_ != passed_ || pass_over_value();
  }
  void next_element() { target_ = &std::get<Array>(stack_.back()->data()).emplace_back(); }
  // Every element becomes a value of its own.
  static void pass_elements() {}
  bool scalar() {
    if (std::exchange(value_passed_, false)) return true;
    return lex_.read_scalar(*target_);
  }
  void value_end() {}
  [[nodiscard]] bool innermost_is_array() const { return std::holds_alternative<Array>(stack_.back()->data()); }
  void leave() {
    stack_.back()->end = lex_.here();
    stack_.pop_back();
    later_wins_.pop_back();
  }

 private:
  // Reads `"name" :` at the cursor into `members` and gives the new member's
  // slot, or nullptr after a failure.
  Value* read_member(Object& members) {
    key_.clear();
    if (!lex_.read_text(key_)) return nullptr;
    const SourcePos key_end = lex_.here();
    under_later_wins_name_ = keeps_later_under(key_);
    auto [it, inserted] = members.try_emplace(std::move(key_));
    if (!inserted && later_wins_.back()) {
      it->second = Value();  // the later value replaces the earlier one
      inserted = true;
    }
    if (!inserted) {
      fail_duplicate_key(lex_, it->first, duplicate_keys_);
      return nullptr;
    }
    lex_.skip_white_space();
    if (lex_.at_end()) {
      lex_.fail_before(kEofObject);
      return nullptr;
    }
    if (lex_.peek() != ':') {
      lex_.fail_here("expected `:`");
      return nullptr;
    }
    lex_.advance();
    it->second.key_end = key_end;
    member_name_ = it->first;
    return &it->second;
  }

  // The value of a member named passed_, scanned where it stands and left
  // null, with what follows it up to the object's next `,` or `}`: each
  // refused as the whole walk would refuse it. The walk then finds the
  // value's place taken (scalar() reads nothing).
  bool pass_over_value() {
    const auto open = static_cast<std::uint32_t>(open_ + stack_.size());
    if (passed_watch_ != nullptr) passed_watch_->member_name(member_name_);
    const bool scanned = passed_watch_ != nullptr ? scan_value_at(lex_, open, options_, member_name_, *passed_watch_)
                                                  : scan_value_at(lex_, open, options_, member_name_);
    if (!scanned) return false;
    target_->end = lex_.here();
    lex_.skip_white_space();
    if (lex_.at_end()) return lex_.fail_before(kEofObject);
    if (lex_.peek() != ',' && lex_.peek() != '}') return lex_.fail_here("expected `,` or `}`");
    value_passed_ = true;
    return true;
  }

  [[nodiscard]] bool keeps_later_under(std::string_view name) const {
    return !later_value_wins_under_.empty() && name == later_value_wins_under_;
  }

  Lexer& lex_;
  const ReadOptions& options_;
  // Members so named have their values checked, not built.
  std::string_view passed_;
  ScanWatch* passed_watch_;
  std::string_view member_name_;  // the name of the member just read
  bool value_passed_ = false;     // the current place's value was passed over
  std::uint32_t open_;
  std::uint32_t max_depth_;
  DuplicateKeys duplicate_keys_;
  std::string_view later_value_wins_under_;
  // Whether the value about to be read stands directly under a member named
  // `later_value_wins_under_`.
  bool under_later_wins_name_;
  Value* target_ = nullptr;  // the current place
  std::vector<Value*> stack_;
  // Beside each open container: whether a repeated name in it keeps the later value.
  std::vector<bool> later_wins_;
  std::string key_;
};

// Checks a value's text on the same walk as TreeBuilder, so it accepts what
// the reader accepts, but builds no value: it keeps the names of the objects
// still open (for the repeated-name check) and, taking a text apart
// (scan_object_parts), where the top-level members, and those of the object
// under one named member, stand. A text or a number is read into one scratch
// place that every later one reuses.
class NameScanner {
 public:
  // `end`, the end of the lexer's text when known, lets the scan pass over
  // runs of plain integers in a tight loop.
  NameScanner(Lexer& lexer, std::uint32_t open, const ReadOptions& options, std::string_view under,
              ObjectParts* parts = nullptr, std::string_view inner = {}, ScanWatch* watch = nullptr,
              const char* end = nullptr, std::span<const KnownList> known = {})
      : lex_(lexer),
        known_(known),
        base_(lexer.cursor()),
        end_(end),
        parts_(parts),
        inner_(inner),
        watch_(watch),
        open_(open),
        max_depth_(options.max_depth),
        duplicate_keys_(options.duplicate_keys),
        later_value_wins_under_(options.later_value_wins_under),
        under_later_wins_name_(keeps_later_under(under)) {}

  bool scan() { return walk_value(lex_, *this, open_, max_depth_); }

  // ---- the walk's sink ----
  [[nodiscard]] std::size_t depth() const { return frames_.size(); }
  bool take_later_wins() { return std::exchange(under_later_wins_name_, false); }
  void start(bool) {
    if (watch_ != nullptr) watch_->other_value();
  }
  void ended() {}
  void enter(bool object, bool later_wins) { push(object, later_wins); }
  bool member() { return read_member(); }
  void next_element() {}
  // A list of numbers (a file sent as its bytes) is passed over here, in a
  // tight loop, for as long as each element is one to three digits followed
  // at once by a comma and the next element's first digit. The walk would
  // pass each such element without a word: a few digits alone, without a
  // leading zero, are a number the lexer accepts as it stands, and a comma
  // with a digit after it leaves nothing to refuse. The first element not of
  // that form (the last one, one with white space, a sign, a fraction or an
  // exponent, a leading zero, more digits, anything else) is left to the
  // walk, so a refusal has the walk's words and position. No line feed is
  // passed over, so the lexer's line count stands.
  void pass_elements() {
    if (end_ == nullptr) return;
    const char* const from = lex_.cursor();
    // A list known to be plain is passed over to its last element at once.
    while (next_known_ < known_.size() && base_ + known_[next_known_].begin + 1 < from) ++next_known_;
    if (next_known_ < known_.size() && base_ + known_[next_known_].begin + 1 == from) {
      lex_.pass_to(base_ + known_[next_known_].last_element);
      ++next_known_;
      return;
    }
    const char* at = from;
    std::size_t passed = 0;
    const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
    // The digits, the comma and the next digit take five bytes at most, so
    // while five remain none is looked at past the end.
    while (end_ - at >= 5 && digit(at[0])) {
      std::size_t digits = 1;
      if (at[0] != '0' && digit(at[1])) digits = digit(at[2]) ? 3 : 2;
      if (digits == 3 && digit(at[3])) break;
      if (at[digits] != ',' || !digit(at[digits + 1])) break;
      at += digits + 1;
      ++passed;
    }
    for (const char* p = from; p < at; ++p) lex_.advance();
    if (watch_ != nullptr) {
      for (std::size_t i = 0; i < passed; ++i) watch_->other_value();
    }
  }
  bool scalar() {
    const char c = lex_.peek();
    if (c == '-' || (c >= '0' && c <= '9')) {
      // Checked where it stands; no number is kept.
      if (!lex_.pass_number()) return false;
      if (watch_ != nullptr) watch_->other_value();
      return true;
    }
    if (c != '"') {
      if (!lex_.read_scalar(scalar_)) return false;
      if (watch_ != nullptr) watch_->other_value();
      return true;
    }
    text_.clear();
    if (!lex_.read_text(text_)) return false;
    if (watch_ != nullptr) watch_->text_value(text_);
    return true;
  }
  void value_end() {
    if (parts_ != nullptr) note_value_end();
  }
  [[nodiscard]] bool innermost_is_array() const { return !frames_.back().object; }
  void leave() { pop(); }

 private:
  // An open array or object; an object's names are names_[first, names_used_).
  struct Frame {
    bool object = false;
    bool later_wins = false;  // a repeated name keeps the later value
    bool inner = false;       // the value of the top-level member named inner_
    std::size_t first = 0;
    // Past a few names, the names are also looked up here.
    std::unique_ptr<std::unordered_set<std::string_view>> index;
  };
  static constexpr std::size_t indexed_from = 16;

  void push(bool object, bool later_wins) {
    Frame frame;
    frame.object = object;
    frame.later_wins = later_wins;
    frame.inner = frames_.size() == 1 && inner_next_;
    frame.first = names_used_;
    frames_.push_back(std::move(frame));
  }

  void pop() {
    names_used_ = frames_.back().first;
    frames_.pop_back();
  }

  // Reads `"name" :` at the cursor into the innermost object's names; false
  // after a failure.
  bool read_member() {
    Frame& frame = frames_.back();
    const char* name_at = lex_.cursor();
    if (names_used_ == names_.size()) names_.emplace_back();
    std::string& name = names_[names_used_];
    name.clear();
    if (!lex_.read_text(name)) return false;
    under_later_wins_name_ = keeps_later_under(name);
    if (!repeated(frame, name)) {
      ++names_used_;
      if (frame.index) frame.index->insert(name);
    } else if (!frame.later_wins) {
      return fail_duplicate_key(lex_, name, duplicate_keys_);
    }
    lex_.skip_white_space();
    if (lex_.at_end()) return lex_.fail_before(kEofObject);
    if (lex_.peek() != ':') return lex_.fail_here("expected `:`");
    lex_.advance();
    if (watch_ != nullptr) watch_->member_name(name);
    if (parts_ != nullptr) note_member(name_at, name);
    return true;
  }

  // Whether the object already has `name` among its names.
  bool repeated(Frame& frame, const std::string& name) {
    const std::size_t count = names_used_ - frame.first;
    if (!frame.index && count >= indexed_from) {
      frame.index = std::make_unique<std::unordered_set<std::string_view>>();
      for (std::size_t i = frame.first; i < names_used_; ++i) frame.index->insert(names_[i]);
    }
    if (frame.index) return frame.index->contains(name);
    for (std::size_t i = frame.first; i < names_used_; ++i) {
      if (names_[i] == name) return true;
    }
    return false;
  }

  // Taking the text apart: the members of the top-level object, and of the
  // object under the top-level member named inner_, each from its name's
  // opening quote to its value's last byte.
  void note_member(const char* name_at, const std::string& name) {
    std::vector<MemberText>* into = nullptr;
    if (frames_.size() == 1) {
      into = &parts_->members;
      inner_next_ = !inner_.empty() && name == inner_;
      if (inner_next_) {
        parts_->inner_is_object = false;
        parts_->inner_members.clear();
      }
    } else if (frames_.size() == 2 && frames_[1].inner) {
      into = &parts_->inner_members;
    }
    if (into == nullptr) return;
    lex_.skip_white_space();  // the value's first byte (the reading skips it anyway)
    const char* value_at = lex_.cursor();
    into->push_back(MemberText{name, static_cast<std::size_t>(name_at - base_), std::string_view(value_at, 0)});
    if (into == &parts_->members && inner_next_ && !lex_.at_end() && lex_.peek() == '{') {
      parts_->inner_is_object = true;
    }
  }

  // At a value's end, with the container it stands in innermost.
  void note_value_end() {
    std::vector<MemberText>* of = nullptr;
    if (frames_.size() == 1 && frames_[0].object) {
      of = &parts_->members;
    } else if (frames_.size() == 2 && frames_[1].inner && frames_[1].object) {
      of = &parts_->inner_members;
    }
    if (of == nullptr || of->empty()) return;
    std::string_view& value = of->back().value;
    value = std::string_view(value.data(), static_cast<std::size_t>(lex_.cursor() - value.data()));
  }

  [[nodiscard]] bool keeps_later_under(std::string_view name) const {
    return !later_value_wins_under_.empty() && name == later_value_wins_under_;
  }

  Lexer& lex_;
  std::span<const KnownList> known_;  // lists known to be plain, by their offsets from base_
  std::size_t next_known_ = 0;
  const char* base_;  // where the lexer stood at the start (the text's start for scan_object_parts)
  const char* end_;   // the end of the lexer's text, or null when not known
  ObjectParts* parts_;
  std::string_view inner_;
  ScanWatch* watch_;
  // Whether the top-level member being read is the one named inner_.
  bool inner_next_ = false;
  std::uint32_t open_;
  std::uint32_t max_depth_;
  DuplicateKeys duplicate_keys_;
  std::string_view later_value_wins_under_;
  // Whether the value about to be read stands directly under a member named
  // `later_value_wins_under_`.
  bool under_later_wins_name_;
  std::vector<Frame> frames_;
  // The names of the open objects, innermost last; the places past
  // names_used_ are kept for their buffers. A deque: a name's text never
  // moves while it is indexed.
  std::deque<std::string> names_;
  std::size_t names_used_ = 0;
  std::string text_;
  Value scalar_;
};

// The whole text as one value, watched when a watch is given.
Result<void> scan_whole_text(std::string_view text, const ReadOptions& options, ScanWatch* watch) {
  Lexer lexer(text);
  if (!NameScanner(lexer, 0, options, {}, nullptr, {}, watch, text.data() + text.size()).scan()) {
    return fail(std::move(lexer).take_error());
  }
  lexer.skip_white_space();
  if (!lexer.at_end()) {
    lexer.fail_here(kTrailingCharacters);
    return fail(std::move(lexer).take_error());
  }
  return ok();
}

}  // namespace

std::string describe_position(SourcePos pos) {
  std::string out = " at line ";
  out += std::to_string(pos.line);
  out += " column ";
  out += std::to_string(pos.column);
  return out;
}

Result<Value> read_strict_json_value(std::string_view text) {
  return read_strict_json_value(text, ReadOptions{});
}

Result<Value> read_strict_json_value(std::string_view text, const ReadOptions& options) {
  Lexer lexer(text);
  Value root;
  if (!read_value_at(lexer, root, 0, options)) return fail(std::move(lexer).take_error());
  lexer.skip_white_space();
  if (!lexer.at_end()) {
    lexer.fail_here(kTrailingCharacters);
    return fail(std::move(lexer).take_error());
  }
  return root;
}

bool read_value_at(Lexer& lexer, Value& out, std::uint32_t open, const ReadOptions& options,
                   std::string_view under) {
  return TreeBuilder(lexer, open, options, under).read(out);
}

bool scan_value_at(Lexer& lexer, std::uint32_t open, const ReadOptions& options,
                   std::string_view under) {
  return NameScanner(lexer, open, options, under).scan();
}

bool scan_value_at(Lexer& lexer, std::uint32_t open, const ReadOptions& options, std::string_view under,
                   ScanWatch& watch) {
  return NameScanner(lexer, open, options, under, nullptr, {}, &watch).scan();
}

Result<Value> read_strict_json_value_passing_over(std::string_view text, std::string_view passed,
                                                  ScanWatch* passed_watch) {
  const ReadOptions options{};
  Lexer lexer(text);
  Value root;
  if (!TreeBuilder(lexer, 0, options, {}, passed, passed_watch).read(root)) return fail(std::move(lexer).take_error());
  lexer.skip_white_space();
  if (!lexer.at_end()) {
    lexer.fail_here(kTrailingCharacters);
    return fail(std::move(lexer).take_error());
  }
  return root;
}

Result<ObjectParts> scan_object_parts(std::string_view text, const ReadOptions& options,
                                      std::string_view inner) {
  return scan_object_parts(text, options, inner, {});
}

Result<ObjectParts> scan_object_parts(std::string_view text, const ReadOptions& options, std::string_view inner,
                                      std::span<const KnownList> known) {
  ObjectParts parts;
  Lexer lexer(text);
  if (!NameScanner(lexer, 0, options, {}, &parts, inner, nullptr, text.data() + text.size(), known).scan()) {
    return fail(std::move(lexer).take_error());
  }
  lexer.skip_white_space();
  if (!lexer.at_end()) {
    lexer.fail_here(kTrailingCharacters);
    return fail(std::move(lexer).take_error());
  }
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  parts.is_object = text[first] == '{';
  return parts;
}

Result<void> scan_strict_json(std::string_view text, const ReadOptions& options) {
  return scan_whole_text(text, options, nullptr);
}

Result<void> scan_strict_json(std::string_view text, const ReadOptions& options, ScanWatch& watch) {
  return scan_whole_text(text, options, &watch);
}

bool fail_duplicate_key(Lexer& lexer, std::string_view key, DuplicateKeys words) {
  if (words == DuplicateKeys::FieldMessage) {
    std::string message = "duplicate field `";
    message += key;
    message += '`';
    return lexer.fail_before(message);
  }
  return lexer.fail_before(kDuplicateDocumentKey);
}

}  // namespace ledvik::json
