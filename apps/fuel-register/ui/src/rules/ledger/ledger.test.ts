import { describe, expect, it } from 'vitest';
import { newClaimDocument, type LedgerAccount } from '../../document/claimDocument';
import { createPortableBatch } from './batches';
import { accountBalanceMl, postMovement, voidMovement, type LitreMovement, type MovementDraft } from './ledger';
import { checkPurchase, declareNoPurchases, postPurchase, purchaseLedgerState, purchaseRouting, reversePurchase, type Purchase, type PurchaseDestination } from './purchases';
import { linkAmounts, litresToMl, mlToLitres, moneyDisplay, parseMoneyText } from './units';

const at = '2026-07-10T08:00:00.000Z';
const now = new Date(at);
const accounts: LedgerAccount[] = [
  { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
  { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
  { id: 'acc-t1', kind: 'tank', label: 'Bulk Tank 1', entityId: 't1', active: true },
  { id: 'acc-t2', kind: 'tank', label: 'Bulk Tank 2', entityId: 't2', active: true },
  { id: 'acc-tr01', kind: 'asset', label: 'Tractor', entityId: 'tr01', active: true },
  { id: 'acc-old', kind: 'asset', label: 'Old', entityId: 'old', active: false },
];
const move = (id: string, litresMl: number, from: string, to: string, change: Partial<MovementDraft> = {}): MovementDraft => ({
  id,
  type: 'purchase',
  date: '2026-07-06',
  litresMl,
  sourceAccountId: from,
  destinationAccountId: to,
  createdAt: at,
  ...change,
});
function posted(...drafts: [MovementDraft, object?][]): LitreMovement[] {
  let movements: LitreMovement[] = [];
  for (const [draft, options] of drafts) {
    const r = postMovement(accounts, movements, draft, options);
    if (!r.ok) throw new Error(r.message);
    movements = r.movements;
  }
  return movements;
}

describe('units', () => {
  it('rounds litres to whole millilitres', () => {
    const ml = litresToMl(12.3456);
    expect(ml).toEqual({ ok: true, ml: 12346 });
    expect(mlToLitres(12346)).toBe(12.346);
    expect(litresToMl(Number.NaN)).toEqual({ ok: false, message: 'Litres must be a finite number' });
  });

  it.each([
    ['(1 234,50)', '0.00'],
    ['1.234.567', '1234567.00'],
    ['12,345', '12345.00'],
    ['12,34', '12.34'],
    ['R 1,234.565', '1234.57'],
    ['2000000000', '1000000000.00'],
    ['', '0.00'],
    ['+R-5', '7.00'],
    ['abc', '7.00'],
  ])('typed %j is stored as %s', (typed, stored) => {
    expect(parseMoneyText(typed, '7.00')).toBe(stored);
  });

  it('shows rand with comma thousands and cents', () => {
    expect(moneyDisplay('1234.56')).toBe('R 1,234.56');
    expect(moneyDisplay('')).toBe('');
  });

  it.each([
    ['excl. sets incl.', { amountExVat: '0.00', vatAmount: '150.00', amountInclVat: '0.00' }, 'amountExVat' as const, '1000', { amountExVat: '1000.00', vatAmount: '150.00', amountInclVat: '1150.00' }],
    ['incl. sets excl.', { amountExVat: '0.00', vatAmount: '0.10', amountInclVat: '0.00' }, 'amountInclVat' as const, '0.30', { amountExVat: '0.20', vatAmount: '0.10', amountInclVat: '0.30' }],
    ['VAT with excl. filled', { amountExVat: '100.00', vatAmount: '0.00', amountInclVat: '100.00' }, 'vatAmount' as const, '15', { amountExVat: '100.00', vatAmount: '15.00', amountInclVat: '115.00' }],
    ['VAT with incl. only', { amountExVat: '0.00', vatAmount: '0.00', amountInclVat: '115.00' }, 'vatAmount' as const, '15', { amountExVat: '100.00', vatAmount: '15.00', amountInclVat: '115.00' }],
  ])('linked amounts: %s', (_label, current, changed, text, result) => {
    expect(linkAmounts(current, changed, text)).toEqual(result);
  });
});

describe('postMovement', () => {
  const stock = posted([move('in', 500_000, 'acc-supplier', 'acc-t1')]);
  it.each([
    ['a 600 L issue', { type: 'tank_issue' as const }, { ok: false, code: 'NEGATIVE_STOCK', message: 'Cannot issue 600000 ml from Bulk Tank 1: available 500000 ml.' }],
    ['a variance', { type: 'variance' as const, destinationAccountId: 'acc-unexplained' }, { ok: true }],
    ['an opening', { type: 'opening' as const, destinationAccountId: 'acc-unexplained' }, { ok: true }],
  ])('%s out of a tank holding 500 L', (_label, change, expected) => {
    const r = postMovement(accounts, stock, move('out', 600_000, 'acc-t1', 'acc-tr01', change));
    expect(r).toMatchObject(expected);
  });

  it.each([
    ['not finite', move('x', Number.NaN, 'acc-supplier', 'acc-t1'), 'NON_FINITE_LITRES', 'Litres must be a real, finite number.'],
    ['zero', move('x', 0, 'acc-supplier', 'acc-t1'), 'ZERO_LITRES', 'Litres must be greater than zero.'],
    ['same account', move('x', 1, 'acc-t1', 'acc-t1'), 'SAME_ACCOUNT', 'Source and destination must differ.'],
    ['inactive account', move('x', 1, 'acc-t1', 'acc-old'), 'UNKNOWN_ACCOUNT', 'Unknown source or destination account.'],
    ['posted id', move('in', 1, 'acc-supplier', 'acc-t1'), 'ALREADY_POSTED', 'Movement is already posted.'],
  ])('refuses %s', (_label, draft, code, message) => {
    expect(postMovement(accounts, stock, draft)).toEqual({ ok: false, code, message });
  });

  it('refuses a delivery over capacity counting every date, later fills included', () => {
    const full = posted([move('in', 4_800_000, 'acc-supplier', 'acc-t1', { date: '2026-07-20' })]);
    const r = postMovement(accounts, full, move('early', 300_000, 'acc-supplier', 'acc-t1', { date: '2026-07-01' }), { destinationCapacityMl: 5_000_000 });
    expect(r).toEqual({
      ok: false,
      code: 'OVER_CAPACITY',
      message: 'Cannot add 300 L to Bulk Tank 1: it already holds 4,800 L and its capacity is 5,000 L. Dip and reconcile the tank first, then record the fill.',
    });
  });
});

describe('voidMovement', () => {
  const base = posted([move('in', 500_000, 'acc-supplier', 'acc-t1', { purchaseId: 'p1' })], [move('fill', 100_000, 'acc-supplier', 'acc-tr01')]);
  it('posts the mirror image and keeps the original as voided', () => {
    const r = voidMovement(accounts, base, 'in', 'rev-1', '2026-07-11T00:00:00.000Z');
    expect(r.ok).toBe(true);
    if (!r.ok) return;
    expect(r.movement).toMatchObject({ id: 'rev-1', type: 'reversal', sourceAccountId: 'acc-t1', destinationAccountId: 'acc-supplier', purchaseId: 'p1', memo: 'Void of in', reversesMovementId: 'in', status: 'posted' });
    expect(r.movements.find((m) => m.id === 'in')).toMatchObject({ status: 'voided', voidedAt: '2026-07-11T00:00:00.000Z', voidedByMovementId: 'rev-1' });
    expect(accountBalanceMl('acc-t1', r.movements)).toBe(0);
    const again = voidMovement(accounts, r.movements, 'in', 'rev-2', at);
    expect(again).toEqual({ ok: false, code: 'ALREADY_VOIDED', message: 'Only posted movements can be voided.' });
  });

  it('is blocked by a deactivated machine', () => {
    const retired = accounts.map((a) => (a.id === 'acc-tr01' ? { ...a, active: false } : a));
    expect(voidMovement(retired, base, 'fill', 'rev-1', at)).toEqual({ ok: false, code: 'UNKNOWN_ACCOUNT', message: 'Unknown source or destination account.' });
  });
});

const registers = {
  tanks: [
    { id: 't1', code: 'TA1', capacityLitres: 5000 },
    { id: 't2', code: 'TA2', capacityLitres: 5000 },
    { id: 't3', code: 'TA3' },
  ],
  assets: [{ id: 'tr01', code: 'TR01' }],
  portableBatches: [],
};
const line = (entityId: string, litresMl: number, kind: PurchaseDestination['kind'] = 'tank'): PurchaseDestination => ({ kind, entityId, accountId: `acc-${entityId}`, litresMl });
const purchase = (change: Partial<Purchase> = {}): Purchase => ({
  id: 'p-1',
  date: '2026-07-06',
  supplier: 'Fuel Co',
  invoiceNumber: 'INV-1',
  litresMl: 1_000_000,
  amountExVat: '0.00',
  vatAmount: '0.00',
  amountInclVat: '0.00',
  destinationKind: 'tank',
  destinations: [line('t1', 1_000_000)],
  sourceDocumentReference: '',
  notes: '',
  createdAt: at,
  updatedAt: at,
  ...change,
});

describe('checkPurchase', () => {
  it.each([
    ['value without litres', { litresMl: 0, amountInclVat: '10.00', destinations: [] }, ['VALUE_WITHOUT_LITRES', 'EMPTY_DESTINATION']],
    ['litres without a date', { date: '' }, ['LITRES_WITHOUT_DATE']],
    ['no destination', { destinations: [] }, ['EMPTY_DESTINATION']],
    ['lines not adding up', { destinations: [line('t1', 600_000), line('t2', 300_000)] }, ['DESTINATION_MISMATCH']],
    ['a tank without capacity', { destinations: [line('t3', 1_000_000)] }, ['DELIVERY_EXCEEDS_CAPACITY']],
    ['a delivery above capacity', { litresMl: 6_000_000, destinations: [line('t1', 6_000_000)] }, ['DELIVERY_EXCEEDS_CAPACITY']],
    ['an unknown machine', { destinations: [line('tr99', 1_000_000, 'direct_asset')] }, ['EMPTY_DESTINATION']],
    ['an unknown batch', { destinations: [line('b1', 1_000_000, 'portable_batch')] }, ['EMPTY_DESTINATION']],
    ['a good purchase', {}, []],
  ])('%s', (_label, change, codes) => {
    expect(checkPurchase(purchase(change), [], registers).map((f) => f.code)).toEqual(codes);
  });

  it('words the flags', () => {
    expect(checkPurchase(purchase({ destinations: [line('t1', 600_000), line('t3', 300_000)] }), [], registers).map((f) => f.message)).toEqual([
      'Destination litres (900000 ml) do not equal purchase litres (1000000 ml).',
      'Tank TA3 has no capacity set. Open Tanks and enter capacity in litres (e.g. 5000) before recording deliveries.',
    ]);
    expect(checkPurchase(purchase({ litresMl: 6_000_000, destinations: [line('t1', 6_000_000)] }), [], registers)[0]!.message).toBe(
      'Delivery of 6000 L to TA1 exceeds its capacity of 5000 L.',
    );
  });
});

describe('postPurchase', () => {
  const acc = [...accounts, { id: 'acc-t3', kind: 'tank', label: 'T3', active: true }];
  const post = (p: Purchase, purchases: Purchase[] = [], movements: LitreMovement[] = []) =>
    postPurchase(p, 'acc-supplier', acc, movements, purchases, registers, now);

  it('refuses 600 + 300 of 1,000 L and posts 600 + 400 as two purchase lines', () => {
    expect(post(purchase({ destinationKind: 'split', destinations: [line('t1', 600_000), line('t2', 300_000)] }))).toMatchObject({
      ok: false,
      errors: ['Destination litres (900000 ml) do not equal purchase litres (1000000 ml).'],
    });
    const r = post(purchase({ destinationKind: 'split', destinations: [line('t1', 600_000), line('t2', 400_000)] }));
    expect(r.ok).toBe(true);
    if (!r.ok) return;
    expect(r.movements.map((m) => [m.id, m.type, m.destinationAccountId, m.litresMl, m.memo])).toEqual([
      [`pm-1-${now.getTime()}`, 'purchase', 'acc-t1', 600_000, 'Fuel Co INV-1'],
      [`pm-2-${now.getTime()}`, 'purchase', 'acc-t2', 400_000, 'Fuel Co INV-1'],
    ]);
    expect(purchaseRouting(purchase(), r.movements)).toEqual({ purchaseMl: 1_000_000, routedMl: 1_000_000, balanced: true });
  });

  it('saves a second invoice in another letter case with the duplicate warning', () => {
    const first = purchase();
    const r = post(purchase({ id: 'p-2', supplier: 'FUEL CO', invoiceNumber: 'inv-1', litresMl: 100_000, destinations: [line('t2', 100_000)] }), [first]);
    expect(r).toMatchObject({ ok: true, flags: [{ code: 'DUPLICATE_INVOICE', severity: 'warning', message: 'Invoice inv-1 already exists for FUEL CO.' }] });
  });

  it('keeps no line when a later line fails its posting', () => {
    const held = posted([move('in', 4_800_000, 'acc-supplier', 'acc-t2')]);
    const r = post(purchase({ destinationKind: 'split', destinations: [line('t1', 700_000), line('t2', 300_000)] }), [], held);
    expect(r.ok).toBe(false);
    if (r.ok) return;
    expect(r.errors[0]).toMatch(/^Cannot add 300 L to Bulk Tank 2/);
  });

  it('routes a machine line as a garage fill with its usage facts', () => {
    const r = post(purchase({ destinationKind: 'direct_asset', destinations: [{ ...line('tr01', 1_000_000, 'direct_asset'), meterReading: 1200, activityId: 'act-1', activityCode: 'ORCH' }] }));
    expect(r.ok && r.movements[0]).toMatchObject({ type: 'garage_fill', meterReading: 1200, activityId: 'act-1', activityCode: 'ORCH' });
  });
});

describe('reversing an invoice and declaring no purchases', () => {
  const base = () => {
    const doc = { ...newClaimDocument(now), accounts };
    const p = purchase({ destinationKind: 'split', destinations: [line('t1', 600_000), line('t2', 400_000)] });
    const r = postPurchase(p, 'acc-supplier', accounts, [], [], registers, now);
    if (!r.ok) throw new Error('fixture');
    return { ...doc, movements: r.movements, purchases: r.purchases };
  };

  it('voids every line with "rev" reversals and stamps the notes', () => {
    let n = 0;
    const r = reversePurchase(base(), 'p-1', new Date('2026-07-12T09:00:00.000Z'), () => `rev-${++n}`);
    expect(r).toMatchObject({ ok: true, message: 'Reversed invoice INV-1. Original lines are voided with matching reversals.' });
    if (!r.ok) return;
    expect(r.doc.movements.map((m) => [m.id, m.status])).toEqual([
      [`pm-1-${now.getTime()}`, 'voided'],
      [`pm-2-${now.getTime()}`, 'voided'],
      ['rev-1', 'posted'],
      ['rev-2', 'posted'],
    ]);
    expect(r.doc.movements[2]).toMatchObject({ memo: 'Void purchase INV-1', type: 'reversal' });
    expect(r.doc.purchases[0]).toMatchObject({ notes: 'Reversed 2026-07-12', updatedAt: '2026-07-12T09:00:00.000Z' });
    expect(purchaseLedgerState('p-1', r.doc.movements as LitreMovement[])).toBe('Reversed');
    expect(reversePurchase(r.doc, 'p-1', now, () => 'rev-9')).toEqual({ ok: false, message: 'No posted ledger lines left to reverse for this purchase.' });
  });

  it('appends the stamp after existing notes', () => {
    const doc = base();
    const r = reversePurchase({ ...doc, purchases: [{ ...doc.purchases[0]!, notes: 'Short delivery' }] }, 'p-1', now, () => `rev-${Math.random()}`);
    expect(r.ok && r.doc.purchases[0]!.notes).toBe('Short delivery. Reversed 2026-07-10');
  });

  it('saves nothing when one line cannot be voided', () => {
    const doc = base();
    const r = reversePurchase({ ...doc, accounts: accounts.map((a) => (a.id === 'acc-t2' ? { ...a, active: false } : a)) }, 'p-1', now, () => `rev-${Math.random()}`);
    expect(r).toEqual({ ok: false, message: 'Unknown source or destination account.' });
  });

  it('records and clears the no-purchase declaration', () => {
    const doc = { ...newClaimDocument(now), periods: [{ id: 'per', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }] };
    const declared = declareNoPurchases(doc, 'per', true, now);
    expect(declared).toMatchObject({ ok: true, message: 'Recorded: no diesel bought in this period. The workflow moves on to the next step.' });
    if (!declared.ok) return;
    expect(declared.doc.periods[0]!.noPurchasesDeclaredAt).toBe(at);
    const undone = declareNoPurchases(declared.doc, 'per', false, now);
    expect(undone).toMatchObject({ ok: true, message: 'Cleared. This period is waiting for a purchase again.' });
    expect(undone.ok && 'noPurchasesDeclaredAt' in undone.doc.periods[0]!).toBe(false);
  });
});

describe('portable batches', () => {
  it('numbers batches from PB01 after the highest code, whatever its case', () => {
    const first = createPortableBatch([], ' Drums ', 5);
    expect(first).toEqual({
      ok: true,
      batch: { id: 'batch-pb01-5', code: 'PB01', name: 'Drums', accountId: 'acc-batch-pb01-5', active: true },
      account: { id: 'acc-batch-pb01-5', kind: 'portable_batch', label: 'Drums', entityId: 'batch-pb01-5', active: true },
    });
    expect(createPortableBatch([{ code: 'pb07' }], 'Cans', 5)).toMatchObject({ ok: true, batch: { code: 'PB08' } });
  });

  it.each([
    [[], ' ', undefined, 'Batch name is required.'],
    [[{ code: 'PB01' }], 'Cans', 'pb01', 'Batch code PB01 is already in use.'],
  ])('refuses %o %j %s', (batches, name, code, error) => {
    expect(createPortableBatch(batches, name, 5, code)).toEqual({ ok: false, errors: [error] });
  });
});
