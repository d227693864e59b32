import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { createPortableBatch } from '../../rules/ledger/batches';
import type { LitreMovement } from '../../rules/ledger/ledger';
import { saveWizardTank } from '../../rules/onboarding/wizard';
import { addAsset } from '../../rules/registers/registers';
import { setTankActive } from '../tanks/TanksPage';
import { checkForm, destinationOptions, emptyForm, purchaseList, savePurchase, startDate, type PurchaseForm } from './purchaseForm';

const now = new Date('2026-07-10T08:00:00.000Z');

function farm(): DieselDocument {
  let doc = newClaimDocument(now);
  for (const [name, capacity] of [
    ['Bulk', 5000],
    ['Field', 1000],
  ] as const) {
    const made = saveWizardTank(doc, { name, location: '', capacityLitres: capacity, currentDipLitres: 0 }, now);
    if (!made.ok) throw new Error(made.errors.join());
    doc = made.doc;
  }
  const asset = addAsset(doc, { name: 'Main tractor', assetType: 'Tractor', id: 'asset-tr01' }, now);
  if (!asset.ok) throw new Error(asset.errors.join());
  doc = asset.value.doc;
  const batch = createPortableBatch([], 'Drums', now.getTime());
  if (!batch.ok) throw new Error(batch.errors.join());
  return { ...doc, portableBatches: [batch.batch], accounts: [...doc.accounts, batch.account] };
}

const tankValue = (doc: DieselDocument, code: string) => `tank:${String(doc.tanks.find((t) => t.code === code)!.id)}`;
const form = (change: Partial<PurchaseForm>): PurchaseForm => ({
  ...emptyForm('2026-07-08'),
  supplier: 'Total',
  invoiceNumber: 'INV-1',
  litres: '1000',
  ...change,
});

describe('the purchase form', () => {
  it('starts at the selected period, else today', () => {
    const doc = farm();
    expect(startDate(doc, now)).toBe('2026-07-10');
    const period = { id: 'p1', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: 'June 2026', status: 'Draft', reviewerNotes: '' };
    expect(startDate({ ...doc, periods: [period], selectedPeriodId: 'p1' }, now)).toBe('2026-06-01');
  });

  it('offers the active destinations in their groups, each as code and name', () => {
    const doc = farm();
    expect(destinationOptions(doc).map((o) => [o.kind, o.text])).toEqual([
      ['tank', 'TA1: Bulk'],
      ['tank', 'TA2: Field'],
      ['direct_asset', 'TR01: Main tractor'],
      ['portable_batch', 'PB01: Drums'],
    ]);
  });

  it.each([
    { name: 'every required entry at once', change: { date: '', supplier: ' ', invoiceNumber: '', litres: '' }, errors: ['Purchase date is required.', 'Supplier name is required.', 'Invoice number is required.', 'Litres must be greater than zero.', 'Choose a destination, or register a new tank, machine, or batch first.'] },
    { name: 'a destination no longer active', change: { lines: [{ destination: 'tank:gone', litres: '', activityId: '', meterReading: '' }] }, errors: ['That tank is not on the register. Register it, then choose it again.'] },
    {
      name: 'split lines without destination or litres',
      change: { split: true, lines: [{ destination: '', litres: '0', activityId: '', meterReading: '' }] },
      errors: [
        'Each split line needs a destination. Pick a registered tank, machine, or batch, or register one.',
        'Each split line needs litres greater than zero.',
        'Split litres (0 L) must equal the invoice litres (1000 L).',
      ],
    },
  ])('lists $name', ({ change, errors }) => {
    const result = checkForm(farm(), form(change));
    expect(result.ok ? [] : result.errors).toEqual(errors);
  });

  it('refuses a deactivated tank that was chosen before', () => {
    const doc = farm();
    const chosen = tankValue(doc, 'TA1');
    const off = setTankActive(doc, String(doc.tanks[0]!.id), false, now);
    const result = checkForm(off, form({ lines: [{ destination: chosen, litres: '', activityId: '', meterReading: '' }] }));
    expect(result.ok ? [] : result.errors).toEqual(['That tank is not on the register. Register it, then choose it again.']);
  });

  it('refuses a split of 600 + 300 for 1,000 L and posts 600 + 400 as two purchase lines', () => {
    const doc = farm();
    const lines = (second: string) => [
      { destination: tankValue(doc, 'TA1'), litres: '600', activityId: '', meterReading: '' },
      { destination: tankValue(doc, 'TA2'), litres: second, activityId: '', meterReading: '' },
    ];
    const short = savePurchase(doc, form({ split: true, lines: lines('300') }), 'p-1', now);
    expect(short.ok ? [] : short.errors).toEqual(['Split litres (900 L) must equal the invoice litres (1000 L).']);
    const saved = savePurchase(doc, form({ split: true, lines: lines('400') }), 'p-1', now);
    if (!saved.ok) throw new Error(saved.errors.join());
    const movements = saved.doc.movements as LitreMovement[];
    expect(movements.map((m) => [m.id.slice(0, 5), m.type, m.litresMl, m.purchaseId])).toEqual([
      ['pm-1-', 'purchase', 600000, 'p-1'],
      ['pm-2-', 'purchase', 400000, 'p-1'],
    ]);
    expect(saved.doc.purchases.map((p) => [p.destinationKind, p.sourceDocumentReference, p.litresMl])).toEqual([['split', '', 1000000]]);
    expect(saved.message).toBe('Saved invoice INV-1: 1,000 L routed to the litre ledger.');
  });

  it('keeps a direct fill’s activity and meter reading and saves a repeated invoice with its warning', () => {
    let doc = farm();
    doc = { ...doc, activities: [{ id: 'act-1', code: 'FIELD', name: 'Field work', defaultEligibility: 'qualifying', active: true }] };
    const line = { destination: 'direct_asset:asset-tr01', litres: '', activityId: 'act-1', meterReading: '1234.5' };
    const first = savePurchase(doc, form({ litres: '50', lines: [line] }), 'p-1', now);
    if (!first.ok) throw new Error(first.errors.join());
    const fill = (first.doc.movements as LitreMovement[])[0]!;
    expect([fill.type, fill.activityId, fill.activityCode, fill.meterReading]).toEqual(['garage_fill', 'act-1', 'FIELD', 1234.5]);
    expect(first.warnings).toEqual([]);
    const again = savePurchase(first.doc, form({ litres: '50', supplier: 'TOTAL', invoiceNumber: 'inv-1', lines: [line] }), 'p-2', new Date('2026-07-11T08:00:00.000Z'));
    if (!again.ok) throw new Error(again.errors.join());
    expect(again.warnings).toEqual(['Invoice inv-1 already exists for TOTAL.']);
    expect(purchaseList(again.doc).map((p) => p.id)).toEqual(['p-2', 'p-1']);
  });

  it('changes nothing when a line fails to post', () => {
    const doc = farm();
    const result = savePurchase(doc, form({ litres: '6000', lines: [{ destination: tankValue(doc, 'TA1'), litres: '', activityId: '', meterReading: '' }] }), 'p-1', now);
    expect(result.ok ? [] : result.errors).toEqual(['Delivery of 6000 L to TA1 exceeds its capacity of 5000 L.']);
  });
});
