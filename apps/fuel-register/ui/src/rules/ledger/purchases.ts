// Purchases: an invoice's litres routed to tanks, machines and portable
// batches as movements from the supplier account, its checks, and its
// reversal by voiding every posted line.

import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import { postMovement, voidMovement, type LitreMovement, type MovementDraft } from './ledger';
import { mlToLitres, wholeMl } from './units';
import { displayDate } from '@ledvik/ui-shared/display';

export type DestinationKind = 'tank' | 'direct_asset' | 'portable_batch';

export interface PurchaseDestination {
  kind: DestinationKind;
  entityId: string;
  accountId: string;
  litresMl: number;
  meterReading?: number;
  activityId?: string;
  activityCode?: string;
}

export interface Purchase {
  id: string;
  date: string;
  supplier: string;
  invoiceNumber: string;
  litresMl: number;
  /** Rand as exact decimal text at cents. */
  amountExVat: string;
  vatAmount: string;
  amountInclVat: string;
  destinationKind: DestinationKind | 'split';
  destinations: PurchaseDestination[];
  sourceDocumentReference: string;
  notes: string;
  evidenceId?: string;
  createdAt: string;
  updatedAt: string;
  [member: string]: unknown;
}

export interface PurchaseFlag {
  code: 'VALUE_WITHOUT_LITRES' | 'LITRES_WITHOUT_DATE' | 'DUPLICATE_INVOICE' | 'EMPTY_DESTINATION' | 'DESTINATION_MISMATCH' | 'DELIVERY_EXCEEDS_CAPACITY';
  message: string;
  severity: 'error' | 'warning';
}

interface Registered {
  id: string;
  code?: unknown;
  capacityLitres?: unknown;
  [member: string]: unknown;
}

export interface PurchaseRegisters {
  tanks: readonly Registered[];
  assets: readonly Registered[];
  portableBatches: readonly Registered[];
}

const key = (text: unknown): string => (typeof text === 'string' ? text.trim().toLowerCase() : '');
const positiveAmount = (text: string): boolean => /^\d*\.?\d*$/.test(text) && /[1-9]/.test(text);

/** The tank's capacity in whole millilitres, or none when not a number above 0. */
export function tankCapacityMl(tank: { capacityLitres?: unknown } | undefined): number | undefined {
  const c = tank?.capacityLitres;
  return typeof c === 'number' && Number.isFinite(c) && c > 0 ? wholeMl(c) : undefined;
}

/** Every flag the purchase raises against the other purchases and the registers. */
export function checkPurchase(purchase: Purchase, others: readonly Purchase[], registers: PurchaseRegisters): PurchaseFlag[] {
  const flags: PurchaseFlag[] = [];
  const error = (code: PurchaseFlag['code'], message: string) => flags.push({ code, message, severity: 'error' });
  if (!(purchase.litresMl > 0) && (positiveAmount(purchase.amountExVat) || positiveAmount(purchase.amountInclVat))) {
    error('VALUE_WITHOUT_LITRES', 'Purchase has value but no litres.');
  }
  if (purchase.litresMl > 0 && purchase.date.trim() === '') error('LITRES_WITHOUT_DATE', 'Litres captured without a date.');
  const invoice = key(purchase.invoiceNumber);
  if (invoice !== '' && others.some((p) => p.id !== purchase.id && key(p.invoiceNumber) === invoice && key(p.supplier) === key(purchase.supplier))) {
    flags.push({ code: 'DUPLICATE_INVOICE', message: `Invoice ${purchase.invoiceNumber.trim()} already exists for ${purchase.supplier.trim()}.`, severity: 'warning' });
  }
  if (purchase.destinations.length === 0) error('EMPTY_DESTINATION', 'No destination selected for this purchase.');
  const sum = purchase.destinations.reduce((total, d) => total + d.litresMl, 0);
  if (purchase.destinations.length > 0 && sum !== purchase.litresMl) {
    error('DESTINATION_MISMATCH', `Destination litres (${sum} ml) do not equal purchase litres (${purchase.litresMl} ml).`);
  }
  for (const line of purchase.destinations) {
    if (line.kind === 'tank') {
      const tank = registers.tanks.find((t) => t.id === line.entityId);
      const capacity = tankCapacityMl(tank);
      const code = String(tank?.code ?? line.entityId);
      if (capacity === undefined) {
        error('DELIVERY_EXCEEDS_CAPACITY', `Tank ${code} has no capacity set. Open Tanks and enter capacity in litres (e.g. 5000) before recording deliveries.`);
      } else if (line.litresMl > capacity) {
        error('DELIVERY_EXCEEDS_CAPACITY', `Delivery of ${mlToLitres(line.litresMl)} L to ${code} exceeds its capacity of ${mlToLitres(capacity)} L.`);
      }
    } else if (line.kind === 'direct_asset') {
      if (!registers.assets.some((a) => a.id === line.entityId)) error('EMPTY_DESTINATION', 'Direct-to-asset destination asset not found.');
    } else if (!registers.portableBatches.some((b) => b.id === line.entityId)) {
      error('EMPTY_DESTINATION', 'Portable batch destination not found.');
    }
  }
  return flags;
}

export type PurchasePosting =
  | { ok: true; flags: PurchaseFlag[]; movements: LitreMovement[]; purchases: Purchase[] }
  | { ok: false; flags: PurchaseFlag[]; errors: string[] };

/** The id of the n-th movement (from 1) of one purchase save. */
export const purchaseMovementId = (n: number, nowMs: number): string => `pm-${n}-${nowMs}`;

/** The purchase checked and posted line by line, whole or not at all. */
export function postPurchase(
  purchase: Purchase,
  supplierAccountId: string,
  accounts: readonly LedgerAccount[],
  movements: readonly LitreMovement[],
  purchases: readonly Purchase[],
  registers: PurchaseRegisters,
  now: Date,
  newId: (n: number) => string = (n) => purchaseMovementId(n, now.getTime()),
): PurchasePosting {
  const flags = checkPurchase(purchase, purchases, registers);
  const errors = flags.filter((f) => f.severity === 'error');
  if (errors.length > 0) return { ok: false, flags, errors: errors.map((f) => f.message) };
  // Each posting answers a new list; the given one is never changed.
  let next = movements as LitreMovement[];
  const memo = `${purchase.supplier} ${purchase.invoiceNumber}`.trim();
  for (const [index, line] of purchase.destinations.entries()) {
    const draft: MovementDraft = {
      id: newId(index + 1),
      type: line.kind === 'direct_asset' ? 'garage_fill' : 'purchase',
      date: purchase.date,
      litresMl: line.litresMl,
      sourceAccountId: supplierAccountId,
      destinationAccountId: line.accountId,
      purchaseId: purchase.id,
      memo,
      createdAt: now.toISOString(),
    };
    if (purchase.evidenceId !== undefined) draft.evidenceId = purchase.evidenceId;
    if (line.kind === 'direct_asset') {
      if (line.meterReading !== undefined) draft.meterReading = line.meterReading;
      if (line.activityId !== undefined) draft.activityId = line.activityId;
      if (line.activityCode !== undefined) draft.activityCode = line.activityCode;
    }
    const capacity = line.kind === 'tank' ? tankCapacityMl(registers.tanks.find((t) => t.id === line.entityId)) : undefined;
    const posted = postMovement(accounts, next, draft, capacity === undefined ? {} : { destinationCapacityMl: capacity });
    if (!posted.ok) return { ok: false, flags, errors: [posted.message] };
    next = posted.movements;
  }
  return { ok: true, flags: flags.filter((f) => f.severity === 'warning'), movements: next, purchases: [...purchases, purchase] };
}

/** The purchase's litres, the litres its lines route, and whether its posted lines add up. */
export function purchaseRouting(purchase: Pick<Purchase, 'id' | 'litresMl'>, movements: readonly LitreMovement[]): { purchaseMl: number; routedMl: number; balanced: boolean } {
  const lines = movements.filter((m) => m.purchaseId === purchase.id && m.type !== 'reversal');
  const posted = lines.filter((m) => m.status === 'posted').reduce((s, m) => s + m.litresMl, 0);
  const any = lines.filter((m) => m.status === 'posted' || m.status === 'voided').reduce((s, m) => s + m.litresMl, 0);
  return { purchaseMl: purchase.litresMl, routedMl: posted !== 0 ? posted : any, balanced: posted === purchase.litresMl };
}

/** "No lines", "Posted" or "Reversed", from the purchase's movements other than reversals. */
export function purchaseLedgerState(purchaseId: string, movements: readonly LitreMovement[]): 'No lines' | 'Posted' | 'Reversed' {
  const lines = movements.filter((m) => m.purchaseId === purchaseId && m.type !== 'reversal');
  if (lines.length === 0) return 'No lines';
  return lines.some((m) => m.status === 'posted') ? 'Posted' : 'Reversed';
}

export const DESTINATION_KIND_TEXT: Record<Purchase['destinationKind'], string> = {
  tank: 'Into a bulk tank',
  direct_asset: 'Straight into a machine',
  portable_batch: 'Portable / jerry batch',
  split: 'Split across destinations',
};

export type DocumentChange = { ok: true; doc: DieselDocument; message: string } | { ok: false; message: string };

/** The invoice reversed: each posted line voided by a "rev" reversal, the notes stamped, whole or not at all. */
export function reversePurchase(doc: DieselDocument, purchaseId: string, now: Date, makeId: () => string): DocumentChange {
  const purchases = doc.purchases as Purchase[];
  const purchase = purchases.find((p) => p.id === purchaseId);
  if (!purchase) return { ok: false, message: 'No posted ledger lines left to reverse for this purchase.' };
  let movements = doc.movements as LitreMovement[];
  const lines = movements.filter((m) => m.purchaseId === purchaseId && m.type !== 'reversal' && m.status === 'posted');
  if (lines.length === 0) return { ok: false, message: 'No posted ledger lines left to reverse for this purchase.' };
  const at = now.toISOString();
  for (const line of lines) {
    const voided = voidMovement(doc.accounts, movements, line.id, makeId(), at, `Void purchase ${purchase.invoiceNumber}`);
    if (!voided.ok) return { ok: false, message: voided.message };
    movements = voided.movements;
  }
  const stamp = `Reversed ${at.slice(0, 10)}`; // stored form
  const notes = purchase.notes.trim() === '' ? stamp : `${purchase.notes}. ${stamp}`;
  return {
    ok: true,
    doc: { ...doc, movements, purchases: purchases.map((p) => (p.id === purchaseId ? { ...p, notes, updatedAt: at } : p)), updatedAt: at },
    message: `Reversed invoice ${purchase.invoiceNumber}. Original lines are voided with matching reversals.`,
  };
}

export const REVERSE_CONFIRM = (invoice: string): string => `Reverse invoice ${invoice}? Ledger lines stay on file as voided. Nothing is hard-deleted.`;

/** The period's no-purchase declaration stamped (declare) or cleared; an unknown period changes nothing. */
export function declareNoPurchases(doc: DieselDocument, periodId: string, declare: boolean, now: Date): DocumentChange {
  if (!doc.periods.some((p) => p.id === periodId)) return { ok: false, message: 'That claim period is no longer in this company.' };
  const periods = doc.periods.map((p) => {
    if (p.id !== periodId) return p;
    if (declare) return { ...p, noPurchasesDeclaredAt: now.toISOString() };
    const { noPurchasesDeclaredAt: _cleared, ...rest } = p;
    return rest;
  });
  return {
    ok: true,
    doc: { ...doc, periods, updatedAt: now.toISOString() },
    message: declare ? 'Recorded: no diesel bought in this period. The workflow moves on to the next step.' : 'Cleared. This period is waiting for a purchase again.',
  };
}

/** The declared state of a period: "No diesel was bought in <period name>. Recorded <date>." */
export const noPurchasesDeclaredText = (periodName: string, declaredAt: string): string => `No diesel was bought in ${periodName}. Recorded ${displayDate(declaredAt)}.`;
