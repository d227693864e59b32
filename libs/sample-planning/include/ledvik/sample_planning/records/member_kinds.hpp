#pragma once
// A member kind of the import records beside the record toolkit's own: an
// object keyed by the words of an enumeration and written in the
// enumeration's declared order (a row's dates go transaction, posting,
// document), where the toolkit's word maps write the words in byte order.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

template <class E, std::size_t N, class C>
struct DeclaredOrderMapCodec {
  using type = std::map<E, typename C::type>;
  records::WordCodec<E, N> keys;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a map"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(records::invalid_type(v, expected()));
    type out;
    for (const auto* member : records::members_in_document_order(*object)) {
      auto key = keys.match(member->first, member->second.key_end);
      if (!key) return fail(std::move(key).error());
      auto r = element.read(member->second);
      if (!r) return fail(std::move(r).error());
      out.insert_or_assign(*key, std::move(r).value());
    }
    return out;
  }
  template <class Out>
  void write(Out& out, const type& map) const {
    out.begin_object();
    for (const auto& [key, value] : map) {
      out.key(keys.names[static_cast<std::size_t>(key)]);
      element.write(out, value);
    }
    out.end_object();
  }
  [[nodiscard]] json::Value to_value(const type& map) const {
    json::Object object;
    for (const auto& [key, value] : map) {
      object.emplace(std::string(keys.names[static_cast<std::size_t>(key)]),
                     element.to_value(value));
    }
    return json::Value(std::move(object));
  }
};
template <class E, std::size_t N, class C>
constexpr DeclaredOrderMapCodec<E, N, C> declared_order_map(records::WordCodec<E, N> keys,
                                                            C element) {
  return {keys, element};
}

}  // namespace ledvik::sample_planning
