// The purchase screen's form: its required entries, the destinations it
// offers, the single or split routing it builds, and the save that posts
// the purchase whole or not at all.

import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import { selectedPeriod } from '../../document/claimDocument';
import type { LitreMovement } from '../../rules/ledger/ledger';
import { postPurchase, type DestinationKind, type Purchase, type PurchaseDestination } from '../../rules/ledger/purchases';
import { clampNumber, LITRE_BOUNDS, litresText, mlToLitres, wholeMl, type Amounts } from '../../rules/ledger/units';

export interface DestinationLine {
  /** "<kind>:<entity id>", or empty while nothing is chosen. */
  destination: string;
  litres: string;
  activityId: string;
  meterReading: string;
}

export interface PurchaseForm {
  date: string;
  supplier: string;
  invoiceNumber: string;
  litres: string;
  amounts: Amounts;
  split: boolean;
  lines: DestinationLine[];
  notes: string;
}

export const emptyLine = (): DestinationLine => ({ destination: '', litres: '', activityId: '', meterReading: '' });

/** The date a new form starts at: the selected claim period's start, else today (UTC). */
export function startDate(doc: DieselDocument, now: Date): string {
  return selectedPeriod(doc)?.startDate || now.toISOString().slice(0, 10);
}

export function emptyForm(date: string): PurchaseForm {
  return {
    date,
    supplier: '',
    invoiceNumber: '',
    litres: '',
    amounts: { amountExVat: '0.00', vatAmount: '0.00', amountInclVat: '0.00' },
    split: false,
    lines: [emptyLine()],
    notes: '',
  };
}

/** An entered litre amount in whole millilitres, within the litre bounds. */
export const entryMl = (text: string): number => wholeMl(clampNumber(text, LITRE_BOUNDS.min, LITRE_BOUNDS.max));

export interface DestinationOption {
  value: string;
  kind: DestinationKind;
  entityId: string;
  accountId: string;
  text: string;
}

const KIND_NAME: Record<DestinationKind, string> = { tank: 'tank', direct_asset: 'machine', portable_batch: 'portable batch' };
export const DESTINATION_GROUPS: readonly { kind: DestinationKind; title: string }[] = [
  { kind: 'tank', title: 'Tanks' },
  { kind: 'direct_asset', title: 'Machines' },
  { kind: 'portable_batch', title: 'Portable batches' },
];

function membersOf(doc: DieselDocument, kind: DestinationKind) {
  return kind === 'tank' ? doc.tanks : kind === 'direct_asset' ? doc.assets : doc.portableBatches;
}

/** Every destination of the document, active or not. */
function allDestinations(doc: DieselDocument): (DestinationOption & { active: boolean })[] {
  return DESTINATION_GROUPS.flatMap(({ kind }) =>
    membersOf(doc, kind).map((r) => ({
      value: `${kind}:${String(r.id)}`,
      kind,
      entityId: String(r.id),
      accountId: String(r.accountId ?? ''),
      text: `${String(r.code ?? '')}: ${String(r.name ?? '')}`,
      active: r.active === true,
    })),
  );
}

/** The active tanks, machines and batches a purchase may go to, in their groups' order. */
export function destinationOptions(doc: DieselDocument): DestinationOption[] {
  return allDestinations(doc)
    .filter((d) => d.active)
    .map(({ active: _active, ...d }) => d);
}

const kindOfValue = (value: string): DestinationKind | null => {
  const kind = value.slice(0, value.indexOf(':'));
  return kind === 'tank' || kind === 'direct_asset' || kind === 'portable_batch' ? kind : null;
};

function lineDestination(doc: DieselDocument, accounts: readonly LedgerAccount[], line: DestinationLine, litresMl: number): PurchaseDestination | null {
  const option = destinationOptions(doc).find((d) => d.value === line.destination);
  if (!option || !accounts.some((a) => a.id === option.accountId && a.active)) return null;
  const made: PurchaseDestination = { kind: option.kind, entityId: option.entityId, accountId: option.accountId, litresMl };
  if (option.kind === 'direct_asset') {
    const activity = doc.activities.find((a) => a.id === line.activityId && a.active === true);
    if (activity) {
      made.activityId = String(activity.id);
      made.activityCode = String(activity.code ?? '');
    }
    if (line.meterReading.trim() !== '') made.meterReading = clampNumber(line.meterReading, LITRE_BOUNDS.min, LITRE_BOUNDS.max);
  }
  return made;
}

export type FormCheck = { ok: true; destinations: PurchaseDestination[]; litresMl: number } | { ok: false; errors: string[] };

/** Every rule the form fails, or the destination lines it routes. */
export function checkForm(doc: DieselDocument, form: PurchaseForm): FormCheck {
  const errors: string[] = [];
  const litresMl = entryMl(form.litres);
  if (form.date.trim() === '') errors.push('Purchase date is required.');
  if (form.supplier.trim() === '') errors.push('Supplier name is required.');
  if (form.invoiceNumber.trim() === '') errors.push('Invoice number is required.');
  if (!(litresMl > 0)) errors.push('Litres must be greater than zero.');
  const destinations: PurchaseDestination[] = [];
  if (!form.split) {
    const line = form.lines[0] ?? emptyLine();
    if (line.destination === '') errors.push('Choose a destination, or register a new tank, machine, or batch first.');
    else {
      const made = lineDestination(doc, doc.accounts, line, litresMl);
      const kind = kindOfValue(line.destination);
      if (!made) errors.push(`That ${kind ? KIND_NAME[kind] : 'destination'} is not on the register. Register it, then choose it again.`);
      else destinations.push(made);
    }
  } else {
    let missing = false;
    let noLitres = false;
    let noAccount = false;
    for (const line of form.lines) {
      const ml = entryMl(line.litres);
      if (line.destination === '') missing = true;
      if (!(ml > 0)) noLitres = true;
      if (line.destination === '' || !(ml > 0)) continue;
      const made = lineDestination(doc, doc.accounts, line, ml);
      if (!made) noAccount = true;
      else destinations.push(made);
    }
    if (missing) errors.push('Each split line needs a destination. Pick a registered tank, machine, or batch, or register one.');
    if (noLitres) errors.push('Each split line needs litres greater than zero.');
    if (noAccount) errors.push('Could not find the account for a split destination.');
    const total = destinations.reduce((s, d) => s + d.litresMl, 0);
    if (total !== litresMl) errors.push(`Split litres (${mlToLitres(total)} L) must equal the invoice litres (${mlToLitres(litresMl)} L).`);
  }
  return errors.length > 0 ? { ok: false, errors } : { ok: true, destinations, litresMl };
}

export type PurchaseSave = { ok: true; doc: DieselDocument; message: string; warnings: string[] } | { ok: false; errors: string[] };

/** The form checked and posted against the latest document; nothing changes on any failure. */
export function savePurchase(doc: DieselDocument, form: PurchaseForm, id: string, now: Date): PurchaseSave {
  const checked = checkForm(doc, form);
  if (!checked.ok) return checked;
  const at = now.toISOString();
  const purchase: Purchase = {
    id,
    date: form.date.trim(),
    supplier: form.supplier.trim(),
    invoiceNumber: form.invoiceNumber.trim(),
    litresMl: checked.litresMl,
    amountExVat: form.amounts.amountExVat,
    vatAmount: form.amounts.vatAmount,
    amountInclVat: form.amounts.amountInclVat,
    destinationKind: form.split ? 'split' : checked.destinations[0]!.kind,
    destinations: checked.destinations,
    sourceDocumentReference: '',
    notes: form.notes.trim(),
    createdAt: at,
    updatedAt: at,
  };
  const posted = postPurchase(
    purchase,
    doc.supplierAccountId || 'acc-supplier',
    doc.accounts,
    doc.movements as LitreMovement[],
    doc.purchases as Purchase[],
    { tanks: doc.tanks as never, assets: doc.assets as never, portableBatches: doc.portableBatches as never },
    now,
  );
  if (!posted.ok) return { ok: false, errors: posted.errors };
  return {
    ok: true,
    doc: { ...doc, movements: posted.movements, purchases: posted.purchases, updatedAt: at },
    message: `Saved invoice ${purchase.invoiceNumber}: ${litresText(purchase.litresMl, 3)} routed to the litre ledger.`,
    warnings: posted.flags.map((f) => f.message),
  };
}

/** The purchase list: newest date first, then newest creation. */
export function purchaseList(doc: DieselDocument): Purchase[] {
  return [...(doc.purchases as Purchase[])].sort((a, b) =>
    a.date !== b.date ? (a.date < b.date ? 1 : -1) : a.createdAt === b.createdAt ? 0 : a.createdAt < b.createdAt ? 1 : -1,
  );
}

/** Whether the selected claim period has a purchase dated inside it. */
export function periodHasPurchase(doc: DieselDocument): boolean {
  const period = selectedPeriod(doc);
  if (!period) return false;
  return (doc.purchases as Purchase[]).some((p) => p.date >= period.startDate && p.date <= period.endDate);
}
