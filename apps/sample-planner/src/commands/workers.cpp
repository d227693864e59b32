/*
 * Turns a worker that ended without a result into its command's answer, and delivers answers to
 * the caller. The caught exception is first reduced to a short description, which only the
 * labelled form shows.
 */
#include "commands/workers.hpp"

#include <utility>

namespace ledvik::sample_planner {

// Rethrowing recovers the type behind the pointer, which must not be null. The future_error
// handler has to stand before its base std::exception, or a cancelled task would be reported as a
// panic.
WorkerStopped describe_stopped_worker(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::future_error&) {
    return {"task was cancelled"};
  } catch (const std::exception& e) {
    return {std::string("task panicked with message \"") + e.what() + "\""};
  } catch (...) {
    return {"task panicked"};
  }
}

CommandAnswer worker_stopped_answer(const WorkerFailure& worker, const WorkerStopped& stopped) {
  switch (worker.form) {
    case WorkerStop::AnswersNull:
      return std::string("null");
    case WorkerStop::Fixed:
      return fail(coded_error(worker.code, worker.text));
    case WorkerStop::Labelled:
      // With the text "Import" and a cancelled task this reads "Import worker failed: task was
      // cancelled".
      return fail(audit_error(worker.code, std::string(worker.text) + " worker failed: " + stopped.description));
    case WorkerStop::None:
      break;
  }
  // A body without a worker column never runs one; answer plainly all the same.
  return fail(coded_error("AUDIT_PROJECT_WORKER_FAILED", "That step stopped before it finished. Nothing was changed, so please try it again."));
}

void answer_call(const platform::Responder& responder, CommandAnswer answer) {
  if (answer) {
    responder.resolve(std::move(*answer));
  } else {
    responder.reject(command_error_json(answer.error()));
  }
}

}  // namespace ledvik::sample_planner
