#include "ledvik/core/evidence_markers/evidence_markers.hpp"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::core {

namespace {

// Visits every object member of the value, depth first; `refuses` decides
// from a member's name and value whether the walk stops.
template <class Refuses>
bool any_member(const json::Value& root, Refuses refuses) {
  std::vector<const json::Value*> stack{&root};
  while (!stack.empty()) {
    const json::Value* value = stack.back();
    stack.pop_back();
    if (const json::Array* array = value->as_array()) {
      for (auto it = array->rbegin(); it != array->rend(); ++it) stack.push_back(&*it);
    } else if (const json::Object* object = value->as_object()) {
      for (auto it = object->rbegin(); it != object->rend(); ++it) {
        if (refuses(it->first, it->second)) return true;
        stack.push_back(&it->second);
      }
    }
  }
  return false;
}

template <std::size_t N>
bool is_one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Where `needle` first stands in `text` at or after `from`, or npos: what
// std::string_view::find gives, by memmem, which does not stop at every copy
// of the needle's first byte (a quote stands everywhere in JSON).
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// A part every signed key and prefix holds, and one every legacy key and the
// legacy version text hold: one pass for it settles most texts.
constexpr std::string_view signed_common_part = "igned";
constexpr std::string_view legacy_common_part = "egacy";

template <std::size_t N>
constexpr bool all_hold(const std::array<std::string_view, N>& needles, std::string_view part) {
  return std::all_of(needles.begin(), needles.end(),
                     [part](std::string_view needle) { return needle.find(part) != std::string_view::npos; });
}
static_assert(all_hold(signed_source_keys, signed_common_part) && all_hold(signed_schema_prefixes, signed_common_part));
static_assert(all_hold(legacy_alignment_keys, legacy_common_part) &&
              legacy_alignment_version_text.find(legacy_common_part) != std::string_view::npos);

// Skips Unicode white space from `pos`.
std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const text::Decoded decoded = text::decode_utf8_at(text, pos);
    if (!decoded.code_point || !text::is_white_space(*decoded.code_point)) break;
    pos += decoded.length;
  }
  return pos;
}

bool schema_version_is_nine(std::string_view text) {
  constexpr std::string_view marker = "\"schemaVersion\"";
  for (std::size_t at = find_bytes(text, marker); at != std::string_view::npos;
       at = find_bytes(text, marker, at + 1)) {
    std::size_t pos = skip_white_space(text, at + marker.size());
    if (pos >= text.size() || text[pos] != ':') continue;
    pos = skip_white_space(text, pos + 1);
    if (pos >= text.size() || text[pos] != '9') continue;
    if (pos + 1 == text.size()) return true;
    const char next = text[pos + 1];
    if (next == '\t' || next == '\n' || next == '\f' || next == '\r' || next == ' ' || next == ',' ||
        next == '}') {
      return true;
    }
  }
  return false;
}

// A member name that names a schema: its text is checked for a signed prefix.
bool names_a_schema(std::string_view key) {
  return key == "schema" || key == "version" || key == "interchangeVersion";
}

bool has_signed_prefix(std::string_view text) {
  return std::any_of(signed_schema_prefixes.begin(), signed_schema_prefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

// A member name whose text is checked for the legacy version text.
bool names_a_legacy_version(std::string_view key) {
  return key == "schema" || key == "version" || key == "importVersion";
}

bool names_legacy_alignment(std::string_view text) {
  return text.find(legacy_alignment_version_text) != std::string_view::npos;
}

// By kind: a member name that marks evidence, a member name whose text
// names a version, and a version text that marks evidence.
template <EvidenceKind Kind>
bool is_marker_key(std::string_view key) {
  if constexpr (Kind == EvidenceKind::signed_source) {
    return is_one_of(key, signed_source_keys);
  } else {
    return is_one_of(key, legacy_alignment_keys);
  }
}

template <EvidenceKind Kind>
bool names_a_version(std::string_view key) {
  if constexpr (Kind == EvidenceKind::signed_source) {
    return names_a_schema(key);
  } else {
    return names_a_legacy_version(key);
  }
}

template <EvidenceKind Kind>
bool marks_a_version(std::string_view text) {
  if constexpr (Kind == EvidenceKind::signed_source) {
    return has_signed_prefix(text);
  } else {
    return names_legacy_alignment(text);
  }
}

// Whether the member (its name and value) is one a walk of the kind refuses.
template <EvidenceKind Kind>
bool is_marker_member(const std::string& key, const json::Value& member) {
  if (is_marker_key<Kind>(key)) return true;
  if (!names_a_version<Kind>(key)) return false;
  const std::string* text = member.as_text();
  return text != nullptr && marks_a_version<Kind>(*text);
}

constexpr auto is_signed_member = is_marker_member<EvidenceKind::signed_source>;
constexpr auto is_legacy_member = is_marker_member<EvidenceKind::legacy_alignment>;

}  // namespace

Result<void> refuse_signed_source_artifacts(const json::Value& value) {
  if (any_member(value, is_signed_member)) return fail(std::string(signed_artifacts_message));
  return ok();
}

Result<void> refuse_signed_source_member(const std::string& key, const json::Value& member) {
  if (is_signed_member(key, member) || any_member(member, is_signed_member)) {
    return fail(std::string(signed_artifacts_message));
  }
  return ok();
}

template <EvidenceKind Kind>
void MemberMarkerScan<Kind>::key(std::string_view name) {
  if (is_marker_key<Kind>(name)) found_ = true;
  version_named_ = names_a_version<Kind>(name);
}

template <EvidenceKind Kind>
void MemberMarkerScan<Kind>::text(std::string_view t) {
  if (version_named_ && marks_a_version<Kind>(t)) found_ = true;
  version_named_ = false;
}

template class MemberMarkerScan<EvidenceKind::signed_source>;
template class MemberMarkerScan<EvidenceKind::legacy_alignment>;

Result<void> refuse_legacy_alignment_artifacts(const json::Value& value) {
  if (any_member(value, is_legacy_member)) return fail(std::string(legacy_artifacts_message));
  return ok();
}

EvidenceMembers find_evidence_members(const json::Value& value) {
  EvidenceMembers found;
  // The walk goes on past the first kind found until it has found both.
  (void)any_member(value, [&found](const std::string& key, const json::Value& member) {
    if (!found.signed_found && is_signed_member(key, member)) found.signed_found = true;
    if (!found.legacy_found && is_legacy_member(key, member)) found.legacy_found = true;
    return found.signed_found && found.legacy_found;
  });
  return found;
}

bool read_signed_source_boundary(std::string_view bytes) {
  // Replacing invalid sequences cannot create or remove ASCII, so the test
  // runs on the bytes as they are.
  if (schema_version_is_nine(bytes)) return true;
  // Every key and prefix holds the common part: text without it holds none.
  if (find_bytes(bytes, signed_common_part) == std::string_view::npos) return false;
  for (const std::string_view key : signed_source_keys) {
    if (find_bytes(bytes, key) != std::string_view::npos) return true;
  }
  for (const std::string_view prefix : signed_schema_prefixes) {
    if (find_bytes(bytes, prefix) != std::string_view::npos) return true;
  }
  return false;
}

bool has_legacy_alignment_markers(std::string_view bytes) {
  if (find_bytes(bytes, legacy_common_part) == std::string_view::npos) return false;
  if (find_bytes(bytes, legacy_alignment_version_text) != std::string_view::npos) return true;
  for (const std::string_view key : legacy_alignment_keys) {
    if (find_bytes(bytes, key) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace ledvik::core
