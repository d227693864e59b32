#include "trade/held_sources.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::workpapers {

namespace {

// The held sources' texts by marker, for the life of the program.
class HeldSources {
 public:
  static HeldSources& instance() {
    static HeldSources held;
    return held;
  }
  void hold(const std::string& marker, std::string text) {
    const std::scoped_lock lock(mutex_);
    if (!texts_.contains(marker)) texts_.emplace(marker, std::make_shared<const std::string>(std::move(text)));
  }
  std::shared_ptr<const std::string> find(std::string_view marker) const {
    const std::scoped_lock lock(mutex_);
    const auto found = texts_.find(marker);
    return found == texts_.end() ? nullptr : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>, std::less<>> texts_;
};

bool is_scalar(const json::Value& v) { return !v.is_array() && !v.is_object(); }

json::Value one_member(std::string_view name, json::Value v) {
  json::Object o;
  o.emplace(std::string(name), std::move(v));
  return json::Value(std::move(o));
}

json::Value column_of_values(const std::vector<const json::Value*>& values);

json::Value rows_of(const std::vector<const json::Value*>& objects) {
  std::vector<std::vector<std::string>> shapes;
  std::map<std::vector<std::string>, std::uint64_t> shape_index;
  json::Array shape;
  std::map<std::string, std::vector<const json::Value*>, std::less<>> members;
  for (const json::Value* object : objects) {
    std::vector<std::string> names;
    const json::Object* members_of = object->as_object();
    if (members_of == nullptr) continue;  // every value is an object here
    for (const auto& [name, member] : *members_of) {
      names.push_back(name);
      members[name].push_back(&member);
    }
    auto [at, added] = shape_index.try_emplace(names, shapes.size());
    if (added) shapes.push_back(std::move(names));
    shape.emplace_back(at->second);
  }
  json::Array keys;
  for (const std::vector<std::string>& names : shapes) {
    json::Array list;
    for (const std::string& name : names) list.emplace_back(name);
    keys.emplace_back(std::move(list));
  }
  json::Object columns;
  for (const auto& [name, values] : members) columns.emplace(name, column_of_values(values));
  json::Object rows;
  rows.emplace("keys", json::Value(std::move(keys)));
  rows.emplace("shape", column_of(shape));
  rows.emplace("columns", json::Value(std::move(columns)));
  return one_member("rows", json::Value(std::move(rows)));
}

json::Value column_of_values(const std::vector<const json::Value*>& values) {
  if (values.empty()) return one_member("values", json::Value(json::Array{}));
  bool objects = true, lists = true, same = true;
  for (const json::Value* v : values) {
    objects = objects && v->is_object();
    lists = lists && v->is_array();
    same = same && is_scalar(*v) && *v == *values.front();
  }
  if (objects) return rows_of(values);
  if (lists) {
    json::Array lengths;
    std::vector<const json::Value*> items;
    for (const json::Value* v : values) {
      const json::Array* list = v->as_array();
      if (list == nullptr) continue;  // every value is a list here
      lengths.emplace_back(static_cast<std::uint64_t>(list->size()));
      for (const json::Value& item : *list) items.push_back(&item);
    }
    json::Object both;
    both.emplace("lengths", column_of(lengths));
    both.emplace("items", column_of_values(items));
    return one_member("lists", json::Value(std::move(both)));
  }
  if (same) return one_member("same", *values.front());
  json::Array plain;
  plain.reserve(values.size());
  for (const json::Value* v : values) plain.push_back(*v);
  return one_member("values", json::Value(std::move(plain)));
}

// Every member named `bytes` below `v` given back what it held in the text.
Result<void> restore_bytes(json::Value& v, const TradePaperText& paper);

Result<void> restore_member(json::Value& bytes, const TradePaperText& paper) {
  const auto found = paper.bytes.find({bytes.end.line, bytes.end.column});
  if (found == paper.bytes.end()) return ok();
  const RetainedBytes& held = found->second;
  if (held.held && held.count <= retained_source_byte_limit) {
    bytes = json::Value(held.base64);
    return ok();
  }
  LEDVIK_TRY(bytes, json::read_strict_json_value(std::string_view(paper.text).substr(held.at, held.size)));
  return ok();
}

Result<void> restore_bytes(json::Value& v, const TradePaperText& paper) {
  if (json::Array* list = v.as_array()) {
    for (json::Value& e : *list) LEDVIK_TRY_VOID(restore_bytes(e, paper));
  } else if (json::Object* object = v.as_object()) {
    for (auto& [name, member] : *object) {
      if (name == "bytes") LEDVIK_TRY_VOID(restore_member(member, paper));
      else LEDVIK_TRY_VOID(restore_bytes(member, paper));
    }
  }
  return ok();
}

// Every retained source below `v` in its held form (the members named
// `bytes` that hold no bytes given back as they stood).
Result<void> sources_for_page(json::Value& v, const TradePaperText& paper) {
  if (json::Array* list = v.as_array()) {
    for (json::Value& e : *list) LEDVIK_TRY_VOID(sources_for_page(e, paper));
    return ok();
  }
  json::Object* object = v.as_object();
  if (object == nullptr) return ok();
  const auto bytes = object->find("bytes");
  if (bytes != object->end()) {
    const auto found = paper.bytes.find({bytes->second.end.line, bytes->second.end.column});
    if (found != paper.bytes.end() && found->second.held && found->second.count <= retained_source_byte_limit) {
      LEDVIK_TRY_VOID(restore_bytes(v, paper));
      LEDVIK_TRY(v, held_source_for_page(std::move(v)));
      return ok();
    }
  }
  for (auto& [name, member] : *object) {
    if (name == "bytes") LEDVIK_TRY_VOID(restore_member(member, paper));
    else LEDVIK_TRY_VOID(sources_for_page(member, paper));
  }
  return ok();
}

}  // namespace

json::Value column_of(const json::Array& values) {
  std::vector<const json::Value*> pointers;
  pointers.reserve(values.size());
  for (const json::Value& v : values) pointers.push_back(&v);
  return column_of_values(pointers);
}

Result<json::Value> held_source_for_page(json::Value source) {
  LEDVIK_TRY(std::string text, json::to_compact_text(source));
  LEDVIK_TRY(std::string digest, core::source_sha256_hex(text));
  const std::string marker = std::string(held_marker_prefix) + digest;
  HeldSources::instance().hold(marker, std::move(text));
  json::Object* members = source.as_object();
  if (members == nullptr) return source;
  members->insert_or_assign("bytes", json::Value(marker));
  const auto report = members->find("report");
  json::Object* reading = report == members->end() ? nullptr : report->second.as_object();
  if (reading == nullptr) return source;
  const auto records = reading->find("records");
  if (records != reading->end() && records->second.is_array()) {
    const json::Array& list = *records->second.as_array();
    json::Object columns;
    columns.emplace("count", json::Value(static_cast<std::uint64_t>(list.size())));
    columns.emplace("column", column_of(list));
    records->second = json::Value(std::move(columns));
  }
  return source;
}

std::optional<json::Value> held_source(std::string_view marker) {
  const std::shared_ptr<const std::string> text = HeldSources::instance().find(marker);
  if (text == nullptr) return std::nullopt;
  auto value = json::read_strict_json_value(*text);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

Result<std::string> paper_for_page(TradePaperText paper) {
  json::Value outline = std::move(paper.outline);
  LEDVIK_TRY_VOID(sources_for_page(outline, paper));
  return json::to_compact_text(outline);
}

namespace {

// Every object whose `bytes` is the marker of a source this program holds as
// that marker alone.
void reduce_to_markers(json::Value& v) {
  if (json::Array* list = v.as_array()) {
    for (json::Value& e : *list) reduce_to_markers(e);
    return;
  }
  json::Object* members = v.as_object();
  if (members == nullptr) return;
  const json::Value* bytes = v.find("bytes");
  const std::string* marker = bytes != nullptr ? bytes->as_text() : nullptr;
  if (marker != nullptr && marker->starts_with(held_marker_prefix) && HeldSources::instance().find(*marker)) {
    json::Object alone;
    alone.emplace("bytes", json::Value(*marker));
    v = json::Value(std::move(alone));
    return;
  }
  for (auto& [name, member] : *members) reduce_to_markers(member);
}

}  // namespace

std::string paper_from_page(std::string_view text) {
  if (text.find(R"("held:)") == std::string_view::npos) return std::string(text);
  // Sources sent whole, in their held form, are taken as their markers too.
  auto value = json::read_strict_json_value(text);
  if (!value) return std::string(text);
  reduce_to_markers(*value);
  auto compact = json::to_compact_text(*value);
  if (!compact) return std::string(text);
  const std::string_view reduced = *compact;
  // A `"` inside a JSON text is always escaped, so this opening stands only
  // where an object begins with a `bytes` member holding a marker.
  constexpr std::string_view opening = R"({"bytes":")";
  std::string whole;
  std::size_t from = 0;
  for (std::size_t at = reduced.find(opening); at != std::string_view::npos; at = reduced.find(opening, at + 1)) {
    const std::size_t marker_at = at + opening.size();
    const std::size_t close = reduced.find('"', marker_at);
    if (close == std::string_view::npos || reduced.substr(close, 2) != "\"}") continue;
    const std::string_view marker = reduced.substr(marker_at, close - marker_at);
    const std::shared_ptr<const std::string> held =
        marker.starts_with(held_marker_prefix) ? HeldSources::instance().find(marker) : nullptr;
    if (held == nullptr) continue;
    whole.append(reduced.substr(from, at - from));
    whole.append(*held);
    from = close + 2;
    at = from - 1;
  }
  whole.append(reduced.substr(from));
  return whole;
}

}  // namespace ledvik::workpapers
