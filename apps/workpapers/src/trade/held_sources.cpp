/*
 * Moves ageing sources between three forms: whole JSON, a compact text with the records in columns
 * that is held in memory under a digest-based marker, and a short reference inside a paper. An
 * import is digested, packed and held, and the page gets a copy whose `bytes` is the marker. When
 * the page sends a paper back, PartsMaker turns those markers into references and gathers each
 * held text once, and paper_for_page() turns references into markers again and renews what is
 * held. The single HeldSources object is the state these calls share, so a marker resolves only
 * while an open paper still refers to it. The column writer and reader must stay exact inverses,
 * because the digest is taken over the whole form and not over the packed one.
 */
#include "trade/held_sources.hpp"

#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/trade_store.hpp"

namespace ledvik::workpapers {

namespace {

// The held sources' texts by marker, and the markers each open paper refers to.
class HeldSources {
 public:
  // A function-local static, so one object serves the whole process and its first use from several
  // threads is safe.
  static HeldSources& instance() {
    static HeldSources held;
    return held;
  }

  // A source imported for `paper`; false when it would take the window past its limit.
  bool hold_import(const HeldPaper& paper, const std::string& marker, std::string text) {
    // The limit is tested only for a text not held yet, so importing the same source again, or
    // into a second paper, costs nothing and succeeds even when the window is full. A refusal
    // returns before `papers_` is touched and leaves no reference behind.
    const std::scoped_lock lock(mutex_);
    if (!texts_.contains(marker)) {
      if (bytes_ + text.size() > held_source_text_limit) return false;
      add(marker, std::move(text));
    }
    papers_[paper].imported.insert(marker);
    return true;
  }

  // A paper's read-back: the sources it holds (marker and text).
  void hold_read_back(const HeldPaper& paper,
                      std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> sources, ReadBack how) {
    const std::scoped_lock lock(mutex_);
    // With `opened`, every other paper loses its references, so texts that only those papers used
    // go at the release below.
    if (how == ReadBack::opened) {
      std::erase_if(papers_, [&](const auto& open) { return open.first != paper; });
    }
    Refers& refers = papers_[paper];
    // A `checked` read-back adds to what the paper already refers to, so its earlier imports stay.
    // Any other kind replaces both sets with the sources given here.
    if (how != ReadBack::checked) {
      refers.read_back.clear();
      refers.imported.clear();
    }
    // The size is counted before the pointer is moved away, and a text already held under the
    // marker stays in place of the new one. No limit is applied here, but these bytes count toward
    // the total, so a large read-back can cause a later import to be refused.
    for (auto& [marker, text] : sources) {
      if (!texts_.contains(marker)) {
        bytes_ += text->size();
        texts_.emplace(marker, std::move(text));
      }
      refers.read_back.insert(std::move(marker));
    }
    // Comes after the new references are in, so a text named both before and now is kept instead
    // of being freed and added again.
    release_unreferred();
  }

  // `let_go` means no text is held under the marker at all, while `other_paper` means one is held
  // but the asking paper does not refer to it. The pointer is null in both cases, so callers test
  // for `other_paper` first to give the right message.
  enum class Found { held, let_go, other_paper };
  std::pair<Found, std::shared_ptr<const std::string>> find(const HeldPaper& paper, std::string_view marker) const {
    const std::scoped_lock lock(mutex_);
    const auto text = texts_.find(marker);
    if (text == texts_.end()) return {Found::let_go, nullptr};
    const auto open = papers_.find(paper);
    const bool serves = open != papers_.end() && (open->second.read_back.contains(marker) ||
                                                  open->second.imported.contains(marker));
    if (!serves) return {Found::other_paper, nullptr};
    // The shared pointer keeps the text alive for the caller after the lock is released, even if
    // the window lets it go meanwhile.
    return {Found::held, text->second};
  }

  // The text held under a marker, whichever paper it serves (none when nothing is).
  std::shared_ptr<const std::string> text_of(std::string_view marker) const {
    const std::scoped_lock lock(mutex_);
    const auto text = texts_.find(marker);
    return text == texts_.end() ? nullptr : text->second;
  }

  HeldTotals totals() const {
    const std::scoped_lock lock(mutex_);
    return {bytes_, texts_.size()};
  }

  // With no papers left nothing is referred to, so the release empties `texts_` and brings
  // `bytes_` back to 0.
  void let_go_all() {
    const std::scoped_lock lock(mutex_);
    papers_.clear();
    release_unreferred();
  }

 private:
  // Either set is enough to keep a text held and to let its paper use it. They differ in origin
  // only: read back with the paper, or imported into it since.
  struct Refers {
    std::set<std::string, std::less<>> read_back;
    std::set<std::string, std::less<>> imported;
  };

  // The caller holds the lock and has made sure the marker is new. For a marker already present,
  // emplace would add nothing while `bytes_` still grew.
  void add(const std::string& marker, std::string text) {
    bytes_ += text.size();
    texts_.emplace(marker, std::make_shared<const std::string>(std::move(text)));
  }

  // Every text no open paper refers to let go, and the memory it took given back.
  void release_unreferred() {
    // Runs under the caller's lock; taking the mutex here again would deadlock, as it is not
    // recursive. Each text is looked up in every open paper, and its size leaves `bytes_` in the
    // same step that erases it.
    const std::size_t before = texts_.size();
    std::erase_if(texts_, [&](const auto& held) {
      const bool referred = std::ranges::any_of(papers_, [&](const auto& open) {
        return open.second.read_back.contains(held.first) || open.second.imported.contains(held.first);
      });
      if (!referred) bytes_ -= held.second->size();
      return !referred;
    });
    // glibc can keep freed memory in the process; malloc_trim hands it back to the system. It is
    // called only when something was let go, since it is of no use otherwise.
    if (texts_.size() != before) ::malloc_trim(0);
  }

  mutable std::mutex mutex_;
  // The transparent comparison lets a string_view marker be looked up without building a string.
  std::map<std::string, std::shared_ptr<const std::string>, std::less<>> texts_;
  std::map<HeldPaper, Refers> papers_;
  // Equals the sum of the sizes in `texts_`, so each place that adds or erases a text must change
  // it too.
  std::uint64_t bytes_ = 0;
};

// A marker is the prefix followed by a SHA-256 digest of 32 bytes, written as 64 hex digits.
// Upper-case digits do not count. The length is tested before substr, and only the form is judged,
// not whether anything is held under it.
bool is_marker(std::string_view text) {
  if (!text.starts_with(held_marker_prefix) || text.size() != held_marker_prefix.size() + 64) return false;
  return std::ranges::all_of(text.substr(held_marker_prefix.size()),
                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_scalar(const json::Value& v) { return !v.is_array() && !v.is_object(); }

json::Value one_member(std::string_view name, json::Value v) {
  json::Object o;
  o.emplace(std::string(name), std::move(v));
  return json::Value(std::move(o));
}

json::Value column_of_values(const std::vector<const json::Value*>& values);

// Packs objects by member name. For [{"a":1,"b":2},{"a":1}] `keys` is [["a","b"],["a"]], `shape`
// is {"values":[0,1]}, and `columns` holds a as {"same":1} and b as {"same":2}. A member's column
// has a value only for the objects that have that member, so reading it needs `shape` to tell
// which ones those are.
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
    // try_emplace copies the name list, so it can still be moved into `shapes` afterwards. The
    // index is taken before the push and is therefore the place the list will have in `keys`.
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
  // The shape indexes are packed as a column themselves, so when all rows have the same members
  // this shrinks to {"same":0} however many rows there are.
  rows.emplace("shape", column_of(shape));
  rows.emplace("columns", json::Value(std::move(columns)));
  return one_member("rows", json::Value(std::move(rows)));
}

json::Value column_of_values(const std::vector<const json::Value*>& values) {
  // Must come first: with no values all three flags below would stay true, and rows_of() would
  // pack its own empty shape list through here without end.
  if (values.empty()) return one_member("values", json::Value(json::Array{}));
  bool objects = true, lists = true, same = true;
  for (const json::Value* v : values) {
    objects = objects && v->is_object();
    lists = lists && v->is_array();
    // Only scalars can be `same`; equal objects or lists go to the other forms, which pack their
    // members or items in turn. A single scalar counts, so [5] becomes {"same":5}.
    same = same && is_scalar(*v) && *v == *values.front();
  }
  if (objects) return rows_of(values);
  if (lists) {
    // The lists are laid end to end and their lengths kept beside them: [[7,8],[],[9]] gives
    // lengths 2, 0, 1 and items 7, 8, 9. Both go through the column writer again, so lists of
    // equal length cost one number.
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
  // Mixed kinds or differing scalars are written out as they are, with any object or list among
  // them left unpacked.
  json::Array plain;
  plain.reserve(values.size());
  for (const json::Value* v : values) plain.push_back(*v);
  return one_member("values", json::Value(std::move(plain)));
}

// Every member named `bytes` below `v` given back what it held in the text.
Result<void> restore_bytes(json::Value& v, const TradePaperText& paper);

// The outline's value is matched to its retained bytes by the line and column where it ended in
// the text, so `end` must still be the one the reader set. A value with no entry there stays as it
// is. Bytes kept as base64 and within the limit come back as that text; otherwise the stretch of
// the paper's text they came from is read again.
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
      // A member named `bytes` is replaced as a whole and not searched further; all others are
      // searched to the bottom. The first failure ends the walk with the value partly restored.
      if (name == "bytes") LEDVIK_TRY_VOID(restore_member(member, paper));
      else LEDVIK_TRY_VOID(restore_bytes(member, paper));
    }
  }
  return ok();
}

// The places in a paper where a source stands: the paper's and each history
// entry's `source`, a comparison's `prior`, and each comparison archive's
// `current` and `prior` (its own archives too). `at_source` is called with
// the value at each, `elsewhere` with every other member's name and value.
template <class AtSource, class Elsewhere>
class SourcePlaces {
 public:
  SourcePlaces(AtSource at_source, Elsewhere elsewhere) : at_source_(at_source), elsewhere_(elsewhere) {}

  // Only the top paper's history is followed. An entry is walked with `with_history` false, so a
  // `history` inside it goes to `elsewhere_`, as do a history that is no list and a comparison
  // that is no object.
  Result<void> paper(json::Value& v, bool with_history = true) {
    json::Object* members = v.as_object();
    if (members == nullptr) return elsewhere_(std::string_view(), v);
    for (auto& [name, member] : *members) {
      if (name == "history" && with_history && member.is_array()) {
        for (json::Value& entry : *member.as_array()) LEDVIK_TRY_VOID(paper(entry, false));
      } else if (name == "source") {
        LEDVIK_TRY_VOID(at_source_(member));
      } else if (name == "comparison" && member.is_object()) {
        for (auto& [part, value] : *member.as_object()) LEDVIK_TRY_VOID(comparison_member(part, value));
      } else {
        LEDVIK_TRY_VOID(elsewhere_(name, member));
      }
    }
    return ok();
  }

 private:
  // Handles the members of a comparison and, through the recursion, those of an archive, so
  // comparison.archives[0].archives[1].current is still found as a source place. `current` counts
  // only inside an archive; directly in a comparison it goes to `elsewhere_`.
  Result<void> comparison_member(const std::string& name, json::Value& member) {
    if (name == "prior") return at_source_(member);
    if (name != "archives" || !member.is_array()) return elsewhere_(name, member);
    for (json::Value& archive : *member.as_array()) {
      json::Object* members = archive.as_object();
      if (members == nullptr) {
        LEDVIK_TRY_VOID(elsewhere_(std::string_view(), archive));
        continue;
      }
      for (auto& [part, value] : *members) {
        LEDVIK_TRY_VOID(part == "current" ? at_source_(value) : comparison_member(part, value));
      }
    }
    return ok();
  }

  AtSource at_source_;
  Elsewhere elsewhere_;
};

template <class AtSource, class Elsewhere>
Result<void> walk_source_places(json::Value& paper, AtSource at_source, Elsewhere elsewhere) {
  return SourcePlaces<AtSource, Elsewhere>(at_source, elsewhere).paper(paper);
}

// The `count` values a column stands for, as column_of() wrote them; none
// for a column of no such form.
std::optional<json::Array> column_values(const json::Value& column, std::size_t count) {
  const json::Object* forms = column.as_object();
  // A written form has exactly one member, whose name tells how to read the body. Anything else
  // gives none, as does any count below that does not fit.
  if (forms == nullptr || forms->size() != 1) return std::nullopt;
  const auto& [form, body] = *forms->begin();
  if (form == "same") {
    if (!is_scalar(body)) return std::nullopt;
    // `same` does not store how many values it stands for, which is why the count has to come from
    // the caller: {"same":0} with count 3 is 0, 0, 0.
    return json::Array(count, body);
  }
  if (form == "values") {
    const json::Array* values = body.as_array();
    if (values == nullptr || values->size() != count) return std::nullopt;
    return *values;
  }
  if (form == "lists") {
    const json::Value* lengths_column = body.find("lengths");
    const json::Value* items_column = body.find("items");
    if (lengths_column == nullptr || items_column == nullptr) return std::nullopt;
    std::optional<json::Array> lengths = column_values(*lengths_column, count);
    if (!lengths) return std::nullopt;
    std::vector<std::size_t> sizes;
    std::size_t total = 0;
    // The lengths must be read first, since their sum is the count the items column is read with.
    // Lengths 2, 0, 1 ask for 3 items.
    for (const json::Value& n : *lengths) {
      const std::uint64_t* size = n.as_unsigned();
      if (size == nullptr) return std::nullopt;
      sizes.push_back(static_cast<std::size_t>(*size));
      total += sizes.back();
    }
    std::optional<json::Array> items = column_values(*items_column, total);
    if (!items) return std::nullopt;
    json::Array lists;
    lists.reserve(count);
    std::size_t at = 0;
    // Cuts the items into consecutive runs: with lengths 2, 0, 1 these are [0,2), [2,2) and [2,3).
    // The items are moved out, so each may be used only once.
    for (const std::size_t size : sizes) {
      const auto length = static_cast<std::ptrdiff_t>(size);
      lists.emplace_back(json::Array(std::make_move_iterator(items->begin() + static_cast<std::ptrdiff_t>(at)),
                                     std::make_move_iterator(items->begin() + static_cast<std::ptrdiff_t>(at) + length)));
      at += static_cast<std::size_t>(length);
    }
    return lists;
  }
  if (form != "rows") return std::nullopt;
  const json::Value* keys_value = body.find("keys");
  const json::Value* shape_column = body.find("shape");
  const json::Value* columns_value = body.find("columns");
  const json::Array* keys = keys_value != nullptr ? keys_value->as_array() : nullptr;
  const json::Object* columns = columns_value != nullptr ? columns_value->as_object() : nullptr;
  if (keys == nullptr || columns == nullptr || shape_column == nullptr) return std::nullopt;
  std::optional<json::Array> shape = column_values(*shape_column, count);
  if (!shape) return std::nullopt;
  std::vector<const json::Array*> names_of;
  for (const json::Value& names : *keys) {
    if (names.as_array() == nullptr) return std::nullopt;
    names_of.push_back(names.as_array());
  }
  std::vector<const json::Array*> shapes;
  // How many rows have each member, which is the count its column must be read with. In the
  // example at rows_of() a is counted twice and b once.
  std::map<std::string, std::size_t, std::less<>> counts;
  for (const json::Value& index : *shape) {
    const std::uint64_t* at = index.as_unsigned();
    // An index past the end of `keys` refuses the whole column, so the lookup on the next line
    // stays in range.
    if (at == nullptr || *at >= names_of.size()) return std::nullopt;
    shapes.push_back(names_of[static_cast<std::size_t>(*at)]);
    for (const json::Value& name : *shapes.back()) {
      if (name.as_text() == nullptr) return std::nullopt;
      ++counts[*name.as_text()];
    }
  }
  // Each member's values with the position of the next one to hand out. Columns under names that
  // no row uses are not read.
  std::map<std::string, std::pair<json::Array, std::size_t>, std::less<>> members;
  for (const auto& [name, n] : counts) {
    const auto found = columns->find(name);
    if (found == columns->end()) return std::nullopt;
    std::optional<json::Array> values = column_values(found->second, n);
    if (!values) return std::nullopt;
    members.emplace(name, std::make_pair(std::move(*values), std::size_t{0}));
  }
  json::Array objects;
  objects.reserve(count);
  // Rows are rebuilt in their first order, each taking the next value from the columns of its own
  // members. Since a position advances only for rows that have the member, b's single value goes
  // to the row that lists b.
  for (const json::Array* names : shapes) {
    json::Object object;
    for (const json::Value& name : *names) {
      const std::string& text = *name.as_text();  // every name a text, checked above
      auto& [values, at] = members.find(text)->second;
      object.insert_or_assign(text, std::move(values[at++]));
    }
    objects.emplace_back(std::move(object));
  }
  return objects;
}

// A held source as it was imported or read: its records a list again.
Result<json::Value> whole_value(std::string_view held) {
  LEDVIK_TRY(json::Value source, json::read_strict_json_value(held));
  json::Object* members = source.as_object();
  const auto report = members != nullptr ? members->find("report") : json::Object::iterator{};
  json::Object* reading = members != nullptr && report != members->end() ? report->second.as_object() : nullptr;
  const auto records = reading != nullptr ? reading->find("records") : json::Object::iterator{};
  // Records that are missing or not an object were not packed, and the source is returned as read.
  // An object that cannot be unpacked is refused as damaged further down.
  if (reading == nullptr || records == reading->end() || !records->second.is_object()) return source;
  const json::Value* count = records->second.find("count");
  const json::Value* column = records->second.find("column");
  std::optional<json::Array> list;
  if (count != nullptr && count->as_unsigned() != nullptr && column != nullptr) {
    list = column_values(*column, static_cast<std::size_t>(*count->as_unsigned()));
  }
  if (!list) return fail(std::string(source_damaged_message));
  // `count` and `column` point into this value, so it is replaced only after the list has been
  // built from them.
  records->second = json::Value(std::move(*list));
  return source;
}

using Collected = std::vector<std::pair<std::string, std::string>>;

// A source's held form, its marker and what is held of it added to
// `collected`: the held form with the file's bytes (its records in columns,
// a tenth or so of their size as a list; whole_text() makes the source again).
Result<json::Value> held_form(json::Value source, Collected& collected) {
  // The order of steps matters. The digest is taken from the whole source, with its records a list
  // and its real bytes, so that whole_value() can be checked against it. Then the records are
  // packed and the held text written, and only after that is `bytes` replaced by the marker, which
  // therefore appears in the returned value but not in the held text.
  std::string marker;
  {
    LEDVIK_TRY(std::string text, json::to_compact_text(source));
    LEDVIK_TRY(std::string digest, core::source_sha256_hex(text));
    marker = std::string(held_marker_prefix) + digest;
  }
  json::Object* members = source.as_object();
  if (members != nullptr) {
    const auto report = members->find("report");
    json::Object* reading = report == members->end() ? nullptr : report->second.as_object();
    const auto records = reading == nullptr ? json::Object::iterator{} : reading->find("records");
    if (reading != nullptr && records != reading->end() && records->second.is_array()) {
      const json::Array& list = *records->second.as_array();
      json::Object columns;
      columns.emplace("count", json::Value(static_cast<std::uint64_t>(list.size())));
      columns.emplace("column", column_of(list));
      // `list` refers to the value being replaced, so both members are built before this
      // assignment.
      records->second = json::Value(std::move(columns));
    }
  }
  LEDVIK_TRY(std::string held, json::to_compact_text(source));
  if (members != nullptr) members->insert_or_assign("bytes", json::Value(marker));
  collected.emplace_back(std::move(marker), std::move(held));
  return source;
}

}  // namespace

// The pointers refer into `values`, which must outlive the call; the result holds copies.
// column_values() reads it back when given the same number of values.
json::Value column_of(const json::Array& values) {
  std::vector<const json::Value*> pointers;
  pointers.reserve(values.size());
  for (const json::Value& v : values) pointers.push_back(&v);
  return column_of_values(pointers);
}

Result<json::Value> held_source_for_page(const HeldPaper& paper, json::Value source) {
  Collected collected;
  LEDVIK_TRY(json::Value shown, held_form(std::move(source), collected));
  // held_form() adds exactly one entry when it succeeds, so front() is there. If the window is
  // full nothing is held, and the page gets the message instead of a marker that would lead
  // nowhere.
  auto& [marker, text] = collected.front();
  if (!HeldSources::instance().hold_import(paper, marker, std::move(text))) {
    return fail(std::string(held_sources_full_message));
  }
  return shown;
}

Result<json::Value> held_source(const HeldPaper& paper, std::string_view marker) {
  const auto [found, text] = HeldSources::instance().find(paper, marker);
  // Tested before the null text, which is also what a source held for another paper comes back
  // with.
  if (found == HeldSources::Found::other_paper) return fail(std::string(held_source_other_paper_message));
  if (text == nullptr) return fail(std::string(held_source_compare_message));
  return whole_value(*text);
}

HeldTotals held_totals() { return HeldSources::instance().totals(); }

void let_go_held_sources() { HeldSources::instance().let_go_all(); }

namespace {

// The member of an object, or none.
json::Value* find_member(json::Value& v, std::string_view name) {
  json::Object* members = v.as_object();
  if (members == nullptr) return nullptr;
  const auto found = members->find(std::string(name));
  return found == members->end() ? nullptr : &found->second;
}

json::Value reference_to(std::string_view digest) {
  json::Object reference;
  reference.emplace(std::string(retained_member), json::Value(std::string(digest)));
  return json::Value(std::move(reference));
}

// A part where no source stands: no marker anywhere in it.
Result<void> no_marker_in(const json::Value& v) {
  // Looks at text values at every depth, not at member names. A marker counts only when it is the
  // entire text, not a part of it.
  if (const std::string* text = v.as_text()) {
    if (is_marker(*text)) return fail(std::string(held_source_misplaced_message));
  } else if (const json::Array* list = v.as_array()) {
    for (const json::Value& e : *list) LEDVIK_TRY_VOID(no_marker_in(e));
  } else if (const json::Object* members = v.as_object()) {
    for (const auto& [name, member] : *members) LEDVIK_TRY_VOID(no_marker_in(member));
  }
  return ok();
}

// Why a kept source cannot be kept (the check's sentence), or none: its
// records read back from their columns, the source as the check wants it,
// and the digest of its compact text the one it is kept under.
std::optional<std::string> kept_source_problem(std::string_view digest, const std::string& held) {
  // The held text has its records in columns, while the digest was made over the whole source. So
  // it is unpacked, put to the check, written compactly and digested again. A failure to write or
  // digest is reported as damage, the same as a digest that differs.
  auto whole = whole_value(held);
  if (!whole) return whole.error();
  if (auto checked = verify_retained_ageing_source(&*whole); !checked) return checked.error();
  auto text = json::to_compact_text(*whole);
  auto made = text ? core::source_sha256_hex(*text) : Result<std::string>(fail(std::string(source_damaged_message)));
  if (!made || *made != digest) return std::string(source_damaged_message);
  return std::nullopt;
}

// Base64 text of a list of whole numbers 0 to 255, or none.
std::optional<std::string> base64_of_byte_list(const json::Array& list) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.size());
  for (const json::Value& b : list) {
    const std::uint64_t* u = b.as_unsigned();
    // One item that is not a whole number up to 255 refuses the entire list, so nothing is cut
    // down to fit a byte.
    if (u == nullptr || *u > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*u));
  }
  return platform::encode_base64(std::span(bytes.data(), bytes.size()));
}

// A paper's outline made into its parts: each sound source where a source
// stands, and each payments file, kept once and referred to. Sources come
// from the paper's tables (a paper saved in this form), whole where they
// stand (one saved before), or, for the page, as the markers of sources this
// program holds for it (a marker anywhere else refused).
class PartsMaker {
 public:
  // Keeps a reference to the text and a plain pointer to the page's paper, so both must outlive
  // this object. A null `page` means the paper is not from the page, and markers then have no
  // special meaning.
  PartsMaker(const TradePaperText& text, const HeldPaper* page) : text_(text), page_(page) {}

  Result<TradePaperParts> make(json::Value outline) && {
    if (json::Object* top = outline.as_object()) {
      // The page sends no tables: anything under their names is dropped.
      sources_table_ = take(*top, retained_sources_member);
      files_table_ = take(*top, retained_files_member);
      // Without the tables, a digest reference sent by the page finds no entry and is left
      // standing, so the page can bring in sources only as markers or whole.
      if (page_ != nullptr) sources_table_ = files_table_ = json::Value();
      if (json::Object* table = sources_table_.as_object()) {
        // Entries written as values can have `bytes` of their own, which must be real again before
        // the entry is turned into text and digested.
        for (auto& [digest, entry] : *table) LEDVIK_TRY_VOID(restore_bytes(entry, text_));
      }
    }
    const auto elsewhere = [&](std::string_view name, json::Value& at) -> Result<void> {
      // The walk hands over the value and not its parent, so restore_bytes() could not tell that
      // the value itself is named `bytes`; that case is handled here. Markers are looked for after
      // restoring, so the restored content is searched as well.
      LEDVIK_TRY_VOID(name == "bytes" ? restore_member(at, text_) : restore_bytes(at, text_));
      return page_ != nullptr ? no_marker_in(at) : ok();
    };
    LEDVIK_TRY_VOID(walk_source_places(outline, [&](json::Value& at) { return source(at); }, elsewhere));
    // Comes after the walk, so the marker search sees `sourceBytes` as the page sent it. Done
    // earlier, a marker there would already have been replaced by a reference to a file.
    payments(outline);
    if (json::Value* history = find_member(outline, "history"); history != nullptr && history->is_array()) {
      for (json::Value& entry : *history->as_array()) payments(entry);
    }
    parts_.paper = std::move(outline);
    return std::move(parts_);
  }

 private:
  // Takes the table out of the outline, so that it is neither walked as part of the paper nor left
  // in the paper that make() returns.
  static json::Value take(json::Object& top, std::string_view name) {
    const auto found = top.find(std::string(name));
    if (found == top.end()) return json::Value();
    json::Value taken = std::move(found->second);
    top.erase(found);
    return taken;
  }

  void keep(std::string digest, std::shared_ptr<const std::string> held, std::optional<std::string> problem) {
    // The first text kept under a digest stands; a later one for the same digest is dropped
    // together with its problem.
    parts_.sources.try_emplace(std::move(digest), KeptSource{std::move(held), std::move(problem)});
  }

  Result<void> source(json::Value& v) {
    if (const std::string* digest = retained_reference(v)) {
      // A source used in several places is looked up and checked once; each further reference to
      // it stays as it is.
      if (parts_.sources.contains(*digest)) return ok();
      json::Value* entry = find_member(sources_table_, *digest);
      if (entry == nullptr) return ok();  // refers to nothing kept: the check refuses it
      // Kept as its compact text (or, written by hand, as the value itself).
      std::string held;
      if (const std::string* text = entry->as_text()) {
        held = *text;
      } else {
        LEDVIK_TRY(held, json::to_compact_text(*entry));
      }
      *entry = json::Value();
      // The very text this window holds under its marker was checked when it was taken.
      const std::shared_ptr<const std::string> known =
          HeldSources::instance().text_of(std::string(held_marker_prefix) + *digest);
      // The full texts are compared, not only the marker, so a table entry that differs from the
      // held text still goes through the check. When they are equal the held string is shared,
      // which saves both the check and a second copy.
      if (known != nullptr && *known == held) {
        keep(*digest, known, std::nullopt);
        return ok();
      }
      std::optional<std::string> problem = kept_source_problem(*digest, held);
      // A source with a problem is kept too, with the reason beside it, so the paper's parts can
      // still be made; paper_for_page() leaves such a source out.
      keep(*digest, std::make_shared<const std::string>(std::move(held)), std::move(problem));
      return ok();
    }
    // The real bytes are needed before the marker test, the check and the digest below, all of
    // which read them from the value.
    LEDVIK_TRY_VOID(restore_bytes(v, text_));
    const json::Value* bytes = v.find("bytes");
    if (bytes == nullptr) return ok();
    const std::string* marker = bytes->as_text();
    if (page_ != nullptr && marker != nullptr && is_marker(*marker)) {
      const std::string held = *marker;
      // Asks for this page's paper by name, so a marker held only for another paper is refused
      // even though its text is in memory. The text found is shared, not copied.
      const auto [found, text] = HeldSources::instance().find(*page_, held);
      if (found == HeldSources::Found::other_paper) return fail(std::string(held_source_other_paper_message));
      if (text == nullptr) return fail(std::string(held_source_let_go_message));
      const std::string digest = held.substr(held_marker_prefix.size());
      keep(digest, text, std::nullopt);
      v = reference_to(digest);
      return ok();
    }
    // A source written whole: kept when sound, else left for the check to refuse.
    if (!verify_retained_ageing_source(&v)) return ok();
    Collected collected;
    // Moves the value out and refills it with the reference below. The digest is the marker
    // without its prefix, so the same source gets the same key whether it comes whole or as a
    // marker.
    LEDVIK_TRY(json::Value shown, held_form(std::move(v), collected));
    auto& [held_marker, held] = collected.front();
    const std::string digest = held_marker.substr(held_marker_prefix.size());
    keep(digest, std::make_shared<const std::string>(std::move(held)), std::nullopt);
    v = reference_to(digest);
    return ok();
  }

  // The payments file's bytes of a paper or history entry kept once, by the digest of their base64 text.
  void payments(json::Value& paper) {
    json::Value* liabilities = find_member(paper, "liabilities");
    json::Value* bytes = liabilities != nullptr ? find_member(*liabilities, "sourceBytes") : nullptr;
    if (bytes == nullptr) return;
    // Already a reference: its file is copied from the table once. If the table has no text for
    // it, the reference is left and no file is added.
    if (const std::string* digest = retained_reference(*bytes)) {
      if (parts_.files.contains(*digest)) return;
      json::Value* kept = find_member(files_table_, *digest);
      const std::string* base64 = kept != nullptr ? kept->as_text() : nullptr;
      if (base64 != nullptr) parts_.files.emplace(*digest, *base64);
      return;
    }
    // Text and byte list lead to the same base64, so [77,97,110] and "TWFu" are kept as one file
    // under one digest. Empty bytes, or a list with an item that is no byte, stay in the paper as
    // they are.
    std::optional<std::string> base64;
    if (const std::string* text = bytes->as_text()) {
      if (!text->empty()) base64 = *text;
    } else if (const json::Array* list = bytes->as_array()) {
      if (!list->empty()) base64 = base64_of_byte_list(*list);
    }
    if (!base64) return;
    auto digest = core::source_sha256_hex(*base64);
    if (!digest) return;
    *bytes = reference_to(*digest);
    parts_.files.try_emplace(std::move(digest).value(), std::move(*base64));
  }

  const TradePaperText& text_;
  const HeldPaper* page_;
  json::Value sources_table_;
  json::Value files_table_;
  TradePaperParts parts_;
};

// A held source as the page gets it: its `bytes` its marker.
Result<std::string> shown_text(const std::string& marker, const std::string& held) {
  // Only `bytes` is changed; the records stay in columns, so the page receives the packed form.
  LEDVIK_TRY(json::Value source, json::read_strict_json_value(held));
  if (json::Object* members = source.as_object()) members->insert_or_assign("bytes", json::Value(marker));
  return json::to_compact_text(source);
}

}  // namespace

Result<TradePaperParts> paper_parts(TradePaperText text) {
  // The outline is moved out first because it is changed while the rest of `text` is still read
  // for the bytes.
  json::Value outline = std::move(text.outline);
  return PartsMaker(text, nullptr).make(std::move(outline));
}

Result<TradePaperParts> paper_parts_from_page(const HeldPaper& paper, std::string_view text) {
  // The arguments were read strictly with the call, so the text reads.
  LEDVIK_TRY(TradePaperText read, read_trade_paper_text(std::string(text)));
  json::Value outline = std::move(read.outline);
  return PartsMaker(read, &paper).make(std::move(outline));
}

Result<std::string> paper_for_page(const HeldPaper& held, TradePaperParts parts, ReadBack how) {
  json::Value paper = std::move(parts.paper);
  const auto shown_marker = [&](const std::string& digest) { return std::string(held_marker_prefix) + digest; };
  LEDVIK_TRY_VOID(walk_source_places(
      paper,
      [&](json::Value& at) -> Result<void> {
        const std::string* digest = retained_reference(at);
        if (digest == nullptr) return ok();
        const auto kept = parts.sources.find(*digest);
        // A reference with no kept source, or one whose source has a problem, stays a reference; a
        // marker for it would name something this window does not hold.
        if (kept == parts.sources.end() || kept->second.problem) return ok();
        // The place in the paper gets only {"bytes": marker}. The source itself goes once into
        // `sources` under the same marker, however many places use it.
        json::Object alone;
        alone.emplace("bytes", json::Value(shown_marker(*digest)));
        at = json::Value(std::move(alone));
        return ok();
      },
      [](std::string_view, json::Value&) -> Result<void> { return ok(); }));
  // The payments files' bytes where they stand, as base64 text.
  const auto payments = [&](json::Value& v) {
    json::Value* liabilities = find_member(v, "liabilities");
    json::Value* bytes = liabilities != nullptr ? find_member(*liabilities, "sourceBytes") : nullptr;
    const std::string* digest = bytes != nullptr ? retained_reference(*bytes) : nullptr;
    // Without a digest or a kept file the value is left unchanged, so a reference to an absent
    // file remains visible in the paper.
    const auto file = digest != nullptr ? parts.files.find(*digest) : parts.files.end();
    if (file != parts.files.end()) *bytes = json::Value(file->second);
  };
  payments(paper);
  if (json::Value* history = find_member(paper, "history"); history != nullptr && history->is_array()) {
    for (json::Value& entry : *history->as_array()) payments(entry);
  }
  std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> sources;
  std::string shown = "{";
  for (const auto& [digest, kept] : parts.sources) {
    if (kept.problem) continue;
    const std::string marker = shown_marker(digest);
    LEDVIK_TRY(std::string text, shown_text(marker, *kept.held));
    if (shown.size() > 1) shown += ',';
    // The source is already compact JSON and is pasted in as it is, without being parsed into the
    // answer again.
    shown += "\"" + marker + "\":" + text;
    sources.emplace_back(marker, kept.held);
  }
  shown += "}";
  // Called once every source has been turned into text, so a failure in the loop leaves the
  // earlier references untouched. From here on the markers in the answer resolve for this paper,
  // and paper_parts_from_page() must be given the same `HeldPaper` to find them.
  HeldSources::instance().hold_read_back(held, std::move(sources), how);
  LEDVIK_TRY(std::string text, json::to_compact_text(paper));
  // Two members without the surrounding braces, so the caller has to place them inside an object.
  return "\"paper\":" + text + ",\"sources\":" + shown;
}

}  // namespace ledvik::workpapers
