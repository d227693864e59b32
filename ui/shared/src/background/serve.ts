// The worker's side of a background client: every message is handed to the
// answer, with a way to report progress under the request's id; an answer
// is posted back with what it hands over rather than copies. An answer of
// null posts nothing (a piece of a request, kept for the request itself);
// one that fails is raised as the worker's error.

import type { BackgroundProgress } from './client';

/** A reply and the buffers it hands over. */
export interface BackgroundAnswer<Reply> {
  reply: Reply;
  transfer: Transferable[];
}

export type BackgroundAnswerer<Request, Reply, Progress> = (
  request: Request,
  progress: (progress: Progress) => void,
) => Promise<BackgroundAnswer<Reply> | null>;

interface WorkerScope<Request, Reply, Progress> {
  addEventListener: (type: 'message', listener: (event: MessageEvent<Request>) => void) => void;
  postMessage: (message: Reply | BackgroundProgress<Progress>, transfer?: Transferable[]) => void;
}

/** Answers the page's requests in the worker this module runs in. */
export function serveBackgroundRequests<Request extends { id: number }, Reply, Progress = never>(
  answer: BackgroundAnswerer<Request, Reply, Progress>,
  scope: WorkerScope<Request, Reply, Progress> = globalThis as unknown as WorkerScope<Request, Reply, Progress>,
): void {
  scope.addEventListener('message', (event) => {
    const request = event.data;
    const progress = (value: Progress) => scope.postMessage({ id: request.id, progress: value });
    answer(request, progress).then(
      (answered) => {
        if (answered !== null) scope.postMessage(answered.reply, answered.transfer);
      },
      // An answer that fails without a reply is the worker's error: the page
      // hears it as one and does the work itself.
      (error: unknown) =>
        setTimeout(() => {
          throw error;
        }, 0),
    );
  });
}
