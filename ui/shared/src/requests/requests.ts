// Running a command from the window: each request takes the next generation
// of its guard, so a newer request, or anything that moves the window on,
// supersedes an older one, whose answer is then dropped unseen. A request
// with a busy label shows it while it runs and clears it when its answer is
// taken. Its failure reaches the caller as a Problem.

import { problemOf, type Problem } from '../failure/problem';

/** The request generation of one window. */
export class RequestGuard {
  private generation = 0;

  /** Starts a request, superseding every earlier one; gives its generation. */
  start(): number {
    return ++this.generation;
  }

  /** Whether no request has started since the one of this generation. */
  isCurrent(generation: number): boolean {
    return generation === this.generation;
  }

  /** The generation now, without moving it: for a request that must not supersede others. */
  current(): number {
    return this.generation;
  }
}

export interface CommandRequest<T> {
  /** The command call, made once. */
  call: () => Promise<T>;
  /** The busy label shown while it runs; a quiet request has none. */
  busyLabel?: string | null;
  /**
   * Whether the request supersedes the ones before it (the default); a quiet
   * side request (a preview) takes the generation as it is, so it is still
   * dropped when the window moves on but drops nothing itself.
   */
  supersede?: boolean;
  /** A further condition for taking the answer, such as the screen still showing. */
  stillWanted?: () => boolean;
  onAnswer: (answer: T) => void;
  onProblem: (problem: Problem) => void;
}

export interface RequestRunner {
  guard: RequestGuard;
  /** Runs one request; gives its generation. */
  run<T>(request: CommandRequest<T>): number;
}

/** A runner over one guard that shows busy labels through `setBusy`. */
export function requestRunner(guard: RequestGuard, setBusy: (label: string | null) => void): RequestRunner {
  return {
    guard,
    run<T>(request: CommandRequest<T>): number {
      const generation = request.supersede === false ? guard.current() : guard.start();
      const label = request.busyLabel ?? null;
      if (label !== null) setBusy(label);
      const taken = () => guard.isCurrent(generation) && (request.stillWanted?.() ?? true);
      const settle = () => {
        if (label !== null) setBusy(null);
      };
      let pending: Promise<T>;
      try {
        pending = request.call();
      } catch (error) {
        pending = Promise.reject(error);
      }
      pending.then(
        (answer) => {
          if (!taken()) return;
          settle();
          request.onAnswer(answer);
        },
        (error: unknown) => {
          if (!taken()) return;
          settle();
          request.onProblem(problemOf(error));
        },
      );
      return generation;
    },
  };
}
