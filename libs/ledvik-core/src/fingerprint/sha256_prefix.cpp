/*
 * Digests a shared beginning once and then gives the SHA-256 hex of that beginning followed by
 * different endings. Updates go into one context; each digest copies it into a second, scratch
 * context and finishes only the copy, so the beginning can be reused or extended afterwards.
 */
#include "ledvik/core/fingerprint/sha256_prefix.hpp"

#include <openssl/evp.h>

#include <cstdint>
#include <span>

#include "ledvik/core/fingerprint/sha256_hex.hpp"

namespace ledvik::core {

namespace {

// Must produce the same eight big-endian bytes as Sha256Stream::update_framed, or the digests of
// the two classes would no longer agree.
std::array<char, 8> frame_length(std::string_view part) {
  const auto length = static_cast<std::uint64_t>(part.size());
  std::array<char, 8> prefix{};
  for (int i = 0; i < 8; ++i) prefix[static_cast<std::size_t>(i)] = static_cast<char>((length >> (56 - 8 * i)) & 0xFFU);
  return prefix;
}

}  // namespace

Sha256Prefix::Sha256Prefix() {
  EVP_MD_CTX* prefix = EVP_MD_CTX_new();
  EVP_MD_CTX* work = EVP_MD_CTX_new();
  if (prefix == nullptr || work == nullptr || EVP_DigestInit_ex(prefix, EVP_sha256(), nullptr) != 1) failed_ = true;
  prefix_ = prefix;
  work_ = work;
}

Sha256Prefix::~Sha256Prefix() {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(prefix_));
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(work_));
}

void Sha256Prefix::update(std::string_view bytes) noexcept {
  if (failed_ || bytes.empty()) return;
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(prefix_), bytes.data(), bytes.size()) != 1) failed_ = true;
}

void Sha256Prefix::update_framed(std::string_view part) noexcept {
  const auto length = frame_length(part);
  update(std::string_view(length.data(), length.size()));
  update(part);
}

// Although const, this overwrites the context behind work_, so calls on one object must not
// overlap. On false, hex is left untouched.
bool Sha256Prefix::digest_framed(std::string_view part, std::array<char, 64>& hex) const noexcept {
  if (failed_) return false;
  auto* work = static_cast<EVP_MD_CTX*>(work_);
  const auto length = frame_length(part);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // The copy replaces whatever the previous digest left in work, so a failed call does not spoil
  // the next one.
  if (EVP_MD_CTX_copy_ex(work, static_cast<const EVP_MD_CTX*>(prefix_)) != 1 ||
      EVP_DigestUpdate(work, length.data(), length.size()) != 1 ||
      (!part.empty() && EVP_DigestUpdate(work, part.data(), part.size()) != 1) ||
      EVP_DigestFinal_ex(work, digest.data(), &size) != 1 || size != 32) {
    return false;
  }
  write_sha256_hex(std::span<const unsigned char, 32>(digest.data(), 32), hex);
  return true;
}

}  // namespace ledvik::core
