/*
 * Reads the process environment, one variable by name or all of it at once, and checks bytes for
 * well-formed UTF-8. Lookups by name share one filter that treats impossible names as unset; the
 * text lookup then copies the value and validates the copy. The snapshot skips that check and
 * copies raw bytes. No lock is taken, so the environment must not be changed by another thread
 * during a call.
 */
#include "ledvik/platform/environment/environment.hpp"

#include <cstdlib>
#include <cstring>

extern char** environ;  // NOLINT: the process environment, declared by POSIX

namespace ledvik::platform {

std::map<std::string, std::string> environment_snapshot() {
  std::map<std::string, std::string> out;
  if (environ == nullptr) return out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    const auto equals = text.find('=');
    // The name ends at the first '=', so "A=b=c" yields "A" with the value "b=c". Entries with no
    // '=' or with nothing before it are left out.
    if (equals == std::string_view::npos || equals == 0) continue;
    // If a name occurs twice, emplace keeps the first entry.
    out.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return out;
}

namespace {

// getenv needs a terminated name; a name holding '=' or NUL is never set.
const char* raw_env(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  return std::getenv(std::string(name).c_str());
}

}  // namespace

std::optional<std::string> env_text(std::string_view name) {
  const char* value = raw_env(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  // Unset and ill-formed both come back as nullopt; env_exists tells them apart.
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

bool env_exists(std::string_view name) { return raw_env(name) != nullptr; }

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the refusal below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // Must come before bytes[i + 1] is read. For "ab\xE2\x82", i is 2 and n is 4, so 2 < 3 refuses
    // the cut-off sequence.
    if (n - i < length) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace ledvik::platform
