import { describe, expect, it } from 'vitest';
import { differenceCents, sumCents, validateStatementModel, type CheckCode, type StatementValidation } from './checks';
import { buildStatementModel, type StatementModel } from './model';
import { ageingLines, consistentRows, extracted, standardAfter, statement, type StatementOptions, type TableRow } from './statementFixture.test-support';

const zero = { penalty: '0.00', interest: '0.00' };
const modelOf = async (options: StatementOptions): Promise<StatementModel> => buildStatementModel(await extracted(statement(options)));
const validate = async (options: StatementOptions) => validateStatementModel(await modelOf(options));
const resultsOf = (v: StatementValidation, code: CheckCode) => v.checks.filter((c) => c.code === code).map((c) => c.result);
const withFirst = (change: Partial<TableRow>): TableRow[] => [{ ...consistentRows[0]!, ...change }, ...consistentRows.slice(1)];

/** Five movements: three VAT returns, then two diesel returns, each group closed by its balance row. */
const fiveRows: TableRow[] = [
  { date: '2025/03/01', reference: 'V1000001', description: 'RETURN', value: '100.00', tax: '100.00', ...zero, balance: '100.00' },
  { date: '2025/03/02', reference: 'V1000002', description: 'RETURN', value: '100.00', tax: '100.00', ...zero, balance: '200.00' },
  { date: '2025/03/03', reference: 'V1000003', description: 'RETURN', value: '100.00', tax: '100.00', ...zero, balance: '300.00' },
  { description: 'VAT BALANCE : TAX PERIOD 202502', tax: '300.00', ...zero, balance: '300.00' },
  { date: '2025/03/04', reference: 'D1000001', description: 'RETURN', value: '50.00', tax: '50.00', ...zero, balance: '50.00' },
  { date: '2025/03/05', reference: 'D1000002', description: 'RETURN', value: '50.00', tax: '50.00', ...zero, balance: '100.00' },
  { description: 'DIESEL BALANCE : TAX PERIOD 202502', tax: '100.00', ...zero, balance: '100.00' },
  { description: 'CUMULATIVE BALANCE', tax: '400.00', ...zero, balance: '400.00' },
];
const fiveAfter = standardAfter('0.00', ['400.00', '0.00', '0.00', '0.00', '0.00', '400.00']);

describe('exact-cent arithmetic', () => {
  it.each<[(number | null)[], number | null]>([
    [[1, 2, 3], 6],
    [[], 0],
    [[1, null], null],
    [[Number.MAX_SAFE_INTEGER, 1], null],
    [[Number.MAX_SAFE_INTEGER, -1], Number.MAX_SAFE_INTEGER - 1],
    [[0.5, 1], null],
  ])('sums %j to %j', (terms, total) => {
    expect(sumCents(terms)).toBe(total);
  });
  it('takes differences exactly, null on a missing or unsafe side', () => {
    expect(differenceCents(5, 7)).toBe(-2);
    expect(differenceCents(null, 7)).toBeNull();
    expect(differenceCents(-Number.MAX_SAFE_INTEGER, 1)).toBeNull();
  });
});

describe('the statement checks', () => {
  it('finds a consistent statement ready for review with its derived opening balance', async () => {
    const v = await validate({ rows: consistentRows });
    expect(v.checks.filter((c) => c.result !== 'pass')).toEqual([]);
    expect(v).toMatchObject({ outcome: 'ready_for_user_review', outcomeLabel: 'Ready for user review', rejectionReasons: [], manualReviewReasons: [], automaticPostingAllowed: false });
    // 1 500.00 printed after a movement of 1 000.00.
    expect(v.derivedOpeningBalanceCents).toBe(50000);
    expect(v.checks.find((c) => c.field === 'openingBridge')).toMatchObject({ expectedCents: 250000, actualCents: 250000, residualCents: 0, sourcePage: null });
  });

  it('fails a blank penalty cell and passes zeros printed either way', async () => {
    const blank = await validate({ rows: withFirst({ penalty: undefined }) });
    expect(resultsOf(blank, 'amount_columns')).toEqual(['fail']);
    expect(blank.checks.find((c) => c.code === 'amount_columns')!.evidenceIds).toEqual([`${'ab'.repeat(32)}:transaction:1:1`]);
    expect(blank.outcome).toBe('rejected');
    expect(blank.rejectionReasons).toContain('A required printed amount is missing, ambiguous, unsafe, or stale.');
    const minusZero = await validate({ rows: withFirst({ penalty: '-0.00' }) });
    expect(minusZero.outcome).toBe('ready_for_user_review');
  });

  it('takes a bracketed amount as valid and negative', async () => {
    const model = await modelOf({ rows: withFirst({ interest: '(12.00)' }) });
    expect(model.transactions[0]!.rawRow.interest).toEqual({ raw: '(12.00)', cents: -1200, printedSign: 'negative' });
    const v = validateStatementModel(model);
    expect([...resultsOf(v, 'amount_columns'), ...resultsOf(v, 'printed_signs')]).toEqual(['pass', 'pass']);
    expect(v.checks.find((c) => c.code === 'transaction_components')!.residualCents).toBe(1200);
  });

  it('fails an ambiguous amount on its sign as well', async () => {
    const v = await validate({ rows: withFirst({ tax: '1000.0' }) });
    expect([...resultsOf(v, 'amount_columns'), ...resultsOf(v, 'printed_signs')]).toEqual(['fail', 'fail']);
  });

  it('gives the residual of a movement whose components do not add up', async () => {
    const v = await validate({ rows: withFirst({ value: '100.00', tax: '80.00', penalty: '10.00', interest: '0.00' }) });
    expect(v.checks.find((c) => c.code === 'transaction_components')).toMatchObject({
      id: 'vatsa-check-007',
      result: 'fail',
      message: 'Transaction components do not reconcile to the printed movement.',
      scope: 'transaction',
      sourcePage: 1,
      sourceRow: 1,
      field: 'transactionValue',
      expectedCents: 9000,
      actualCents: 10000,
      residualCents: 1000,
    });
  });

  it('fails an unknown movement that moves the balance', async () => {
    const v = await validate({ rows: withFirst({ description: 'SUNDRY' }) });
    expect([...resultsOf(v, 'unknown_balance_movement'), ...resultsOf(v, 'classification_types')]).toEqual(['fail', 'fail']);
    expect(resultsOf(v, 'classification_confirmation')).toEqual(['pass']);
    expect(v.outcome).toBe('rejected');
  });

  it('asks for a manual review of an unknown movement of nothing', async () => {
    const rows = [consistentRows[0]!, { date: '2025/03/11', reference: 'V1234009', description: 'SUNDRY', value: '0.00', tax: '0.00', ...zero, balance: '1 500.00' }, ...consistentRows.slice(1)];
    const v = await validate({ rows });
    expect(resultsOf(v, 'unknown_balance_movement')).toEqual(['pass']);
    expect(resultsOf(v, 'classification_types')).toEqual(['fail']);
    expect(resultsOf(v, 'classification_confirmation')).toEqual(['manual']);
  });

  it('fails membership, streams and periods for a movement after the last balance row', async () => {
    const rows = [...consistentRows.slice(0, 3), { date: '2025/03/25', reference: 'V1234003', description: 'RETURN', value: '0.00', tax: '0.00', ...zero, balance: '2 500.00' }, consistentRows[3]!];
    const v = await validate({ rows });
    const membership = v.checks.find((c) => c.message.startsWith('A movement or period control'))!;
    expect(membership.code).toBe('period_stream_controls');
    expect(membership.result).toBe('fail');
    expect([...resultsOf(v, 'classification_streams'), ...resultsOf(v, 'classification_periods')]).toEqual(['fail', 'fail']);
    expect(v.checks.find((c) => c.code === 'classification_streams')!.evidenceIds).toEqual([`${'ab'.repeat(32)}:transaction:1:4`]);
  });

  it.each<[string, StatementOptions['after'], string]>([
    ['no unallocated-payments line (and no ageing)', () => [], 'fail'],
    ['one without an amount', standardAfter(''), 'pass'],
    ['one with an ambiguous amount', standardAfter('1,234 567.00'), 'fail'],
  ])('%s: unallocated payments %s', async (_label, after, result) => {
    expect(resultsOf(await validate({ rows: consistentRows, after }), 'unallocated_payments')).toEqual([result]);
  });

  it.each([
    ['202502', 'pass'],
    ['202513', 'fail'],
    ['202500', 'fail'],
    ['189912', 'fail'],
  ])('a VAT group closed under tax period %s: classification periods %s', async (period, result) => {
    const rows = consistentRows.map((r) => (r.description?.startsWith('VAT BALANCE') ? { ...r, description: `VAT BALANCE : TAX PERIOD ${period}` } : r));
    expect(resultsOf(await validate({ rows }), 'classification_periods')).toEqual([result]);
  });

  it('reads a statement with an ageing table but no unallocated-payments line, and lets the checks refuse it', async () => {
    // The ageing table's amounts row spans the date and amount columns: it is no transaction line.
    const v = await validate({ rows: consistentRows, after: (y) => ageingLines(y, ['0.00', '0.00', '0.00', '0.00', '2 500.00', '2 500.00']) });
    expect(resultsOf(v, 'unallocated_payments')).toEqual(['fail']);
    expect(resultsOf(v, 'ageing_total')).toEqual(['pass']);
    expect(v.outcome).not.toBe('ready_for_user_review');
  });

  it('fails an ageing total one cent off the closing balance', async () => {
    const v = await validate({ rows: consistentRows, after: standardAfter('0.00', ['0.00', '0.00', '0.00', '0.00', '2 500.01', '2 500.01']) });
    expect(v.checks.find((c) => c.code === 'ageing_total')).toMatchObject({ result: 'fail', residualCents: 1 });
  });

  it('refuses a chain that does not advance and a group that does not close', async () => {
    const v = await validate({ rows: [consistentRows[0]!, { ...consistentRows[1]!, balance: '2 499.00' }, ...consistentRows.slice(2)] });
    expect(v.checks.filter((c) => c.code === 'account_balance_chain').map((c) => [c.result, c.residualCents])).toEqual([
      ['fail', -100],
      ['fail', null],
    ]);
    expect(v.checks.find((c) => c.field === 'accountBalance' && c.scope === 'group')).toMatchObject({ result: 'fail', residualCents: 100 });
  });

  it('numbers 38 checks without gaps for five movements in groups of three and two, the same each time', async () => {
    const model = await modelOf({ rows: fiveRows, after: fiveAfter });
    const v = validateStatementModel(model);
    expect(v.checks.map((c) => c.id)).toEqual(Array.from({ length: 38 }, (_, i) => `vatsa-check-${String(i + 1).padStart(3, '0')}`));
    expect(v.outcome).toBe('ready_for_user_review');
    expect(v.derivedOpeningBalanceCents).toBe(0);
    expect(v.checks.map((c) => c.code)).toEqual([
      'document_identification',
      'page_sequence',
      'row_reconstruction',
      'duplicate_rows',
      'amount_columns',
      'printed_signs',
      ...Array(5).fill('transaction_components'),
      ...Array(3).fill('period_stream_controls'),
      'account_balance_chain',
      'account_balance_chain',
      'period_stream_controls',
      ...Array(3).fill('period_stream_controls'),
      'account_balance_chain',
      'period_stream_controls',
      'period_stream_controls',
      'account_balance_chain',
      ...Array(5).fill('cumulative_control'),
      'closing_balance',
      'ageing_total',
      'unallocated_payments',
      'unknown_balance_movement',
      'classification_types',
      'classification_streams',
      'classification_periods',
      'classification_confirmation',
      'automatic_posting_disabled',
    ]);
    expect(validateStatementModel(model)).toEqual(v);
  });

  it('fails a balance row whose description ran onto a second line', async () => {
    const rows = [...consistentRows.slice(0, 3), { description: 'SEE NOTE', gap: 8 }, { ...consistentRows[3]!, gap: 14 }];
    const model = await modelOf({ rows });
    expect(model.controls.some((c) => c.controlType === 'vat_balance')).toBe(false);
    const v = validateStatementModel(model);
    expect(resultsOf(v, 'row_reconstruction')).toEqual(['fail']);
    expect(v.outcome).toBe('rejected');
  });

  it('fails a single cumulative check when there is none', async () => {
    const model = await modelOf({ rows: consistentRows });
    model.controls = model.controls.filter((c) => c.controlType !== 'cumulative_balance');
    const v = validateStatementModel(model);
    expect(v.checks.filter((c) => c.code === 'cumulative_control').map((c) => [c.result, c.message])).toEqual([['fail', 'Exactly one cumulative control is required.']]);
  });
});
