// Portable batches: drums and jerry cans that receive diesel, each with its
// own ledger account.

import type { LedgerAccount } from '../../document/claimDocument';
import { nextPrefixedCode } from '../registers/registers';

export interface PortableBatch {
  id: string;
  code: string;
  name: string;
  accountId: string;
  active: boolean;
  [member: string]: unknown;
}

export type BatchResult = { ok: true; batch: PortableBatch; account: LedgerAccount } | { ok: false; errors: string[] };

/** A new active batch coded PB01, PB02, … and its account, or why not. */
export function createPortableBatch(batches: readonly { code?: unknown }[], name: string, nowMs: number, code?: string): BatchResult {
  const trimmed = name.trim();
  if (trimmed === '') return { ok: false, errors: ['Batch name is required.'] };
  const chosen = (code?.trim() || nextPrefixedCode(batches.map((b) => b.code), 'PB', 2)).toUpperCase();
  if (batches.some((b) => typeof b.code === 'string' && b.code.toUpperCase() === chosen)) return { ok: false, errors: [`Batch code ${chosen} is already in use.`] };
  const id = `batch-${chosen.toLowerCase()}-${nowMs}`;
  const batch: PortableBatch = { id, code: chosen, name: trimmed, accountId: `acc-${id}`, active: true };
  return { ok: true, batch, account: { id: batch.accountId, kind: 'portable_batch', label: trimmed || chosen, entityId: id, active: true } };
}
