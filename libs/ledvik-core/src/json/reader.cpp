#include "ledvik/core/json/reader.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/scan.hpp"

namespace ledvik::json {

namespace {

using namespace lexer_messages;

// Builds a value from the lexer's tokens. It keeps a stack of the containers
// being filled instead of recursing, so nesting depth costs heap, not stack.
//
// Keeping names only, it reads the same grammar and refuses the same texts
// but keeps just what the checks need: an array holds at most the element
// being read, an object its member names (for the repeated-name check), each
// value dropped once its container closes, so a long list costs nothing per
// element. The value it leaves behind is not the text's value.
class TreeBuilder {
 public:
  enum class Keep : std::uint8_t { Everything, NamesOnly };

  TreeBuilder(Lexer& lexer, std::uint32_t open, const ReadOptions& options, std::string_view under,
              Keep keep = Keep::Everything, ObjectParts* parts = nullptr, std::string_view inner = {})
      : lex_(lexer),
        base_(lexer.cursor()),
        parts_(parts),
        inner_(inner),
        discard_(keep == Keep::NamesOnly),
        open_(open),
        max_depth_(options.max_depth),
        duplicate_keys_(options.duplicate_keys),
        later_value_wins_under_(options.later_value_wins_under),
        under_later_wins_name_(keeps_later_under(under)) {}

  bool read(Value& root) {
    Value* target = &root;
    for (;;) {
      // A value is wanted in *target.
      lex_.skip_white_space();
      if (lex_.at_end()) return lex_.fail_before(kEofValue);
      const char c = lex_.peek();
      const bool later_wins = under_later_wins_name_;
      under_later_wins_name_ = false;
      if (c == '[' || c == '{') {
        if (open_ + stack_.size() >= max_depth_) return lex_.fail_here(kRecursionLimit);
        lex_.advance();
        lex_.skip_white_space();
        if (c == '[') {
          Array& items = target->data().emplace<Array>();
          if (lex_.at_end()) return lex_.fail_before(kEofList);
          if (lex_.peek() == ']') {
            lex_.advance();
            target->end = lex_.here();
          } else {
            stack_.push_back(target);
            later_wins_.push_back(false);
            target = &items.emplace_back();
            continue;
          }
        } else {
          Object& members = target->data().emplace<Object>();
          if (lex_.at_end()) return lex_.fail_before(kEofObject);
          if (lex_.peek() == '}') {
            lex_.advance();
            target->end = lex_.here();
          } else if (lex_.peek() == '"') {
            stack_.push_back(target);
            later_wins_.push_back(later_wins);
            target = read_member(members);
            if (target == nullptr) return false;
            continue;
          } else {
            return lex_.fail_here(kKeyMustBeString);
          }
        }
      } else if (!lex_.read_scalar(*target)) {
        return false;
      }

      // A value is complete; close containers and find the next slot.
      for (;;) {
        if (stack_.empty()) return true;
        if (parts_ != nullptr) note_value_end();
        Value& container = *stack_.back();
        lex_.skip_white_space();
        if (Array* items = container.as_array()) {
          if (lex_.at_end()) return lex_.fail_before(kEofList);
          if (lex_.peek() == ',') {
            lex_.advance();
            lex_.skip_white_space();
            if (lex_.at_end()) return lex_.fail_before(kEofValue);
            if (lex_.peek() == ']') return lex_.fail_here(kTrailingComma);
            if (discard_) {
              items->front() = Value();  // the element before is read
              target = &items->front();
            } else {
              target = &items->emplace_back();
            }
            break;
          }
          if (lex_.peek() != ']') return lex_.fail_here("expected `,` or `]`");
        } else if (Object* members = container.as_object()) {
          if (lex_.at_end()) return lex_.fail_before(kEofObject);
          if (lex_.peek() == ',') {
            lex_.advance();
            lex_.skip_white_space();
            if (lex_.at_end()) return lex_.fail_before(kEofValue);
            if (lex_.peek() == '}') return lex_.fail_here(kTrailingComma);
            if (lex_.peek() != '"') return lex_.fail_here(kKeyMustBeString);
            target = read_member(*members);
            if (target == nullptr) return false;
            break;
          }
          if (lex_.peek() != '}') return lex_.fail_here("expected `,` or `}`");
        } else {
          std::abort();  // only containers are stacked
        }
        lex_.advance();
        container.end = lex_.here();
        // Its names have served: only the enclosing object's names matter now.
        if (discard_) container.data().emplace<std::nullptr_t>();
        stack_.pop_back();
        later_wins_.pop_back();
      }
    }
  }

 private:
  // Reads `"name" :` at the cursor into `members` and gives the new member's
  // slot, or nullptr after a failure.
  Value* read_member(Object& members) {
    key_.clear();
    const char* name_at = lex_.cursor();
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
    if (parts_ != nullptr) note_member(name_at, it->first, &it->second);
    return &it->second;
  }

  // Taking the text apart while it is checked (scan_object_parts): the
  // members of the top-level object, and of the object under the top-level
  // member named `inner_`, each from its name's opening quote to its value's
  // last byte.
  void note_member(const char* name_at, const std::string& name, Value* slot) {
    std::vector<MemberText>* into = nullptr;
    if (stack_.size() == 1) {
      into = &parts_->members;
      inner_slot_ = nullptr;
      if (!inner_.empty() && name == inner_) {
        inner_slot_ = slot;
        parts_->inner_is_object = false;
        parts_->inner_members.clear();
      }
    } else if (stack_.size() == 2 && inner_slot_ != nullptr && stack_[1] == inner_slot_) {
      into = &parts_->inner_members;
    }
    if (into == nullptr) return;
    lex_.skip_white_space();  // the value's first byte (the reading skips it anyway)
    const char* value_at = lex_.cursor();
    into->push_back(MemberText{name, static_cast<std::size_t>(name_at - base_),
                               std::string_view(value_at, 0)});
    if (into == &parts_->members && inner_slot_ != nullptr && !lex_.at_end() && lex_.peek() == '{') {
      parts_->inner_is_object = true;
    }
  }

  // At a value's end, with the container it stands in on top of the stack.
  void note_value_end() {
    std::vector<MemberText>* of = nullptr;
    if (stack_.size() == 1 && stack_[0]->as_object() != nullptr) {
      of = &parts_->members;
    } else if (stack_.size() == 2 && inner_slot_ != nullptr && stack_[1] == inner_slot_ &&
               stack_[1]->as_object() != nullptr) {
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
  const char* base_;  // where the lexer stood at the start (the text's start for scan_object_parts)
  ObjectParts* parts_;
  std::string_view inner_;
  // The slot of the top-level member named inner_ being read, or null.
  Value* inner_slot_ = nullptr;
  bool discard_;
  std::uint32_t open_;
  std::uint32_t max_depth_;
  DuplicateKeys duplicate_keys_;
  std::string_view later_value_wins_under_;
  // Whether the value about to be read stands directly under a member named
  // `later_value_wins_under_`.
  bool under_later_wins_name_;
  std::vector<Value*> stack_;
  // Beside each open container: whether a repeated name in it keeps the later value.
  std::vector<bool> later_wins_;
  std::string key_;
};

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
  Value scratch;
  return TreeBuilder(lexer, open, options, under, TreeBuilder::Keep::NamesOnly).read(scratch);
}

Result<ObjectParts> scan_object_parts(std::string_view text, const ReadOptions& options,
                                      std::string_view inner) {
  ObjectParts parts;
  Lexer lexer(text);
  Value scratch;
  if (!TreeBuilder(lexer, 0, options, {}, TreeBuilder::Keep::NamesOnly, &parts, inner).read(scratch)) {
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
