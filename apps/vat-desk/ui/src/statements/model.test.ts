import { describe, expect, it } from 'vitest';
import { buildStatementModel, classifyDescription, type TransactionType } from './model';
import { ageingLines, consistentRows, extracted, fixtureSha, line, standardAfter, statement, type TableRow } from './statementFixture.test-support';

const zero = { penalty: '0.00', interest: '0.00' };
const mixedRows: TableRow[] = [
  { date: '2025/03/02', reference: 'PAY77', description: 'PAYMENT RECEIVED', value: '-100.00', tax: '-100.00', ...zero, balance: '400.00' },
  { date: '2025/03/05', reference: 'V1234ABC', description: 'RETURN 202502', value: '200.00', tax: '200.00', ...zero, balance: '600.00' },
  { description: 'VAT BALANCE : TAX PERIOD 202502', tax: '100.00', ...zero, balance: '600.00' },
  { date: '2025/03/06', reference: 'D1234', description: 'RETURN 202502', value: '50.00', tax: '50.00', ...zero, balance: '50.00' },
  { description: 'DIESEL BALANCE: TAX PERIOD 202502', tax: '50.00', ...zero, balance: '50.00' },
  { description: 'CUMULATIVE BALANCE', tax: '150.00', ...zero, balance: '650.00' },
];

describe('the evidence model', () => {
  it('groups the movements under the balance rows that close them and copies the cumulative control', async () => {
    const model = buildStatementModel(await extracted(statement({ rows: mixedRows })));
    expect(model.transactions.map((t) => [t.id, t.proposedType, t.proposedStream, t.proposedTaxPeriod, t.classificationStatus])).toEqual([
      [`${fixtureSha}:transaction:1:1`, 'payment', 'vat', '202502', 'proposed'],
      [`${fixtureSha}:transaction:1:2`, 'return', 'vat', '202502', 'proposed'],
      [`${fixtureSha}:transaction:1:4`, 'return', 'diesel', '202502', 'proposed'],
    ]);
    expect(model.controls.map((c) => [c.id, c.controlType, c.sourceKind, c.stream, c.taxPeriod, c.accountBalance.cents])).toEqual([
      [`${fixtureSha}:control:vat-balance:1:3`, 'vat_balance', 'printed_row', 'vat', '202502', 60000],
      [`${fixtureSha}:control:diesel-balance:1:5`, 'diesel_balance', 'printed_row', 'diesel', '202502', 5000],
      [`${fixtureSha}:control:cumulative-balance:1:6`, 'cumulative_balance', 'printed_row', 'account', null, 65000],
      [`${fixtureSha}:control:closing-balance`, 'closing_balance', 'derived_cross_check', 'account', null, 65000],
      [`${fixtureSha}:control:unallocated-payments`, 'unallocated_payments', 'printed_supplementary', 'account', null, 0],
      [`${fixtureSha}:control:ageing-total`, 'ageing_total', 'printed_supplementary', 'account', null, 250000],
    ]);
    const [payment, vatReturn, dieselReturn] = model.transactions;
    expect(payment!.classificationEvidence).toEqual([
      { rule: 'description', detail: 'Supported description rule proposed payment.', sourcePage: 1, sourceRow: 1, sourceControlId: null },
      {
        rule: 'period_balance_grouping',
        detail: 'The supported table group closes with a VAT balance control.',
        sourcePage: 1,
        sourceRow: 3,
        sourceControlId: `${fixtureSha}:control:vat-balance:1:3`,
      },
    ]);
    expect(vatReturn!.classificationEvidence.map((e) => [e.rule, e.detail, e.sourceRow])).toEqual([
      ['description', 'Supported description rule proposed return.', 2],
      ['period_balance_grouping', 'The supported table group closes with a VAT balance control.', 3],
      ['reference_structure', 'The supported reference structure corroborates the VAT table group.', 2],
    ]);
    expect(dieselReturn!.classificationEvidence.map((e) => e.rule)).toEqual(['description', 'period_balance_grouping', 'reference_structure']);
    expect(dieselReturn!.classificationEvidence[2]!.detail).toBe('The supported reference structure corroborates the DIESEL table group.');
    expect(payment!.canonicalMovementCents).toBe(-10000);
  });

  it('leaves a movement after the last balance row ungrouped and unresolved', async () => {
    const rows = [...consistentRows.slice(0, 3), { date: '2025/03/25', reference: 'V1234003', description: 'PAYMENT', value: '-5.00', tax: '-5.00', ...zero, balance: '2 495.00' }, consistentRows[3]!];
    const late = buildStatementModel(await extracted(statement({ rows }))).transactions[2]!;
    expect([late.proposedStream, late.proposedTaxPeriod, late.classificationStatus]).toEqual([null, null, 'unresolved']);
    expect(late.classificationEvidence.map((e) => e.rule)).toEqual(['description']);
  });

  it('keeps a grouped movement of unknown type unresolved', async () => {
    const rows = [{ ...consistentRows[0]!, description: 'Payments' }, ...consistentRows.slice(1)];
    const unknown = buildStatementModel(await extracted(statement({ rows }))).transactions[0]!;
    expect([unknown.proposedType, unknown.proposedStream, unknown.proposedTaxPeriod, unknown.classificationStatus]).toEqual(['unknown', 'vat', '202502', 'unresolved']);
    expect(unknown.classificationEvidence[0]!.detail).toBe('No supported transaction-description rule matched.');
  });

  it.each<[string, boolean]>([
    ['V1234ABC', true],
    ['V12345', true],
    ['V123', false],
    ['D1234', false],
    ['v1234', false],
  ])('reference %s corroborates a VAT group: %s', async (reference, corroborates) => {
    const rows = [{ ...consistentRows[0]!, reference }, ...consistentRows.slice(1)];
    const first = buildStatementModel(await extracted(statement({ rows }))).transactions[0]!;
    expect(first.classificationEvidence.some((e) => e.rule === 'reference_structure')).toBe(corroborates);
  });

  it.each<[string, TransactionType]>([
    ['PAYMENT RECEIVED', 'payment'],
    ['Payments', 'unknown'],
    ['RETURNS', 'unknown'],
    ['return  202502', 'return'],
    ['ASSESSMENT', 'assessment'],
    ['REFUND PAID', 'refund'],
    ['INTEREST ON LATE PAYMENT', 'interest'],
    ['PENALTY', 'penalty'],
    ['REVERSAL OF PAYMENT', 'reversal'],
    ['JOURNAL', 'journal_correction'],
    ['CORRECTION', 'journal_correction'],
    ['TRANSFER IN', 'transfer'],
    ['SUNDRY', 'unknown'],
    ['', 'unknown'],
  ])('%j is %s', (description, type) => {
    expect(classifyDescription(description)).toBe(type);
  });

  it('fills the ageing total with the fifth amount when five are printed, and reads grouped figures whole', async () => {
    const after = (y: number) => [...standardAfter('1 250.00')(y).slice(0, 1), ...ageingLines(y - 30, ['0.00', '0.00', '0.00', '100.00', '2 400.00'])];
    const model = buildStatementModel(await extracted(statement({ rows: consistentRows, after })));
    const ageing = model.controls.find((c) => c.controlType === 'ageing_total')!;
    expect(Object.fromEntries(Object.entries(ageing.ageingBuckets!).map(([k, v]) => [k, v.cents]))).toEqual({
      current: 0,
      days30: 0,
      days60: 0,
      days90: 10000,
      days120Plus: 240000,
      total: 240000,
    });
    expect(ageing.accountBalance.raw).toBe('2 400.00');
    expect(model.controls.find((c) => c.controlType === 'unallocated_payments')!.accountBalance).toEqual({ raw: '1 250.00', cents: 125000, printedSign: 'positive' });
  });

  it('adds no ageing control without its heading', async () => {
    const after = (y: number) => [line(y, [{ x: 40, text: 'Unallocated payments excluded' }])];
    const model = buildStatementModel(await extracted(statement({ rows: consistentRows, after })));
    expect(model.controls.map((c) => c.controlType)).toEqual(['vat_balance', 'cumulative_balance', 'closing_balance', 'unallocated_payments']);
    expect(model.controls.at(-1)!.accountBalance.printedSign).toBe('missing');
  });

  it('leaves the source record it was given unchanged', async () => {
    const source = await extracted(statement({ rows: mixedRows }));
    const before = structuredClone(source);
    const model = buildStatementModel(source);
    model.transactions[0]!.rawRow.rawDescription = 'changed';
    model.source.rows[0]!.rawDescription = 'changed';
    expect(source).toEqual(before);
  });
});
