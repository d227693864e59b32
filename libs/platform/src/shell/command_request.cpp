// Reading a command request body, {name, args}, with the core strict scan.
//
// The whole body is checked strictly (a repeated member name, bad UTF-8 or
// nesting deeper than the reader's limit refuses it, in the strict reader's
// words), without building its value: a body may carry a file as a long list
// of numbers. The same pass finds the body's members and the arguments' own
// members, so the arguments are handed on as the exact text of the `args`
// member (never a re-serialisation: numbers keep their kind and every digit)
// together with where each of their members stands, and a command reading
// them need not check that text again.

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/memory/large_block.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace ledvik::platform {

namespace {

// A request read, all but its arguments' text: where that stands in the body.
struct ReadRequest {
  CommandRequest request;
  bool has_args = false;
  std::size_t args_start = 0;
  std::size_t args_size = 0;
};

ledvik::Result<ReadRequest> read_command_request(std::string_view body,
                                                 std::span<const json::KnownList> known = {}) {
  // One pass checks the whole body and takes it, and its arguments, apart.
  auto parts = json::scan_object_parts(body, json::ReadOptions{}, "args", known);
  if (!parts) return ledvik::fail("A command request is not JSON: " + parts.error());
  if (!parts->is_object) return ledvik::fail("A command request is a JSON object {name, args}.");
  ReadRequest read{CommandRequest{std::string(), "{}"}};
  bool named = false;
  for (const json::MemberText& member : parts->members) {
    if (member.name == "name" && !member.value.empty() && member.value.front() == '"') {
      json::Lexer lexer(member.value);
      named = lexer.read_text(read.request.name);
    } else if (member.name == "args") {
      const std::size_t start = static_cast<std::size_t>(member.value.data() - body.data());
      read.has_args = true;
      read.args_start = start;
      read.args_size = member.value.size();
      auto checked = std::make_shared<CheckedArguments>();
      checked->text_size = member.value.size();
      checked->object = parts->inner_is_object;
      for (const json::MemberText& inner : parts->inner_members) {
        checked->members.push_back(ArgumentMember{
            inner.name, inner.name_offset - start, static_cast<std::size_t>(inner.value.data() - body.data()) - start,
            inner.value.size()});
      }
      read.request.checked_args = std::move(checked);
    }
  }
  if (!named) return ledvik::fail("A command request names its command as text.");
  return read;
}

std::size_t page_size() noexcept {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// Writes `bytes[0, count)` as list elements, each with the comma after it,
// from text[at] on, only where the text is within [from, to).
void write_elements(char* text, std::size_t at, const std::vector<std::uint8_t>& bytes, std::size_t count,
                    std::size_t from, std::size_t to) noexcept {
  char digits[4];
  for (std::size_t i = 0; i < count && at < to; ++i) {
    char* end = std::to_chars(digits, digits + 3, static_cast<unsigned>(bytes[i])).ptr;
    *end++ = ',';
    const auto n = static_cast<std::size_t>(end - digits);
    if (at + n > from) {
      for (std::size_t k = 0; k < n; ++k) {
        if (at + k >= from && at + k < to) text[at + k] = digits[k];
      }
    }
    at += n;
  }
}

// The first byte in [p, end) that is one of `set` (at most 5 bytes, `n` of
// them), or `end`: sixteen bytes at a time where the processor allows.
const char* find_any(const char* p, const char* end, const char* set, int n) noexcept {
#if defined(__SSE2__)
  __m128i wanted[5];
  for (int i = 0; i < n; ++i) wanted[i] = _mm_set1_epi8(set[i]);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_cmpeq_epi8(block, wanted[0]);
    for (int i = 1; i < n; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, wanted[i]));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    for (int i = 0; i < n; ++i) {
      if (*p == set[i]) return p;
    }
  }
  return end;
}

// What one element at [p, end) is.
enum class Element { Wait, Other, Comma, Close };
Element read_element(const char* p, const char* end, unsigned& value, const char*& next) noexcept {
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
  if (p >= end) return Element::Wait;
  if (!digit(*p)) return Element::Other;
  value = static_cast<unsigned>(*p - '0');
  const char* q = p + 1;
  if (value != 0) {
    for (int i = 0; i < 2; ++i) {
      if (q >= end) return Element::Wait;
      if (!digit(*q)) break;
      value = value * 10 + static_cast<unsigned>(*q - '0');
      ++q;
    }
  }
  if (q >= end) return Element::Wait;
  if (digit(*q) || value > 255) return Element::Other;
  next = q + 1;
  if (*q == ',') return Element::Comma;
  if (*q == ']') return Element::Close;
  return Element::Other;
}

}  // namespace

void write_back_list_text(char* text, const KeptByteList& list) noexcept {
  if (list.given_from >= list.given_to || list.bytes.empty()) return;
  write_elements(text, list.begin + 1, list.bytes, list.bytes.size() - 1, list.given_from, list.given_to);
}

void ListPreReader::abandon_list(char* text) {
  // Its text goes back as it came; the list is read again as any other text,
  // from its first element on.
  if (list_.given_from < list_.given_to) {
    write_elements(text, list_.begin + 1, list_.bytes, list_.bytes.size(), list_.given_from, list_.given_to);
  }
  at_ = list_.begin + 1;
  in_list_ = false;
  list_ = KeptByteList{};
  ++depth_;
  value_next_ = false;
}

void ListPreReader::feed(char* text, std::size_t size) {
  const char* const end = text + size;
  while (at_ < size && !done_) {
    if (in_list_) {
      const char* p = text + at_;
      for (;;) {
        unsigned value = 0;
        const char* next = nullptr;
        const Element e = read_element(p, end, value, next);
        if (e == Element::Wait) {
          at_ = static_cast<std::size_t>(p - text);
          return;
        }
        if (e == Element::Other) {
          abandon_list(text);
          break;
        }
        list_.bytes.push_back(static_cast<std::uint8_t>(value));
        if (e == Element::Close) {
          list_.last_element = static_cast<std::size_t>(p - text);
          list_.end = static_cast<std::size_t>(next - text);
          at_ = list_.end;
          lists_.push_back(std::move(list_));
          list_ = KeptByteList{};
          in_list_ = false;
          value_next_ = false;
          break;
        }
        p = next;
        // The whole pages of the elements read so far, but the first few
        // bytes, go back; what is past the last comma stays.
        const auto read_to = static_cast<std::size_t>(p - text);
        const std::size_t mark = list_.given_to > list_.given_from ? list_.given_to : list_.begin;
        if (read_to - mark >= step_) {
          // Whole pages of the system's, wherever the text stands in them.
          const std::size_t page = page_size();
          // Worked out as addresses: a page start below the text's own start
          // is no place in it.
          const auto base = reinterpret_cast<std::uintptr_t>(text);
          const std::uintptr_t first = list_.given_to > list_.given_from
                                           ? base + list_.given_to
                                           : (base + list_.begin + 5 + page - 1) / page * page;
          const std::uintptr_t last = (base + read_to) / page * page;
          if (first < last) {
            const auto from = static_cast<std::size_t>(first - base);
            const auto to = static_cast<std::size_t>(last - base);
            give_back_pages(text + from, to - from);
            if (list_.given_to <= list_.given_from) list_.given_from = from;
            list_.given_to = to;
          }
        }
      }
      continue;
    }
    // Inside a text only its end and escapes count; below the arguments'
    // members, only texts and containers.
    if (in_text_) {
      at_ = static_cast<std::size_t>(find_any(text + at_, end, "\"\\", 2) - text);
    } else if (depth_ > 2) {
      at_ = static_cast<std::size_t>(find_any(text + at_, end, "\"[]{}", 5) - text);
    }
    if (at_ >= size) return;
    const char c = text[at_];
    if (in_text_) {
      if (c == '\\') {
        if (at_ + 1 >= size) return;
        reading_command_ = false;  // a command named with escapes is not judged
        at_ += 2;
        continue;
      }
      if (c == '"') {
        in_text_ = false;
        if (reading_name_) {
          reading_name_ = false;
          const std::string_view name(text + name_start_, at_ - name_start_);
          args_member_ = name == "args";
          name_member_ = first_member_ && name == "name";
          first_member_ = false;
        } else if (reading_command_) {
          reading_command_ = false;
          // A call to a command that takes no kept list is not read further.
          done_ = wanted_ && !wanted_(std::string_view(text + command_start_, at_ - command_start_));
        }
      }
      ++at_;
      continue;
    }
    switch (c) {
      case ' ': case '\t': case '\n': case '\r':
        break;
      case '"':
        in_text_ = true;
        if (depth_ == 1 && name_next_) {
          reading_name_ = true;
          name_start_ = at_ + 1;
        } else if (depth_ == 1 && name_member_) {
          reading_command_ = true;
          command_start_ = at_ + 1;
          name_member_ = false;
        }
        name_next_ = false;
        value_next_ = false;
        break;
      case '[':
        if (depth_ == 2 && value_next_ && outer_objects_ && args_member_) {
          in_list_ = true;
          list_ = KeptByteList{};
          list_.begin = at_;
          list_.bytes.reserve(body_size_ > at_ ? (body_size_ - at_) / 2 : 0);  // pages taken only as written
          ++at_;
          continue;
        }
        [[fallthrough]];
      case '{':
        if (depth_ < 2 && c != '{') outer_objects_ = false;
        ++depth_;
        name_next_ = depth_ == 1;
        value_next_ = false;
        break;
      case '}': case ']':
        if (depth_ > 0) --depth_;
        value_next_ = false;
        name_next_ = false;
        break;
      case ':':
        value_next_ = depth_ == 2;
        break;
      case ',':
        name_next_ = depth_ == 1;
        value_next_ = false;
        name_member_ = false;
        break;
      default:
        value_next_ = false;
        break;
    }
    ++at_;
  }
}

std::vector<KeptByteList> ListPreReader::take(char* text) && {
  // A list the body ended in is put back as it came.
  if (in_list_ && list_.given_from < list_.given_to) {
    write_elements(text, list_.begin + 1, list_.bytes, list_.bytes.size(), list_.given_from, list_.given_to);
  }
  in_list_ = false;
  return std::move(lists_);
}

ledvik::Result<CommandRequest> parse_command_request(std::string_view body) {
  auto read = read_command_request(body);
  if (!read) return ledvik::fail(std::move(read).error());
  if (read->has_args) read->request.args_json.assign(body.substr(read->args_start, read->args_size));
  return std::move(read->request);
}

ledvik::Result<CommandRequest> parse_command_request_in_place(std::string&& body, std::vector<KeptByteList> lists) {
  if (lists.empty()) return parse_command_request_in_place(std::move(body));
  std::vector<json::KnownList> known;
  known.reserve(lists.size());
  for (const KeptByteList& list : lists) known.push_back({list.begin, list.last_element});
  auto read = read_command_request(body, known);
  if (!read) return ledvik::fail(std::move(read).error());
  if (!read->has_args) return std::move(read->request);
  const std::size_t shift = read->args_start;
  const std::size_t args_end = read->args_start + read->args_size;
  // Every list stands in the arguments (the reader keeps only their members'
  // values), and the arguments are moved to the front of the body: the text
  // around the lists and each list's own first and last bytes are moved,
  // never the pages that went back, whose place is left holding no line feed
  // (its text is not there to be read until written back).
  bool whole_move = shift >= page_size();
  for (const KeptByteList& list : lists) whole_move = whole_move || list.begin < read->args_start || list.end > args_end;
  if (whole_move) {
    for (const KeptByteList& list : lists) write_back_list_text(body.data(), list);
    for (KeptByteList& list : lists) list.given_from = list.given_to = 0;
    body.resize(args_end);
    body.erase(0, shift);
  } else {
    char* d = body.data();
    std::size_t from = shift;
    std::size_t out = 0;
    for (const KeptByteList& list : lists) {
      if (list.given_from >= list.given_to) continue;
      std::memmove(d + out, d + from, list.given_from - from);
      out += list.given_from - from;
      // What stood before the pages that went back, now in their new place.
      std::memset(d + out, '0', std::min(shift, list.given_to - list.given_from));
      out += list.given_to - list.given_from;
      from = list.given_to;
    }
    std::memmove(d + out, d + from, args_end - from);
    body.resize(args_end - shift);
  }
  for (KeptByteList& list : lists) {
    list.begin -= shift;
    list.last_element -= shift;
    list.end -= shift;
    if (list.given_from < list.given_to) {
      list.given_from -= shift;
      list.given_to -= shift;
    }
  }
  read->request.args_json = std::move(body);
  if (read->request.checked_args) {
    auto checked = std::const_pointer_cast<CheckedArguments>(read->request.checked_args);
    checked->kept = std::make_shared<std::vector<KeptByteList>>(std::move(lists));
  }
  return std::move(read->request);
}

ledvik::Result<CommandRequest> parse_command_request_in_place(std::string&& body) {
  auto read = read_command_request(body);
  if (!read) return ledvik::fail(std::move(read).error());
  if (read->has_args) {
    // The arguments are moved to the front of the body's own buffer, which
    // then becomes their text: a long request is never held twice.
    body.resize(read->args_start + read->args_size);
    body.erase(0, read->args_start);
    read->request.args_json = std::move(body);
  }
  return std::move(read->request);
}

}  // namespace ledvik::platform
