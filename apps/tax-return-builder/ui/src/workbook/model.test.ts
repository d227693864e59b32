import { describe, expect, it } from 'vitest';
import { defaultRow } from '../document/defaults';
import type { PriorYearReviewRow, ReviewAcceptance, ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileOutput, type CompiledOutput } from '../review/compiledOutput';
import { buildReviewRegister, collectReviewItems } from '../review/register';
import { documentOf, permanent } from './fixtures.test-support';
import { buildTaxWorkbookModel, workbookAmount, workbookDate, type Sheet, type SheetModel } from './model';

const now = new Date('2027-01-02T03:04:05.678Z');
const modelOf = (document: TaxWorkbookDocument, output: CompiledOutput = compileOutput(document)) => buildTaxWorkbookModel(document, output, { now });
const sheet = (model: SheetModel, name: string): Sheet => {
  const found = model.find((s) => s.name === name);
  if (!found) throw new Error(`no sheet ${name}`);
  return found;
};
const rowOf = (s: Sheet, label: string) => s.rows.find((r) => r[0] === label);
const indexOf = (s: Sheet, label: string) => s.rows.findIndex((r) => r[0] === label);
const firstCells = (s: Sheet) => s.rows.map((r) => r[0]);

const fifteen = [
  'Cover',
  'Summary',
  'Permanent Differences',
  'Temporary Differences',
  'Deferred Tax Schedule',
  'Tax Reconciliation',
  'Tax Journals',
  'Tax Note',
  'Deferred Tax Note',
  'CGT',
  'Donations',
  'Farming',
  's6quat',
  'Assessed-loss DTA Review',
  'Prior Year DT Review',
];

/** A prior-year review row that differs from the schedule: one advisory review item. */
const differingReview: PriorYearReviewRow = { id: 'p1', item: 'Plant', priorPerSchedule: 100, priorPerFS: 40, source: 'AFS 2025' };

describe('the sheets of the tax computation workbook', () => {
  it('has fifteen sheets in order without review items', () => {
    const document = documentOf();
    const output = compileOutput(document);
    expect(collectReviewItems(document, output)).toEqual([]);
    expect(modelOf(document, output).map((s) => s.name)).toEqual(fifteen);
  });

  it('adds Warnings with the register in order, open or accepted, with who, when and why', () => {
    const open = documentOf({ priorYearReview: [differingReview, { ...differingReview, id: 'p2', item: '' }] });
    const output = compileOutput(open);
    const items = collectReviewItems(open, output);
    expect(items).toHaveLength(2);
    const openModel = modelOf(open, output);
    expect(openModel.map((s) => s.name)).toEqual([...fifteen, 'Warnings']);
    const warnings = sheet(openModel, 'Warnings');
    expect(warnings.rows[0]).toEqual(['Sheet', 'Description', 'Detail', 'Severity', 'Status', 'Accepted by', 'Accepted at', 'Acceptance reason', 'How to resolve']);
    expect(warnings.rows.slice(1).map((r) => [r[0], r[1], r[2], r[3], r[4]])).toEqual([
      ['Prior-year deferred tax review', 'Plant', items[0]!.message, 'advisory', 'Open'],
      ['Prior-year deferred tax review', 'Prior-year deferred tax review', items[1]!.message, 'advisory', 'Open'],
    ]);
    expect(warnings.rows[1]![8]).toBe(items[0]!.howToFix);
    expect(warnings.layout.headerRows).toEqual([0]);

    const acceptance: ReviewAcceptance = { id: items[1]!.id, fingerprint: items[1]!.fingerprint, acceptedAt: '2027-01-01T10:00:00.000Z', acceptedBy: 'B. Reviewer', reason: 'Agreed to AFS' };
    const accepted = { ...open, priorYearReview: undefined, reviewAcceptances: [acceptance] } as TaxWorkbookDocument;
    const model = modelOf(accepted, output);
    expect(sheet(model, 'Warnings').rows.slice(1).map((r) => r.slice(4, 8))).toEqual([
      ['Open', '', '', ''],
      ['Accepted', 'B. Reviewer', '2027-01-01T10:00:00.000Z', 'Agreed to AFS'],
    ]);
    const summary = sheet(model, 'Summary');
    expect(rowOf(summary, 'Open review warnings')).toEqual(['Open review warnings', '1', '', '']);
    expect(rowOf(summary, 'Accepted review warnings')).toEqual(['Accepted review warnings', '1', '', '']);
    expect(firstCells(summary)).toContain('Open items are listed on the Warnings sheet. Resolve them before the figures are used.');

    const allAccepted = { ...accepted, reviewAcceptances: [acceptance, { id: items[0]!.id, fingerprint: items[0]!.fingerprint, acceptedAt: 'x' }] };
    const onlyAccepted = modelOf(allAccepted, output);
    expect(onlyAccepted.map((s) => s.name)).toHaveLength(16);
    expect(firstCells(sheet(onlyAccepted, 'Summary'))).toContain('No open review warnings on the compiled output.');
  });

  it('takes the register the page holds when it is given', () => {
    const document = documentOf({ priorYearReview: [differingReview] });
    const output = compileOutput(document);
    const register = buildReviewRegister([], undefined);
    expect(buildTaxWorkbookModel(document, output, { now, register })).toHaveLength(15);
  });
});

describe('amounts, texts and dates', () => {
  it.each([
    [1.005, 1.01],
    [0.004, 0],
    [-0.004, 0],
    [2.675, 2.68],
    [1234.5, 1234.5],
    [Number.NaN, 0],
  ])('rounds %s to cents as %s', (value, cents) => {
    expect(Object.is(workbookAmount(value), cents)).toBe(true);
  });

  it.each([
    ['2026-02-28', '28 Feb 2026'],
    ['2026-03-01', '01 Mar 2026'],
    ['2026-13-01', '2026-13-01'],
    ['2026-00-10', '2026-00-10'],
    ['28/02/2026', '28/02/2026'],
    ['2026-2-28', '2026-2-28'],
    ['', ''],
  ])('writes the date %s as %s', (stored, written) => {
    expect(workbookDate(stored)).toBe(written);
  });

  it('lists a 0.004 difference on its sheet but not on the summary, and 1.005 as 1.01', () => {
    const document = documentOf({ permanent: [permanent('Tiny', 0.004), permanent('=SUM(A1)', 1.005)] });
    const model = modelOf(document);
    const detail = sheet(model, 'Permanent Differences');
    expect(detail.rows).toEqual([
      ['Description', 'Act Reference', 'Treatment', 'Amount (R)', 'Notes'],
      ['Tiny', 's23(g)', 'Add back', 0, ''],
      ['=SUM(A1)', 's23(g)', 'Add back', 1.01, ''],
    ]);
    const summary = sheet(model, 'Summary');
    const start = indexOf(summary, 'Permanent differences');
    const end = indexOf(summary, 'Total permanent differences');
    expect(summary.rows.slice(start + 1, end)).toEqual([['=SUM(A1)', 1.01, '', 's23(g)']]);
    expect(summary.rows[end]).toEqual(['Total permanent differences', 1.01, '', '']);
  });

  it('writes the year end and a malformed one as typed on the cover and summary', () => {
    const model = modelOf(documentOf());
    expect(rowOf(sheet(model, 'Cover'), 'Financial year end')).toEqual(['Financial year end', '28 Feb 2026']);
    expect(sheet(model, 'Summary').rows[1]![0]).toBe('For the year ended 28 Feb 2026');
    expect(sheet(model, 'Tax Note').rows[1]![0]).toBe('Income tax, for the year ended 28 Feb 2026');
    const typed = modelOf(documentOf({ financialYearEnd: 'Feb 2026 (tbc)' }));
    expect(rowOf(sheet(typed, 'Cover'), 'Financial year end')).toEqual(['Financial year end', 'Feb 2026 (tbc)']);
    expect(sheet(typed, 'Deferred Tax Note').rows[1]![0]).toBe('Deferred tax, for the year ended Feb 2026 (tbc)');
  });
});

describe('the cover', () => {
  it('names the entity, the rate, the time generated and the contents in their own order', () => {
    const cover = sheet(modelOf(documentOf()), 'Cover');
    expect(cover.rows.slice(0, 11)).toEqual([
      ['Ledvik Tax Return Builder'],
      ['Income tax computation and notes'],
      [],
      ['Entity and period'],
      ['Entity', 'Acme (Pty) Ltd'],
      ['Responsible person', 'A. Preparer'],
      ['Financial year end', '28 Feb 2026'],
      ['Statutory tax rate', '27%'],
      ['Generated', '02/01/2027 03:04 UTC'],
      [],
      ['Result'],
    ]);
    const header = indexOf(cover, 'Sheet');
    expect(cover.rows[header]).toEqual(['Sheet', 'What it contains']);
    expect(cover.rows.slice(header + 1).map((r) => r[0])).toEqual([
      'Summary',
      'Permanent Differences',
      'Temporary Differences',
      'Deferred Tax Schedule',
      'Tax Reconciliation',
      'Tax Note',
      'Deferred Tax Note',
      'Tax Journals',
      'CGT',
      'Donations',
      'Farming',
      's6quat',
      'Assessed-loss DTA Review',
      'Prior Year DT Review',
    ]);
    expect(cover.layout).toEqual({
      title: 0,
      subtitle: 1,
      sectionRows: [3, 10, indexOf(cover, 'Contents')],
      headerRows: [header],
      totalRows: [indexOf(cover, 'Total tax expense')],
    });
  });

  it.each([
    [0.5, 'Agrees to total tax expense', false],
    [-0.5, 'Agrees to total tax expense', false],
    [0.51, 'Open by 0.51 — see Tax Reconciliation', true],
    [-1234.567, 'Open by -1234.57 — see Tax Reconciliation', true],
  ])('a reconciliation difference of %s: %s', (difference, text, unreconciled) => {
    const document = documentOf();
    const output = compileOutput(document);
    const moved = { ...output, reconciliation: { ...output.reconciliation, reconDifference: difference } };
    const model = modelOf(document, moved);
    expect(rowOf(sheet(model, 'Cover'), 'Rate reconciliation')).toEqual(['Rate reconciliation', text]);
    const row = rowOf(sheet(model, 'Summary'), 'Unreconciled difference - review before use');
    expect(row).toEqual(unreconciled ? ['Unreconciled difference - review before use', workbookAmount(difference), '', ''] : undefined);
  });
});

describe('a prior-year rate and a recorded prior-year assessed loss', () => {
  it('adds the prior-year rate to the cover and the summary only when the schedule has one', () => {
    const document = { ...documentOf(), priorYearTaxRate: 28.5 };
    const output = compileOutput(document);
    expect(output.deferredTax.priorGlobalRate).toBe(28.5);
    const model = modelOf(document, output);
    expect(rowOf(sheet(model, 'Cover'), 'Prior-year tax rate')).toEqual(['Prior-year tax rate', '28.5%']);
    expect(rowOf(sheet(model, 'Summary'), 'Prior-year tax rate')).toEqual(['Prior-year tax rate', '28.5%', '', '']);
    expect(rowOf(sheet(modelOf(documentOf()), 'Cover'), 'Prior-year tax rate')).toBeUndefined();
  });

  it('opens the assessed-loss review with the prior-year loss only when it is recorded', () => {
    const labels = (document: TaxWorkbookDocument) => firstCells(sheet(modelOf(document), 'Assessed-loss DTA Review'));
    const d = documentOf();
    expect(labels(d).slice(1, 3)).toEqual(['Opening recognition option', 'Opening recognised assessed loss (R)']);
    const recorded: TaxWorkbookDocument = {
      ...d,
      currentTax: { ...d.currentTax, assessedLossDeferredTax: { ...d.currentTax.assessedLossDeferredTax, openingAssessedLossPerPriorYearAfs: 1000 } },
    };
    const output = compileOutput(recorded);
    const review = sheet(modelOf(recorded, output), 'Assessed-loss DTA Review');
    expect(review.rows.slice(1, 5).map((r) => r[0])).toEqual([
      'Assessed loss brought forward — per latest assessment (R)',
      'Assessed loss brought forward — per signed prior-year AFS (R)',
      'Change in the prior-year assessed loss (R)',
      'Tax effect of the change — reconciling item (R)',
    ]);
    expect(review.rows[2]![1]).toBe(1000);
    expect(review.rows[3]![1]).toBe(workbookAmount(output.currentTax.assessedLossOpeningBalance - 1000));
    expect(review.rows.at(-1)).toEqual(['Preparer note', '']);
  });
});

describe('the summary', () => {
  it('has four cells in every row but the empty ones, money in the second and fourth columns only', () => {
    const summary = sheet(modelOf(documentOf({ permanent: [permanent('Fines', 500)] })), 'Summary');
    for (const row of summary.rows) expect([0, 4]).toContain(row.length);
    expect(summary.layout.moneyColumns).toEqual([1, 3]);
    expect(summary.layout.title).toBe(0);
    expect(summary.layout.subtitle).toBe(1);
    expect(summary.rows[0]![0]).toBe('Acme (Pty) Ltd - income tax computation and notes');
    expect(summary.layout.headerRows).toEqual([indexOf(summary, 'Reconciling item'), indexOf(summary, 'Analysis by temporary difference')]);
    expect(rowOf(summary, 'Tax at the statutory rate of 27%')).toEqual(['Tax at the statutory rate of 27%', 270000, 27, '']);
  });

  it('holds empty texts in the percentage column when the accounting profit is nil', () => {
    const document = documentOf({ accountingProfit: 0, permanent: [permanent('Fines', 1000)] });
    const summary = sheet(modelOf(document), 'Summary');
    const header = indexOf(summary, 'Reconciling item');
    const total = indexOf(summary, 'Income tax expense');
    const items = summary.rows.slice(header + 3, total);
    expect(items.length).toBeGreaterThan(0);
    for (const row of items) expect(row[2]).toBe('');
    const withProfit = sheet(modelOf(documentOf({ permanent: [permanent('Fines', 1000)] })), 'Summary');
    const profitItems = withProfit.rows.slice(indexOf(withProfit, 'Reconciling item') + 3, indexOf(withProfit, 'Income tax expense'));
    expect(profitItems.map((r) => r[2])).toEqual(profitItems.map((r) => workbookAmount(((r[1] as number) / 1000000) * 100)));
  });

  it('uses "Entity" for a company without a name', () => {
    const model = modelOf(documentOf({ companyName: '' }));
    expect(sheet(model, 'Summary').rows[0]![0]).toBe('Entity - income tax computation and notes');
    expect(sheet(model, 'Tax Note').rows[0]![0]).toBe('Entity — notes to the financial statements');
  });
});

/** A measured asset row whose side changes from a liability to an asset: carrying amount above, then below, the tax base. */
const sideChanging: ScheduleRow = {
  id: 's1',
  description: 'Plant',
  inputMode: 'measured',
  itemKind: 'asset',
  openingCarryingAmount: 50,
  openingTaxBase: 150,
  closingCarryingAmount: 300,
  closingTaxBase: 100,
};

describe('the deferred tax schedule', () => {
  it('takes the narrow form with balance-only rows', () => {
    const document = documentOf({ schedule: [{ id: 'b', description: 'Leave pay', inputMode: 'manual', position: 'asset', openingBalance: 10, closingBalance: 30 }] });
    const schedule = sheet(modelOf(document), 'Deferred Tax Schedule');
    expect(schedule.rows[0]).toEqual(['Description', 'Opening Balance (R)', 'Movement (R)', 'Closing Balance (R)', 'Position']);
    expect(schedule.rows[1]!.slice(0, 5)).toEqual(['Leave pay', 10, -20, 30, 'asset']);
  });

  it('takes the wide form when a row has a measurement, and shows a side change', () => {
    const document = documentOf({ schedule: [sideChanging] });
    const output = compileOutput(document);
    const schedule = sheet(modelOf(document, output), 'Deferred Tax Schedule');
    expect(schedule.rows[0]).toHaveLength(13);
    expect(schedule.rows[0]!.slice(5)).toEqual(['Item kind', 'Classification status', 'CA open (R)', 'CA close (R)', 'TB open (R)', 'TB close (R)', 'TD close (R)', 'Explanation']);
    const row = schedule.rows[1]!;
    expect(row[0]).toBe('Plant');
    expect(row[4]).toBe('asset → liability');
    expect(row.slice(5, 12)).toEqual(['asset', 'measured', 50, 300, 150, 100, 200]);
    const summary = sheet(modelOf(document, output), 'Summary');
    expect(rowOf(summary, 'Plant')).toEqual(['Plant', 27, -81, -54]);
  });
});

describe('the lines the worksheets own', () => {
  const farmed = (): TaxWorkbookDocument => {
    const d = documentOf();
    const farmingLimit = {
      nonFarmingTaxableIncome: 300000,
      broughtForwardQualifyingBalance: 400000,
      currentYearLimitedCapitalDevelopmentIncurred: 500000,
      useAllowedDeduction: true,
      capitalDevelopmentAccountingTreatment: 'capitalised',
    };
    return { ...d, currentTax: { ...d.currentTax, capitalDevelopment: { ...d.currentTax.capitalDevelopment, farmingLimit } } };
  };
  const deduction = 'Capital development - limited (First Schedule paragraph 12)';

  it('lists them on the summary and the temporary differences, with their act reference and source', () => {
    const document = farmed();
    const output = compileOutput(document);
    const model = modelOf(document, output);
    const summary = sheet(model, 'Summary');
    const start = indexOf(summary, 'Worksheet adjustments');
    expect(summary.layout.sectionRows).toContain(start);
    expect(summary.rows.slice(start + 1, start + 3)).toEqual([
      [deduction, -700000, '', 'First Schedule paragraph 12'],
      ['Total worksheet adjustments', -700000, '', ''],
    ]);
    expect(summary.layout.totalRows).toContain(start + 2);
    expect(rowOf(summary, 'Taxable income before assessed loss')![1]).toBe(workbookAmount(output.currentTax.taxableIncomeBeforeLoss));
    expect(rowOf(summary, 'Other movements per the computation')).toBeUndefined();

    const temporary = sheet(model, 'Temporary Differences');
    const section = indexOf(temporary, 'Worksheet-owned lines');
    expect(temporary.layout.sectionRows).toEqual([section]);
    expect(temporary.rows[section + 1]).toEqual([deduction, 'First Schedule paragraph 12', 'Deduction', -700000, 'From the farming worksheet. Not edited on this sheet.']);
    expect(temporary.rows.at(-1)).toEqual(['Total temporary differences', '', '', workbookAmount(output.currentTax.temporaryTotal - 700000), '']);

    const farming = sheet(model, 'Farming');
    expect(rowOf(farming, 'Allowed deduction (First Schedule paragraph 12)')).toEqual(['Allowed deduction (First Schedule paragraph 12)', 700000]);
    expect(farming.layout.totalRows!.map((i) => farming.rows[i]![0])).toEqual(['Allowed deduction (First Schedule paragraph 12)', 'Qualifying balance carried forward']);
  });

  it('has no worksheet section without worksheet lines', () => {
    const model = modelOf(documentOf());
    expect(indexOf(sheet(model, 'Summary'), 'Worksheet adjustments')).toBe(-1);
    expect(indexOf(sheet(model, 'Temporary Differences'), 'Worksheet-owned lines')).toBe(-1);
  });
});

describe('the other sheets', () => {
  it('writes the no-items rows', () => {
    const model = modelOf(documentOf({ accountingProfit: 0 }));
    const only = (name: string) => sheet(model, name).rows.slice(1);
    expect(only('Tax Journals')).toEqual([['No tax journals for the current computation.']]);
    expect(only('CGT')).toEqual([['No capital gains tax items.']]);
    expect(only('Farming')).toEqual([['No farming capital development items.']]);
    expect(only('s6quat')).toEqual([['No section 6quat rebate items.']]);
    expect(only('Prior Year DT Review')).toEqual([['No prior-year review items.']]);
    expect(sheet(model, 'Assessed-loss DTA Review').rows[0]).toEqual(['Field', 'Value']);
  });

  it('lists each journal line with its journal and period', () => {
    const journals = sheet(modelOf(documentOf()), 'Tax Journals');
    expect(journals.rows.slice(1)).toEqual([
      ['Current tax expense', '2026-02-28', 'Income tax expense — current', 270000, 0, 'Current year normal tax'],
      ['Current tax expense', '2026-02-28', 'Tax payable / (receivable)', 0, 270000, 'Current year tax charge'],
    ]);
  });

  it('lists the prior-year review with its variance and status', () => {
    const document = documentOf({ priorYearReview: [differingReview, { id: 'p2', item: 'Leave', priorPerSchedule: '20', priorPerFS: 20.004 }] });
    expect(sheet(modelOf(document), 'Prior Year DT Review').rows.slice(1)).toEqual([
      ['Plant', 100, 40, 'AFS 2025', 60, 'Investigate'],
      ['Leave', 20, 20, '', 0, 'Agreed'],
    ]);
  });

  it('closes the temporary differences with their total, and the reconciliation with two totals', () => {
    const document = documentOf({ temporary: [{ ...defaultRow('Provisions', 'Provisions', 'provisions'), amount: 250 }] });
    const model = modelOf(document);
    const temporary = sheet(model, 'Temporary Differences');
    expect(temporary.rows.at(-1)).toEqual(['Total temporary differences', '', '', 250, '']);
    expect(temporary.layout.totalRows).toEqual([temporary.rows.length - 1]);
    const recon = sheet(model, 'Tax Reconciliation');
    expect(recon.layout.totalRows).toEqual([recon.rows.length - 2, recon.rows.length - 1]);
    expect(recon.rows.at(-2)![0]).toBe('Total tax expense per workbook');
  });

  it('writes the notes as blocks with their totals', () => {
    const model = modelOf(documentOf({ permanent: [permanent('Fines', 500)] }));
    const note = sheet(model, 'Tax Note');
    expect(note.layout.sectionRows!.map((i) => note.rows[i]![0])).toEqual(['Income tax expense', 'Effective tax rate']);
    expect(note.layout.totalRows!.map((i) => note.rows[i]![0])).toEqual(['Total income tax expense / (income)']);
    const deferred = sheet(model, 'Deferred Tax Note');
    expect(deferred.layout.totalRows!.map((i) => deferred.rows[i]![0])).toEqual(['Closing net deferred tax (asset positive)']);
  });
});
