// The marker search over a stored document's text: a large text is searched
// in parts at once, and a marker or an escape is found wherever it stands,
// across the places where one part ends and the next begins too.
#include "engagement/stored_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

// Quotes around each marker, as a name or a text stands in JSON.
std::vector<std::string> quoted_markers() {
  std::vector<std::string> all;
  for (std::string_view key : core::signed_source_keys) all.push_back("\"" + std::string(key) + "\"");
  for (std::string_view prefix : core::signed_schema_prefixes) all.push_back("\"" + std::string(prefix) + "x\"");
  for (std::string_view key : core::legacy_alignment_keys) all.push_back("\"" + std::string(key) + "\"");
  all.push_back("\"v1-" + std::string(core::legacy_alignment_version_text) + "\"");
  all.push_back("\"caf\\u00e9\"");
  return all;
}

// A text of `size` bytes, made of names that hold the markers' shared bytes
// without being markers.
std::string plain_text(std::size_t size) {
  const std::string filler = "{\"assigned\":\"" + std::string(2000, 'x') + "\",\"legacyish\":\"designed\"},";
  std::string text;
  text.reserve(size + filler.size());
  while (text.size() < size) text += filler;
  text.resize(size);
  return text;
}

TEST(StoredListMarkers, TextsWithoutMarkersAreFreeOfThemAtEverySize) {
  for (const std::size_t size : {std::size_t{64}, std::size_t{4} << 20, (std::size_t{4} << 20) + 7}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(text_free_of_markers(plain_text(size)));
  }
}

// Each marker laid over the middle of a large text: wholly after it, wholly
// before it, split one byte either side of it, and with the bytes every marker
// of its kind shares beginning just before, at and just after it; and at the
// very start and end.
TEST(StoredListMarkers, AMarkerIsFoundWhereverItStandsInALargeText) {
  const std::size_t size = std::size_t{4} << 20;
  std::string text = plain_text(size);
  ASSERT_TRUE(text_free_of_markers(text));
  for (const std::string& marker : quoted_markers()) {
    SCOPED_TRACE(marker);
    std::size_t shared = std::string::npos;
    for (std::string_view bytes : {"igned", "egacy", "\\u"}) shared = std::min(shared, marker.find(bytes));
    ASSERT_NE(shared, std::string::npos);
    std::vector<std::size_t> places = {0, size - marker.size()};
    for (const std::size_t before : {std::size_t{0}, std::size_t{1}, marker.size() - 1, marker.size(),
                                     shared - 1, shared, shared + 1}) {
      places.push_back(size / 2 - before);
    }
    for (const std::size_t at : places) {
      SCOPED_TRACE(at);
      const std::string under = text.substr(at, marker.size());
      text.replace(at, marker.size(), marker);
      EXPECT_FALSE(text_free_of_markers(text));
      text.replace(at, marker.size(), under);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
