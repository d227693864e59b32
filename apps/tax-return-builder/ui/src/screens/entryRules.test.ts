import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document';
import {
  canOpenWorkbook,
  carryQuestion,
  damagedLine,
  deleteEntityTitle,
  greetingAt,
  initialDraft,
  nextGreetingIndex,
  partOfDay,
  rateMessage,
  rateProblem,
  setUpDocument,
  skippedLine,
  startRowMeta,
  untilNextMinute,
} from './entryRules';
import { deleteWorkbookQuestion, disclaimerAccepted, exportDialogLines, rollTitle, toolbarParts, yearEndLabel } from './shellRules';

const at = (h: number, m: number, s = 0) => new Date(2026, 2, 1, h, m, s);

describe('the start screen greeting', () => {
  it.each([
    ['4', 0],
    ['0', 1],
    ['3', 4],
    ['3abc', 4],
    ['-1', 0],
    ['abc', 0],
    [null, 0],
    ['', 0],
  ])('stored %j gives %i', (stored, index) => {
    expect(nextGreetingIndex(stored)).toBe(index);
  });

  it.each([
    [4, 59, 'night'],
    [5, 0, 'morning'],
    [11, 59, 'morning'],
    [12, 0, 'afternoon'],
    [16, 59, 'afternoon'],
    [17, 0, 'evening'],
    [20, 59, 'evening'],
    [21, 0, 'night'],
  ])('%i:%i is %s', (h, m, part) => {
    expect(partOfDay(at(h, m))).toBe(part);
  });

  it('names the part of the day and waits for the next minute', () => {
    expect(greetingAt(1, at(4, 59)).headline).toBe('A fine night for deferred tax clarity');
    expect(greetingAt(1, at(5, 0)).headline).toBe('A fine morning for deferred tax clarity');
    expect(greetingAt(2, at(17, 0)).headline).toBe('A calm evening to reconcile the return');
    expect(greetingAt(4, at(9, 0))).toEqual({ headline: 'Death, love and taxes.', subline: 'Open a saved company, or start a fresh workbook. Judgement stays yours.' });
    expect(untilNextMinute(new Date(2026, 2, 1, 4, 59, 59, 500))).toBe(500);
  });

  it('words the skipped line, the rows and the delete title', () => {
    expect(skippedLine(1)).toBe('1 unreadable saved workbook was skipped. The other workbooks can still be opened.');
    expect(skippedLine(2)).toBe('2 unreadable saved workbooks were skipped. The other workbooks can still be opened.');
    const file = '/data/Workbooks/tax-1.taxworkbook.json';
    const reason = 'Cannot parse workbook JSON: missing key entityName';
    const backup = { id: 'tax-1', entityName: 'Acme', yearOfAssessment: '2026-02-28', schemaVersion: 'v0.1.1', createdAt: '', updatedAt: '' };
    expect(damagedLine({ file, reason, backup })).toBe(
      `The saved workbook '${file}' could not be read (${reason}). It is kept as it is and nothing is saved over it. Its backup '${file}.bak' reads: opening it keeps the damaged file as '${file}.corrupt'.`,
    );
    expect(damagedLine({ file, reason, backup: null })).toBe(
      `The saved workbook '${file}' could not be read (${reason}). It is kept as it is and nothing is saved over it. No readable backup of it was found; create a new entity to go on.`,
    );
    const local = new Date(2026, 2, 1, 9, 5).toISOString();
    expect(startRowMeta({ yearOfAssessment: '2026', updatedAt: local })).toBe('2026 · saved 09:05');
    expect(startRowMeta({ yearOfAssessment: '', updatedAt: 'not a time' })).toBe('No year end · saved not a time');
    expect([deleteEntityTitle('Acme'), deleteEntityTitle('')]).toEqual(['Delete "Acme"?', 'Delete "this entity"?']);
  });
});

describe('the setup form', () => {
  const draft = { companyName: 'Acme', responsiblePerson: 'P', financialYearEnd: '2026-02-28', taxRate: '27' };
  it.each([
    ['0', false, rateMessage],
    ['', false, undefined],
    ['  ', false, undefined],
    ['100.01', false, rateMessage],
    ['abc', false, rateMessage],
    ['0.5', true, undefined],
    ['100', true, undefined],
  ])('rate %j: open %s, message %j', (rate, open, message) => {
    expect(canOpenWorkbook({ ...draft, taxRate: rate })).toBe(open);
    expect(rateProblem(rate)).toBe(message);
  });

  it('needs the company, the responsible person and the year end', () => {
    expect(canOpenWorkbook({ ...draft, companyName: '  ' })).toBe(false);
    expect(canOpenWorkbook({ ...draft, responsiblePerson: '' })).toBe(false);
    expect(canOpenWorkbook({ ...draft, financialYearEnd: '' })).toBe(false);
  });

  it('prefills the stored responsible person, but never over the draft or the document', () => {
    const document = createDefaultDocument();
    expect(initialDraft(document, null, '  Stored Name ').responsiblePerson).toBe('Stored Name');
    expect(initialDraft({ ...document, responsiblePerson: 'Doc' }, null, 'Stored').responsiblePerson).toBe('Doc');
    expect(initialDraft(document, draft, 'Stored')).toBe(draft);
    expect(initialDraft(document, null, null)).toEqual({ companyName: '', responsiblePerson: '', financialYearEnd: '2026-02-28', taxRate: '27' });
  });

  it('asks the carry question only when a set-up company is renamed; "no" zeroes the brought-forward figures', () => {
    const document = createDefaultDocument();
    document.companyName = 'Old Co';
    document.currentTax.s6quat = { ...document.currentTax.s6quat, unusedRebateBroughtForward: 500, foreignIncomeIncluded: 100, foreignTaxPaid: 30 };
    document.currentTax.taxBalance = { ...document.currentTax.taxBalance, openingTaxBalance: 900 };
    expect(carryQuestion(document, { ...draft, companyName: ' Old Co ' })).toBeUndefined();
    expect(carryQuestion({ ...document, companyName: '' }, draft)).toBeUndefined();
    expect(carryQuestion(document, draft)).toBe('Carry opening SARS and s6quat b/f from Old Co?');

    const kept = setUpDocument(document, { ...draft, companyName: ' Acme ', taxRate: ' 28 ' }, true);
    expect(kept).toMatchObject({ companyName: 'Acme', taxRate: 28, setupComplete: true, disclaimerAccepted: true });
    expect(kept.currentTax.s6quat.unusedRebateBroughtForward).toBe(500);
    expect(kept.currentTax.taxBalance.openingTaxBalance).toBe(900);

    const zeroed = setUpDocument(document, draft, false);
    expect(zeroed.currentTax.s6quat).toMatchObject({ unusedRebateBroughtForward: 0, foreignIncomeIncluded: 0, foreignTaxPaid: 0 });
    expect(zeroed.currentTax.taxBalance.openingTaxBalance).toBe(0);
    expect(document.currentTax.s6quat.unusedRebateBroughtForward).toBe(500);
  });
});

describe('the workbook screen texts', () => {
  it.each([
    ['2026-02-28', 'FYE 28 Feb 2026', 'Roll FYE 28 Feb 2026 into the next financial year?'],
    ['2026-03-05', 'FYE 05 Mar 2026', 'Roll FYE 05 Mar 2026 into the next financial year?'],
    ['2026-13-01', undefined, 'Roll this workbook into the next financial year?'],
    ['2026-02-30', undefined, 'Roll this workbook into the next financial year?'],
    ['', undefined, 'Roll this workbook into the next financial year?'],
  ])('%j: %j', (yearEnd, label, title) => {
    expect(yearEndLabel(yearEnd)).toBe(label);
    expect(rollTitle(yearEnd)).toBe(title);
  });

  it.each([
    [{ companyName: 'Acme Farming', responsiblePerson: 'Ann Bee', financialYearEnd: '2026-02-28', taxRate: 27 }, { identity: 'Acme Farming · Ann Bee', company: 'Acme Farming', person: 'Ann Bee', yearEnd: 'FYE 28 Feb 2026', rate: 'Tax rate: 27%' }],
    [{ companyName: '  Acme Farming ', responsiblePerson: ' ', financialYearEnd: '2026-13-01', taxRate: '28.5' }, { identity: 'Acme Farming', company: 'Acme Farming', rate: 'Tax rate: 28.5%' }],
    [{ companyName: '', responsiblePerson: 'Ann Bee', financialYearEnd: '2026-03-05', taxRate: 0 }, { identity: 'Ann Bee', person: 'Ann Bee', yearEnd: 'FYE 05 Mar 2026' }],
    [{ companyName: '', responsiblePerson: '', financialYearEnd: '', taxRate: -1 }, {}],
  ])('the toolbar of %j', (doc, parts) => {
    expect(toolbarParts(doc)).toEqual(parts);
  });

  it('words the export dialog by the open and blocking counts', () => {
    expect(exportDialogLines(3, 1)).toEqual({
      count: 'This workbook has 3 open review warnings. The Warnings sheet will be included.',
      emphasised: '1 of them cannot be accepted away: a figure is missing or the computation does not tie. Fix those at their worksheet before relying on this export.',
    });
    expect(exportDialogLines(1, 0)).toEqual({
      count: 'This workbook has 1 open review warning. The Warnings sheet will be included.',
      hint: 'Accept the ones you have judged on the Reconciliation page and this will stop asking.',
    });
  });

  it('shows the disclaimer unless its key holds exactly "true"', () => {
    expect([disclaimerAccepted('true'), disclaimerAccepted('TRUE'), disclaimerAccepted('1'), disclaimerAccepted(null)]).toEqual([true, false, false, false]);
    expect([deleteWorkbookQuestion('Acme'), deleteWorkbookQuestion('')]).toEqual(['Delete "Acme"? This cannot be undone.', 'Delete "this workbook"? This cannot be undone.']);
  });
});
