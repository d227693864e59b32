import { describe, expect, it } from 'vitest';
import { fixtureSha } from '../statements/statementFixture.test-support';
import { emptyStatementStore, loadStatementStore, type StatementRecord, type StatementStore, type YearEndControl, type YearEndReconcilingItem } from '../statements/store';
import { acceptStatement } from './review';
import { acrossYearEnd, acrossYearEndAfter, acrossYearEndHeader, acrossYearEndStatement, modelOf, preparedControl, recordOf, zero } from './sarsFixture.test-support';
import {
  addYearEndReconcilingItem,
  computeYearEndControl,
  defaultYearEndControl,
  editYearEndControl,
  recordYearEndPreparation,
  removeYearEndReconcilingItem,
  yearEndControlOf,
  yearEndRejections,
  yearEndReviews,
  type YearEndEdit,
} from './yearEnd';

const statementId = 'vatsa-abababababababab-1';
const tx = (row: number) => `${fixtureSha}:transaction:1:${row}`;
const acceptance = { actionBy: 'Sipho Dlamini', reason: 'Agreed to eFiling.', actionAt: '2025-04-07T09:30:00.000Z' };
const client = { financialYear: 2025, financialYearEndMonth: 2 };
const imported = async (options = acrossYearEndStatement) => recordOf(await modelOf(options));
const acceptedRecord = async (options = acrossYearEndStatement) => acceptStatement(await imported(options), acceptance);

const prepared = preparedControl;
const item = (more: Partial<YearEndReconcilingItem> = {}): YearEndReconcilingItem => ({
  id: `vatsa-year-end-${statementId}:item:m8abc`,
  description: 'Payment in transit',
  amountCents: -2000,
  reason: 'Paid on 27 February, allocated by SARS in March.',
  evidenceReference: 'Bank statement 2025-02 p.3',
  actionBy: 'Thandi Mokoena',
  createdAt: '2025-04-08T09:00:00.000Z',
  ...more,
});

describe('the default control', () => {
  it.each<[number, number, string]>([
    [2025, 2, '2025-02-28'],
    [2024, 2, '2024-02-29'],
    [2025, 6, '2025-06-30'],
    [2025, 12, '2025-12-31'],
  ])('of a year %i ending in month %i is dated %s, every other field empty', (financialYear, financialYearEndMonth, reportingDate) => {
    expect(defaultYearEndControl({ financialYear, financialYearEndMonth }, statementId)).toEqual({
      schemaVersion: 1,
      id: `vatsa-year-end-${statementId}`,
      statementId,
      reportingDate,
      booksVatControlBalanceCents: null,
      booksBalanceSignConvention: null,
      reconcilingItems: [],
      accountingPresentation: null,
      preparedBy: '',
      preparedAt: null,
    });
  });
});

describe('the cut-off at the reporting date', () => {
  it('includes by processing date, lists post-year-end processing of a pre-year-end period apart', async () => {
    const result = computeYearEndControl(await acceptedRecord(), prepared());
    expect(result.cutoffRows).toEqual([
      { transactionId: tx(1), processingDate: '2025-02-28', taxPeriod: '202502', stream: 'vat', movementCents: -50000, penaltyCents: 3000, interestCents: 2000, inclusion: 'included_at_reporting_date' },
      { transactionId: tx(2), processingDate: '2025-03-10', taxPeriod: '202502', stream: 'vat', movementCents: 100000, penaltyCents: 0, interestCents: 0, inclusion: 'excluded_post_year_end_pre_year_end' },
      { transactionId: tx(4), processingDate: '2025-03-10', taxPeriod: '202503', stream: 'vat', movementCents: 20000, penaltyCents: 0, interestCents: 0, inclusion: 'excluded_post_year_end' },
    ]);
    expect(result.postYearEndPreYearEndTransactions).toEqual([result.cutoffRows[1]]);
    expect(result).toMatchObject({
      reportingDate: '2025-02-28',
      statementIssueDate: '2025-04-05',
      statementPeriodStart: '2025-02-01',
      statementPeriodEnd: '2025-03-31',
      sarsAccountBalanceAtReportingDateCents: -50000,
      vatStreamBalanceCents: -50000,
      dieselStreamBalanceCents: 0,
      includedPenaltyMovementCents: 3000,
      includedInterestMovementCents: 2000,
      unallocatedPaymentsCents: 12500,
      invalidProcessingDateTransactionIds: [],
      automaticPostingAllowed: false,
    });
  });

  it('includes everything processed by the end of the statement period', async () => {
    const result = computeYearEndControl(await acceptedRecord(), prepared({ reportingDate: '2025-03-31' }));
    expect(result.cutoffRows.map((r) => r.inclusion)).toEqual(['included_at_reporting_date', 'included_at_reporting_date', 'included_at_reporting_date']);
    expect(result.sarsAccountBalanceAtReportingDateCents).toBe(70000);
  });

  it('includes nothing once the reporting date is cleared, and rejects', async () => {
    const result = computeYearEndControl(await acceptedRecord(), prepared({ reportingDate: '' }));
    expect(result.cutoffRows.map((r) => r.inclusion)).toEqual(['excluded_post_year_end', 'excluded_post_year_end', 'excluded_post_year_end']);
    expect(result.postYearEndPreYearEndTransactions).toEqual([]);
    expect(result).toMatchObject({ status: 'rejected', vatStreamBalanceCents: 0, includedPenaltyMovementCents: 0, finalSupportedAmountCents: null });
    expect(result.rejectionReasons).toEqual([yearEndRejections.reportingDate]);
  });

  it.each<[string, string]>([
    ['2025-01-31', yearEndRejections.coverage],
    ['2025-04-01', yearEndRejections.coverage],
    ['2025-02-30', yearEndRejections.reportingDate],
    ['2025-2-28', yearEndRejections.reportingDate],
    ['28/02/2025', yearEndRejections.reportingDate],
  ])('rejects the reporting date %s', async (reportingDate, reason) => {
    const result = computeYearEndControl(await acceptedRecord(), prepared({ reportingDate }));
    expect(result.status).toBe('rejected');
    expect(result.rejectionReasons).toEqual([reason]);
    expect(result.finalSupportedAmountCents).toBeNull();
  });

  it('rejects a movement without a real processing date and lists it', async () => {
    const record = await acceptedRecord();
    record.model.transactions[1]!.rawRow.parsedDate = '2025-02-30';
    const result = computeYearEndControl(record, prepared());
    expect(result.cutoffRows[1]!.inclusion).toBe('invalid_processing_date');
    expect(result.invalidProcessingDateTransactionIds).toEqual([tx(2)]);
    expect(result.rejectionReasons).toEqual([yearEndRejections.processingDate]);
  });
});

describe('the books against the SARS position', () => {
  it.each<[YearEndControl['booksBalanceSignConvention'], number, number, string[]]>([
    ['inverse_of_sars_raw', -50000, 0, []],
    ['same_as_sars_raw', 50000, 100000, [yearEndReviews.unexplained]],
  ])('compares books of 50,000 cents under %s', async (basis, comparable, unexplained, reviews) => {
    const result = computeYearEndControl(await acceptedRecord(), prepared({ booksBalanceSignConvention: basis }));
    expect(result).toMatchObject({ booksVatControlBalanceCents: 50000, comparableBooksBalanceCents: comparable, adjustedSarsPositionCents: -50000, unexplainedDifferenceCents: unexplained });
    expect(result.reviewReasons).toEqual(reviews);
    expect(result.status).toBe(reviews.length === 0 ? 'complete' : 'review_required');
  });

  it.each<[string, Partial<YearEndControl>, number, number, string]>([
    ['an asset', {}, -50000, 50000, 'VAT asset / receivable'],
    ['a liability', { accountingPresentation: 'liability_payable' }, -50000, 50000, 'VAT liability / payable'],
    ['a reconciling item of −20.00', { reconcilingItems: [item()], booksVatControlBalanceCents: 52000 }, -52000, 52000, 'VAT asset / receivable'],
    ['two items netting to nil', { reconcilingItems: [item(), item({ id: 'second', amountCents: 2000 })] }, -50000, 50000, 'VAT asset / receivable'],
  ])('supports the amount when complete, presented as %s', async (_, more, adjusted, final, label) => {
    const result = computeYearEndControl(await acceptedRecord(), prepared(more));
    expect(result).toMatchObject({
      status: 'complete',
      reviewReasons: [],
      rejectionReasons: [],
      sarsAccountBalanceAtReportingDateCents: -50000,
      adjustedSarsPositionCents: adjusted,
      unexplainedDifferenceCents: 0,
      finalSupportedAmountCents: final,
      rawSarsSign: 'negative',
      accountingPresentationLabel: label,
    });
  });

  it.each<[string, Partial<YearEndControl>, string[], string[]]>([
    ['no books balance', { booksVatControlBalanceCents: null }, [], [yearEndReviews.booksMissing]],
    ['no sign basis', { booksBalanceSignConvention: null }, [], [yearEndReviews.signBasis]],
    ['an unsafe books balance', { booksVatControlBalanceCents: 2 ** 53 }, [yearEndRejections.booksAmount], []],
    ['a books balance in fractions of a cent', { booksVatControlBalanceCents: 500.5 }, [yearEndRejections.booksAmount], []],
    ['no presentation', { accountingPresentation: null }, [], [yearEndReviews.presentation]],
    ['a blank preparer', { preparedBy: '  ' }, [], [yearEndReviews.preparation]],
    ['no preparation time', { preparedAt: null }, [], [yearEndReviews.preparation]],
    ['an unreadable preparation time', { preparedAt: 'yesterday' }, [], [yearEndReviews.preparation]],
    ['an item with a blank reason', { reconcilingItems: [item({ reason: ' ', amountCents: 0 })] }, [], [yearEndReviews.itemEvidence]],
    ['an item with no evidence reference', { reconcilingItems: [item({ evidenceReference: '', amountCents: 0 })] }, [], [yearEndReviews.itemEvidence]],
    ['an item with an unreadable time', { reconcilingItems: [item({ createdAt: '2025-02-30T09:00:00.000Z', amountCents: 0 })] }, [], [yearEndReviews.itemEvidence]],
    ['an item of an unsafe amount', { reconcilingItems: [item({ amountCents: Number.MAX_SAFE_INTEGER + 1 })] }, [yearEndRejections.itemAmount], []],
    ['an item of a fraction of a cent', { reconcilingItems: [item({ amountCents: 0.5 })] }, [yearEndRejections.itemAmount], []],
    [
      'two blank items and nothing else',
      { reconcilingItems: [item({ reason: '', amountCents: 0 }), item({ id: '', amountCents: 0 })], accountingPresentation: null, preparedAt: null, preparedBy: '' },
      [],
      [yearEndReviews.itemEvidence, yearEndReviews.presentation, yearEndReviews.preparation],
    ],
  ])('gives %s its reason', async (_, more, rejections, reviews) => {
    const result = computeYearEndControl(await acceptedRecord(), prepared(more));
    expect(result.rejectionReasons).toEqual(rejections);
    expect(result.reviewReasons).toEqual(reviews);
    expect(result.status).toBe(rejections.length > 0 ? 'rejected' : 'review_required');
    expect(result.finalSupportedAmountCents).toBeNull();
  });

  it('leaves the adjusted position and the difference unavailable when an item is unsafe', async () => {
    const result = computeYearEndControl(await acceptedRecord(), prepared({ reconcilingItems: [item({ amountCents: Number.NaN })] }));
    expect(result).toMatchObject({ manualReconcilingItemsTotalCents: null, adjustedSarsPositionCents: null, unexplainedDifferenceCents: null, rawSarsSign: 'negative' });
  });
});

describe('the evidence behind the control', () => {
  it('asks for an accepted statement before anything else can complete', async () => {
    const result = computeYearEndControl(await imported(), prepared());
    expect(result).toMatchObject({ status: 'review_required', reviewReasons: [yearEndReviews.notAccepted], rejectionReasons: [], finalSupportedAmountCents: null });
  });

  it('rejects a control of another statement', async () => {
    const result = computeYearEndControl(await acceptedRecord(), prepared({ statementId: 'vatsa-other' }));
    expect(result.rejectionReasons).toEqual([yearEndRejections.identity]);
  });

  it('rejects a statement whose evidence no longer passes its checks', async () => {
    const record = await acceptedRecord();
    record.model.transactions[0]!.rawRow.tax.cents = -54999;
    const result = computeYearEndControl(record, prepared());
    expect(result.rejectionReasons).toEqual([yearEndRejections.validation]);
  });

  it('waits for review, not rejects, while a movement of a type no rule knows waits for confirmation; rejects once a reviewer rejected it', async () => {
    const misc = await imported({ ...acrossYearEndStatement, rows: [{ ...acrossYearEnd[0]!, description: 'MISC ADJ' }, ...acrossYearEnd.slice(1)] });
    expect(misc).toMatchObject({ reviewStatus: 'rejected', active: true, rejectedAt: null });
    expect(computeYearEndControl(misc, prepared())).toMatchObject({ status: 'review_required', rejectionReasons: [], reviewReasons: [yearEndReviews.notAccepted] });
    const rejected: StatementRecord = { ...misc, active: false, rejectedBy: 'Sipho Dlamini', rejectedAt: '2025-04-07T09:30:00.000Z', rejectionReason: 'Wrong client.' };
    expect(computeYearEndControl(rejected, prepared())).toMatchObject({ status: 'rejected', rejectionReasons: [yearEndRejections.validation] });
  });

  it('shows unallocated payments printed without an amount as unavailable, and still completes', async () => {
    const result = computeYearEndControl(await acceptedRecord({ ...acrossYearEndStatement, after: acrossYearEndAfter('') }), prepared());
    expect(result).toMatchObject({ unallocatedPaymentsCents: null, status: 'complete', finalSupportedAmountCents: 50000 });
  });

  it('shows no unallocated payments without their line, failing only through the statement checks', async () => {
    const record = await acceptedRecord();
    record.model.controls = record.model.controls.filter((c) => c.controlType !== 'unallocated_payments');
    const result = computeYearEndControl(record, prepared());
    expect(result.unallocatedPaymentsCents).toBeNull();
    expect(result.sarsAccountBalanceAtReportingDateCents).toBe(-50000);
    expect(result.rejectionReasons).toEqual([yearEndRejections.validation]);
  });

  it('rejects an empty group once, its stream balance unavailable', async () => {
    const empty = { description: 'VAT BALANCE : TAX PERIOD 202501', tax: '0.00', ...zero, balance: '0.00' };
    const rows = [empty, { ...empty, description: 'VAT BALANCE : TAX PERIOD 202412' }, ...acrossYearEnd];
    const result = computeYearEndControl(await imported({ ...acrossYearEndStatement, rows }), prepared());
    expect(result).toMatchObject({ vatStreamBalanceCents: null, dieselStreamBalanceCents: 0, sarsAccountBalanceAtReportingDateCents: null, rawSarsSign: null, status: 'rejected' });
    expect(result.rejectionReasons).toEqual([yearEndRejections.validation, yearEndRejections.emptyGroup, yearEndRejections.arithmetic]);
  });

  it('rejects a movement outside every controlled group', async () => {
    const late = { date: '2025/03/25', reference: 'V1234009', description: 'RETURN', value: '0.00', tax: '0.00', ...zero, balance: '200.00' };
    const rows = [...acrossYearEnd.slice(0, 5), late, acrossYearEnd[5]!];
    const result = computeYearEndControl(await imported({ ...acrossYearEndStatement, rows }), prepared());
    expect(result.rejectionReasons).toEqual([yearEndRejections.validation, yearEndRejections.membership]);
  });

  it('keeps the Diesel stream apart and sums both into the account balance', async () => {
    const rows = [
      ...acrossYearEnd.slice(0, 5),
      { date: '2025/02/14', reference: 'D1234001', description: 'RETURN FOR PERIOD 202501', value: '80.00', tax: '80.00', ...zero, balance: '80.00' },
      { description: 'DIESEL BALANCE : TAX PERIOD 202501', tax: '80.00', ...zero, balance: '80.00' },
      { description: 'CUMULATIVE BALANCE', tax: '730.00', penalty: '30.00', interest: '20.00', balance: '780.00' },
    ];
    const options = { rows, header: acrossYearEndHeader, after: acrossYearEndAfter('125.00', '780.00') };
    const record = await acceptedRecord(options);
    expect(record.reviewStatus).toBe('accepted');
    const result = computeYearEndControl(record, prepared({ booksVatControlBalanceCents: 42000 }));
    expect(result).toMatchObject({ vatStreamBalanceCents: -50000, dieselStreamBalanceCents: 8000, sarsAccountBalanceAtReportingDateCents: -42000, status: 'complete', finalSupportedAmountCents: 42000 });
    expect(result.cutoffRows.at(-1)).toMatchObject({ stream: 'diesel', inclusion: 'included_at_reporting_date' });
  });

  it('changes neither the record nor the control, and copies the items', async () => {
    const record = await acceptedRecord();
    const control = prepared({ reconcilingItems: [item()] });
    const [recordBefore, controlBefore] = [structuredClone(record), structuredClone(control)];
    const result = computeYearEndControl(record, control);
    result.reconcilingItems[0]!.description = 'changed';
    expect(record).toEqual(recordBefore);
    expect(control).toEqual(controlBefore);
  });
});

describe('editing the control', () => {
  const storeWith = (record: StatementRecord): StatementStore => ({ ...emptyStatementStore(), activeStatementId: record.id, statements: [record] });

  it('stores the first edit, replaces it later, and clears the recorded preparation on every change', async () => {
    const record = await acceptedRecord();
    let store = storeWith(record);
    const control = () => yearEndControlOf(store, client, record.id);
    expect(control()).toEqual(defaultYearEndControl(client, record.id));
    store = editYearEndControl(store, control(), { booksVatControlBalanceCents: 50000, booksBalanceSignConvention: 'inverse_of_sars_raw', accountingPresentation: 'asset_receivable', preparedBy: 'Thandi Mokoena' });
    store = recordYearEndPreparation(store, control(), '2025-04-08T10:00:00.000Z');
    expect(store.yearEndControls).toHaveLength(1);
    expect(computeYearEndControl(record, control()).status).toBe('complete');

    const before = structuredClone(store);
    const added = addYearEndReconcilingItem(store, control(), { description: ' Rounding ', amountCents: 0, reason: 'Agreed.', evidenceReference: 'WP 4.2' }, new Date(1_744_100_000_000));
    expect(store).toEqual(before);
    expect(added.yearEndControls).toHaveLength(1);
    const withItem = yearEndControlOf(added, client, record.id);
    expect(withItem.preparedAt).toBeNull();
    expect(withItem.reconcilingItems).toEqual([
      {
        id: `vatsa-year-end-${record.id}:item:${(1_744_100_000_000).toString(36)}`,
        description: 'Rounding',
        amountCents: 0,
        reason: 'Agreed.',
        evidenceReference: 'WP 4.2',
        actionBy: 'Thandi Mokoena',
        createdAt: new Date(1_744_100_000_000).toISOString(),
      },
    ]);
    const result = computeYearEndControl(record, withItem);
    expect(result).toMatchObject({ status: 'review_required', reviewReasons: [yearEndReviews.preparation] });

    const prepared = recordYearEndPreparation(added, withItem, '2025-04-08T11:00:00.000Z');
    expect(computeYearEndControl(record, yearEndControlOf(prepared, client, record.id)).status).toBe('complete');
    const removed = removeYearEndReconcilingItem(prepared, yearEndControlOf(prepared, client, record.id), withItem.reconcilingItems[0]!.id);
    expect(yearEndControlOf(removed, client, record.id)).toMatchObject({ reconcilingItems: [], preparedAt: null });
    for (const kept of [added, prepared, removed]) expect(loadStatementStore(JSON.parse(JSON.stringify(kept)))).toEqual(kept);
  });

  it.each<[string, YearEndEdit]>([
    ['the reporting date', { reportingDate: '2025-03-31' }],
    ['the books balance', { booksVatControlBalanceCents: 1 }],
    ['the sign basis', { booksBalanceSignConvention: 'same_as_sars_raw' }],
    ['the presentation', { accountingPresentation: 'liability_payable' }],
    ['the preparer', { preparedBy: 'Sipho Dlamini' }],
    ['nothing at all', {}],
  ])('clears the recorded preparation on a change of %s', async (_, edit) => {
    const record = await acceptedRecord();
    const store = recordYearEndPreparation(storeWith(record), prepared(), '2025-04-08T10:00:00.000Z');
    const out = editYearEndControl(store, yearEndControlOf(store, client, record.id), edit);
    expect(yearEndControlOf(out, client, record.id)).toMatchObject({ ...edit, preparedAt: null });
    expect(computeYearEndControl(record, yearEndControlOf(out, client, record.id)).reviewReasons).toContain(yearEndReviews.preparation);
  });

  it('keeps other statements’ controls', async () => {
    const record = await acceptedRecord();
    const other = defaultYearEndControl(client, 'vatsa-other');
    const store = { ...storeWith(record), yearEndControls: [other] };
    const out = editYearEndControl(store, prepared(), { preparedBy: 'Sipho' });
    expect(out.yearEndControls.map((c) => c.statementId)).toEqual(['vatsa-other', statementId]);
  });
});
