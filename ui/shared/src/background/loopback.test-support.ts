// For tests of a background client: a worker in the test's own thread that
// answers with the worker's own answerer, every message structured-cloned
// both ways as a real worker's are (what a request hands over is taken from
// the page, as a real worker takes it), and what each request and each
// answer handed over kept.
// Given a request kind, it stops on the first request of that kind as a
// worker that fails does.

import type { BackgroundMessage } from './client';
import type { BackgroundAnswerer } from './serve';

export class LoopbackWorker<Request extends { id: number; kind: string }, Reply, Progress = never> {
  onmessage: ((event: MessageEvent<BackgroundMessage<Reply, Progress>>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;
  readonly received: Request[] = [];
  /** What each request handed over, in order. */
  readonly handedOver: Transferable[][] = [];
  readonly transferred: Transferable[][] = [];
  terminated = false;

  constructor(
    private readonly answer: BackgroundAnswerer<Request, Reply, Progress>,
    private readonly stopOn: Request['kind'] | null = null,
  ) {}

  postMessage(message: Request, transfer: Transferable[] = []): void {
    this.handedOver.push(transfer);
    const request = structuredClone(message, { transfer });
    this.received.push(request);
    if (request.kind === this.stopOn) {
      queueMicrotask(() => this.onerror?.({ message: 'The worker stopped.', preventDefault: () => {} } as ErrorEvent));
      return;
    }
    const post = (data: BackgroundMessage<Reply, Progress>) =>
      this.onmessage?.({ data: structuredClone(data) } as MessageEvent<BackgroundMessage<Reply, Progress>>);
    void this.answer(request, (progress) => post({ id: request.id, progress })).then((answered) => {
      if (answered === null) return;
      this.transferred.push(answered.transfer);
      post(answered.reply);
    });
  }

  terminate(): void {
    this.terminated = true;
  }
}
