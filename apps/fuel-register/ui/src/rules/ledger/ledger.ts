// The litre ledger: every litre moves between two accounts as a posted
// movement; balances are sums over the movements, and a mistake is voided
// by posting its mirror image, never deleted.

import type { LedgerAccount } from '../../document/claimDocument';
import { litresText } from './units';

export type MovementType = 'opening' | 'purchase' | 'garage_fill' | 'tank_issue' | 'transfer' | 'spill_loss' | 'variance' | 'reversal';
export type MovementStatus = 'posted' | 'voided' | 'draft';

export interface MovementFields {
  id: string;
  type: MovementType;
  status: MovementStatus;
  date: string;
  litresMl: number;
  sourceAccountId: string;
  destinationAccountId: string;
  purchaseId?: string;
  sheetId?: string;
  sheetRowId?: string;
  tankWeekId?: string;
  evidenceId?: string;
  activityId?: string;
  activityCode?: string;
  operatorCode?: string;
  meterReading?: number;
  memo: string;
  createdAt: string;
  postedAt: string;
  reversesMovementId?: string;
  voidedAt?: string;
  voidedByMovementId?: string;
}

/** A stored movement: its fields and any member an older or newer program wrote. */
export interface LitreMovement extends MovementFields {
  [member: string]: unknown;
}

export type MovementDraft = Omit<MovementFields, 'status' | 'postedAt' | 'memo'> & { memo?: string; status?: MovementStatus };

export type MovementErrorCode =
  | 'NON_FINITE_LITRES'
  | 'ZERO_LITRES'
  | 'SAME_ACCOUNT'
  | 'UNKNOWN_ACCOUNT'
  | 'ALREADY_POSTED'
  | 'ALREADY_VOIDED'
  | 'NOT_POSTED'
  | 'NEGATIVE_STOCK'
  | 'OVER_CAPACITY';

export type MovementResult =
  | { ok: true; movement: LitreMovement; movements: LitreMovement[] }
  | { ok: false; code: MovementErrorCode; message: string };

export interface PostOptions {
  allowNegativeStock?: boolean;
  destinationCapacityMl?: number;
}

const STOCK_KINDS = new Set(['tank', 'portable_batch']);

/** Into the account minus out of it, over every movement that is not a draft. */
export function accountBalanceMl(accountId: string, movements: readonly { status?: unknown; litresMl?: unknown; sourceAccountId?: unknown; destinationAccountId?: unknown }[]): number {
  let balance = 0;
  for (const m of movements) {
    if (m.status === 'draft' || typeof m.litresMl !== 'number') continue;
    if (m.destinationAccountId === accountId) balance += m.litresMl;
    if (m.sourceAccountId === accountId) balance -= m.litresMl;
  }
  return balance;
}

const refused = (code: MovementErrorCode, message: string): MovementResult => ({ ok: false, code, message });

/** The draft posted into the movements, or the first rule it fails and no change. */
export function postMovement(
  accounts: readonly LedgerAccount[],
  movements: readonly LitreMovement[],
  draft: MovementDraft,
  options: PostOptions = {},
): MovementResult {
  if (!Number.isFinite(draft.litresMl)) return refused('NON_FINITE_LITRES', 'Litres must be a real, finite number.');
  if (!(draft.litresMl > 0)) return refused('ZERO_LITRES', 'Litres must be greater than zero.');
  if (draft.sourceAccountId === draft.destinationAccountId) return refused('SAME_ACCOUNT', 'Source and destination must differ.');
  const source = accounts.find((a) => a.id === draft.sourceAccountId && a.active === true);
  const destination = accounts.find((a) => a.id === draft.destinationAccountId && a.active === true);
  if (!source || !destination) return refused('UNKNOWN_ACCOUNT', 'Unknown source or destination account.');
  const existing = movements.findIndex((m) => m.id === draft.id);
  if (existing >= 0 && movements[existing]!.status === 'posted') return refused('ALREADY_POSTED', 'Movement is already posted.');
  if (existing >= 0 && movements[existing]!.status === 'voided') return refused('ALREADY_VOIDED', 'Movement is voided.');
  if (!options.allowNegativeStock && STOCK_KINDS.has(source.kind) && draft.type !== 'opening' && draft.type !== 'variance') {
    const balance = accountBalanceMl(source.id, movements);
    if (balance - draft.litresMl < 0) {
      return refused('NEGATIVE_STOCK', `Cannot issue ${draft.litresMl} ml from ${source.label}: available ${balance} ml.`);
    }
  }
  const capacity = options.destinationCapacityMl;
  if (typeof capacity === 'number' && Number.isFinite(capacity) && capacity > 0 && STOCK_KINDS.has(destination.kind)) {
    const balance = accountBalanceMl(destination.id, movements);
    if (balance + draft.litresMl > capacity) {
      return refused(
        'OVER_CAPACITY',
        `Cannot add ${litresText(draft.litresMl, 3)} to ${destination.label}: it already holds ${litresText(balance, 3)} and its capacity is ${litresText(capacity, 3)}. Dip and reconcile the tank first, then record the fill.`,
      );
    }
  }
  const movement: LitreMovement = { ...draft, status: 'posted', memo: draft.memo ?? '', postedAt: draft.createdAt };
  const next = existing >= 0 ? movements.map((m, i) => (i === existing ? movement : m)) : [...movements, movement];
  return { ok: true, movement, movements: next };
}

const COPIED_REFERENCES = ['purchaseId', 'sheetId', 'sheetRowId', 'tankWeekId', 'evidenceId'] as const;

/** The movement voided by its mirror-image reversal, or why it cannot be. */
export function voidMovement(
  accounts: readonly LedgerAccount[],
  movements: readonly LitreMovement[],
  movementId: string,
  reversalId: string,
  at: string,
  memo?: string,
): MovementResult {
  const original = movements.find((m) => m.id === movementId);
  if (!original) return refused('UNKNOWN_ACCOUNT', 'Movement not found.');
  if (original.status !== 'posted') return refused(original.status === 'voided' ? 'ALREADY_VOIDED' : 'NOT_POSTED', 'Only posted movements can be voided.');
  const reversal: MovementDraft = {
    id: reversalId,
    type: 'reversal',
    date: original.date,
    litresMl: original.litresMl,
    sourceAccountId: original.destinationAccountId,
    destinationAccountId: original.sourceAccountId,
    memo: memo ?? `Void of ${original.id}`,
    createdAt: at,
    reversesMovementId: original.id,
  };
  for (const key of COPIED_REFERENCES) if (original[key] !== undefined) reversal[key] = original[key];
  const posted = postMovement(accounts, movements, reversal, { allowNegativeStock: true });
  if (!posted.ok) return posted;
  return {
    ok: true,
    movement: posted.movement,
    movements: posted.movements.map((m) => (m.id === original.id ? { ...m, status: 'voided' as const, voidedAt: at, voidedByMovementId: reversalId } : m)),
  };
}

/** Whether a movement still counts: posted and not a reversal. */
export const isEffective = (m: Pick<LitreMovement, 'status' | 'type'>): boolean => m.status === 'posted' && m.type !== 'reversal';
