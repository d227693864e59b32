// The passphrase vault through the real dispatcher: sealing, the form of the
// sealed file, and every refusal of opening in the order it is checked.

#include "vault/vault.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "commands/passphrase_argument.hpp"
#include "commands/scrubber_test_support.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace ledvik::data_scrubber {
namespace {
namespace LEDVIK_UNITY_ID {

using test_support::call;
using test_support::quoted;
using test_support::refusal;
using test_support::reply_text;

// Builds the arguments as the JSON text a command receives, for the case that drives the argument
// reader directly.
std::string seal_args(const std::string& passphrase, const std::string& plaintext) {
  return "{\"passphrase\":" + quoted(passphrase) + ",\"plaintext\":" + quoted(plaintext) + "}";
}

// A file sealed with the least costs, so each case derives quickly.
std::string cheap_seal(const std::string& passphrase, const std::string& plaintext) {
  // 8 KiB, one pass and one lane sit on the lower edge: the cost cases below show 7 KiB, zero
  // passes and zero lanes each refused.
  auto sealed = vault_seal_with_costs(passphrase, plaintext, 8, 1, 1);
  EXPECT_TRUE(sealed) << (sealed ? "" : sealed.error());
  return sealed ? *sealed : std::string();
}

// A text that does not parse marks the test as failed and yields a default record, so callers can
// go on without checking. That record has empty salt, nonce and ciphertext.
VaultFile read_vault(const std::string& text) {
  auto file = records::read_record_from_text<VaultFile>(text);
  EXPECT_TRUE(file);
  return file ? *file : VaultFile{};
}

// Writes through the same schema as the vault code, so a record changed by a test comes out in the
// form sealing would give it.
std::string written(const VaultFile& file) {
  auto text = records::to_pretty_text(file);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

// Damages a file at the level of its values: the text is parsed, one change is applied and the
// record is written again. The result is still well-formed JSON with each member present once, so
// a refusal comes from the changed value. Faults in the JSON itself need replaced() instead.
std::string changed(const std::string& text, const std::function<void(VaultFile&)>& change) {
  VaultFile file = read_vault(text);
  change(file);
  return written(file);
}

// Edits the first match only. A missing match fails the test, since an unchanged file would
// otherwise pass for a damaged one and make the case meaningless.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Sealed by hand with the platform's cipher, for plaintexts the command
// cannot be given (bytes that are not UTF-8).
std::string sealed_bytes(const std::string& passphrase, const std::string& plain) {
  // Salt and nonce are constants, so the same passphrase and bytes give the same file on each run.
  const std::vector<std::uint8_t> salt(16, 3);
  std::array<std::uint8_t, 24> nonce{};
  nonce.fill(5);
  auto key = platform::derive_sealing_key(passphrase, salt, {8, 1, 1});
  EXPECT_TRUE(key);
  std::vector<std::uint8_t> buffer(plain.begin(), plain.end());
  // Sixteen bytes more than the plaintext, for the tag that the cipher puts at the end.
  buffer.resize(plain.size() + 16);
  EXPECT_TRUE(platform::seal_in_place(buffer, plain.size(), nonce, *key));
  VaultFile file;
  // The costs must repeat those given to the derivation above, because opening derives its key
  // from what the file names. p_cost is not set here, as the record's default of 1 already
  // matches.
  file.m_cost_kib = 8;
  file.t_cost = 1;
  file.salt_b64 = platform::encode_base64(salt);
  file.nonce_b64 = platform::encode_base64(nonce);
  file.ciphertext_b64 = platform::encode_base64(buffer);
  return written(file);
}

// Seals one text twice under one passphrase. Salt and nonce are drawn anew for each call, so the
// key and the ciphertext differ too, yet each file carries what is needed to open it.
TEST(ScrubberVault, TwoSealsDifferAndBothOpenInTheFilesForm) {
  const std::string plain = "{\n  \"entries\": [\"Acme (Pty) Ltd\", \"Ms Nomsa Dlamini\"]\n}";
  const std::string first = test_support::sealed_text("correct horse battery", plain);
  const std::string second = test_support::sealed_text("correct horse battery", plain);
  const VaultFile a = read_vault(first);
  const VaultFile b = read_vault(second);
  EXPECT_NE(a.salt_b64, b.salt_b64);
  EXPECT_NE(a.nonce_b64, b.nonce_b64);
  EXPECT_NE(a.ciphertext_b64, b.ciphertext_b64);
  // Base64 turns each 3 bytes, or a last part of them, into 4 characters: a 16-byte salt takes 6
  // groups and 24 characters, a 24-byte nonce 8 groups and 32 characters.
  EXPECT_EQ(a.salt_b64.size(), 24u);
  EXPECT_EQ(a.nonce_b64.size(), 32u);
  EXPECT_EQ(platform::decode_base64(a.ciphertext_b64)->size(), plain.size() + 16);
  // The members in their order, two spaces in, no line break at the end.
  const std::string head =
      "{\n  \"format\": \"ledvik-vault\",\n  \"version\": 1,\n  \"kdf\": \"argon2id\",\n  \"m_cost_kib\": 65536,\n"
      "  \"t_cost\": 3,\n  \"p_cost\": 1,\n  \"salt_b64\": \"" +
      a.salt_b64 + "\",\n  \"nonce_b64\": \"" + a.nonce_b64 + "\",\n  \"ciphertext_b64\": \"" + a.ciphertext_b64 +
      "\"\n}";
  // Compares the whole text, so a change of member order, indent, default cost or final line break
  // in the written file fails here.
  EXPECT_EQ(first, head);
  EXPECT_EQ(test_support::opened_text("correct horse battery", first), plain);
  EXPECT_EQ(test_support::opened_text("correct horse battery", second), plain);
}

// An empty text is allowed and an empty passphrase is not; the two halves of this test keep those
// rules apart.
TEST(ScrubberVault, AnEmptyPlaintextSealsToTheTagAlone) {
  const std::string sealed = test_support::sealed_text("pass phrase", "");
  EXPECT_EQ(platform::decode_base64(read_vault(sealed).ciphertext_b64)->size(), 16u);
  const test_support::Answer opened = test_support::open("pass phrase", sealed);
  // The flag is checked as well as the bytes, since an empty result alone would not tell a
  // successful opening from a refusal.
  EXPECT_TRUE(opened.ok) << opened.json;
  EXPECT_EQ(opened.bytes, "");
  const test_support::Answer unsealed = test_support::seal("", "x");
  EXPECT_FALSE(unsealed.ok);
  EXPECT_EQ(test_support::text_of(unsealed), "Passphrase must not be empty.");
}

// The page sends the text to seal as raw UTF-8 bytes (in pieces, for a large
// vault) and gets the sealed file's text back as raw bytes to write.
TEST(ScrubberVault, TheTextToSealTravelsAsBytesBothWays) {
  // The loop adds whole entries until the text reaches 6 MiB (6,291,456 bytes), so it ends
  // somewhat above that size. The entries mix characters of one, two and three bytes, which lets a
  // piece boundary fall inside a character.
  std::string plain = "{\n  \"entries\": [";
  while (plain.size() < (6u << 20)) plain += "\n    \"M\u00e9lanie Botha \xe2\x80\x94 8001015009087\",";
  // The last entry has no comma after it, so the array closes as valid JSON; its single character
  // takes four bytes.
  plain += "\n    \"\xf0\x9f\x98\x80\"\n  ]\n}";
  const test_support::Answer sealed = test_support::seal("pass phrase", plain);
  ASSERT_TRUE(sealed.ok) << sealed.json;
  EXPECT_TRUE(sealed.bytes.starts_with("{\n  \"format\": \"ledvik-vault\",")) << sealed.bytes.substr(0, 40);
  EXPECT_EQ(platform::decode_base64(read_vault(sealed.bytes).ciphertext_b64)->size(), plain.size() + 16);
  EXPECT_EQ(test_support::opened_text("pass phrase", sealed.bytes), plain);
  // Bytes that are no UTF-8 text are refused, not sealed.
  for (const std::string& bad : {std::string("caf\xe9"), std::string("\xc3"), std::string("a\xed\xa0\x80" "b")}) {
    // The three inputs are a lead byte with nothing after it, a two-byte sequence cut short, and
    // an encoded surrogate, which UTF-8 forbids. vault_seal itself would encrypt such bytes, so
    // the refusal has to come from the command around it.
    const test_support::Answer refused = test_support::seal("pass phrase", bad);
    EXPECT_FALSE(refused.ok) << bad;
    EXPECT_EQ(test_support::text_of(refused), "The text to seal is not UTF-8.") << bad;
    EXPECT_TRUE(refused.bytes.empty());
  }
}

// Checks both sides of the limits: files with costs other than the defaults open with the costs
// they name, and costs outside the limits are refused with the text that names the bad one.
TEST(ScrubberVault, StoredCostsAreHonouredUpToTheCaps) {
  auto sealed = vault_seal_with_costs("pass phrase", "mapping", 32768, 3, 1);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_NE(sealed->find("\"m_cost_kib\": 32768"), std::string::npos);
  EXPECT_EQ(test_support::opened_text("pass phrase", *sealed), "mapping");
  const std::string cheap = cheap_seal("pass phrase", "mapping");
  EXPECT_EQ(test_support::opened_text("pass phrase", cheap), "mapping");

  // Refused as parameters before any derivation: nothing near terabytes or
  // hours is ever asked of Argon2.
  struct Case {
    // The three costs written into the file, then the complete refusal expected for them.
    std::uint32_t m, t, p;
    std::string text;
  };
  // 262145 KiB and 17 passes are already too much, beside the largest 32-bit values. Argon2 needs
  // at least 8 KiB for each lane, so 8 KiB with two lanes is as much too small as 7 KiB with one.
  const std::vector<Case> cases = {
      {4294967295u, 3, 1, "KDF params: memory cost is too large"},
      {262145, 3, 1, "KDF params: memory cost is too large"},
      {65536, 4294967295u, 1, "KDF params: time cost is too large"},
      {65536, 17, 1, "KDF params: time cost is too large"},
      {65536, 3, 4294967295u, "KDF params: too many threads"},
      {7, 1, 1, "KDF params: memory cost is too small"},
      {8, 1, 2, "KDF params: memory cost is too small"},
      {8, 0, 1, "KDF params: time cost is too small"},
      {8, 1, 0, "KDF params: not enough threads"},
  };
  // Each file keeps the good salt, nonce and ciphertext of the cheap vault, so the costs are its
  // only fault.
  for (const Case& c : cases) {
    const std::string file = changed(cheap, [&](VaultFile& v) {
      v.m_cost_kib = c.m;
      v.t_cost = c.t;
      v.p_cost = c.p;
    });
    EXPECT_EQ(test_support::open_refusal("pass phrase", file), c.text) << c.m << " " << c.t << " " << c.p;
  }
  // Sealing does not ask stored_cost_refusal. The same words arise here from the failed
  // derivation, to which key_failure_text adds the prefix.
  EXPECT_EQ(vault_seal_with_costs("pass phrase", "x", 8, 0, 1).error(), "KDF params: time cost is too small");
}

// Each row has one fault, or two where the order of the checks is the point, and expects the exact
// text. The accepted variations at the end show that the reader is not stricter than it needs to
// be.
TEST(ScrubberVault, OpeningRefusesEachFaultWithItsText) {
  const std::string pass = "Correct Horse";
  const std::string good = cheap_seal(pass, "the mapping");
  const VaultFile file = read_vault(good);
  const std::string wrong = "Incorrect passphrase or corrupted vault.";
  const std::string invalid = "This file is not a valid vault file.";
  const std::string unsupported = "Unsupported vault format.";
  // One character of the ciphertext changed, the text still base64.
  std::string altered = file.ciphertext_b64;
  // The choice between two letters makes sure the character really changes: an 'A' becomes 'B' and
  // anything else becomes 'A'.
  altered[2] = altered[2] == 'A' ? 'B' : 'A';
  // One byte short of the 16-byte tag, so there is not even a whole tag to check.
  const std::string truncated = platform::encode_base64(std::vector<std::uint8_t>(15, 1));

  // The name only labels a failing row; the passphrase and vault go to the opening, and text is
  // the refusal expected.
  struct Case {
    std::string name, passphrase, vault, text;
  };
  // Rows made by changed() reach the checks after parsing, while those made by replaced() hold
  // what the writer cannot produce, such as a missing or doubled member. 4294967296 is one above
  // the largest 32-bit value, so it fails in the reader and never gets to the cost caps. The
  // nonces of 23 and 25 bytes are good base64 and pass decoding, to be caught later by their
  // length.
  const std::vector<Case> cases = {
      {"altered ciphertext", pass, changed(good, [&](VaultFile& v) { v.ciphertext_b64 = altered; }), wrong},
      {"ciphertext shorter than the tag", pass, changed(good, [&](VaultFile& v) { v.ciphertext_b64 = truncated; }),
       wrong},
      {"passphrase in other case", "correct horse", good, wrong},
      {"passphrase with a trailing space", pass + " ", good, wrong},
      {"empty passphrase", "", good, wrong},
      {"altered nonce", pass,
       changed(good, [&](VaultFile& v) { v.nonce_b64 = platform::encode_base64(std::vector<std::uint8_t>(24, 1)); }),
       wrong},
      {"version 2", pass, changed(good, [](VaultFile& v) { v.version = 2; }), unsupported},
      {"format with a space", pass, changed(good, [](VaultFile& v) { v.format = "ledvik-vault "; }), unsupported},
      {"other derivation", pass, changed(good, [](VaultFile& v) { v.kdf = "argon2i"; }), unsupported},
      {"no p_cost", pass, replaced(good, "  \"p_cost\": 1,\n", ""), invalid},
      {"p_cost twice", pass, replaced(good, "  \"p_cost\": 1,\n", "  \"p_cost\": 1,\n  \"p_cost\": 1,\n"), invalid},
      {"negative version", pass, replaced(good, "\"version\": 1", "\"version\": -1"), invalid},
      {"version as text", pass, replaced(good, "\"version\": 1", "\"version\": \"1\""), invalid},
      {"cost above 32 bits", pass, replaced(good, "\"t_cost\": 1", "\"t_cost\": 4294967296"), invalid},
      {"text after the object", pass, good + " {}", invalid},
      {"not JSON", pass, "ledvik-vault", invalid},
      {"bad salt, bad nonce too", pass,
       changed(good,
               [](VaultFile& v) {
                 // Both members are bad base64, and the salt's message wins because the salt is
                 // decoded first.
                 v.salt_b64 = "AAAA*AAA";
                 v.nonce_b64 = "!";
               }),
       "corrupted vault (salt)"},
      {"bad nonce", pass, changed(good, [](VaultFile& v) { v.nonce_b64 = "AAAA AAA"; }), "corrupted vault (nonce)"},
      {"bad ciphertext", pass, changed(good, [](VaultFile& v) { v.ciphertext_b64 += "="; }),
       "corrupted vault (ciphertext)"},
      {"23-byte nonce", pass,
       changed(good, [](VaultFile& v) { v.nonce_b64 = platform::encode_base64(std::vector<std::uint8_t>(23, 1)); }),
       "corrupted vault (nonce length)"},
      {"25-byte nonce", pass,
       changed(good, [](VaultFile& v) { v.nonce_b64 = platform::encode_base64(std::vector<std::uint8_t>(25, 1)); }),
       "corrupted vault (nonce length)"},
      {"4-byte salt", pass,
       changed(good, [](VaultFile& v) { v.salt_b64 = platform::encode_base64(std::vector<std::uint8_t>(4, 1)); }),
       "key derivation failed: salt is too short"},
      {"plaintext not UTF-8", pass, sealed_bytes(pass, "caf\xe9"), "Corrupted vault contents."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test_support::open_refusal(c.passphrase, c.vault), c.text) << c.name;
  }

  // Unknown members are ignored, the order of the members is free and white
  // space around the object is allowed.
  const std::string extra = replaced(good, "{\n", "{\n  \"comment\": \"kept by hand\",\n");
  // The first "{\n" is the opening brace of the object, so the unknown member lands at its very
  // start.
  EXPECT_EQ(test_support::opened_text(pass, extra), "the mapping");
  // Put together by hand, since the writer has one fixed order. The costs 8, 1, 1 must be those of
  // cheap_seal or the key would differ.
  const std::string reordered = "\n {\"ciphertext_b64\":\"" + file.ciphertext_b64 + "\",\"nonce_b64\":\"" +
                                file.nonce_b64 + "\",\"salt_b64\":\"" + file.salt_b64 +
                                "\",\"p_cost\":1,\"t_cost\":1,\"m_cost_kib\":8,\"kdf\":\"argon2id\",\"version\":1,"
                                "\"format\":\"ledvik-vault\"}\n ";
  EXPECT_EQ(test_support::opened_text(pass, reordered), "the mapping");
  // The same helper with valid UTF-8 opens, which shows that the refusal of its other file above
  // is due to the contents and not to how the helper seals.
  EXPECT_EQ(test_support::opened_text(pass, sealed_bytes(pass, "caf\xc3\xa9")), "caf\xc3\xa9");
}

// The argument reader hands the passphrase's codec its own parsed value: the
// text comes out whole and the reader's copy is left as zeros, short
// passphrases (held inside the string itself) and long ones alike.
TEST(ScrubberVault, ThePassphraseIsTakenOutOfTheReadersCopyAndWipedThere) {
  // Lengths of 1, 13 and 40 characters cover both ways a string may store its text.
  for (const std::string& passphrase : {std::string("p"), std::string("correct horse"), std::string(40, 'k')}) {
    json::Value held(passphrase);
    // std::move only casts, so held still exists afterwards and can be inspected for what the
    // codec left in it.
    auto read = passphrase_text.read_taking(std::move(held));
    ASSERT_TRUE(read) << passphrase;
    EXPECT_EQ(*read, passphrase);
    // Holds for the one-character passphrase too. A string in heap storage hands over its buffer
    // when moved, while a short one kept inside the object has its characters copied and may leave
    // them behind.
    EXPECT_GE(read->capacity(), PassphraseCodec::heap_capacity);
    const std::string* left = held.as_text();
    ASSERT_NE(left, nullptr);
    // The length stays and each character is zero: "p" leaves one zero byte, not an empty string.
    EXPECT_EQ(*left, std::string(passphrase.size(), '\0')) << passphrase;
  }
  // A number is refused rather than turned into the text "5".
  json::Value number(std::int64_t{5});
  EXPECT_FALSE(passphrase_text.read_taking(std::move(number)));

  // Through the reader the codec is the one that reads the member.
  const std::string args = seal_args("tiny", "x");
  program_kit::ArgumentReader reader("vault_seal", args);
  auto taken = reader.required("passphrase", passphrase_text);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, "tiny");
  // The page is told the member is a text.
  EXPECT_EQ(page_type(passphrase_text), "string");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::data_scrubber
