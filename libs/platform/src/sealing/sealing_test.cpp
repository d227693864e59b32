// Sealing: the strict base64 reader, the cost checks before any derivation,
// and a seal that opens only under its own key, nonce and bytes.

#include "ledvik/platform/sealing/sealing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Sealing, Base64IsReadStrictly) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  // The 5 bytes of "hello" are 40 bits, while 7 characters carry 42. The 2 spare bits must be
  // zero: '8' stands for 60 and leaves them clear, '9' stands for 61 and sets one.
  const Case cases[] = {
      {"", ""},           {"aGVsbG8=", "hello"}, {"aGk=", "hi"},   {"aGVsbG8", std::nullopt},
      {"aGVsbG9=", std::nullopt},  // stray bits in the last character
      {"aGVs bG8=", std::nullopt}, {"aGVsbG8=\n", std::nullopt}, {"aGVsbG8==", std::nullopt},
      {"aGVs-G8=", std::nullopt},  // the URL alphabet
      {"=", std::nullopt},
      // Bytes outside ASCII are no base64 characters (libsodium takes 0xFF as one).
      {"AAECAgBQcwQ\xff\xffoLDBA0ODw==", std::nullopt},
      {"aGVsbG8\xff", std::nullopt},
      {"aGVs\x80G8=", std::nullopt},
  };
  for (const Case& c : cases) {
    auto decoded = decode_base64(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
    if (c.bytes) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
      // Encoding back must give the same text, which shows that an accepted text is the one form
      // of its bytes.
      EXPECT_EQ(encode_base64(*decoded), c.text);
    }
  }
}

TEST(Sealing, CostsAreRefusedBeforeAnyDerivation) {
  struct Case {
    Argon2Costs costs;
    std::optional<std::string> argon2, stored;
  };
  // The two checks are judged separately on each row. 15 KiB falls just short of 8 for each of 2
  // lanes, while 72 is exactly 8 times 9, so that row is refused for its lane count alone. 262144,
  // 16 and 8 sit on the caps and pass; one more of each is refused.
  const Case cases[] = {
      {{65536, 3, 1}, std::nullopt, std::nullopt},
      {{262144, 16, 8}, std::nullopt, std::nullopt},
      {{7, 1, 1}, "memory cost is too small", std::nullopt},
      {{15, 1, 2}, "memory cost is too small", std::nullopt},
      {{8, 0, 1}, "time cost is too small", std::nullopt},
      {{8, 1, 0}, "not enough threads", std::nullopt},
      {{262145, 1, 1}, std::nullopt, "memory cost is too large"},
      {{4294967295u, 1, 1}, std::nullopt, "memory cost is too large"},
      {{8, 17, 1}, std::nullopt, "time cost is too large"},
      {{72, 1, 9}, std::nullopt, "too many threads"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(argon2_cost_refusal(c.costs), c.argon2) << c.costs.m_cost_kib;
    EXPECT_EQ(stored_cost_refusal(c.costs), c.stored) << c.costs.m_cost_kib;
  }
  // The salt is long enough, so the zero time cost is the only reason to refuse.
  auto refused = derive_sealing_key("pass", bytes_of("sixteen byte sal"), {8, 0, 1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, KeyFailureKind::Parameters);
  // These costs pass the check, so the refusal comes from libargon2, whose shortest salt is 8
  // bytes.
  auto short_salt = derive_sealing_key("pass", bytes_of("four"), {8, 1, 1});
  ASSERT_FALSE(short_salt);
  EXPECT_EQ(short_salt.error().kind, KeyFailureKind::Derivation);
  EXPECT_EQ(short_salt.error().reason, "salt is too short");
}

TEST(Sealing, ASealOpensOnlyUnderItsKeyAndNonce) {
  const std::vector<std::uint8_t> salt = bytes_of("sixteen byte sal");
  auto key = derive_sealing_key("right horse", salt, {8, 1, 1});
  // The trailing space counts: a passphrase is used as given, without trimming, and gives a
  // different key.
  auto other = derive_sealing_key("right horse ", salt, {8, 1, 1});
  ASSERT_TRUE(key);
  ASSERT_TRUE(other);
  EXPECT_NE(std::vector<std::uint8_t>(key->bytes().begin(), key->bytes().end()),
            std::vector<std::uint8_t>(other->bytes().begin(), other->bytes().end()));
  std::array<std::uint8_t, sealing_nonce_size> nonce{};
  nonce.fill(9);
  const std::string plain = "mapping vault";
  std::vector<std::uint8_t> buffer = bytes_of(plain);
  buffer.resize(plain.size() + sealing_tag_size);
  // 13 plain bytes and a 16-byte tag fill the 29-byte buffer exactly.
  ASSERT_EQ(seal_in_place(buffer, plain.size(), nonce, *key), plain.size() + sealing_tag_size);
  // Claims 14 plain bytes, which leaves 15 for the tag. The size check refuses before anything is
  // encrypted, so buffer still holds the first seal for the steps below.
  EXPECT_EQ(seal_in_place(buffer, buffer.size() - 15, nonce, *key), std::nullopt);  // no room for the tag

  std::vector<std::uint8_t> copy = buffer;
  EXPECT_EQ(open_in_place(copy, nonce, *other), std::nullopt);
  // Each try starts from the intact seal, because a failed open may have changed the copy and
  // would spoil the next result.
  copy = buffer;
  // One flipped bit in the ciphertext is enough for the tag not to match.
  copy[2] ^= 1;
  EXPECT_EQ(open_in_place(copy, nonce, *key), std::nullopt);
  copy = buffer;
  auto other_nonce = nonce;
  other_nonce[0] = 1;
  EXPECT_EQ(open_in_place(copy, other_nonce, *key), std::nullopt);
  // One byte shorter than a tag, so this is refused before any decryption.
  copy.assign(buffer.begin(), buffer.begin() + 15);
  EXPECT_EQ(open_in_place(copy, nonce, *key), std::nullopt);
  copy = buffer;
  ASSERT_EQ(open_in_place(copy, nonce, *key), plain.size());
  // open_in_place does not shrink the buffer; the returned size says how much of its front is
  // plain text.
  EXPECT_EQ(std::string(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(plain.size())), plain);

  // Comes last, since the opens above need the key.
  key->wipe();
  for (std::uint8_t b : key->bytes()) EXPECT_EQ(b, 0);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
