#pragma once
// A worksheet sink that runs beside the scan: the scan's events are written
// into batches of bytes which a second thread replays, in order, into the
// sink the reader gave. At most a few batches are in flight, so memory stays
// bounded whatever the sheet's size. Where no thread can be started, every
// event goes straight to the sink.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sniff/package_walk.hpp"

namespace ledvik::import::sniff {

class DeferredSink final : public WorksheetSink {
 public:
  explicit DeferredSink(WorksheetSink& target);
  DeferredSink(const DeferredSink&) = delete;
  DeferredSink& operator=(const DeferredSink&) = delete;
  // Waits until the sink has seen every event; throws nothing.
  ~DeferredSink() override;

  void cell(const XmlCell& cell) override;
  void row(std::uint32_t row, std::string_view hidden) override;
  void column_span(std::string_view min, std::string_view max, std::string_view hidden) override;
  void merge(std::string_view ref) override;
  void header_footer(std::string_view element, std::string_view text) override;
  void dimension(std::string_view ref) override;

  // Hands over what is left and waits until the sink has seen every event;
  // an exception the sink threw is thrown again here.
  void finish();

 private:
  // Events written one after another; `size` bytes of `data` are used.
  struct Batch {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };

  char* reserve(std::size_t bytes);
  void put_texts(char* at, std::initializer_list<std::string_view> texts);
  void put_event(std::uint32_t tag, std::initializer_list<std::string_view> texts);
  void submit();
  void replay_all();
  void replay(const Batch& batch);
  void stop();

  // The sink and the mode, read by both threads and written by neither once
  // running; the scan's batch and the shared hand-over state each on a cache
  // line of their own, so that writing one does not slow reading another.
  WorksheetSink& target_;
  bool direct_ = false;
  alignas(64) Batch current_;

  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Batch> full_;   // oldest first
  std::vector<Batch> spare_;  // replayed batches, kept for their memory
  bool done_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread replayer_;
};

}  // namespace ledvik::import::sniff
