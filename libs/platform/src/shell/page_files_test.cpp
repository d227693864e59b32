// Answers to the window's file requests: the look-up order of a page that
// answers every path, and the policy of its HTML answers.

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

// The variable size serves twice: it goes in as the capacity of out and comes back as the number
// of bytes written, so the resize must follow the encoder call. A failed encode is recorded by
// EXPECT_TRUE but doesn't stop the helper.
std::vector<unsigned char> compress(const std::string& raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size, out.data()));
  out.resize(size);
  return out;
}

class PageFiles : public ::testing::Test {
 protected:
  // Positions here are the body numbers used by the entries and test cases. The last item needs
  // its explicit length of 8, because its first byte is zero and a plain literal would give an
  // empty string.
  const std::vector<std::string> raw = {"<html>page</html>", "<html>guide</html>", "<html>help</html>",
                                        "console.log(1)", std::string("\x00\x01woff2\xff", 8)};
  std::vector<std::vector<unsigned char>> packed = [this] {
    std::vector<std::vector<unsigned char>> out;
    for (const auto& r : raw) out.push_back(compress(r));
    return out;
  }();
  // Each blob points into packed and doesn't own its bytes. Members initialise in declaration
  // order, so raw, packed and blobs must stay in this sequence, and packed must not change
  // afterwards.
  std::vector<AssetBlob> blobs = [this] {
    std::vector<AssetBlob> out;
    for (std::size_t i = 0; i < raw.size(); ++i) out.push_back({packed[i].data(), packed[i].size(), raw[i].size()});
    return out;
  }();
  // The number is an index into blobs, not the entry's own position: "/index.html" comes last but
  // uses blob 0.
  std::vector<AssetEntry> entries = {
      {"/assets/index-x.js", "text/javascript", 3},
      {"/fonts/a b.woff2", "font/woff2", 4},
      {"/guide.html", "text/html", 1},
      {"/help/index.html", "text/html", 2},
      {"/index.html", "text/html", 0},
  };
  AssetTable table{entries, blobs};

  // The result holds a pointer to the fixture's table, so it must not outlive the fixture.
  AppConfig config(PageLookup lookup) {
    AppConfig c;
    c.window.page = "index.html";
    c.assets = &table;
    c.page_lookup = lookup;
    c.content_security_policy = "default-src 'self'; script-src 'self'; connect-src 'self'";
    c.script_hashes = {"'sha256-abc='"};
    return c;
  }
};

TEST_F(PageFiles, EveryPathFindsAFileOrThePage) {
  const AppConfig c = config(PageLookup::PageFallback);
  struct Case {
    const char* target;
    std::size_t body;
  };
  // "/guide" reaches guide.html and "/help" reaches help/index.html, while "/settings" matches no
  // file and gets body 0. Queries and fragments are ignored, and "%20" matches the space in the
  // stored path.
  const Case cases[] = {
      {"/", 0},          {"/index.html", 0},    {"/settings", 0},         {"/settings/", 0},
      {"/guide", 1},     {"/guide/", 1},        {"/guide.html?x=1", 1},   {"/help", 2},
      {"/help/", 2},     {"/assets/index-x.js", 3}, {"/fonts/a%20b.woff2", 4}, {"/fonts/a%20b.woff2#f", 4},
      {"/assets/other.js", 0},
  };
  for (const auto& c_ : cases) {
    PageFileAnswer answer = answer_page_file(c, c_.target);
    EXPECT_EQ(answer.status, 200) << c_.target;
    EXPECT_EQ(answer.body, raw[c_.body]) << c_.target;
  }
  // A cut-off percent escape is rejected even with the fallback on.
  EXPECT_EQ(answer_page_file(c, "/fonts/a%2").status, 400);
}

// "/" still yields the page here, but "/guide" is not extended to "/guide.html".
TEST_F(PageFiles, ExactLookupAnswersMissingFilesWithNotFound) {
  const AppConfig c = config(PageLookup::Exact);
  EXPECT_EQ(answer_page_file(c, "/").body, raw[0]);
  EXPECT_EQ(answer_page_file(c, "/settings").status, 404);
  EXPECT_EQ(answer_page_file(c, "/guide").status, 404);
}

TEST_F(PageFiles, OnlyHtmlAnswersCarryTheScriptHashes) {
  const AppConfig c = config(PageLookup::PageFallback);
  // "/settings" falls back to the HTML page, so the hash joins the end of its script-src list.
  EXPECT_EQ(answer_page_file(c, "/settings").content_security_policy,
            "default-src 'self'; script-src 'self' 'sha256-abc='; connect-src 'self'");
  EXPECT_EQ(answer_page_file(c, "/assets/index-x.js").content_security_policy, c.content_security_policy);
}

TEST(ScriptSources, AddedToTheScriptDirectiveOrAsOne) {
  const std::vector<std::string> hashes = {"'sha256-a'", "'sha256-b'"};
  struct Case {
    const char* policy;
    const char* expected;
  };
  // Sources go after the last existing one, leaving the space before the semicolon intact.
  // script-src-elem doesn't count as script-src, so a new directive is appended; an empty policy
  // gets no leading separator.
  const Case cases[] = {
      {"script-src 'self'", "script-src 'self' 'sha256-a' 'sha256-b'"},
      {"default-src 'self'; script-src 'self' ; img-src data:",
       "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b' ; img-src data:"},
      {"default-src 'self'; script-src-elem 'none'",
       "default-src 'self'; script-src-elem 'none'; script-src 'sha256-a' 'sha256-b'"},
      {"", "script-src 'sha256-a' 'sha256-b'"},
  };
  for (const auto& c : cases) EXPECT_EQ(policy_with_script_sources(c.policy, hashes), c.expected) << c.policy;
}

TEST(ScriptSources, HashOfEachScriptInTheTable) {
  // SHA-256 of "console.log(1)", base64.
  const std::string script = "console.log(1)";
  auto z = compress(script);
  // The blob and the table's spans refer to these locals, which must live until the hashes are
  // computed.
  const AssetBlob blob{z.data(), z.size(), script.size()};
  const AssetEntry entry{"/assets/index-x.js", "text/javascript", 0};
  const AssetTable table{std::span(&entry, 1), std::span(&blob, 1)};
  auto sources = script_hash_sources(table);
  ASSERT_TRUE(sources) << sources.error();
  // Stops the test before front() could run on an empty list.
  ASSERT_EQ(sources->size(), 1u);
  EXPECT_EQ(sources->front(), "'sha256-" "CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M=" "'");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
