/*
 * Splits a UTF-8 XML stream into events, checking well-formedness as it goes. next() asks scan()
 * for one whole token at begin_; when the buffer ends too early the step is need_more, refill()
 * fetches bytes, and the token is scanned again from its start. So a scan step must leave begin_
 * and the element stack alone until its token is complete. Names, text and attribute values are
 * views into buffer_, which refill() shifts or reallocates, so they hold only until the following
 * call of next(). Text stays raw; append_decoded resolves its references and line ends.
 */
#include "xml/pull_scanner.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::import::xml {

// Hands out the bytes front to back and then returns 0, which refill() takes as the end of input.
// Ten bytes read with a capacity of 4 come as 4, 4, 2 and 0.
std::ptrdiff_t MemorySource::pull(char* buffer, std::size_t capacity) {
  std::size_t n = std::min(capacity, bytes_.size());
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return static_cast<std::ptrdiff_t>(n);
}

namespace {

constexpr bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr bool is_name_start(unsigned char c) noexcept {
  // Bytes from 0x80 up pass here unchecked, because one byte cannot show which character it
  // belongs to; scan_name validates the UTF-8 of the whole name afterwards.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
constexpr bool is_name_char(unsigned char c) noexcept {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

constexpr bool is_xml_char(std::uint32_t cp) noexcept {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Byte classes of character data and attribute values.
enum : std::uint8_t { kPlain = 0, kLess, kAmpersand, kBracket, kControl, kHigh, kReturn, kQuote, kApostrophe };

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> classes{};
  // This loop must come first: the lines after it take tab, LF and CR back out of the control
  // class. CR gets a class of its own because it has to be rewritten when the text is decoded.
  for (int b = 0; b < 0x20; ++b) classes[static_cast<std::size_t>(b)] = kControl;
  classes['\t'] = kPlain;
  classes['\n'] = kPlain;
  classes['\r'] = kReturn;
  classes['<'] = kLess;
  classes['&'] = kAmpersand;
  classes[']'] = kBracket;
  classes['"'] = kQuote;
  classes['\''] = kApostrophe;
  for (int b = 0x80; b < 0x100; ++b) classes[static_cast<std::size_t>(b)] = kHigh;
  return classes;
}
constexpr auto kClasses = make_classes();

constexpr std::array<bool, 256> make_name_chars() {
  std::array<bool, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[static_cast<std::size_t>(b)] = is_name_char(static_cast<unsigned char>(b));
  return chars;
}
constexpr auto kNameChars = make_name_chars();

// The length of the UTF-8 sequence at p (lead byte at least 0x80) if it is
// well-formed and an XML character; 0 when it is not; -1 when it runs past end.
std::ptrdiff_t utf8_sequence(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  std::uint8_t lead = p[0];
  // The lead byte only suggests a length here. Stray continuation bytes and other bad leads also
  // land in one of the three cases and are left to the decoder's check below.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (static_cast<std::size_t>(end - p) < length) {
    // Could still be a valid sequence cut by the buffer's end.
    return -1;
  }
  if (ledvik::text::utf8_sequence_length(std::string_view(reinterpret_cast<const char*>(p), length), 0) != length) {
    return 0;
  }
  // EF BF BE and EF BF BF encode U+FFFE and U+FFFF, which are well-formed UTF-8 but lie outside
  // the ranges of is_xml_char.
  if (length == 3 && lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;
  return static_cast<std::ptrdiff_t>(length);
}

// Well-formed UTF-8 holding only characters XML allows.
bool valid_chars(const char* text, std::size_t size) noexcept {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  while (i < size) {
    // Passes eight ASCII bytes at a time. Subtracting 0x20 from a smaller byte borrows into its
    // high bit, as in 0x1F - 0x20 = 0xFF, and that marks the word. A tab or line break marks it
    // too, so such a word goes to the byte path, which moves on by one and lets the word test try
    // again.
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      // No byte with the high bit set and no byte below 0x20.
      if ((word & kHigh) == 0 && ((word - kOnes * 0x20) & ~word & kHigh) == 0) {
        i += 8;
        continue;
      }
    }
    std::uint8_t lead = data[i];
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') return false;
      ++i;
      continue;
    }
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (size - i < length || ledvik::text::utf8_sequence_length(std::string_view(text + i, length), 0) != length) {
      return false;
    }
    if (length == 3) {
      // U+FFFE and U+FFFF are not characters.
      if (lead == 0xEF && data[i + 1] == 0xBF && (data[i + 2] == 0xBE || data[i + 2] == 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

// Parses the reference at text[0] == '&'; its length including ';', or 0.
std::size_t reference_length(std::string_view text, std::uint32_t* code_point) noexcept {
  std::size_t semicolon = text.find(';');
  // A semicolon at index 1 means "&;", which has no body; refusing it here also makes body[0]
  // below valid.
  if (semicolon == std::string_view::npos || semicolon < 2) return 0;
  std::string_view body = text.substr(1, semicolon - 1);
  if (body[0] == '#') {
    std::uint32_t value = 0;
    // Only a lower-case x selects hexadecimal. In "&#X41;" the X is read as a decimal digit and
    // refused.
    bool hex = body.size() > 1 && body[1] == 'x';
    std::size_t start = hex ? 2 : 1;
    if (start >= body.size()) return 0;
    for (std::size_t i = start; i < body.size(); ++i) {
      char c = body[i];
      std::uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return 0;
      }
      value = value * (hex ? 16U : 10U) + digit;
      // Checking after each digit keeps value small enough that the next multiplication cannot
      // overflow 32 bits, however many digits follow. For "&#x41;" the value goes 4, then 4 * 16 +
      // 1 = 65, and the returned length is 6.
      if (value > 0x10FFFF) return 0;
    }
    if (!is_xml_char(value)) return 0;
    if (code_point != nullptr) *code_point = value;
    return semicolon + 1;
  }
  std::uint32_t cp;
  if (body == "amp") {
    cp = '&';
  } else if (body == "lt") {
    cp = '<';
  } else if (body == "gt") {
    cp = '>';
  } else if (body == "quot") {
    cp = '"';
  } else if (body == "apos") {
    cp = '\'';
  } else {
    return 0;
  }
  if (code_point != nullptr) *code_point = cp;
  return semicolon + 1;
}

// Every '&' in the text begins a complete, known reference.
bool valid_references(std::string_view text) noexcept {
  std::size_t at = text.find('&');
  while (at != std::string_view::npos) {
    std::size_t length = reference_length(text.substr(at), nullptr);
    if (length == 0) return false;
    // The search resumes behind the semicolon. In "a&lt;b&x;" the first reference at 1 has length
    // 4, the next '&' is found at 6, and the unknown name x makes the result false.
    at = text.find('&', at + length);
  }
  return true;
}

bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool is_xml_text(std::string_view text) noexcept { return valid_chars(text.data(), text.size()); }

bool has_valid_references(std::string_view text) noexcept { return valid_references(text); }

// Copies plain stretches whole and stops only at bytes that need rewriting. In an attribute value,
// literal tabs and line ends become spaces, while characters written as references are kept: raw
// "a", CR, LF, "b&#10;c" decodes to "a b", a real LF, and "c". Outside attributes LF and tab are
// not stops and pass through unchanged.
void append_decoded(std::string_view raw, std::string& out, bool attribute) {
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t stop = raw.find_first_of(attribute ? "&\r\n\t" : "&\r", i);
    if (stop == std::string_view::npos) {
      out.append(raw.substr(i));
      return;
    }
    out.append(raw.substr(i, stop - i));
    char c = raw[stop];
    if (c == '&') {
      std::uint32_t cp = 0;
      std::size_t length = reference_length(raw.substr(stop), &cp);
      if (length == 0) {  // not reachable for checked text; keep the byte
        out.push_back('&');
        i = stop + 1;
        continue;
      }
      ledvik::text::append_utf8(out, static_cast<char32_t>(cp));
      i = stop + length;
      continue;
    }
    if (c == '\r') {
      out.push_back(attribute ? ' ' : '\n');
      i = stop + 1;
      // A CR LF pair counts as one line end, which works only when both bytes are in the same raw
      // string; text_piece cuts its pieces accordingly.
      if (i < raw.size() && raw[i] == '\n') ++i;
      continue;
    }
    out.push_back(' ');  // LF or tab inside an attribute value
    i = stop + 1;
  }
}

PullScanner::PullScanner(ByteSource& source, std::size_t chunk_size) : source_(source) {
  // The lower bound keeps the buffer from being empty, since doubling a size of zero in refill()
  // would never make room.
  buffer_.resize(std::max<std::size_t>(chunk_size, 64));
}

const Attribute* PullScanner::find_attribute(std::string_view name) const noexcept {
  for (const Attribute& attribute : attributes_) {
    // attribute.name is the name as written, with any prefix. The pointer returned refers to
    // attributes_, which the next tag clears.
    if (same_name(attribute.name, name)) return &attribute;
  }
  return nullptr;
}

bool PullScanner::refill() {
  if (eof_ || failed_) return false;
  // Moving the unread bytes to the front reclaims the space of finished tokens, so the buffer
  // grows only when a single unfinished token fills it.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Besides making room for a long token, this ensures the source is never asked for zero bytes,
  // whose answer of 0 would be mistaken for the end of input.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  std::ptrdiff_t got = source_.pull(buffer_.data() + end_, buffer_.size() - end_);
  if (got < 0) {
    failed_ = true;
    return false;
  }
  if (got == 0) {
    eof_ = true;
    // Reaching the end counts as progress: the caller scans once more with eof_ set, and the same
    // bytes then give either a finished token or a precise error.
    return true;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

PullScanner::Step PullScanner::bad(const char* message) {
  error_ = message;
  return Step::bad;
}

Event PullScanner::next() {
  for (;;) {
    // Errors are sticky. Once error_ is set every later call reports malformed, and this includes
    // calls made after a doctype event, which sets error_ as well.
    if (!error_.empty()) return Event::malformed;
    if (failed_) return Event::source_failed;
    Event event = Event::malformed;
    Step step = scan(event);
    if (step == Step::done) {
      // Comments, processing instructions, white space outside the root and empty CDATA sections
      // all arrive as empty text, and are skipped here so that callers do not see them.
      if (event == Event::text && text_.empty()) continue;
      return event;
    }
    if (step == Step::bad) return Event::malformed;
    // Need more bytes.
    if (eof_) {
      error_ = "the document ends inside markup";
      return Event::malformed;
    }
    if (!refill()) return failed_ ? Event::source_failed : Event::malformed;
  }
}

PullScanner::Step PullScanner::scan(Event& event) {
  if (!started_) {
    // Fewer than three bytes cannot settle whether a byte order mark is present, so wait for more
    // unless the input has ended. The mark does not count as a token, so an XML declaration may
    // still follow it.
    if (end_ - begin_ < 3 && !eof_) return Step::need_more;
    if (end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) begin_ += 3;
    started_ = true;
  }
  // The end is accepted only between tokens, with a root seen and no element open. Nothing changes
  // on the way, so further calls return end_of_document again.
  if (begin_ == end_) {
    if (!eof_) return Step::need_more;
    if (!root_seen_) return bad("the document has no root element");
    if (!stack_.empty()) return bad("the document ends inside an element");
    event = Event::end_of_document;
    return Step::done;
  }
  if (buffer_[begin_] == '<') return scan_markup(event);
  return scan_text(event);
}

PullScanner::Step PullScanner::scan_text(Event& event) {
  const auto* start = reinterpret_cast<const std::uint8_t*>(buffer_.data() + begin_);
  const auto* end = reinterpret_cast<const std::uint8_t*>(buffer_.data() + end_);
  const std::uint8_t* p = start;
  bool reference = false;
  bool carriage_return = false;
  bool outside = stack_.empty();
  // A long run of text that the buffer ends inside is handed out in pieces,
  // so that neither the buffer nor the work of scanning grows with the run.
  auto more_or_piece = [&]() -> Step {
    // A short run asks for more bytes and is scanned again from its start; from kTextPiece bytes
    // on, what has been checked so far is handed out instead.
    if (static_cast<std::size_t>(p - start) < kTextPiece) return Step::need_more;
    return text_piece(static_cast<std::size_t>(p - start), outside, event);
  };
  while (p < end) {
    std::uint8_t cls = kClasses[*p];
    if (cls == kPlain || cls == kQuote || cls == kApostrophe) {
      // Outside the root only white space may appear. CR has its own class and is let through by
      // the test further down.
      if (outside && !is_space(static_cast<char>(*p))) return bad("text outside the root element");
      ++p;
      continue;
    }
    if (cls == kLess) break;
    if (outside && cls != kReturn) return bad("text outside the root element");
    switch (cls) {
      case kAmpersand:
        reference = true;
        ++p;
        break;
      case kBracket:
        // "]]>" may be split by the buffer's end. Stopping in front of the first bracket leaves it
        // to begin the next scan, where all three bytes can be seen together.
        if (end - p < 3 && !eof_) return more_or_piece();
        if (end - p >= 3 && p[1] == ']' && p[2] == '>') return bad("text holds ]]>");
        ++p;
        break;
      case kReturn:
        carriage_return = true;
        ++p;
        break;
      case kHigh: {
        std::ptrdiff_t length = utf8_sequence(p, end);
        if (length < 0) {
          // The scan stops in front of the cut sequence, so a piece handed out here never ends
          // inside a character.
          if (!eof_) return more_or_piece();
          return bad("text is not UTF-8");
        }
        if (length == 0) return bad("text holds a character XML does not allow");
        p += length;
        break;
      }
      default:
        return bad("text holds a character XML does not allow");
    }
  }
  // Without a '<' in sight the run may go on, so it is complete only when the input has ended.
  if (p == end && !eof_) return more_or_piece();
  auto length = static_cast<std::size_t>(p - start);
  std::string_view text(reinterpret_cast<const char*>(start), length);
  any_token_ = true;
  // References are checked once over the whole run, as the loop above only notes that an '&'
  // occurred.
  if (reference && !valid_references(text)) return bad("an ampersand does not begin a complete reference");
  text_ = outside ? std::string_view() : text;
  // A CR sets the flag too, because append_decoded turns it into LF and the raw bytes are then not
  // the final text.
  text_has_reference_ = reference || carriage_return;
  text_is_cdata_ = false;
  begin_ += length;
  event = Event::text;
  return Step::done;
}

// The first `scanned` bytes of the text at `begin_` have passed every check
// but the references'. The piece ends before a carriage return that may
// begin a CR LF pair and before a reference that is not yet complete.
PullScanner::Step PullScanner::text_piece(std::size_t scanned, bool outside, Event& event) {
  std::string_view seen(buffer_.data() + begin_, scanned);
  std::size_t cut = scanned;
  // If a CR LF pair were split over two pieces, each half would decode to its own LF and one line
  // end would become two.
  if (seen[cut - 1] == '\r') --cut;
  std::size_t ampersand = seen.substr(0, cut).rfind('&');
  // Only the last '&' can be incomplete for lack of bytes. With "ab &am" at the end of the piece
  // the cut moves back to 3, and "&am" begins the next scan.
  if (ampersand != std::string_view::npos && seen.substr(ampersand, cut - ampersand).find(';') == std::string_view::npos) {
    cut = ampersand;
  }
  // An empty piece would leave begin_ where it is, and next() would skip it and scan the same
  // bytes for ever; asking for more bytes breaks that.
  if (cut == 0) return Step::need_more;
  std::string_view text = seen.substr(0, cut);
  bool reference = text.find('&') != std::string_view::npos;
  if (reference && !valid_references(text)) return bad("an ampersand does not begin a complete reference");
  any_token_ = true;
  text_ = outside ? std::string_view() : text;
  text_has_reference_ = reference || text.find('\r') != std::string_view::npos;
  text_is_cdata_ = false;
  begin_ += cut;
  event = Event::text;
  return Step::done;
}

PullScanner::Step PullScanner::scan_markup(Event& event) {
  std::size_t available = end_ - begin_;
  const char* p = buffer_.data() + begin_;
  if (available < 2) return eof_ ? bad("markup is cut short") : Step::need_more;
  // Remembers whether this is the very first token, since an XML declaration is allowed only
  // there. Leading white space already counts as a token, because scan_text sets any_token_.
  bool first_token = !any_token_;
  any_token_ = true;
  if (p[1] == '/') return scan_end_tag(event);
  if (p[1] == '?') {
    std::string_view rest(p, available);
    std::size_t close = rest.find("?>", 2);
    if (close == std::string_view::npos) {
      // Undo the mark, or the rescan after refill() would take an XML declaration at the start for
      // a misplaced one.
      any_token_ = !first_token;
      return eof_ ? bad("processing instruction is not closed") : Step::need_more;
    }
    std::size_t pos = begin_ + 2;
    std::string_view target;
    Step step = scan_name(pos, target);
    // The closing "?>" is already in the buffer and '?' cannot be part of a name, so running out
    // of bytes is not expected here and is treated as an error.
    if (step != Step::done) return step == Step::need_more ? bad("processing instruction is malformed") : step;
    if (ascii_iequals(target, "xml")) {
      if (target != "xml" || !first_token) return bad("misplaced XML declaration");
      Step declaration = scan_declaration(close);
      if (declaration != Step::done) return declaration;
    }
    if (!valid_chars(p, close)) return bad("processing instruction holds a character XML does not allow");
    begin_ += close + 2;
    text_ = {};
    event = Event::text;
    return Step::done;
  }
  if (p[1] == '!') {
    std::string_view rest(p, available);
    if (available < 4) return eof_ ? bad("markup is cut short") : Step::need_more;
    if (rest.starts_with("<!--")) {
      // The search starts at 4 so that the opening dashes cannot close the comment. The first "--"
      // must be followed by '>': in "<!--a-->" it is found at 5, the '>' is at 7, and the token is
      // 5 + 3 = 8 bytes long.
      std::size_t dashes = rest.find("--", 4);
      if (dashes == std::string_view::npos || dashes + 2 >= available) {
        return eof_ ? bad("comment is not closed") : Step::need_more;
      }
      if (rest[dashes + 2] != '>') return bad("comment holds --");
      if (!valid_chars(p + 4, dashes - 4)) return bad("comment holds a character XML does not allow");
      begin_ += dashes + 3;
      text_ = {};
      event = Event::text;
      return Step::done;
    }
    // "<!DOCTYPE" and "<![CDATA[" are both nine bytes long, so neither can be ruled out before
    // that many have arrived.
    if (available < 9) return eof_ ? bad("markup is cut short") : Step::need_more;
    if (rest.starts_with("<!DOCTYPE")) {
      event = Event::doctype;
      // The event is delivered once as doctype; error_ then stops the scanner from going any
      // further.
      error_ = "the document declares a document type";
      return Step::done;
    }
    if (rest.starts_with("<![CDATA[")) {
      if (stack_.empty()) return bad("CDATA outside the root element");
      std::size_t close = rest.find("]]>", 9);
      if (close == std::string_view::npos) return eof_ ? bad("CDATA section is not closed") : Step::need_more;
      if (!valid_chars(p + 9, close - 9)) return bad("CDATA holds a character XML does not allow");
      text_ = std::string_view(p + 9, close - 9);
      text_has_reference_ = false;
      text_is_cdata_ = true;
      begin_ += close + 3;
      event = Event::text;
      return Step::done;
    }
    return bad("unknown markup declaration");
  }
  return scan_tag(event);
}

PullScanner::Step PullScanner::scan_declaration(std::size_t close) {
  // close is an offset from begin_, which still points at the '<'. The first five bytes are
  // "<?xml", and the caller has matched that target, so close - 5 cannot go below zero.
  std::string_view body(buffer_.data() + begin_ + 5, close - 5);
  std::size_t at = body.find("encoding");
  // A declaration that names no encoding is accepted, and the document is read as UTF-8.
  if (at == std::string_view::npos) return Step::done;
  std::size_t pos = at + 8;
  while (pos < body.size() && is_space(body[pos])) ++pos;
  if (pos >= body.size() || body[pos] != '=') return bad("XML declaration is malformed");
  ++pos;
  while (pos < body.size() && is_space(body[pos])) ++pos;
  if (pos >= body.size() || (body[pos] != '"' && body[pos] != '\'')) return bad("XML declaration is malformed");
  char quote = body[pos];
  std::size_t end = body.find(quote, pos + 1);
  if (end == std::string_view::npos) return bad("XML declaration is malformed");
  std::string_view name = body.substr(pos + 1, end - pos - 1);
  if (!ascii_iequals(name, "utf-8") && !ascii_iequals(name, "utf8")) return bad("the document is not UTF-8");
  return Step::done;
}

PullScanner::Step PullScanner::scan_name(std::size_t& pos, std::string_view& name) {
  // Locals only inside the loop: the bytes and the end stay in registers.
  const auto* data = reinterpret_cast<const unsigned char*>(buffer_.data());
  const std::size_t end = end_;
  std::size_t at = pos;
  if (at >= end) return eof_ ? bad("name is cut short") : Step::need_more;
  if (!is_name_start(data[at])) return bad("invalid name");
  unsigned char seen = data[at];
  std::size_t colon = data[at] == ':' ? 0 : std::string_view::npos;
  ++at;
  while (at < end && kNameChars[data[at]]) {
    unsigned char c = data[at];
    seen |= c;
    if (c == ':' && colon == std::string_view::npos) colon = at - pos;
    ++at;
  }
  // A name that touches the end of the buffer may continue in the next bytes, so it is accepted
  // only once a byte that cannot belong to it has been seen.
  if (at >= end) return eof_ ? bad("name is cut short") : Step::need_more;
  name = std::string_view(buffer_.data() + pos, at - pos);
  // seen is the OR of all bytes, so its high bit tells whether any was non-ASCII; plain ASCII
  // names skip the slower check.
  if ((seen & 0x80) != 0 && !valid_chars(name.data(), name.size())) return bad("name is not UTF-8");
  // colon_ is a second result: the offset of the first colon in the name, 1 for "x:row", or npos.
  // Each call overwrites it, so a caller that needs it later must copy it first.
  colon_ = colon;
  pos = at;
  return Step::done;
}

// Expects pos at the opening quote, which scan_tag has checked. Only the same kind of quote ends
// the value; the other kind is ordinary content.
PullScanner::Step PullScanner::scan_attribute_value(std::size_t& pos, Attribute& attribute) {
  const std::uint8_t closing = buffer_[pos] == '"' ? kQuote : kApostrophe;
  const auto* start = reinterpret_cast<const std::uint8_t*>(buffer_.data() + pos + 1);
  const auto* end = reinterpret_cast<const std::uint8_t*>(buffer_.data() + end_);
  const std::uint8_t* p = start;
  bool reference = false;
  for (;;) {
    if (p >= end) return eof_ ? bad("attribute value is not closed") : Step::need_more;
    std::uint8_t cls = kClasses[*p];
    if (cls == kPlain || cls == kBracket) {
      ++p;
      continue;
    }
    if (cls == closing) break;
    switch (cls) {
      case kQuote:
      case kApostrophe:
      case kReturn:
        ++p;
        break;
      case kAmpersand:
        reference = true;
        ++p;
        break;
      case kLess:
        return bad("attribute value holds <");
      case kHigh: {
        std::ptrdiff_t length = utf8_sequence(p, end);
        if (length < 0) return eof_ ? bad("attribute value is not UTF-8") : Step::need_more;
        if (length == 0) return bad("attribute value holds a character XML does not allow");
        p += length;
        break;
      }
      default:
        return bad("attribute value holds a character XML does not allow");
    }
  }
  std::string_view value(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
  attribute.has_reference = reference;
  if (reference && !valid_references(value)) return bad("an ampersand does not begin a complete reference");
  attribute.raw_value = value;
  // Steps over the value and both quotes, so "ab" in quotes moves pos by 4.
  pos += value.size() + 2;
  return Step::done;
}

PullScanner::Step PullScanner::scan_tag(Event& event) {
  std::size_t pos = begin_ + 1;
  std::string_view name;
  Step step = scan_name(pos, name);
  if (step != Step::done) return step;
  // Scanning the attribute names below overwrites colon_, so the element's own value is saved
  // here.
  const std::size_t name_colon = colon_;
  // An earlier try at this same tag may have left attributes whose views refer to bytes that
  // refill() has since moved, so each try starts from an empty list.
  attributes_.clear();
  for (;;) {
    if (pos >= end_) return eof_ ? bad("tag is cut short") : Step::need_more;
    bool spaced = false;
    while (pos < end_ && is_space(buffer_[pos])) {
      ++pos;
      spaced = true;
    }
    if (pos >= end_) return eof_ ? bad("tag is cut short") : Step::need_more;
    char c = buffer_[pos];
    if (c == '>' || c == '/') {
      bool empty = c == '/';
      if (empty) {
        if (pos + 1 >= end_) return eof_ ? bad("tag is cut short") : Step::need_more;
        if (buffer_[pos + 1] != '>') return bad("tag is malformed");
        ++pos;
      }
      ++pos;
      // Checked for both tag forms, so a second top-level element is refused even when it is
      // empty.
      if (root_closed_) return bad("content after the root element");
      name_ = name;
      local_ = name_colon == std::string_view::npos ? name : name.substr(name_colon + 1);
      if (empty) {
        // An empty tag gets no end_tag event and is never pushed, so at the top level it both
        // opens and closes the root here.
        if (stack_.empty()) {
          root_seen_ = true;
          root_closed_ = true;
        }
        event = Event::empty_tag;
      } else {
        root_seen_ = true;
        // names_ holds the open names joined together and stack_ the offset where each begins:
        // after "<a><bc>" they are "abc" and 0, 1. The name is copied because its bytes in buffer_
        // do not outlive the next refill.
        stack_.push_back(static_cast<std::uint32_t>(names_.size()));
        names_.append(name);
        event = Event::start_tag;
      }
      begin_ = pos;
      return Step::done;
    }
    if (!spaced) return bad("attributes must be separated by white space");
    Attribute attribute;
    step = scan_name(pos, attribute.name);
    if (step != Step::done) return step;
    while (pos < end_ && is_space(buffer_[pos])) ++pos;
    if (pos >= end_) return eof_ ? bad("tag is cut short") : Step::need_more;
    if (buffer_[pos] != '=') return bad("attribute without a value");
    ++pos;
    while (pos < end_ && is_space(buffer_[pos])) ++pos;
    if (pos >= end_) return eof_ ? bad("tag is cut short") : Step::need_more;
    if (buffer_[pos] != '"' && buffer_[pos] != '\'') return bad("attribute value is not quoted");
    step = scan_attribute_value(pos, attribute);
    if (step != Step::done) return step;
    // Names are compared as written, prefix included, so "a:x" and "b:x" count as different.
    // scan_name never yields an empty name, which makes name[0] valid.
    for (const Attribute& earlier : attributes_) {
      if (earlier.name.size() == attribute.name.size() && earlier.name[0] == attribute.name[0] &&
          std::memcmp(earlier.name.data(), attribute.name.data(), attribute.name.size()) == 0) {
        return bad("an attribute name is repeated");
      }
    }
    attributes_.push_back(attribute);
  }
}

PullScanner::Step PullScanner::scan_end_tag(Event& event) {
  std::size_t pos = begin_ + 2;
  std::string_view name;
  Step step = scan_name(pos, name);
  if (step != Step::done) return step;
  while (pos < end_ && is_space(buffer_[pos])) ++pos;
  if (pos >= end_) return eof_ ? bad("end tag is cut short") : Step::need_more;
  if (buffer_[pos] != '>') return bad("end tag is malformed");
  if (stack_.empty()) return bad("end tag without a start tag");
  // The innermost name runs to the end of names_, so its offset alone is enough to find it. With
  // "abc" and 0, 1 the open name is "bc", and closing it shrinks names_ back to "a".
  std::string_view open = std::string_view(names_).substr(stack_.back());
  if (open.size() != name.size()) return bad("end tag does not match its start tag");
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (open[i] != name[i]) return bad("end tag does not match its start tag");
  }
  name_ = name;
  local_ = colon_ == std::string_view::npos ? name : name.substr(colon_ + 1);
  names_.resize(stack_.back());
  stack_.pop_back();
  if (stack_.empty()) root_closed_ = true;
  // Keeps find_attribute from returning attributes of an earlier tag once an end tag has been
  // reported.
  attributes_.clear();
  begin_ = pos + 1;
  event = Event::end_tag;
  return Step::done;
}

}  // namespace ledvik::import::xml
