// The messages between the page and the background export worker (the audit
// pack and its workbook, and the depreciation schedule's workbook), and the
// worker's answer to one request. Requests and replies are structured-cloned;
// the bytes' buffer is transferred to the page rather than copied.

import type { RegisterDocument } from '../model';
import { depreciationScheduleBytes, type DepreciationScheduleInput, type DepreciationScheduleOptions } from '../exports/depreciationSchedule';
import { buildAuditPack, type AuditPack, type AuditPackOptions } from './model';
import { auditPackBytes } from './workbook';

export type PackRequestBody =
  | { kind: 'pack'; register: RegisterDocument; reportFyYear: number; options: AuditPackOptions }
  | { kind: 'bytes'; pack: AuditPack }
  | { kind: 'schedule'; schedule: DepreciationScheduleInput; companyName: string; year: number; options: DepreciationScheduleOptions };

export type PackRequest = PackRequestBody & { id: number };

export type PackReply =
  | { id: number; ok: true; kind: 'pack'; pack: AuditPack }
  | { id: number; ok: true; kind: 'bytes'; bytes: Uint8Array }
  | { id: number; ok: true; kind: 'schedule'; bytes: Uint8Array }
  | { id: number; ok: false; message: string };

export interface PackAnswer {
  reply: PackReply;
  /** What the reply hands over rather than copies. */
  transfer: Transferable[];
}

/** The worker's answer: the pack for "pack", the schedule's workbook bytes for "schedule", the pack's for anything else, a failure as its message. */
export async function answerPackRequest(request: PackRequest): Promise<PackAnswer> {
  try {
    if (request.kind === 'pack') {
      return { reply: { id: request.id, ok: true, kind: 'pack', pack: buildAuditPack(request.register, request.reportFyYear, request.options) }, transfer: [] };
    }
    if (request.kind === 'schedule') {
      const bytes = await depreciationScheduleBytes(request.schedule, request.companyName, request.year, request.options);
      return { reply: { id: request.id, ok: true, kind: 'schedule', bytes }, transfer: [bytes.buffer] };
    }
    const bytes = await auditPackBytes(request.pack);
    return { reply: { id: request.id, ok: true, kind: 'bytes', bytes }, transfer: [bytes.buffer] };
  } catch (error) {
    return { reply: { id: request.id, ok: false, message: error instanceof Error ? error.message : String(error) }, transfer: [] };
  }
}
