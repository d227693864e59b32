// The page's side of the audit-pack worker: one worker for the life of the
// page, made on first use, requests matched to replies by id, and the work
// done on the page itself whenever no worker can be used (none offered, its
// creation throws, or it reports an error, after which none is used again).
//
//   const pack = await requestAuditPack(register, 2026, { appVersion: '1.1.1', projectionDisclaimer: null });
//   const bytes = await requestAuditPackBytes(pack);

import type { RegisterDocument } from '../model';
import { buildAuditPack, type AuditPack, type AuditPackOptions } from './model';
import type { PackReply, PackRequest, PackRequestBody } from './protocol';
import { auditPackBytes } from './workbook';

export const wrongQuestionMessage = 'The background export answered the wrong question.';
export const workerStartMessage = 'The background export could not start.';

/** What the client uses of a worker. */
export interface PackWorker {
  onmessage: ((event: MessageEvent<PackReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
  postMessage(message: PackRequest): void;
  terminate(): void;
}

/** Makes the worker; null when the web view offers none. May throw. */
export type PackWorkerFactory = () => PackWorker | null;

/** The module worker that ships with the page. */
export const shippedPackWorker: PackWorkerFactory = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./worker.ts', import.meta.url), { type: 'module', name: 'ledvik-audit-pack' }) as unknown as PackWorker;
};

interface Pending {
  resolve: (reply: PackReply) => void;
  reject: (error: Error) => void;
}

export class AuditPackClient {
  private worker: PackWorker | null = null;
  private broken = false;
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();

  constructor(private readonly makeWorker: PackWorkerFactory = shippedPackWorker) {}

  private fail(message: string | undefined): void {
    this.broken = true;
    this.worker?.terminate();
    this.worker = null;
    const error = new Error(message ? message : workerStartMessage);
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const p of waiting) p.reject(error);
  }

  private workerInUse(): PackWorker | null {
    if (this.broken) return null;
    if (this.worker) return this.worker;
    let worker: PackWorker | null;
    try {
      worker = this.makeWorker();
    } catch {
      this.broken = true;
      return null;
    }
    if (!worker) return null;
    worker.onmessage = (event) => {
      const reply = event.data;
      const waiting = this.pending.get(reply?.id);
      if (!waiting) return;
      this.pending.delete(reply.id);
      waiting.resolve(reply);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message);
    };
    worker.onmessageerror = () => this.fail(undefined);
    this.worker = worker;
    return worker;
  }

  /** The worker's reply, or null when there is no worker or the request was rejected. */
  private async send(body: PackRequestBody): Promise<PackReply | null> {
    const worker = this.workerInUse();
    if (!worker) return null;
    const id = this.nextId++;
    try {
      return await new Promise<PackReply>((resolve, reject) => {
        this.pending.set(id, { resolve, reject });
        worker.postMessage({ ...body, id });
      });
    } catch {
      this.pending.delete(id);
      return null;
    }
  }

  async requestAuditPack(register: RegisterDocument, reportFyYear: number, options: AuditPackOptions): Promise<AuditPack> {
    const reply = await this.send({ kind: 'pack', register, reportFyYear, options });
    if (reply === null) return buildAuditPack(register, reportFyYear, options);
    if (!reply.ok) throw new Error(reply.message);
    if (reply.kind !== 'pack') throw new Error(wrongQuestionMessage);
    return reply.pack;
  }

  async requestAuditPackBytes(pack: AuditPack): Promise<Uint8Array> {
    const reply = await this.send({ kind: 'bytes', pack });
    if (reply === null) return auditPackBytes(pack);
    if (!reply.ok) throw new Error(reply.message);
    if (reply.kind !== 'bytes') throw new Error(wrongQuestionMessage);
    return reply.bytes;
  }
}

/** The page's one client. */
export const pagePackClient = new AuditPackClient();

export const requestAuditPack = (register: RegisterDocument, reportFyYear: number, options: AuditPackOptions) =>
  pagePackClient.requestAuditPack(register, reportFyYear, options);

export const requestAuditPackBytes = (pack: AuditPack) => pagePackClient.requestAuditPackBytes(pack);
