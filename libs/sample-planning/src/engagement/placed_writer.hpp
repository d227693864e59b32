#pragma once
// Writing a stored document's value with some of its places filled from
// elsewhere: the value is written as the text writer would write it, except
// that each value `place` claims (returning true) is written by `place`
// itself instead. The stored writers use it to lay out a small value (the
// document without its long lists) and write each long list's elements into
// the place that layout gives it, never holding the whole document as one
// value.
//
//   json::TextWriter out(json::TextStyle::Compact);
//   write_placed(out, document, [&](const json::Value& v) {
//     if (&v != rows_place) return false;
//     ... write the rows into out ...
//     return true;
//   });

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planning::engagement {

template <class Out, class Place>
void write_placed(Out& out, const json::Value& value, const Place& place) {
  if (place(value)) return;
  if (const json::Object* object = value.as_object()) {
    out.begin_object();
    for (const auto& [key, member] : *object) {
      out.key(key);
      write_placed(out, member, place);
    }
    out.end_object();
  } else if (const json::Array* array = value.as_array()) {
    out.begin_array();
    for (const json::Value& element : *array) write_placed(out, element, place);
    out.end_array();
  } else {
    out.value(value);
  }
}

}  // namespace ledvik::sample_planning::engagement
