/*
 * Computes two source identities: a 64-bit keyless SipHash value in unpadded hex, and a SHA-256
 * digest as 64 lowercase hex characters. The first runs in one pass through the local hasher,
 * which sees the input's length before its bytes. The second goes through a stream that owns an
 * OpenSSL context: it is fed by any number of updates and finished once. Errors on the stream are
 * remembered in a flag and reported only when it is finished, so callers check one result at the
 * end.
 */
#include "ledvik/core/fingerprint/fingerprint.hpp"

#include <openssl/evp.h>

#include <array>
#include <bit>
#include <memory>
#include <utility>

#include "ledvik/core/fingerprint/sha256_hex.hpp"

namespace ledvik::core {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// SipHash with one compression round per block and three finalisation rounds.
class SipHash13 {
 public:
  SipHash13() = default;

  // Bytes gather little-endian in tail_ until eight make a block, so splitting the input over
  // several calls gives the same hash as one call.
  void update(const unsigned char* data, std::size_t size) noexcept {
    length_ += size;
    for (std::size_t i = 0; i < size; ++i) {
      tail_ |= static_cast<std::uint64_t>(data[i]) << (8 * tail_size_);
      if (++tail_size_ == 8) {
        compress(tail_);
        tail_ = 0;
        tail_size_ = 0;
      }
    }
  }

  // Changes the state, so it gives the hash once per object.
  [[nodiscard]] std::uint64_t finish() noexcept {
    // At most seven bytes wait in tail_, which leaves the top byte free for the total length
    // modulo 256.
    const std::uint64_t last = tail_ | (static_cast<std::uint64_t>(length_ & 0xff) << 56);
    compress(last);
    v2_ ^= 0xff;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void compress(std::uint64_t m) noexcept {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }

  void round() noexcept {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }

  // Both keys are zero, so the state starts as the bare constants.
  std::uint64_t v0_ = 0x736f6d6570736575ULL;
  std::uint64_t v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL;
  std::uint64_t v3_ = 0x7465646279746573ULL;
  std::uint64_t tail_ = 0;
  std::size_t tail_size_ = 0;
  std::uint64_t length_ = 0;
};

std::span<const unsigned char> as_bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

// Feeds the length as eight little-endian bytes, which fill exactly one block, then the content.
// For "abc" the first block is 3 and the last is 0x0b00000000636261, the top byte being 8 + 3 =
// 11.
std::uint64_t native_fingerprint_value(std::span<const unsigned char> bytes) noexcept {
  std::array<unsigned char, 8> prefix{};
  const auto count = static_cast<std::uint64_t>(bytes.size());
  for (std::size_t i = 0; i < 8; ++i) prefix[i] = static_cast<unsigned char>(count >> (8 * i));
  SipHash13 hash;
  hash.update(prefix.data(), prefix.size());
  hash.update(bytes.data(), bytes.size());
  return hash.finish();
}

std::string unpadded_hex(std::uint64_t value) {
  // The loop below emits no digit for zero, so without this case the result would be empty.
  if (value == 0) return "0";
  std::string out;
  while (value != 0) {
    // The lowest nibble comes out first, so each digit goes in front: 0xaf gives "f", then "af".
    out.insert(out.begin(), kHex[value & 0x0f]);
    value >>= 4;
  }
  return out;
}

// Writes the high nibble of each byte first, so 0xba becomes "ba". No terminator is added.
void write_sha256_hex(std::span<const unsigned char, 32> digest, std::span<char, 64> hex) noexcept {
  for (std::size_t i = 0; i < digest.size(); ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0x0f];
  }
}

NativeFingerprint native_source_fingerprint(std::span<const unsigned char> bytes) {
  return NativeFingerprint{unpadded_hex(native_fingerprint_value(bytes))};
}

NativeFingerprint native_source_fingerprint(std::string_view bytes) {
  return native_source_fingerprint(as_bytes(bytes));
}

namespace {
constexpr const char* kDigestFailed = "The SHA-256 digest of the source could not be computed.";
}  // namespace

Sha256Stream::Sha256Stream() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // A constructor has no result to return, so a failure here is kept in failed_ and surfaces in
  // finish().
  if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) failed_ = true;
  context_ = context;
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

Sha256Stream::Sha256Stream(Sha256Stream&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)),
      failed_(other.failed_),
      finished_(other.finished_) {
  // The source has lost its context; marking it failed keeps its later updates and finish() from
  // passing a null context to OpenSSL.
  other.failed_ = true;
}

Sha256Stream& Sha256Stream::operator=(Sha256Stream&& other) noexcept {
  // Self-assignment must be skipped, or the stream would free the context it is about to keep.
  if (this != &other) {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
    context_ = std::exchange(other.context_, nullptr);
    failed_ = other.failed_;
    finished_ = other.finished_;
    other.failed_ = true;
  }
  return *this;
}

void Sha256Stream::update(std::string_view bytes) noexcept {
  // Updates after a failure or after finish() are dropped silently.
  if (failed_ || finished_ || bytes.empty()) return;
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size()) != 1) {
    failed_ = true;
  }
}

// Puts the length ahead of the bytes, big-endian unlike the native fingerprint, so part boundaries
// count: "ab" is fed as seven zero bytes, 0x02, "ab". An empty part still adds eight zero bytes.
void Sha256Stream::update_framed(std::string_view part) noexcept {
  const auto length = static_cast<std::uint64_t>(part.size());
  char prefix[8];
  for (int i = 0; i < 8; ++i) prefix[i] = static_cast<char>((length >> (56 - 8 * i)) & 0xFFU);
  update(std::string_view(prefix, sizeof prefix));
  update(part);
}

// Succeeds at most once: a second call returns the error and marks the stream failed.
Result<std::string> Sha256Stream::finish() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (failed_ || finished_ ||
      EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &size) != 1 ||
      size != 32) {
    failed_ = true;
    return fail(kDigestFailed);
  }
  finished_ = true;
  std::string out(64, '\0');
  write_sha256_hex(std::span<const unsigned char, 32>(digest.data(), 32), std::span<char, 64>(out.data(), 64));
  return out;
}

Result<std::string> source_sha256_hex(std::span<const unsigned char> bytes) {
  Sha256Stream stream;
  stream.update(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return stream.finish();
}

Result<std::string> source_sha256_hex(std::string_view bytes) {
  return source_sha256_hex(as_bytes(bytes));
}

}  // namespace ledvik::core
