// The sealed envelope: its exact form, every refusal in the order the reader
// checks, and envelopes exchanged with Python's argon2 and nacl.

#include "backup/backup_envelope.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "backup/backup_test_support.hpp"

namespace ledvik::launcher {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The makings of one envelope, which opens with "right horse" when left alone; a case changes just
// what it tests. The members version, kdf, m, t and p are pasted into the JSON as they stand, so
// kdf carries its own quotes, and a case can turn the number 1 into the text "1" by adding some.
struct Parts {
  std::string format{envelope_format};
  std::string version = "1";
  std::string kdf = "\"argon2id\"";
  // Written into the JSON only. The key is derived at 8 KiB, one pass and one lane whatever these
  // say, so a case that changes one must be settled before decryption, or it would end as a wrong
  // passphrase.
  std::string m = "8", t = "1", p = "1";
  std::vector<std::uint8_t> salt = std::vector<std::uint8_t>(16, 7);
  std::vector<std::uint8_t> nonce = std::vector<std::uint8_t>(24, 9);
  std::string plain = "PK archive bytes";
  std::string passphrase = "right horse";
  // Each replaces the base64 text alone. The sealing still uses the salt and nonce vectors above,
  // so such a case tests how the text is read. A given cipher_text takes the place of the sealing
  // altogether.
  std::optional<std::string> salt_text, nonce_text, cipher_text;
  std::string extra;
  bool flip = false;
  bool truncate_to_15 = false;
};

// An envelope sealed with cheap costs, so each case runs quickly.
std::string envelope(const Parts& p) {
  std::string cipher_b64;
  if (p.cipher_text) {
    cipher_b64 = *p.cipher_text;
  } else {
    // 8 KiB is the least memory Argon2 takes for one lane, which keeps the many cases quick. The
    // case with 15 KiB over two lanes falls one short of the 16 needed.
    auto key = derive_backup_key(p.passphrase, p.salt, 8, 1, 1);
    EXPECT_TRUE(key);
    // The combined form puts the 16-byte Poly1305 tag after the ciphertext: the default 16 plain
    // bytes become 32 sealed ones.
    std::vector<std::uint8_t> sealed(p.plain.size() + 16);
    unsigned long long n = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &n, as_bytes(p.plain).data(), p.plain.size(), nullptr,
                                               0, nullptr, p.nonce.data(), key->bytes().data());
    // One bit of the ciphertext changes after sealing, so the tag no longer fits and the reader
    // has to refuse rather than hand out altered bytes.
    if (p.flip) sealed[3] ^= 0x01;
    // Fifteen bytes are fewer than the tag alone. A reader that took 16 from 15 in unsigned
    // numbers would get a huge length, so the size has to be tested first.
    if (p.truncate_to_15) sealed.resize(15);
    cipher_b64 = encode_base64(sealed);
  }
  // Nothing is escaped on the way in, so a raw line break or control character in a case reaches
  // the JSON reader as it is, which JSON forbids inside a string.
  return "{\"format\":\"" + p.format + "\",\"version\":" + p.version + ",\"kdf\":" + p.kdf + ",\"mCostKib\":" + p.m +
         ",\"tCost\":" + p.t + ",\"pCost\":" + p.p + ",\"saltB64\":\"" + p.salt_text.value_or(encode_base64(p.salt)) +
         "\",\"nonceB64\":\"" + p.nonce_text.value_or(encode_base64(p.nonce)) + "\",\"ciphertextB64\":\"" +
         cipher_b64 + "\"" + p.extra + "}";
}

TEST(BackupEnvelope, SealedTextHasItsMembersInOrderAndOpensAgain) {
  const std::string archive = "PK\x03\x04 a small archive";
  // A single blank is a passphrase like any other; only the empty one is refused, as the end of
  // this test checks.
  auto first = seal_archive_text(as_bytes(archive), " ");
  auto second = seal_archive_text(as_bytes(archive), " ");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  // Pins the member order, the format version and the default costs as exact text. It stops at the
  // salt's opening quote because what follows is random.
  const std::string head = "{\"format\":\"ledvik-toolkit-backup-encrypted\",\"version\":1,\"kdf\":\"argon2id\","
                           "\"mCostKib\":65536,\"tCost\":3,\"pCost\":1,\"saltB64\":\"";
  ASSERT_EQ(first->substr(0, head.size()), head);
  auto envelope_record = records::read_record_from_text<EncryptedEnvelope>(*first);
  ASSERT_TRUE(envelope_record);
  // Base64 turns 3 bytes into 4 characters. The 16 salt bytes are five threes and one over, giving
  // 20 + 4 = 24 characters with two "=" at the end; the 24 nonce bytes are eight threes, so 32
  // characters without padding.
  EXPECT_EQ(envelope_record->salt_b64.size(), 24u);
  EXPECT_TRUE(envelope_record->salt_b64.ends_with("=="));
  EXPECT_EQ(envelope_record->nonce_b64.size(), 32u);
  EXPECT_EQ(first->back(), '}');
  for (const auto& text : {*first, *second}) {
    auto opened = open_envelope_text(text, " ");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(std::string(opened->begin(), opened->end()), archive);
  }
  EXPECT_EQ(seal_archive_text(as_bytes(archive), "").error(), passphrase_required_message);
}

// Each row pairs a text with the message it must end in, or none when it must open. A row with two
// faults shows which check comes first: "wrong format, version 2" must say the file is not valid,
// not that it is newer.
TEST(BackupEnvelope, RefusalsInTheOrderTheReaderChecks) {
  const std::string not_valid(not_an_envelope_message), corrupt(corrupt_envelope_message),
      wrong(wrong_passphrase_message), newer(newer_backup_message);
  auto with = [](auto change) {
    Parts p;
    change(p);
    return envelope(p);
  };
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> passphrase;
    std::string message;  // empty: opens to the plain bytes
  } cases[] = {
      {"empty, no passphrase", "", std::nullopt, std::string(not_a_backup_message)},
      {"empty, passphrase", "", "x", not_valid},
      {"mentions the tag", "see ledvik-toolkit-backup-encrypted", std::nullopt, std::string(passphrase_needed_message)},
      {"not UTF-8", "\xff\xfe", "x", std::string(not_a_backup_message)},
      {"right", envelope(Parts{}), "right horse", ""},
      {"white space around", " \n\t" + envelope(Parts{}) + "\r\n", "right horse", ""},
      {"version 0", with([](Parts& p) { p.version = "0"; }), "right horse", ""},
      {"extra member", with([](Parts& p) { p.extra = ",\"note\":[1,{}]"; }), "right horse", ""},
      {"version 2", with([](Parts& p) { p.version = "2"; }), "right horse", newer},
      {"wrong format, version 2", with([](Parts& p) { p.format = "other"; p.version = "2"; }), "right horse", not_valid},
      {"repeated member", with([](Parts& p) { p.extra = ",\"tCost\":1"; }), "right horse", not_valid},
      {"version as text", with([](Parts& p) { p.version = "\"1\""; }), "right horse", not_valid},
      {"version beyond 32 bits", with([](Parts& p) { p.version = "4294967296"; }), "right horse", not_valid},
      {"kdf with a capital", with([](Parts& p) { p.kdf = "\"Argon2id\""; }), "right horse", corrupt},
      {"memory above the limit", with([](Parts& p) { p.m = "262145"; }), "right horse", corrupt},
      {"passes above the limit", with([](Parts& p) { p.t = "17"; }), "right horse", corrupt},
      {"lanes above the limit", with([](Parts& p) { p.p = "9"; }), "right horse", corrupt},
      {"nonce of 12 bytes", with([](Parts& p) { p.nonce_text = encode_base64(std::vector<std::uint8_t>(12, 1)); }),
       "right horse", corrupt},
      {"salt without padding", with([](Parts& p) { p.salt_text = "BwcHBwcHBwcHBwcHBwcHBw"; }), "right horse", corrupt},
      {"salt with stray bits", with([](Parts& p) { p.salt_text = "BwcHBwcHBwcHBwcHBwcHBx=="; }), "right horse",
       corrupt},
      {"salt with a line break", with([](Parts& p) { p.salt_text = "BwcHBwcHBwcH\nBwcHBwcHBw=="; }), "right horse",
       not_valid},
      {"salt with a blank", with([](Parts& p) { p.salt_text = "BwcHBwcHBwcH BwcHBwcHBw=="; }), "right horse",
       corrupt},
      {"control character in the ciphertext", with([](Parts& p) { p.cipher_text = std::string("AAAA") + char(1) + "AAA"; }),
       "right horse", not_valid},
      {"ciphertext named twice", with([](Parts& p) { p.extra = ",\"x\":{\"ciphertextB64\":\"AAAA\"}"; }), "right horse",
       ""},
      {"ciphertext written with escapes",
       [] {
         std::string text = envelope(Parts{});
         // The searched text is 17 characters long, so `at` is the first character of the
         // ciphertext itself.
         const std::size_t at = text.find("\"ciphertextB64\":\"") + 17;
         char escape[8];
         std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(text[at]));
         return text.substr(0, at) + escape + text.substr(at + 1);
       }(),
       "right horse", ""},
      {"ciphertext not base64", with([](Parts& p) { p.cipher_text = "@@@@"; }), "right horse", corrupt},
      {"passes zero", with([](Parts& p) { p.t = "0"; }), "right horse", "KDF params: time cost is too small"},
      {"lanes zero", with([](Parts& p) { p.p = "0"; }), "right horse", "KDF params: not enough threads"},
      {"memory 15 over two lanes", with([](Parts& p) { p.m = "15"; p.p = "2"; }), "right horse",
       "KDF params: memory cost is too small"},
      {"salt of 4 bytes", with([](Parts& p) { p.salt_text = encode_base64(std::vector<std::uint8_t>(4, 1)); }),
       "right horse", "Key derivation failed: salt is too short"},
      {"wrong passphrase", envelope(Parts{}), "right horse ", wrong},
      {"changed byte", with([](Parts& p) { p.flip = true; }), "right horse", wrong},
      {"sealed archive under 16 bytes", with([](Parts& p) { p.truncate_to_15 = true; }), "right horse", wrong},
  };
  for (const auto& c : cases) {
    auto opened = open_envelope_text(c.text, c.passphrase);
    if (c.message.empty()) {
      ASSERT_TRUE(opened) << c.name << ": " << opened.error();
      EXPECT_EQ(std::string(opened->begin(), opened->end()), "PK archive bytes") << c.name;
    } else {
      ASSERT_FALSE(opened) << c.name;
      EXPECT_EQ(opened.error(), c.message) << c.name;
    }
  }
}

TEST(BackupEnvelope, OnlyThePassphraseMessagesMentionIt) {
  for (std::string_view message : {not_a_backup_message, not_an_envelope_message, newer_backup_message,
                                    corrupt_envelope_message, seal_too_large_message, open_too_large_message}) {
    std::string lower(message);
    // The cast is needed because std::tolower is undefined for a negative char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("passphrase"), std::string::npos) << message;
  }
}

TEST(BackupEnvelope, PlainFilesOpenFromTheFileAndOthersAsEnvelopes) {
  platform::testing::TempFolder temp;
  const fs::path plain = temp / "b.ledvikbackup";
  platform::testing::write_text(plain, "PK but no zip");
  // The passphrase is ignored for a plain file; the zip reader refuses it later.
  auto opened = open_backup_file(plain, "anything");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_FALSE(opened->sealed());
  EXPECT_EQ(opened->archive().error(), not_a_backup_message);

  auto missing = open_backup_file(temp / "missing.zip", std::nullopt);
  EXPECT_EQ(missing.error(), "Cannot read backup file: No such file or directory");
  // A folder stands where the file should be. 24 is the length of "Cannot read backup file:", so
  // the reason after it is left open.
  EXPECT_EQ(open_backup_file(temp.path(), std::nullopt).error().substr(0, 24), "Cannot read backup file:");
  const fs::path fifo = temp / "pipe.zip";
  // A blocking open of a FIFO for reading waits for a writer, and none comes here: a reader that
  // opened it that way would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(open_backup_file(fifo, std::nullopt).error(), "Cannot read backup file: not a regular file");
}

// Python seals and opens with Debian's python3-argon2 and python3-nacl.
constexpr const char* python_script = R"PY(
import base64, json, sys
from argon2.low_level import hash_secret_raw, Type
from nacl.bindings import crypto_aead_xchacha20poly1305_ietf_decrypt as dec, crypto_aead_xchacha20poly1305_ietf_encrypt as enc
mode, path, passphrase = sys.argv[1], sys.argv[2], sys.argv[3].encode("utf-8")
if mode == "open":
    e = json.load(open(path))
    key = hash_secret_raw(passphrase, base64.b64decode(e["saltB64"]), e["tCost"], e["mCostKib"], e["pCost"], 32, Type.ID, 19)
    sys.stdout.buffer.write(dec(base64.b64decode(e["ciphertextB64"]), None, base64.b64decode(e["nonceB64"]), key))
else:
    salt, nonce = bytes(range(16)), bytes(range(24))
    key = hash_secret_raw(passphrase, salt, 2, 4096, 2, 32, Type.ID, 19)
    c = enc(b"PK from python", None, nonce, key)
    json.dump({"ciphertextB64": base64.b64encode(c).decode(), "format": "ledvik-toolkit-backup-encrypted", "version": 1,
               "kdf": "argon2id", "mCostKib": 4096, "tCost": 2, "pCost": 2, "saltB64": base64.b64encode(salt).decode(),
               "nonceB64": base64.b64encode(nonce).decode(), "comment": "theirs"}, open(path, "w"))
)PY";

// Needs /usr/bin/python3 with the argon2 and nacl modules; without them the first command fails.
// The exchange goes both ways, so a mistake in key derivation, tag or base64 that our own writer
// and reader shared would still show.
TEST(BackupEnvelope, PythonOpensOursAndWeOpenTheirs) {
  platform::testing::TempFolder temp;
  const fs::path script = temp / "envelope.py";
  platform::testing::write_text(script, python_script);
  const std::string archive = "PK\x03\x04 made here";
  const fs::path ours = temp / "ours.ledvikbackup";
  std::vector<std::uint8_t> buffer(archive.begin(), archive.end());
  buffer.resize(archive.size() + envelope_tag_size);
  // The "ä" is two bytes in UTF-8, which is how the script encodes the passphrase too; both sides
  // must derive the key from the same bytes.
  ASSERT_TRUE(seal_backup_archive(buffer, archive.size(), ours, "pässword"));
  EXPECT_FALSE(fs::exists(temp / "ours.ledvik-tmp-env"));
  const fs::path out = temp / "out.bin";
  const std::string open_command =
      "/usr/bin/python3 '" + script.string() + "' open '" + ours.string() + "' 'pässword' > '" + out.string() + "'";
  // The script raises when the tag does not fit, and Python then exits with a nonzero status.
  ASSERT_EQ(std::system(open_command.c_str()), 0);
  EXPECT_EQ(platform::testing::read_text(out), archive);

  const fs::path theirs = temp / "theirs.ledvikbackup";
  // Theirs differs from ours in member order, spacing, costs (4096 KiB, 2 passes, 2 lanes) and an
  // extra "comment", so the costs must be taken from the file, not from the defaults.
  const std::string seal_command = "/usr/bin/python3 '" + script.string() + "' seal '" + theirs.string() + "' 'their words'";
  ASSERT_EQ(std::system(seal_command.c_str()), 0);
  auto opened = open_backup_file(theirs, "their words");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->sealed());
  EXPECT_EQ(open_backup_file(theirs, "their word").error(), wrong_passphrase_message);
  EXPECT_EQ(open_backup_file(theirs, std::nullopt).error(), passphrase_needed_message);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::launcher
