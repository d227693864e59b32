#pragma once
// A strict streaming XML scanner for the large, regular worksheet parts.
//
// It pulls bytes from a source in chunks and yields start, empty, end, text
// and document-type events. It checks well-formedness as it goes: one root
// element, matching end tags, attribute syntax with no repeated name, complete
// character and entity references (only the five predefined entities; there
// is no DTD), no forbidden characters, well-formed UTF-8 and a UTF-8 (or
// undeclared) encoding. A document type declaration is reported as an event
// so that the caller refuses it; nothing from it is ever read.
//
// Views handed out (names, attributes, text) stay valid until the next call.
// A long run of text may come as several text events in a row; each holds
// whole characters, whole references and whole CR LF pairs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::import::xml {

// Where the scanner's bytes come from. `pull` fills up to `capacity` bytes and
// answers how many it wrote (0 at the end), or -1 when the source failed.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::ptrdiff_t pull(char* buffer, std::size_t capacity) = 0;
};

// A source over bytes already in memory.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::ptrdiff_t pull(char* buffer, std::size_t capacity) override;

 private:
  std::string_view bytes_;
};

enum class Event : std::uint8_t {
  start_tag,
  empty_tag,
  end_tag,
  text,  // character data or a CDATA section
  doctype,
  end_of_document,
  malformed,      // the XML is not well-formed; see error()
  source_failed,  // the byte source reported a failure
};

struct Attribute {
  std::string_view name;
  std::string_view raw_value;  // as written, references not expanded
  bool has_reference = false;
};

class PullScanner {
 public:
  explicit PullScanner(ByteSource& source, std::size_t chunk_size = 1 << 18);

  Event next();

  [[nodiscard]] std::string_view name() const noexcept { return name_; }
  // The part of the name after the first colon, or the whole name.
  [[nodiscard]] std::string_view local_name() const noexcept { return local_; }
  [[nodiscard]] std::span<const Attribute> attributes() const noexcept { return attributes_; }
  [[nodiscard]] const Attribute* find_attribute(std::string_view name) const noexcept;
  // Text events: the raw text (CDATA contents for a CDATA section).
  [[nodiscard]] std::string_view text() const noexcept { return text_; }
  // True when the text needs `append_decoded`: it holds a reference or a carriage return.
  [[nodiscard]] bool text_has_reference() const noexcept { return text_has_reference_; }
  [[nodiscard]] bool text_is_cdata() const noexcept { return text_is_cdata_; }
  [[nodiscard]] std::size_t depth() const noexcept { return stack_.size(); }
  [[nodiscard]] const std::string& error() const noexcept { return error_; }

  // The bytes the scanner holds past the last token, for a caller that takes
  // a common run of markup apart itself; empty outside the root element or
  // after an error. A caller that finds what it needs cut short calls next().
  [[nodiscard]] std::string_view pending() const noexcept {
    if (!started_ || stack_.empty() || !error_.empty() || failed_) return {};
    return std::string_view(buffer_.data() + begin_, end_ - begin_);
  }
  // Steps over the first `size` bytes of pending(). The caller has checked
  // them as next() would: complete, well-formed elements and text inside the
  // open element, each element closed within them.
  void skip(std::size_t size) noexcept {
    begin_ += std::min(size, end_ - begin_);
    any_token_ = true;
  }

 private:
  enum class Step : std::uint8_t { done, need_more, bad };
  Step scan(Event& event);
  Step scan_text(Event& event);
  Step text_piece(std::size_t scanned, bool outside, Event& event);
  Step scan_markup(Event& event);
  Step scan_tag(Event& event);
  Step scan_end_tag(Event& event);
  Step scan_name(std::size_t& pos, std::string_view& name);
  Step scan_attribute_value(std::size_t& pos, Attribute& attribute);
  Step scan_declaration(std::size_t end_of_pi);
  bool refill();
  Step bad(const char* message);

  static constexpr std::size_t kTextPiece = 1 << 16;

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool started_ = false;  // past the optional byte-order mark
  bool any_token_ = false;
  bool root_seen_ = false;
  bool root_closed_ = false;

  std::string names_;                   // open element names, back to back
  std::vector<std::uint32_t> stack_;    // start offset of each open name in names_
  std::string_view name_;
  std::string_view local_;
  std::size_t colon_ = 0;  // position of the first colon in the name scanned last
  std::vector<Attribute> attributes_;
  std::string_view text_;
  bool text_has_reference_ = false;
  bool text_is_cdata_ = false;
  std::string error_;
};

// Two names compared without a library call: names in markup are short.
[[nodiscard]] inline bool same_name(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Compares a name with a short literal without a library call.
template <std::size_t N>
[[nodiscard]] inline bool is_name(std::string_view name, const char (&literal)[N]) noexcept {
  return same_name(name, std::string_view(literal, N - 1));
}

// Appends the text with its references expanded and its line ends made LF.
// For attribute values white space characters become spaces as XML requires.
// The scanner has already checked every reference.
void append_decoded(std::string_view raw, std::string& out, bool attribute = false);

// Every '&' in the text begins a complete reference to a character XML
// allows or to one of the five predefined entities.
[[nodiscard]] bool has_valid_references(std::string_view text) noexcept;

// Checks character data outside the scanner (for example in a parser callback):
// well-formed UTF-8 with no character XML forbids.
[[nodiscard]] bool is_xml_text(std::string_view text) noexcept;

}  // namespace ledvik::import::xml
