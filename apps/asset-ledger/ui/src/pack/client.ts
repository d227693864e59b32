// The page's side of the background export worker (the audit pack, and the
// depreciation schedule's workbook): one worker for the life of the page, made on first use, requests matched to replies by id, and the work
// done on the page itself whenever no worker can be used (none offered, its
// creation throws, or it reports an error, after which none is used again).
//
//   const pack = await requestAuditPack(register, 2026, { appVersion: '1.1.1', projectionDisclaimer: null });
//   const bytes = await requestAuditPackBytes(pack);
//   const schedule = await requestScheduleBytes({ groups }, 'Acme', 2026, { fyEndMonth: 2 });

import { BackgroundClient, type BackgroundMessage, type BackgroundWorker, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import type { RegisterDocument } from '../model';
import { depreciationScheduleBytes, type DepreciationScheduleInput, type DepreciationScheduleOptions } from '../exports/depreciationSchedule';
import { buildAuditPack, type AuditPack, type AuditPackOptions } from './model';
import type { PackReply, PackRequest, PackRequestBody } from './protocol';
import { auditPackBytes } from './workbook';

export const wrongQuestionMessage = 'The background export answered the wrong question.';

/** What the client uses of a worker. */
export type PackWorker = BackgroundWorker<PackRequest, BackgroundMessage<PackReply, never>>;

/** Makes the worker; null when the web view offers none. May throw. */
export type PackWorkerFactory = BackgroundWorkerFactory<PackRequest, BackgroundMessage<PackReply, never>>;

/** The module worker that ships with the page. */
export const shippedPackWorker: PackWorkerFactory = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./worker.ts', import.meta.url), { type: 'module', name: 'ledvik-audit-pack' }) as unknown as PackWorker;
};

export class AuditPackClient {
  private readonly background: BackgroundClient<PackRequestBody, PackReply>;

  constructor(makeWorker: PackWorkerFactory = shippedPackWorker) {
    this.background = new BackgroundClient(makeWorker);
  }

  /** Starts the worker, so that an export asked for soon does not wait for it to load. */
  prepare(): void {
    this.background.prepare();
  }

  /** The worker's reply, or null when there is no worker or the request was rejected. */
  private send(body: PackRequestBody): Promise<PackReply | null> {
    return this.background.send(body);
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

  /** The depreciation schedule's workbook bytes, as `depreciationScheduleBytes` builds them on the page. */
  async requestScheduleBytes(
    schedule: DepreciationScheduleInput,
    companyName: string,
    year: number,
    options: DepreciationScheduleOptions,
  ): Promise<Uint8Array> {
    // Only the groups cross: the schedule's other members are the screen's.
    const groups = { groups: schedule.groups };
    const reply = await this.send({ kind: 'schedule', schedule: groups, companyName, year, options });
    if (reply === null) return depreciationScheduleBytes(groups, companyName, year, options);
    if (!reply.ok) throw new Error(reply.message);
    if (reply.kind !== 'schedule') throw new Error(wrongQuestionMessage);
    return reply.bytes;
  }
}

/** The page's one client. */
export const pagePackClient = new AuditPackClient();

/** Starts the page's worker ahead of an export the screen offers. */
export const preparePackWorker = () => pagePackClient.prepare();

export const requestAuditPack = (register: RegisterDocument, reportFyYear: number, options: AuditPackOptions) =>
  pagePackClient.requestAuditPack(register, reportFyYear, options);

export const requestAuditPackBytes = (pack: AuditPack) => pagePackClient.requestAuditPackBytes(pack);

export const requestScheduleBytes = (schedule: DepreciationScheduleInput, companyName: string, year: number, options: DepreciationScheduleOptions) =>
  pagePackClient.requestScheduleBytes(schedule, companyName, year, options);
