#include "ledvik/pdf_text/decoded_budget.hpp"

#include "pdf_text/poppler_lock.hpp"

#include <zlib.h>

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Parser.h>
#include <Stream.h>
#include <XRef.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace ledvik::pdf_text {

namespace {

// How far back from a `stream` keyword its dictionary is looked for.
constexpr std::size_t dictionary_reach = std::size_t{1} << 16;

std::string megabytes(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0) {
    return std::to_string(bytes >> 30) + " GB";
  }
  return std::to_string(bytes >> 20) + " MB";
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) {
  return is_white(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '%';
}

// The output of one filter: kept for the next filter or only counted, and
// stopped the moment it passes its limit.
struct Sink {
  bool keep = false;
  std::uint64_t limit = 0;
  std::uint64_t count = 0;
  std::string kept;
  bool over = false;
  // Whether the output holds "BI", the operator an inline image starts with.
  bool watch = false;
  bool seen = false;
  char last = 0;
  void put(const char* data, std::size_t size) {
    if (over) return;
    count += size;
    if (count > limit) {
      over = true;
      return;
    }
    if (keep) kept.append(data, size);
    if (watch && !seen && size > 0) {
      seen = (last == 'B' && data[0] == 'I') || std::string_view(data, size).find("BI") != std::string_view::npos;
      last = data[size - 1];
    }
  }
  void put(char c) { put(&c, 1); }
};

void inflate_into(std::string_view in, Sink& out) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) return;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
  std::array<char, 65536> buffer{};
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    out.put(buffer.data(), buffer.size() - z.avail_out);
    if (out.over || status != Z_OK) break;
  }
  inflateEnd(&z);
}

void lzw_into(std::string_view in, Sink& out) {
  // PDF's LZW, early change on: codes of 9 to 12 bits, 256 clears, 257 ends.
  struct Entry {
    int prefix;
    char last;
    std::uint16_t length;
  };
  std::vector<Entry> table;
  const auto reset = [&] {
    table.clear();
    for (int b = 0; b < 256; ++b) table.push_back({-1, static_cast<char>(b), 1});
    table.push_back({-1, 0, 0});
    table.push_back({-1, 0, 0});
  };
  reset();
  std::array<char, 4096> word{};
  const auto emit = [&](int code) -> char {
    const std::size_t length = table[static_cast<std::size_t>(code)].length;
    for (std::size_t i = length; i > 0; --i) {
      word[i - 1] = table[static_cast<std::size_t>(code)].last;
      code = table[static_cast<std::size_t>(code)].prefix;
    }
    out.put(word.data(), length);
    return word[0];
  };
  std::uint32_t bits = 0;
  int held = 0;
  int width = 9;
  int previous = -1;
  for (char c : in) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    held += 8;
    while (held >= width) {
      const int code = static_cast<int>((bits >> (held - width)) & ((1u << width) - 1));
      held -= width;
      if (code == 257) return;
      if (code == 256) {
        reset();
        width = 9;
        previous = -1;
        continue;
      }
      const int next = static_cast<int>(table.size());
      if (code > next || (code == next && previous < 0)) return;  // malformed: stop counting
      if (code < next) {
        const char first = emit(code);
        if (previous >= 0 && table.size() < 4096) {
          table.push_back({previous, first, static_cast<std::uint16_t>(table[static_cast<std::size_t>(previous)].length + 1)});
        }
      } else {
        // The code about to be made: the previous word and its own first byte.
        int head = previous;
        while (table[static_cast<std::size_t>(head)].prefix >= 0) head = table[static_cast<std::size_t>(head)].prefix;
        table.push_back({previous, table[static_cast<std::size_t>(head)].last,
                         static_cast<std::uint16_t>(table[static_cast<std::size_t>(previous)].length + 1)});
        emit(code);
      }
      if (out.over) return;
      previous = code;
      const std::size_t size = table.size();
      if (size + 1 >= 512 && width == 9) width = 10;
      if (size + 1 >= 1024 && width == 10) width = 11;
      if (size + 1 >= 2048 && width == 11) width = 12;
    }
  }
}

void run_length_into(std::string_view in, Sink& out) {
  for (std::size_t i = 0; i < in.size() && !out.over;) {
    const auto n = static_cast<unsigned char>(in[i++]);
    if (n == 128) return;
    if (n < 128) {
      const std::size_t take = std::min<std::size_t>(n + 1, in.size() - i);
      out.put(in.data() + i, take);
      i += take;
    } else if (i < in.size()) {
      const std::string run(257 - n, in[i++]);
      out.put(run.data(), run.size());
    }
  }
}

void hex_into(std::string_view in, Sink& out) {
  int high = -1;
  for (char c : in) {
    if (c == '>') break;
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.put(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) out.put(static_cast<char>(high * 16));
}

void ascii85_into(std::string_view in, Sink& out) {
  std::uint32_t group = 0;
  int count = 0;
  for (std::size_t i = 0; i < in.size() && !out.over; ++i) {
    const char c = in[i];
    if (c == '~') break;
    if (c == 'z' && count == 0) {
      out.put("\0\0\0\0", 4);
      continue;
    }
    if (c < '!' || c > 'u') continue;
    group = group * 85 + static_cast<std::uint32_t>(c - '!');
    if (++count == 5) {
      const char four[4] = {static_cast<char>(group >> 24), static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                            static_cast<char>(group)};
      out.put(four, 4);
      group = 0;
      count = 0;
    }
  }
  if (count > 1) {
    for (int k = count; k < 5; ++k) group = group * 85 + 84;
    const char four[4] = {static_cast<char>(group >> 24), static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                          static_cast<char>(group)};
    out.put(four, static_cast<std::size_t>(count - 1));
  }
}

// ---- Reading a stream's dictionary ----------------------------------------------

struct Document {
  std::string_view text;

  // The token after `key` at the dictionary's own level (not inside a
  // nested dictionary or list), or empty.
  static std::string_view value_of(std::string_view dictionary, std::string_view key) {
    int depth = 0;
    for (std::size_t i = 0; i + 1 < dictionary.size(); ++i) {
      const char c = dictionary[i];
      if (c == '(') {
        // Skip a literal string, its escapes and nested parentheses.
        int nesting = 1;
        for (++i; i < dictionary.size() && nesting > 0; ++i) {
          if (dictionary[i] == '\\') ++i;
          else if (dictionary[i] == '(') ++nesting;
          else if (dictionary[i] == ')') --nesting;
        }
        --i;
        continue;
      }
      if (c == '<' && dictionary[i + 1] == '<') {
        ++depth;
        ++i;
        continue;
      }
      if (c == '>' && dictionary[i + 1] == '>') {
        --depth;
        ++i;
        continue;
      }
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (depth != 1 || c != '/' || dictionary.compare(i, key.size(), key) != 0) continue;
      std::size_t at = i + key.size();
      if (at < dictionary.size() && !is_delimiter(dictionary[at])) continue;
      while (at < dictionary.size() && is_white(dictionary[at])) ++at;
      if (at >= dictionary.size()) return {};
      std::size_t end = at;
      if (dictionary[at] == '[') {
        end = dictionary.find(']', at);
        return end == std::string_view::npos ? std::string_view{} : dictionary.substr(at, end + 1 - at);
      }
      if (dictionary[at] == '/') ++end;
      while (end < dictionary.size() && !is_delimiter(dictionary[end])) ++end;
      // "12 0 R": a reference, given as one token.
      std::size_t after = end;
      const auto number_at = [&](std::size_t& p) {
        while (p < dictionary.size() && is_white(dictionary[p])) ++p;
        const std::size_t start = p;
        while (p < dictionary.size() && dictionary[p] >= '0' && dictionary[p] <= '9') ++p;
        return p > start;
      };
      std::size_t probe = after;
      if (number_at(probe)) {
        while (probe < dictionary.size() && is_white(dictionary[probe])) ++probe;
        if (probe < dictionary.size() && dictionary[probe] == 'R') return dictionary.substr(at, probe + 1 - at);
      }
      return dictionary.substr(at, end - at);
    }
    return {};
  }

  // A reference's object's first token, or the token itself.
  [[nodiscard]] std::string_view resolved(std::string_view token) const {
    if (token.empty() || token.back() != 'R') return token;
    const std::size_t space = token.find(' ');
    if (space == std::string_view::npos) return {};
    std::string pattern(token.substr(0, token.size() - 1));
    while (!pattern.empty() && is_white(pattern.back())) pattern.pop_back();
    pattern += " obj";
    for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1)) {
      if (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') continue;
      std::size_t p = at + pattern.size();
      while (p < text.size() && is_white(text[p])) ++p;
      std::size_t end = p;
      while (end < text.size() && !is_delimiter(text[end])) ++end;
      if (end == p && p < text.size() && text[p] == '/') {
        ++end;
        while (end < text.size() && !is_delimiter(text[end])) ++end;
      }
      return text.substr(p, end - p);
    }
    return {};
  }

  [[nodiscard]] std::optional<std::uint64_t> number(std::string_view dictionary, std::string_view key) const {
    const std::string_view token = resolved(value_of(dictionary, key));
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return value;
  }
};

std::vector<std::string> filter_names(std::string_view token) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '/') continue;
    std::size_t end = i + 1;
    while (end < token.size() && !is_delimiter(token[end])) ++end;
    names.emplace_back(token.substr(i + 1, end - i - 1));
    i = end - 1;
  }
  return names;
}

// Each component's count for a colour space name; four where it cannot be told.
std::uint64_t components_of(std::string_view space) {
  for (std::string_view one : {"DeviceGray", "G", "CalGray", "Indexed", "I", "Separation"}) {
    if (space == one) return 1;
  }
  for (std::string_view three : {"DeviceRGB", "RGB", "CalRGB", "Lab"}) {
    if (space == three) return 3;
  }
  return 4;
}

// An encrypted file's streams as its reader decrypts them: poppler opens
// the file (with no password, as the readers do), and each stream is parsed
// where it stands with the file's key, its decrypted bytes taken from
// poppler's decryption before any of its filters runs. Decryption never
// makes bytes longer than they are, so these are bounded by the file.
class Decryption {
 public:
  enum class Opened { plain, decrypting, locked, unreadable };

  explicit Decryption(std::string_view text)
      : params_(quiet),
        document_(std::make_unique<PDFDoc>(new MemStream(text.data(), 0, static_cast<Goffset>(text.size()), Object(objNull)))) {
    if (!document_->isOk()) {
      // Poppler says a file it cannot decrypt is encrypted; only the standard
      // handler's is one a password would open.
      const bool standard = text.find("/Standard") != std::string_view::npos;
      opened_ = document_->getErrorCode() == errEncrypted && standard ? Opened::locked : Opened::unreadable;
      return;
    }
    XRef* xref = document_->getXRef();
    if (!xref->isEncrypted()) return;
    xref->getEncryptionParameters(&key_, &algorithm_, &key_length_);
    opened_ = Opened::decrypting;
  }

  [[nodiscard]] Opened opened() const { return opened_; }

  // The stream object whose dictionary starts at `offset`, decrypted; nothing
  // when poppler finds no encrypted stream there.
  [[nodiscard]] std::optional<std::string> decrypted(std::size_t offset, int number, int generation,
                                                     std::size_t most) const {
    Parser parser(document_->getXRef(),
                  document_->getBaseStream()->makeSubStream(static_cast<Goffset>(offset), false, 0, Object(objNull)),
                  true);
    Object object = parser.getObj(false, key_, algorithm_, key_length_, number, generation, 0, false);
    if (!object.isStream()) return std::nullopt;
    Stream* stream = object.getStream();
    while (stream != nullptr && stream->getKind() != strCrypt) stream = stream->getNextStream();
    if (stream == nullptr) return std::nullopt;
    stream->reset();
    std::string out;
    std::array<unsigned char, 65536> buffer{};
    for (int got = 0; (got = stream->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;) {
      out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
      if (out.size() > most) break;  // cannot happen; a guard all the same
    }
    stream->close();
    return out;
  }

 private:
  static void quiet(ErrorCategory, Goffset, const char*) {}

  GlobalParamsIniter params_;
  std::unique_ptr<PDFDoc> document_;
  Opened opened_ = Opened::plain;
  unsigned char* key_ = nullptr;
  CryptAlgorithm algorithm_ = cryptRC4;
  int key_length_ = 0;
};

struct Walk {
  const DecodedBudget& budget;
  Document document;
  std::string_view file;
  std::uint64_t total = 0;
  const Decryption* decryption = nullptr;  // set for an encrypted file
};

// What an image takes decoded: its declared size packed as the file holds
// it, and drawn, four bytes a pixel, whatever the file packs it in.
struct ImageSize {
  long double packed = 0;
  long double drawn = 0;
};

ImageSize image_size(std::uint64_t width, std::uint64_t height, std::string_view space, bool mask, std::uint64_t bits) {
  if (space.starts_with("[")) space = space.substr(1);
  while (!space.empty() && is_white(space.front())) space.remove_prefix(1);
  if (space.starts_with("/")) space.remove_prefix(1);
  const std::size_t end = static_cast<std::size_t>(std::find_if(space.begin(), space.end(), is_delimiter) - space.begin());
  const std::uint64_t components = mask ? 1 : components_of(space.substr(0, end));
  const std::uint64_t per_component = mask ? 1 : std::min<std::uint64_t>(bits, 16);
  ImageSize size;
  size.drawn = static_cast<long double>(width) * static_cast<long double>(height) * 4;
  size.packed = std::ceil((static_cast<long double>(width) * components * per_component) / 8) * static_cast<long double>(height);
  return size;
}

Result<void> check_drawn(const Walk& walk, const ImageSize& size) {
  if (std::max(size.drawn, size.packed) > static_cast<long double>(walk.budget.per_image)) {
    return fail(image_budget_message(walk.budget, walk.file));
  }
  return ok();
}

Result<void> check_image(const Walk& walk, std::string_view dictionary) {
  const std::string_view subtype = walk.document.resolved(Document::value_of(dictionary, "/Subtype"));
  if (subtype != "/Image") return ok();
  const auto width = walk.document.number(dictionary, "/Width");
  const auto height = walk.document.number(dictionary, "/Height");
  if (!width || !height) return ok();
  const bool mask = walk.document.resolved(Document::value_of(dictionary, "/ImageMask")) == "true";
  return check_drawn(walk, image_size(*width, *height, walk.document.resolved(Document::value_of(dictionary, "/ColorSpace")),
                                      mask, walk.document.number(dictionary, "/BitsPerComponent").value_or(8)));
}

// What a chain of filters makes of `data`, each stage counted against the
// per-stream budget; the last stage's output is kept when `keep_last`.
struct Unpacked {
  bool decoded = true;     // every filter was one this walk runs
  bool ran = false;        // some filter ran: `kept` holds the output, not `data`
  std::uint64_t size = 0;  // the last stage's output
  std::string kept;
};

// Runs one filter into `out`; false for a filter this walk does not run.
bool run_filter(std::string_view name, std::string_view in, Sink& out) {
  if (name == "FlateDecode" || name == "Fl") inflate_into(in, out);
  else if (name == "LZWDecode" || name == "LZW") lzw_into(in, out);
  else if (name == "RunLengthDecode" || name == "RL") run_length_into(in, out);
  else if (name == "ASCIIHexDecode" || name == "AHx") hex_into(in, out);
  else if (name == "ASCII85Decode" || name == "A85") ascii85_into(in, out);
  else return false;
  return true;
}

// The last stage's output is kept only when it may draw an image inline:
// it is first only counted, watching for "BI", and run again to be kept
// when that is found, so a content stream that draws none never stands in
// memory whole.
Result<Unpacked> unpack(const Walk& walk, const std::vector<std::string>& filters, std::string_view data, bool keep_last) {
  Unpacked out;
  out.size = data.size();
  std::string held;  // the output of the filter before, when one ran
  std::string_view in = data;
  std::size_t last = filters.size();
  while (last > 0 && filters[last - 1] == "Crypt") --last;
  for (std::size_t f = 0; f < filters.size(); ++f) {
    const std::string& name = filters[f];
    if (name == "Crypt") continue;  // decryption is the reader's, done before this walk
    const bool final_stage = f + 1 == last;
    Sink sink;
    sink.keep = !final_stage;
    sink.watch = final_stage && keep_last;
    sink.limit = walk.budget.per_stream;
    if (!run_filter(name, in, sink)) {
      out.decoded = false;  // an image coding or a filter the readers decode themselves
      return out;
    }
    if (sink.over) return fail(stream_budget_message(walk.budget, walk.file));
    if (sink.seen) {
      Sink again;
      again.keep = true;
      again.limit = walk.budget.per_stream;
      run_filter(name, in, again);
      sink = std::move(again);
    }
    out.size = sink.count;
    held = std::move(sink.kept);
    in = held;
    out.ran = true;
  }
  if (keep_last) out.kept = std::move(held);
  return out;
}

// ---- Images drawn inline in a page's content ----------------------------------

// Skips a literal string "( ... )" starting at `at`, its escapes and nested
// parentheses; gives the place after it.
std::size_t after_string(std::string_view text, std::size_t at) {
  int nesting = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == '(') ++nesting;
    else if (text[at] == ')' && --nesting == 0) return at + 1;
  }
  return text.size();
}

bool is_regular(char c) { return !is_delimiter(c); }

// The one operator token at `at` (a run of regular characters), or empty.
std::string_view token_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_regular(text[end])) ++end;
  return text.substr(at, end - at);
}

// The most an inline image's dictionary may hold before it is taken for
// something else.
constexpr std::size_t inline_dictionary_reach = 4096;

std::string_view inline_value(std::string_view dictionary, std::string_view full, std::string_view abbreviated) {
  const std::string_view value = Document::value_of(dictionary, full);
  return value.empty() ? Document::value_of(dictionary, abbreviated) : value;
}

std::optional<std::uint64_t> inline_number(std::string_view dictionary, std::string_view full, std::string_view abbreviated) {
  const std::string_view token = inline_value(dictionary, full, abbreviated);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// One image drawn inline ("BI <entries> ID <data> EI"): judged by what it
// declares before any of it is decoded (what its reader unpacks, and when
// drawn what it takes on screen), then its data run through its filters
// counted. Gives the place after it.
Result<std::size_t> check_inline_image(Walk& walk, std::string_view content, std::size_t entries_at) {
  // Its entries run to the operator ID.
  std::size_t at = entries_at;
  std::size_t id = std::string_view::npos;
  while (at < content.size() && at - entries_at <= inline_dictionary_reach) {
    const char c = content[at];
    if (c == '(') {
      at = after_string(content, at);
      continue;
    }
    if (is_regular(c) && (at == 0 || is_delimiter(content[at - 1]))) {
      const std::string_view token = token_at(content, at);
      if (token == "ID") {
        id = at;
        break;
      }
      if (token == "BI" || token == "EI") return at;  // not an inline image after all
      at += token.size();
      continue;
    }
    ++at;
  }
  if (id == std::string_view::npos) return at;
  const std::string dictionary = "<< " + std::string(content.substr(entries_at, id - entries_at)) + " >>";
  // Its data: after one white-space byte, up to a white-space "EI" ending in a delimiter.
  const std::size_t data_at = std::min(content.size(), id + 3);
  std::size_t ei = data_at;
  for (;; ++ei) {
    ei = content.find("EI", ei);
    if (ei == std::string_view::npos) {
      ei = content.size();
      break;
    }
    if (ei > data_at && is_white(content[ei - 1]) && (ei + 2 == content.size() || is_delimiter(content[ei + 2]))) break;
  }
  const std::string_view data = content.substr(data_at, std::max(ei, data_at + 1) - 1 - data_at);

  const auto width = inline_number(dictionary, "/Width", "/W");
  const auto height = inline_number(dictionary, "/Height", "/H");
  if (width && height) {
    const bool mask = inline_value(dictionary, "/ImageMask", "/IM") == "true";
    const ImageSize size = image_size(*width, *height, inline_value(dictionary, "/ColorSpace", "/CS"), mask,
                                      inline_number(dictionary, "/BitsPerComponent", "/BPC").value_or(8));
    // A reader unpacks what the image declares, whatever its data holds.
    if (size.packed > static_cast<long double>(walk.budget.per_stream)) {
      return fail(stream_budget_message(walk.budget, walk.file));
    }
    if (walk.budget.per_image > 0) LEDVIK_TRY_VOID(check_drawn(walk, size));
    walk.total += static_cast<std::uint64_t>(size.packed);
    if (walk.total > walk.budget.total) return fail(total_budget_message(walk.budget, walk.file));
  }
  LEDVIK_TRY(Unpacked unpacked, unpack(walk, filter_names(inline_value(dictionary, "/Filter", "/F")), data, false));
  (void)unpacked;
  return std::min(content.size(), ei + 2);
}

// Every inline image a content stream draws.
Result<void> check_inline_images(Walk& walk, std::string_view content) {
  for (std::size_t at = 0; at < content.size();) {
    const char c = content[at];
    if (c == '(') {
      at = after_string(content, at);
    } else if (c == '%') {
      const std::size_t end = content.find_first_of("\r\n", at);
      at = end == std::string_view::npos ? content.size() : end;
    } else if (c == '/') {
      at += 1 + token_at(content, at + 1).size();  // a name, never an operator
    } else if (is_regular(c)) {
      const std::string_view token = token_at(content, at);
      at += token.size();
      if (token == "BI") {
        LEDVIK_TRY(std::size_t after, check_inline_image(walk, content, at));
        at = after;
      }
    } else {
      ++at;
    }
  }
  return ok();
}

// Whether a stream may be a page's content (or a form's), where images can
// be drawn inline: not an image, a font, a profile, or the file's own parts.
bool may_draw(const Document& document, std::string_view dictionary) {
  const std::string_view subtype = document.resolved(Document::value_of(dictionary, "/Subtype"));
  const std::string_view type = document.resolved(Document::value_of(dictionary, "/Type"));
  if (subtype == "/Image" || subtype == "/XML" || subtype.starts_with("/Type1C") || subtype.starts_with("/CIDFontType0C") ||
      subtype == "/OpenType") {
    return false;
  }
  if (type == "/XRef" || type == "/ObjStm" || type == "/Metadata" || type == "/EmbeddedFile") return false;
  for (std::string_view key : {"/Length1", "/Length2", "/Length3", "/N"}) {
    if (!Document::value_of(dictionary, key).empty()) return false;
  }
  return true;
}

Result<void> check_stream(Walk& walk, std::string_view dictionary, std::string_view data) {
  if (walk.budget.per_image > 0) LEDVIK_TRY_VOID(check_image(walk, dictionary));
  const std::vector<std::string> filters =
      filter_names(walk.document.resolved(Document::value_of(dictionary, "/Filter")));
  const bool drawing = may_draw(walk.document, dictionary);
  LEDVIK_TRY(Unpacked unpacked, unpack(walk, filters, data, drawing));
  if (!unpacked.decoded) return ok();
  if (!filters.empty()) {
    walk.total += unpacked.size;
    if (walk.total > walk.budget.total) return fail(total_budget_message(walk.budget, walk.file));
  }
  if (drawing) LEDVIK_TRY_VOID(check_inline_images(walk, unpacked.ran ? std::string_view(unpacked.kept) : data));
  return ok();
}

// The object number and generation of the "N G obj" that ends just before `at`.
std::optional<std::pair<int, int>> object_before(std::string_view text, std::size_t at) {
  std::size_t p = at;
  const auto skip_white = [&] {
    while (p > 0 && is_white(text[p - 1])) --p;
  };
  const auto number = [&]() -> std::optional<int> {
    skip_white();
    const std::size_t end = p;
    while (p > 0 && text[p - 1] >= '0' && text[p - 1] <= '9' && end - p < 10) --p;
    if (p == end) return std::nullopt;
    int value = 0;
    std::from_chars(text.data() + p, text.data() + end, value);
    return value;
  };
  skip_white();
  if (p < 3 || text.compare(p - 3, 3, "obj") != 0) return std::nullopt;
  p -= 3;
  const auto generation = number();
  if (!generation) return std::nullopt;
  const auto object = number();
  if (!object) return std::nullopt;
  return std::pair{*object, *generation};
}

// Whether the file says it is encrypted: an /Encrypt entry anywhere.
bool names_encryption(std::string_view text) {
  for (std::size_t at = text.find("/Encrypt"); at != std::string_view::npos; at = text.find("/Encrypt", at + 1)) {
    const std::size_t end = at + 8;
    if (end == text.size() || is_delimiter(text[end])) return true;
  }
  return false;
}

}  // namespace

std::mutex& poppler_mutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {
std::string named(std::string_view file) {
  return file.empty() ? std::string("This PDF") : "The PDF \"" + std::string(file) + "\"";
}
}  // namespace

std::string stream_budget_message(const DecodedBudget& budget, std::string_view file) {
  return named(file) + " holds a part that unpacks to more than " + megabytes(budget.per_stream) +
         ", more than Ledvik reads from one PDF. Nothing was read.";
}
std::string total_budget_message(const DecodedBudget& budget, std::string_view file) {
  return named(file) + " unpacks to more than " + megabytes(budget.total) +
         " in all, more than Ledvik reads from one PDF. Nothing was read.";
}
std::string image_budget_message(const DecodedBudget& budget, std::string_view file) {
  return named(file) + " holds an image that takes more than " + megabytes(budget.per_image) +
         " to show, more than Ledvik shows from one PDF. Nothing was read.";
}

std::string locked_message(std::string_view file) {
  return named(file) + " is protected by a password, so what it unpacks to cannot be checked. Nothing was read.";
}
std::string unchecked_encryption_message(std::string_view file) {
  return named(file) + " is encrypted in a way Ledvik cannot open, so what it unpacks to cannot be checked. "
                       "Nothing was read.";
}

Result<void> check_decoded_budget(std::span<const std::uint8_t> bytes, const DecodedBudget& budget,
                                  std::string_view file) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Walk walk{budget, Document{text}, file};
  // An encrypted file's streams are decrypted as its reader decrypts them
  // before they are counted; one that cannot be decrypted cannot be counted.
  std::unique_lock<std::mutex> poppler_in_use;
  std::optional<Decryption> decryption;
  if (names_encryption(text)) {
    poppler_in_use = std::unique_lock(poppler_mutex());
    decryption.emplace(text);
    switch (decryption->opened()) {
      case Decryption::Opened::locked: return fail(locked_message(file));
      case Decryption::Opened::unreadable: return fail(unchecked_encryption_message(file));
      case Decryption::Opened::decrypting: walk.decryption = &*decryption; break;
      case Decryption::Opened::plain: break;
    }
  }
  constexpr std::string_view keyword = "stream";
  for (std::size_t at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1)) {
    // The keyword itself: not the end of "endstream", followed by its line end.
    if (at >= 3 && text.compare(at - 3, 3, "end") == 0) continue;
    std::size_t data = at + keyword.size();
    if (data < text.size() && text[data] == '\r') ++data;
    if (data >= text.size() || (text[data] != '\n' && text[data - 1] != '\r')) continue;
    if (text[data] == '\n') ++data;
    // Its dictionary ends just before it.
    std::size_t close = at;
    while (close > 0 && is_white(text[close - 1])) --close;
    if (close < 2 || text.compare(close - 2, 2, ">>") != 0) continue;
    const std::size_t floor = close > dictionary_reach ? close - dictionary_reach : 0;
    std::size_t open = std::string_view::npos;
    int depth = 0;
    for (std::size_t i = close; i >= floor + 2; --i) {
      if (text.compare(i - 2, 2, ">>") == 0) {
        ++depth;
        --i;
      } else if (text.compare(i - 2, 2, "<<") == 0) {
        if (--depth == 0) {
          open = i - 2;
          break;
        }
        --i;
      }
    }
    if (open == std::string_view::npos) continue;
    const std::string_view dictionary = text.substr(open, close - open);
    std::size_t end = text.find("endstream", data);
    if (end == std::string_view::npos) end = text.size();
    if (const auto length = walk.document.number(dictionary, "/Length"); length && *length <= end - data) {
      end = data + static_cast<std::size_t>(*length);
    }
    std::string_view raw = text.substr(data, end - data);
    std::optional<std::string> decrypted;
    if (walk.decryption != nullptr && walk.document.resolved(Document::value_of(dictionary, "/Type")) != "/XRef") {
      if (const auto object = object_before(text, open)) {
        decrypted = walk.decryption->decrypted(open, object->first, object->second, raw.size() + 64);
        if (decrypted) raw = *decrypted;
      }
    }
    LEDVIK_TRY_VOID(check_stream(walk, dictionary, raw));
    at = end;
  }
  return ok();
}

}  // namespace ledvik::pdf_text
