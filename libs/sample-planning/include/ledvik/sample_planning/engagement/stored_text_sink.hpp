#pragma once
// Where a sidecar's stored text goes while it is written, a piece at a time,
// so that a text of hundreds of megabytes need never be held whole (a save
// streams it into the file it replaces):
//
//   StoredTextBuffer whole;
//   LEDVIK_TRY_VOID(write_engagement_ledger_stored(ledger, whole));
//   std::string bytes = std::move(whole).take();
//
// The writer may start the text again (`restart`) when it finds, part way,
// that the document must be laid out otherwise; the bytes taken so far are
// then dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"

namespace ledvik::sample_planning::engagement {

class StoredTextSink {
 public:
  StoredTextSink() = default;
  StoredTextSink(const StoredTextSink&) = delete;
  StoredTextSink& operator=(const StoredTextSink&) = delete;
  virtual ~StoredTextSink() = default;

  // Takes the next bytes; false once nothing more can be taken (the sink
  // knows why).
  virtual bool take(std::string_view bytes) = 0;
  // Takes the last bytes of the text, given up by the writer.
  virtual bool take_last(std::string bytes) { return take(bytes); }
  // Drops every byte taken so far; false as `take`.
  virtual bool restart() = 0;
  // How many bytes the writer gathers before it hands them on; with no
  // limit the writer keeps the text until it hands it over whole.
  [[nodiscard]] virtual std::size_t piece_size() const noexcept { return std::size_t{1} << 20U; }
};

// The text gathered whole.
class StoredTextBuffer final : public StoredTextSink {
 public:
  bool take(std::string_view bytes) override {
    text_.append(bytes);
    return true;
  }
  bool take_last(std::string bytes) override {
    if (text_.empty()) {
      text_ = std::move(bytes);
    } else {
      text_.append(bytes);
    }
    return true;
  }
  bool restart() override {
    text_.clear();
    return true;
  }
  [[nodiscard]] std::size_t piece_size() const noexcept override { return SIZE_MAX; }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  std::string text_;
};

// The checks `write_engagement_ledger_stored_json` makes before it writes,
// with its failures.
[[nodiscard]] Result<void, DocumentWriteError> check_engagement_ledger_for_storing(const EngagementLedger& ledger);
[[nodiscard]] Result<void, DocumentWriteError> check_engagement_ledger_for_storing(
    const SealedEngagementLedger& ledger);

// The bytes `engagement_ledger_stored_bytes` gives, handed to `sink` as they
// are written, with its failures; when `sink` refuses a piece the writing
// stops with AUDIT_LEDGER_VALIDATION_FAILED and the sink holds the cause.
[[nodiscard]] Result<void, DocumentWriteError> write_engagement_ledger_stored(const EngagementLedger& ledger,
                                                                             StoredTextSink& sink);
// The same for a sealed ledger, whose rows are not looked through for
// markers again where its acceptance found them unsigned.
[[nodiscard]] Result<void, DocumentWriteError> write_engagement_ledger_stored(const SealedEngagementLedger& ledger,
                                                                             StoredTextSink& sink);

}  // namespace ledvik::sample_planning::engagement
