#pragma once
// SHA-256 of many messages that begin with the same bytes: the shared bytes
// are digested once, and each message's own ending resumes from that state.
//
//   Sha256Prefix prefix;
//   prefix.update_framed("audit-source-row-v1");
//   prefix.update_framed(workbook);
//   std::array<char, 64> hex;
//   if (prefix.digest_framed("12", hex)) use(std::string_view(hex.data(), 64));
//
// The digests are those a `Sha256Stream` fed the same parts gives. One
// prefix digests on one thread at a time (it keeps one working state).

#include <array>
#include <string_view>

namespace ledvik::core {

class Sha256Prefix {
 public:
  Sha256Prefix();
  ~Sha256Prefix();
  Sha256Prefix(const Sha256Prefix&) = delete;
  Sha256Prefix& operator=(const Sha256Prefix&) = delete;

  void update(std::string_view bytes) noexcept;
  // One part framed as `Sha256Stream::update_framed` frames it.
  void update_framed(std::string_view part) noexcept;

  // The digest of the prefix followed by `part` framed, as 64 lower-case hex
  // digits; false when the digest machinery fails. The prefix is unchanged.
  [[nodiscard]] bool digest_framed(std::string_view part, std::array<char, 64>& hex) const noexcept;

 private:
  void* prefix_ = nullptr;  // the digest context after the shared bytes
  void* work_ = nullptr;    // the context each digest resumes in
  bool failed_ = false;
};

}  // namespace ledvik::core
