import { describe, expect, it } from 'vitest';

import { accountLabel, accountMatch, foldCode, nameChanged, sameCode, shortCode, trailingDigitGroup } from './accounts';
import { pickerGuide, pickerRows, pickerStatus, typeHint, type PickerLine } from './accountPicker';
import { defaultThresholds, investigate, movement, percentText, thresholdsValid } from './movement';
import { blockersOf, listInSentence, mergeGroups, openItemCounts, procedurePoint } from './reviewPoints';
import { afterEdit, exportWorkbook, sign, saveDraft, signatureLines, type SignOffFields } from './signOff';
import { priorYearEndOf } from './reimport';

describe('account labels and matching', () => {
  it.each([
    ['6/42/10/000/000/00/5100', '5100'],
    ['06/1100', '06/1100'],
    ['6/42/x', '6/42/x'],
    ['1100', '1100'],
  ])('the short code of %s is %s', (code, short) => expect(shortCode(code)).toBe(short));

  it.each([
    ['6/42/10/000/000/00/5100', 'Bank', '5100 Bank'],
    ['1100', '  Petty cash ', '1100 Petty cash'],
    ['1100', '', '1100'],
    ['6/42/10/000/000/00/5100', '5100', '5100'],
    ['6/42/10/000/000/00/5100', '6/42/10/000/000/00/5100', '5100'],
  ])('%s named %j is labelled %j', (code, name, label) => expect(accountLabel(code, name)).toBe(label));

  it.each([
    ['1100', '06/1100', false, true],
    ['ABC-1', 'abc 1', true, true],
    ['10\\20', '1020', true, true],
    ['1100', '1200', false, false],
    ['CASH', 'BANK', false, false],
    ['', '', false, false],
  ])('%j and %j: same code %s, account match %s', (a, b, same, match) => {
    expect(sameCode(a, b)).toBe(same);
    expect(accountMatch(a, b)).toBe(match);
  });

  it('folds, trailing digit groups and name changes', () => {
    expect(foldCode(' A-B/C ')).toBe('abc');
    expect(foldCode(' -/ ')).toBe('-/');
    expect(trailingDigitGroup('6/42 - 5100A')).toBe('5100');
    expect(trailingDigitGroup(' CASH ')).toBe('CASH');
    expect(nameChanged('Bank', ' bank ')).toBe(false);
    expect(nameChanged('Bank', 'Cash')).toBe(true);
    expect(nameChanged('', 'Cash')).toBe(false);
  });
});

describe('movement and the two-threshold rule', () => {
  it.each([
    ['110', '100', '10.00'],
    ['0', '0', null],
    ['99.995', '100', '-0.01'],
    ['100', '99.99', '0.01'],
    ['50', '100', '-50.00'],
    ['1', '3', '-66.67'],
    ['x', '100', null],
    [null, '100', null],
  ])('percent of %j on %j is %j', (current, prior, text) => expect(percentText(current, prior)).toBe(text));

  it('movement is current less prior in exact cents', () => {
    expect(movement('1100.10', '1000.05')).toBe('100.05');
    expect(movement('0.1', '0.3')).toBe('-0.20');
    expect(movement(null, '1')).toBeNull();
    expect(movement('1,000', '1')).toBeNull();
  });

  const pm = '1000';
  it.each([
    ['1100', '1000', defaultThresholds, false, 'exactly 10 % of last year is not investigated'],
    ['1100.01', '1000', defaultThresholds, true, 'just over both lines'],
    ['1150', '1000', { percentMovement: 10, percentOfPerformance: 20 }, false, 'over last year, not over materiality'],
    ['100.01', '0', defaultThresholds, true, 'prior zero: the materiality test alone'],
    ['100', '0', defaultThresholds, false, 'prior zero and exactly on materiality'],
    ['0', '0', defaultThresholds, false, 'nothing moved'],
    ['5000', '1000', { percentMovement: 0, percentOfPerformance: 10 }, false, 'a threshold of 0 is invalid'],
    ['5000', '1000', { percentMovement: 10, percentOfPerformance: 101 }, false, 'a threshold of 101 is invalid'],
    ['5000', null, defaultThresholds, false, 'no prior figure'],
    ['5000', 'abc', defaultThresholds, false, 'a figure that does not read'],
  ])('current %s on prior %s: %s (%s)', (current, prior, thresholds, expected, _why) =>
    expect(investigate(current, prior, pm, thresholds)).toBe(expected),
  );

  it('thresholds are whole numbers from 1 to 100', () => {
    expect(thresholdsValid({ percentMovement: 1, percentOfPerformance: 100 })).toBe(true);
    expect(thresholdsValid({ percentMovement: 0, percentOfPerformance: 10 })).toBe(false);
    expect(thresholdsValid({ percentMovement: 10, percentOfPerformance: 101 })).toBe(false);
    expect(thresholdsValid({ percentMovement: 10.5, percentOfPerformance: 10 })).toBe(false);
  });
});

describe('review points', () => {
  it.each([
    [{ isa: 'ISA 505', text: 'Obtain bank confirmations.' }, 'ISA 505 needs an answer: obtain bank confirmations.'],
    [{ isa: 'ISA 505', text: ' Count cash.. ', status: 'unset' }, 'ISA 505 needs an answer: count cash.'],
    [
      { isa: 'ISA 500', text: 'Agree the lead', status: 'done', evidenceRef: ' ' },
      'ISA 500 is marked done and still needs an evidence reference: agree the lead.',
    ],
    [
      { isa: 'ISA 330', text: 'Test cut-off', status: 'not-applicable', reason: '' },
      'ISA 330 is marked not applicable and still needs a reason: test cut-off.',
    ],
    [{ isa: 'ISA 500', text: 'Agree', status: 'done', evidenceRef: 'WP 1' }, null],
  ])('%j raises %j', (procedure, point) => expect(procedurePoint(procedure)).toBe(point));

  it('lists read as a sentence', () => {
    expect(listInSentence([])).toBe('');
    expect(listInSentence(['a'])).toBe('a');
    expect(listInSentence(['a', 'b'])).toBe('a and b');
    expect(listInSentence(['a', 'b', 'c'])).toBe('a, b and c');
  });

  it('a point repeated by two groups shows once, under the first; empty groups go', () => {
    const merged = mergeGroups([
      { id: 'lead', heading: 'Lead', items: ['Tie the lead.', 'Tie the lead.', 'Explain 1100.'] },
      { id: 'bank', heading: 'Bank', items: ['Explain 1100.'] },
      { id: 'done', heading: 'Conclusion', items: ['Write the conclusion.'] },
    ]);
    expect(merged).toEqual([
      { id: 'lead', heading: 'Lead', items: ['Tie the lead.', 'Explain 1100.'] },
      { id: 'done', heading: 'Conclusion', items: ['Write the conclusion.'] },
    ]);
    expect(blockersOf(merged)).toEqual(['Tie the lead.', 'Explain 1100.', 'Write the conclusion.']);
    expect(openItemCounts(merged, ['lead', 'testing', 'conclusion'], 'conclusion', { done: 'conclusion' })).toEqual({
      lead: 2,
      conclusion: 1,
    });
    expect(openItemCounts([{ id: 'other', heading: 'x', items: ['a'] }], ['lead'], 'lead')).toEqual({ lead: 1 });
  });
});

describe('sign-off flow', () => {
  interface Paper extends SignOffFields {
    note: string;
  }
  const paper = (fields: Partial<Paper> = {}): Paper => ({
    note: '',
    preparerName: 'Anna',
    preparerSignedAt: null,
    reviewerName: 'Ben',
    reviewerSignedAt: null,
    blockers: [],
    ...fields,
  });
  const recorder = (fail?: unknown) => {
    const saved: Paper[] = [];
    const save = async (p: Paper) => {
      if (fail !== undefined) throw fail;
      saved.push(p);
      return p;
    };
    return { saved, save };
  };

  it('an edit clears both dates', () => {
    const edited = afterEdit({ ...paper({ preparerSignedAt: '2026-03-01', reviewerSignedAt: '2026-03-02' }), note: 'x' });
    expect([edited.preparerSignedAt, edited.reviewerSignedAt, edited.note]).toEqual([null, null, 'x']);
  });

  it('a draft is saved with its open points as blockers', async () => {
    const { saved, save } = recorder();
    expect(await saveDraft(paper(), ['Tie the lead.'], save)).toEqual({
      paper: paper({ blockers: ['Tie the lead.'] }),
      status: 'Saved.',
    });
    expect(saved).toHaveLength(1);
    expect((await saveDraft(paper({ preparerSignedAt: '2026-03-01' }), [], save)).status).toBe('Signed and saved.');
    expect(await saveDraft(paper(), [], recorder(new Error('The cash and bank paper could not be written.')).save)).toEqual({
      paper: null,
      status: 'The cash and bank paper could not be written.',
    });
    expect((await saveDraft(paper(), [], recorder(new Error('')).save)).status).toBe('The paper was not saved.');
  });

  it.each([
    ['reviewer first', paper(), 'reviewer' as const, [], 'The preparer signs before the reviewer.'],
    ['an open point', paper(), 'preparer' as const, ['Tie the lead.', 'Other.'], 'Tie the lead.'],
    ['a blank point', paper(), 'preparer' as const, [' '], 'Sign-off is blocked.'],
    ['no reviewer name', paper({ preparerSignedAt: '2026-03-01', reviewerName: ' ' }), 'reviewer' as const, [], "Enter the reviewer's name."],
  ])('%s is refused and nothing is saved', async (_name, start, role, points, status) => {
    const { saved, save } = recorder();
    expect(await sign(start, role, points, save, '2026-03-05')).toEqual({ paper: null, status });
    expect(saved).toEqual([]);
  });

  it('a signature is dated today with no blockers', async () => {
    const { saved, save } = recorder();
    const preparer = await sign(paper({ blockers: ['old'] }), 'preparer', [], save, '2026-03-05');
    expect(preparer).toEqual({ paper: paper({ preparerSignedAt: '2026-03-05' }), status: 'Signed and saved.' });
    const reviewer = await sign(preparer.paper!, 'reviewer', [], save, '2026-03-06');
    expect(reviewer.paper?.reviewerSignedAt).toBe('2026-03-06');
    expect(saved).toHaveLength(2);
    expect(signatureLines(reviewer.paper!)).toEqual(['Preparer signed 2026-03-05.', 'Reviewer signed 2026-03-06.']);
    expect(signatureLines(paper())).toEqual(['Preparer has not signed.', 'Reviewer has not signed.']);
  });

  it('the export names the workbook by client and paper', async () => {
    const names: string[] = [];
    const exportFile = async (name: string) => void names.push(name);
    expect(await exportWorkbook('Acme', 'Cash and bank', () => new Uint8Array([80, 75]), exportFile)).toBe('Working paper exported.');
    expect(names).toEqual(['Acme Cash and bank.xlsx']);
    expect(await exportWorkbook('Acme', 'x', () => new Uint8Array(), () => Promise.reject('Export exceeds the size limit.'))).toBe(
      'Export exceeds the size limit.',
    );
    expect(await exportWorkbook('Acme', 'x', () => new Uint8Array(), () => Promise.reject({}))).toBe('The working paper was not exported.');
    // The save dialog cancelled: nothing was written, so nothing is reported as exported.
    expect(await exportWorkbook('Acme', 'x', () => new Uint8Array(), async () => null)).toBe('The working paper was not exported.');
  });
});

describe('account picker', () => {
  const line = (code: string, name = '', accountType?: string): PickerLine => ({
    code,
    name,
    current: '1',
    prior: null,
    ...(accountType === undefined ? {} : { accountType }),
  });
  const many = Array.from({ length: 9 }, (_, i) => line(`${1000 + i}`, `Account ${i}`));

  it('over 8 lines a blank search shows only the ticked and the preferred', () => {
    const cut = pickerRows(many, ' ', (l) => l.code === '1002', ['06/1005']);
    expect(cut.rows.map((l) => l.code)).toEqual(['1002', '1005']);
    expect(cut.cut).toBe(true);
    expect(pickerRows(many.slice(0, 8), '', () => false).rows).toHaveLength(8);
    expect(pickerRows([...many, line('8400', 'Bank', 'Bank')], 'bank', () => false).rows.map((l) => l.code)).toEqual(['8400']);
    expect(pickerRows(many, 'ACCOUNT 3', () => false).rows.map((l) => l.code)).toEqual(['1003']);
  });

  it('the status counts and tells the user to search', () => {
    expect(pickerStatus(1, 9, ['8400'], true)).toBe(
      '1 selected of 9 lines. The cash sample names 1 account. Type an account number or name. The paper does not list the whole trial balance until you search.',
    );
    expect(pickerStatus(0, 3, ['1', '2'], false)).toBe('0 selected of 3 lines. The cash sample names 2 accounts.');
    expect(pickerStatus(0, 3, [], false)).toBe('0 selected of 3 lines.');
  });

  it.each([
    ['', ''],
    [' EQUITY ', 'Typed Equity in the trial balance. Allocate it; the paper does not choose the component.'],
    ['Bank', 'Typed Bank in the trial balance. Confirm whether it is cash, bank, or foreign currency.'],
    ['Cost of Sales', 'Typed Cost of Sales in the trial balance. That is not an equity component.'],
    ['Asset', 'Typed Asset in the trial balance.'],
  ])('type %j hints %j', (type, hint) => expect(typeHint(type)).toBe(hint));

  it('the guide marks the cash sample', () => {
    expect(pickerGuide(line('8400', 'Bank', 'cash'), ['8400'])).toBe(
      'Typed cash in the trial balance. Confirm whether it is cash, bank, or foreign currency. Named on the saved cash sample.',
    );
    expect(pickerGuide(line('8400'), [])).toBe('');
  });
});

describe('prior year end', () => {
  it.each([
    ['2024-02-29', '2023-02-28'],
    ['2025-02-28', '2024-02-29'],
    ['2025-06-30', '2024-06-30'],
    ['not a date', 'not a date'],
  ])('%s gives %s', (yearEnd, prior) => expect(priorYearEndOf(yearEnd)).toBe(prior));
});
