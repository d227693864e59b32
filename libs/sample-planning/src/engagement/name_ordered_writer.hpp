#pragma once
// Compact JSON text with every object's members in name order, written
// straight from a record: the bytes `json::TextWriter` (compact) gives for the
// record's value (`records::record_to_value`, whose objects keep name order),
// without building that value. A record writes its members in table order;
// each object is laid out as it comes and, when it closes, its members are
// put in name order in place (only where they were not in it already).
//
//   NameOrderedWriter out;
//   records::write_record(out, row);            // or out.value(v), or both
//   out.value_text([&](std::string& text) { return append_stored_row_text(text, row); });
//   Result<std::string> text = std::move(out).finish();
//
// Member names compare as byte strings before they are quoted, as the value's
// objects order them. An optional `core::SignedMarkerScan` watches every call
// (`watch`), so that a row is checked for signed-source markers as it is
// written. Callers nest their calls well (a key before each member's value);
// the first text or name that is not well-formed UTF-8, or number that is not
// finite, is kept as the failure with the text writer's message.
//
// A long text can be handed on as it grows (`drain`): the bytes written so
// far leave the writer, and the objects still open then must already be in
// name order when they close (as a value's objects are); one that is not
// fails the writing rather than give misplaced bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::engagement {

class NameOrderedWriter {
 public:
  void begin_object() {
    if (watch_ != nullptr) watch_->begin_object();
    open('{');
  }
  void end_object() {
    if (watch_ != nullptr) watch_->end_object();
    order_members(frames_.back());
    close('}');
  }
  void begin_array() {
    if (watch_ != nullptr) watch_->begin_array();
    open('[');
  }
  void end_array() {
    if (watch_ != nullptr) watch_->end_array();
    close(']');
  }
  void key(std::string_view name) {
    if (watch_ != nullptr) watch_->key(name);
    Frame& frame = frames_.back();
    if (!frame.empty) out_.push_back(',');
    frame.empty = false;
    members_.push_back(Member{keys_.size(), name.size(), size()});
    keys_.append(name);
    if (!json::append_quoted_text(out_, name)) fail_with("member name is not valid UTF-8");
    out_.push_back(':');
    key_written_ = true;
  }
  void null() {
    if (watch_ != nullptr) watch_->null();
    before_value();
    out_.append("null");
  }
  void boolean(bool b) {
    if (watch_ != nullptr) watch_->boolean(b);
    before_value();
    out_.append(b ? "true" : "false");
  }
  void unsigned_integer(std::uint64_t u) {
    if (watch_ != nullptr) watch_->unsigned_integer(u);
    before_value();
    out_.append(std::to_string(u));
  }
  void signed_integer(std::int64_t i) {
    if (watch_ != nullptr) watch_->signed_integer(i);
    before_value();
    out_.append(std::to_string(i));
  }
  void floating(double d) {
    if (watch_ != nullptr) watch_->floating(d);
    before_value();
    // The text writer's own form of a float.
    auto text = json::to_compact_text(json::Value(d));
    if (!text) {
      fail_with(std::move(text).error());
      return;
    }
    out_.append(*text);
  }
  void text(std::string_view t) {
    if (watch_ != nullptr) watch_->text(t);
    before_value();
    if (!json::append_quoted_text(out_, t)) fail_with("text is not valid UTF-8");
  }
  // A whole value, objects in their name order.
  void value(const json::Value& v) {
    if (v.is_null()) {
      null();
    } else if (const bool* b = v.as_bool()) {
      boolean(*b);
    } else if (const std::uint64_t* u = v.as_unsigned()) {
      unsigned_integer(*u);
    } else if (const std::int64_t* i = v.as_signed()) {
      signed_integer(*i);
    } else if (const double* d = v.as_float()) {
      floating(*d);
    } else if (const std::string* t = v.as_text()) {
      text(*t);
    } else if (const json::Array* array = v.as_array()) {
      begin_array();
      for (const json::Value& element : *array) value(element);
      end_array();
    } else if (const json::Object* object = v.as_object()) {
      begin_object();
      for (const auto& [name, member] : *object) {
        key(name);
        value(member);
      }
      end_object();
    }
  }

  // The next value as text made elsewhere: `append` is given the text and
  // appends the value's bytes, every object's members already in name order,
  // answering true, or leaves it as it was and answers false. False, the
  // writer then as it was, when `append` wrote nothing, after a failure, or
  // while a scan watches (it would not see the value).
  template <class Append>
  bool value_text(Append&& append) {
    if (failed_ || watch_ != nullptr) return false;
    const std::size_t mark = out_.size();
    const bool key_written = key_written_;
    const bool empty = frames_.empty() || frames_.back().empty;
    before_value();
    if (append(out_)) return true;
    out_.resize(mark);
    key_written_ = key_written;
    if (!frames_.empty()) frames_.back().empty = empty;
    return false;
  }

  // Bytes written so far, and room for `bytes` in all without moving them.
  [[nodiscard]] std::size_t size() const noexcept { return drained_ + out_.size(); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // Bytes written and not yet drained.
  [[nodiscard]] std::size_t held() const noexcept { return out_.size(); }
  // Hands the bytes held to `take` (a callable given a string_view, true
  // when it took them) and holds none; false after a failure or a refusal.
  template <class Take>
  bool drain(Take&& take) {
    if (failed_) return false;
    if (out_.empty()) return true;
    if (!take(std::string_view(out_))) return false;
    drained_ += out_.size();
    out_.clear();
    return true;
  }
  // The first failure's text, once failed.
  [[nodiscard]] bool failed() const noexcept { return failed_; }
  [[nodiscard]] const std::string& failure() const noexcept { return error_; }

  // The scan that sees every call from now on (none: nullptr).
  void watch(core::SignedMarkerScan* scan) noexcept { watch_ = scan; }

  // The text written (after the bytes drained), or the first failure.
  [[nodiscard]] Result<std::string> finish() && {
    if (failed_) return fail(std::move(error_));
    return std::move(out_);
  }

 private:
  struct Frame {
    bool empty = true;
    std::size_t start = 0;         // the first byte after the opening bracket (counting drained bytes)
    std::size_t first_member = 0;  // this object's members in members_
    std::size_t first_key = 0;     // and their names in keys_
  };
  struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view name;
  };
  struct Member {
    std::size_t key_at = 0;  // the name in keys_
    std::size_t key_size = 0;
    std::size_t at = 0;  // its quoted name (counting drained bytes)
  };

  void before_value() {
    if (key_written_) {
      key_written_ = false;
      return;
    }
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    if (!frame.empty) out_.push_back(',');
    frame.empty = false;
  }

  void open(char bracket) {
    before_value();
    out_.push_back(bracket);
    frames_.push_back(Frame{true, size(), members_.size(), keys_.size()});
  }
  void close(char bracket) {
    const Frame& frame = frames_.back();
    members_.resize(frame.first_member);
    keys_.resize(frame.first_key);
    frames_.pop_back();
    out_.push_back(bracket);
  }

  [[nodiscard]] std::string_view name_of(const Member& m) const {
    return std::string_view(keys_).substr(m.key_at, m.key_size);
  }

  // Puts the members of the object closing now in name order, in place.
  void order_members(const Frame& frame) {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(frame.first_member);
    const auto last = members_.end();
    const auto by_name = [this](const Member& a, const Member& b) { return name_of(a) < name_of(b); };
    if (std::is_sorted(first, last, by_name)) return;
    if (frame.start < drained_) {
      fail_with("an object's members left the writer before they were put in order");
      return;
    }
    // Each member's text runs from its name to the comma before the next
    // (places in out_, which holds the bytes after the drained ones).
    spans_.clear();
    for (auto m = first; m != last; ++m) {
      const std::size_t end = m + 1 == last ? size() : (m + 1)->at - 1;
      spans_.push_back(Span{m->at - drained_, end - drained_, name_of(*m)});
    }
    // A record's member names are unique, so no order among equals is kept.
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.name < b.name; });
    scratch_.clear();
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      if (i != 0) scratch_.push_back(',');
      scratch_.append(out_, spans_[i].start, spans_[i].end - spans_[i].start);
    }
    const std::size_t start = frame.start - drained_;
    out_.replace(start, out_.size() - start, scratch_);
  }

  void fail_with(std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message);
  }

  std::string out_;
  std::size_t drained_ = 0;  // bytes handed on before the first of out_
  std::string keys_;
  std::string scratch_;
  std::vector<Frame> frames_;
  std::vector<Member> members_;
  std::vector<Span> spans_;
  core::SignedMarkerScan* watch_ = nullptr;
  std::string error_;
  bool key_written_ = false;  // a member's name waits for its value
  bool failed_ = false;
};

}  // namespace ledvik::sample_planning::engagement
