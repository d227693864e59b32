#pragma once
// JSON text, and whether the writer that made it vouches for it.
//
// A writer whose every byte is one it chose (its own punctuation and member
// names, texts it escaped and refused when not well-formed UTF-8, numbers it
// formatted) makes well-formed JSON by construction. Such a writer may hand
// its text on vouched for: one complete value that the strict reader accepts
// under the default options (reader.hpp: at most kNestingLimit arrays and
// objects open at once, no name repeated within an object), so that whoever
// receives it may take it as checked.
//
// Any text becomes a JsonText that is not vouched for (text assembled by
// hand, read from a file, sent by the page): it is checked where it is used,
// as every text is. Only a class derived from VouchingWriter can make a
// vouched one, and a class derives from it only when every text it vouches
// for is written as above; a text it cannot so answer for (one it copied
// from elsewhere, a part it did not check) it hands on as a plain text.
//
//   class RowListWriter : json::VouchingWriter { ...  return vouch(std::move(text)); };
//   json::JsonText plain = std::string("{\"a\":1}");  // not vouched: checked on use

#include <string>
#include <utility>

namespace ledvik::json {

class JsonText {
 public:
  JsonText() = default;
  // Any text, not vouched for.
  JsonText(std::string text) : text_(std::move(text)) {}  // NOLINT: implicit by design

  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  [[nodiscard]] bool vouched() const noexcept { return vouched_; }
  // The text itself; what is left holds nothing and vouches for nothing.
  [[nodiscard]] std::string take() && {
    vouched_ = false;
    return std::move(text_);
  }

  // The same text, whether vouched for or not.
  friend bool operator==(const JsonText& a, const JsonText& b) noexcept { return a.text_ == b.text_; }

 private:
  friend class VouchingWriter;
  JsonText(std::string text, bool vouched) : text_(std::move(text)), vouched_(vouched) {}

  std::string text_;
  bool vouched_ = false;
};

// The base of a writer that vouches for its texts; see above.
class VouchingWriter {
 protected:
  // `text` as this writer wrote it, vouched for.
  [[nodiscard]] static JsonText vouch(std::string text) { return JsonText(std::move(text), true); }
};

}  // namespace ledvik::json
