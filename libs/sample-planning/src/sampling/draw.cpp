/*
 * Turns a seed and a domain text into a repeatable random choice of unit ids. The seed is decoded
 * from hex, and seed, domain and a running counter are hashed with SHA-256 to give a stream of
 * 64-bit numbers. Those numbers drive a shuffle of the sorted, distinct candidates, and the front
 * of the shuffled list is the sample. The same candidates, seed, domain and size therefore give
 * the same answer on any machine, and a change to byte order, hashing or the sequence of draws
 * would alter results already recorded.
 */
#include "ledvik/sample_planning/sampling/draw.hpp"

#include <algorithm>
#include <bit>

#include "ledvik/platform/random/random_bytes.hpp"

namespace ledvik::sample_planning::sampling {

// ---- Versions --------------------------------------------------------------------

bool stratifies_material_units(plan::SelectionAlgorithm algorithm) noexcept {
  // Names the one algorithm that does not stratify, so an algorithm added later counts as
  // stratifying unless this line is changed.
  return algorithm != plan::SelectionAlgorithm::Sha256CounterFisherYatesV1;
}

// ---- Seeds ----------------------------------------------------------------------------

namespace {
// Accepts lower case only: 'c' gives 12, while 'C' gives -1. Each seed thus has a single spelling.
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

Result<SeedBytes, SamplingError> decode_seed(std::string_view text) {
  // Checked before the loop, which reads two characters for each byte without looking at the
  // length again.
  if (text.size() != 64) return fail(SamplingError::invalid_seed());
  SeedBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    // Has to come before the digits are joined, where a -1 would turn into an ordinary-looking
    // byte. For valid digits "7f" becomes 7 * 16 + 15 = 127.
    if (high < 0 || low < 0) return fail(SamplingError::invalid_seed());
    bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
  }
  return bytes;
}

// Writes the seed in lower-case hex, the form decode_seed reads. If the system gives no random
// bytes the error is passed on; there is no weaker source to fall back to.
Result<std::string, SamplingError> generate_os_seed() {
  SeedBytes bytes{};
  if (auto filled = platform::fill_random_bytes(bytes); !filled) {
    return fail(SamplingError::randomness(filled.error()));
  }
  return platform::lower_hex(bytes);
}

// ---- SHA-256 ------------------------------------------------------------------------------
// Written out here rather than borrowed, so that the text of this module is
// all a reader needs to repeat a draw.

namespace {

// Used in index order, one for each round of compress. A change to any of them changes the digests
// and with them the draws.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Folds one block into the running state. It reads 64 bytes from the pointer, which the caller has
// to guarantee.
void compress(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) noexcept {
  std::array<std::uint32_t, 64> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Words are assembled from the highest byte down, whatever the byte order of the machine: 80
    // 00 00 00 is 0x80000000.
    w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
           (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
  }
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // Unsigned addition wraps at 2^32, which the algorithm relies on here and in the rounds below.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const std::uint32_t choose = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choose + kRoundConstants[i] + w[i];
    const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    // The values move along from the last to the first, so each is copied before it is
    // overwritten. In particular e must take the old d before d takes c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adds to the earlier state instead of replacing it, which chains each block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// Highest byte first: the shift goes from 56 down to 0, so 256 is written as six zero bytes, then
// 01 and 00.
void put_u64_be(std::uint8_t* out, std::uint64_t value) noexcept {
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
}

}  // namespace

std::array<std::uint8_t, 32> sha256_digest(std::span<const std::uint8_t> bytes) noexcept {
  std::array<std::uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::size_t whole = bytes.size() / 64;
  for (std::size_t i = 0; i < whole; ++i) compress(state, bytes.data() + 64 * i);
  // The tail, the 0x80 marker, zeros and the bit length fill one or two blocks.
  std::array<std::uint8_t, 128> tail{};
  const std::size_t rest = bytes.size() - 64 * whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[64 * whole + i];
  tail[rest] = 0x80;
  // The marker needs one byte and the length eight. With 55 bytes left over, 55 + 1 + 8 fills one
  // block exactly; with 56 a second block is needed.
  const std::size_t tail_size = rest < 56 ? 64 : 128;
  // The length is in bits and sits in the last eight bytes of the final block, so a message of 3
  // bytes stores 24.
  put_u64_be(tail.data() + tail_size - 8, static_cast<std::uint64_t>(bytes.size()) * 8);
  compress(state, tail.data());
  if (tail_size == 128) compress(state, tail.data() + 64);
  std::array<std::uint8_t, 32> digest{};
  for (std::size_t i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(state[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(state[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(state[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(state[i]);
  }
  return digest;
}

// ---- The counter generator -------------------------------------------------------------------

Sha256CounterRng::Sha256CounterRng(const SeedBytes& seed, std::string_view domain)
    : input_(kBlockTag.size() + 8 + domain.size() + seed.size() + 8) {
  // Lays out the hash input once: tag, domain length, domain, seed and room for the counter.
  // Stating the length marks where the domain ends. Tag, domain and seed stay fixed afterwards, so
  // a refill only rewrites the end.
  std::size_t at = 0;
  for (const char c : kBlockTag) input_[at++] = static_cast<std::uint8_t>(c);
  put_u64_be(input_.data() + at, static_cast<std::uint64_t>(domain.size()));
  at += 8;
  for (const char c : domain) input_[at++] = static_cast<std::uint8_t>(c);
  for (const std::uint8_t b : seed) input_[at++] = b;
  // The last eight bytes hold the counter, written at each refill.
}

void Sha256CounterRng::refill() noexcept {
  // The counter is written before it is hashed and raised only afterwards, so consecutive digests
  // use consecutive counter values.
  put_u64_be(input_.data() + input_.size() - 8, counter_);
  buffer_ = sha256_digest(input_);
  ++counter_;  // wraps at 2^64
  offset_ = 0;
}

std::uint64_t Sha256CounterRng::next_u64() noexcept {
  // A digest of 32 bytes yields four numbers, at offsets 0, 8, 16 and 24. Beyond 24 fewer than
  // eight bytes are left, so a new digest is made.
  if (offset_ > 24) refill();
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | buffer_[offset_ + i];
  offset_ += 8;
  return value;
}

// Draws evenly from 0 to bound - 1, and bound must not be 0. Values below 2^64 mod bound are
// thrown away so that the rest divide evenly: for a bound of 3 only the value 0 is rejected. A
// power of two rejects nothing. Each rejection uses up one number of the stream, which is part of
// what makes a draw repeatable.
std::uint64_t Sha256CounterRng::bounded(std::uint64_t bound) noexcept {
  const std::uint64_t threshold = (0 - bound) % bound;  // 2^64 mod bound
  for (;;) {
    const std::uint64_t value = next_u64();
    if (value >= threshold) return value % bound;
  }
}

// ---- The frozen selector ---------------------------------------------------------------------

Result<std::vector<std::string>, SamplingError> select_unit_ids_v1(
    std::span<const std::string> candidates, std::uint64_t requested_size, std::string_view seed,
    std::string_view domain) {
  auto seed_bytes = decode_seed(seed);
  if (!seed_bytes) return fail(std::move(seed_bytes).error());
  // Works on pointers, so sorting and swapping move no strings. The ids are copied only for the
  // units that are kept.
  std::vector<const std::string*> order;
  order.reserve(candidates.size());
  for (const auto& id : candidates) order.push_back(&id);
  const auto by_bytes = [](const std::string* a, const std::string* b) { return *a < *b; };
  // Byte order makes the result independent of the order in which the candidates arrive. It also
  // puts equal ids side by side, which the removal of duplicates below needs.
  if (!std::is_sorted(order.begin(), order.end(), by_bytes)) std::sort(order.begin(), order.end(), by_bytes);
  order.erase(std::unique(order.begin(), order.end(),
                          [](const std::string* a, const std::string* b) { return *a == *b; }),
              order.end());
  const std::size_t n = order.size();
  Sha256CounterRng draws(*seed_bytes, domain);
  // For three ids i takes the values 2 and 1, drawing from 3 and then from 2 positions. With no id
  // or a single one the loop does not run and no number is drawn.
  for (std::size_t i = n; i-- > 1;) {
    const auto j = static_cast<std::size_t>(draws.bounded(static_cast<std::uint64_t>(i) + 1));
    std::swap(order[i], order[j]);
  }
  // The whole list is shuffled whatever the size asked for, so with the same seed a smaller sample
  // is the beginning of a larger one. Asking for more than there is returns all ids, in drawn
  // order. The comparison comes before the cast, so a huge request is not cut down to a small one.
  const std::size_t keep = requested_size < n ? static_cast<std::size_t>(requested_size) : n;
  std::vector<std::string> kept;
  kept.reserve(keep);
  for (std::size_t k = 0; k < keep; ++k) kept.push_back(*order[k]);
  return kept;
}

}  // namespace ledvik::sample_planning::sampling
