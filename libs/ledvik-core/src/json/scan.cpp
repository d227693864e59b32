#include "ledvik/core/json/scan.hpp"

#include <cstring>
#include <utility>

namespace ledvik::json {

// scan_value_at and scan_strict_json are defined beside the reader
// (reader.cpp): they are the reader's own builder keeping member names only.

std::vector<MemberText> object_members(std::string_view text, const ReadOptions& options) {
  std::vector<MemberText> members;
  Lexer lexer(text);
  lexer.skip_white_space();
  if (lexer.at_end() || lexer.peek() != '{') return members;
  lexer.advance();
  for (;;) {
    lexer.skip_white_space();
    if (lexer.at_end() || lexer.peek() != '"') return members;  // the closing brace
    MemberText member;
    member.name_offset = static_cast<std::size_t>(lexer.cursor() - text.data());
    if (!lexer.read_text(member.name)) return members;
    lexer.skip_white_space();
    if (lexer.at_end() || lexer.peek() != ':') return members;
    lexer.advance();
    lexer.skip_white_space();
    const char* start = lexer.cursor();
    if (!scan_value_at(lexer, 1, options, member.name)) return members;
    member.value = std::string_view(start, static_cast<std::size_t>(lexer.cursor() - start));
    members.push_back(std::move(member));
    lexer.skip_white_space();
    if (lexer.at_end() || lexer.peek() != ',') return members;
    lexer.advance();
  }
}

Lexer lexer_at(std::string_view text, std::size_t offset) {
  Lexer lexer(text);
  const char* target = text.data() + (offset < text.size() ? offset : text.size());
  while (lexer.cursor() < target) {
    // Straight to the next line feed (or the target), then over the white
    // space that holds it, which counts the line.
    const char* from = lexer.cursor();
    const void* feed = std::memchr(from, '\n', static_cast<std::size_t>(target - from));
    const char* stop = feed != nullptr ? static_cast<const char*>(feed) : target;
    for (const char* p = from; p < stop; ++p) lexer.advance();
    if (feed != nullptr) lexer.skip_white_space();
  }
  return lexer;
}

}  // namespace ledvik::json
