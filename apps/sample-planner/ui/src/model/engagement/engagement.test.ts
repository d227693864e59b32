import { describe, expect, it } from 'vitest';
import {
  actOnEngagement,
  amountProblem,
  amountProblems,
  detailsChanged,
  emptyDetailsForm,
  engagementReady,
  followEngagement,
  formFromDetails,
  longDateText,
  needsYearEndCheck,
  newEngagementId,
  normaliseDetails,
  yearEndCheckBody,
} from './engagementForm';
import { ledgerRowSummary } from './ledgerSummary';
import { newSection, sectionIdOf, specificMaterialityText, updatedNotice } from './sections';

const stored = {
  entityName: 'Acme Trading (Pty) Ltd',
  financialYearEnd: '2025-02-28',
  engagementReference: 'AC-25',
  preparer: 'Not recorded',
  reviewer: null,
  overallMateriality: '1000000',
  performanceMateriality: '750000',
};

describe('engagement details form', () => {
  it('fills from the details, an unrecorded preparer and absent figures empty', () => {
    expect(formFromDetails(stored)).toEqual({
      ...emptyDetailsForm,
      entityName: 'Acme Trading (Pty) Ltd',
      financialYearEnd: '2025-02-28',
      engagementReference: 'AC-25',
      overallMateriality: '1000000',
      performanceMateriality: '750000',
    });
  });

  it('names each materiality figure that cannot be sent, in the form’s order', () => {
    const form = { ...formFromDetails(stored), overallMateriality: 'abc', performanceMateriality: '', clearlyTrivial: ' 7x5 ' };
    expect(amountProblems(form)).toEqual([
      {
        field: 'overallMateriality',
        problem: 'Overall materiality must be an amount in rand, written with digits, for example 250000 or R 250,000.00. “abc” is not one.',
      },
      { field: 'performanceMateriality', problem: 'Performance materiality is required. Enter it in rand, for example 250000.' },
      {
        field: 'clearlyTrivial',
        problem: 'Clearly trivial must be an amount in rand, written with digits, for example 250000 or R 250,000.00. “7x5” is not one.',
      },
    ]);
    // Blank is fine where optional; negative and grouped amounts read, and the command judges them.
    expect(amountProblems({ ...form, overallMateriality: '-5', performanceMateriality: '250 000,00', clearlyTrivial: '' })).toEqual([]);
    expect(amountProblem('Clearly trivial (optional)', 'x', false)).toMatch(/^Clearly trivial must be/);
  });

  it('sends trimmed texts, canonical amounts, nulls for blanks and a typed text that does not read', () => {
    const form = {
      ...formFromDetails(stored),
      entityName: '  Acme  ',
      preparer: ' Thandi ',
      reviewer: '   ',
      overallMateriality: 'R 1 250 000,5',
      performanceMateriality: ' 7x5 ',
      clearlyTrivial: '',
    };
    expect(normaliseDetails(form)).toEqual({
      entityName: 'Acme',
      financialYearEnd: '2025-02-28',
      engagementReference: 'AC-25',
      preparer: 'Thandi',
      reviewer: null,
      overallMateriality: '1250000.5',
      performanceMateriality: '7x5',
      clearlyTrivial: null,
    });
    expect(normaliseDetails({ ...form, clearlyTrivial: '(1,000.00)' }).clearlyTrivial).toBe('-1000.00');
  });

  it('sees changes only after normalisation', () => {
    const form = formFromDetails({ ...stored, preparer: 'Thandi' });
    expect(detailsChanged({ ...form, entityName: ' Acme Trading (Pty) Ltd ', overallMateriality: 'R 1,000,000' }, { ...stored, preparer: 'Thandi' })).toBe(false);
    expect(detailsChanged({ ...form, reviewer: 'Sipho' }, { ...stored, preparer: 'Thandi' })).toBe(true);
    expect(detailsChanged(form, null)).toBe(false);
  });

  it.each([
    ['2025-02-28', null, null, false],
    ['2024-02-28', null, null, true],
    ['2024-02-29', null, null, false],
    ['2024-02-28', null, '2024-02-28', false],
    ['2024-02-28', null, '2023-02-28', true],
    ['2024-02-28', '2024-02-28', null, false],
    ['2025-06-15', '2025-06-30', null, true],
    ['2023-02-29', null, null, false],
    ['2025-13-01', null, null, false],
    ['', null, null, false],
    ['2000-02-28', null, null, true],
    ['1900-02-28', null, null, false],
  ] as const)('year end %s (stored %s, confirmed %s) asks: %s', (yearEnd, storedYearEnd, confirmed, asks) => {
    expect(needsYearEndCheck(yearEnd, storedYearEnd, confirmed)).toBe(asks);
  });

  it('writes the year end in words in the check', () => {
    expect(longDateText('2025-02-27')).toBe('27 February 2025');
    expect(yearEndCheckBody('2024-02-28')).toBe(
      "28 February 2024 is not a month-end date. This may be correct, but it is unusual. Confirm that it is the entity's actual financial year-end before continuing.",
    );
  });

  it('makes the engagement id from the reference, else the entity name', () => {
    expect(newEngagementId({ entityName: 'Acme', engagementReference: 'AC-25' })).toBe('AC-25');
    expect(newEngagementId({ entityName: 'Acme', engagementReference: '' })).toBe('Acme');
  });

  it('resets for another engagement or path, and otherwise updates only untouched fields', () => {
    const basisForm = formFromDetails(stored);
    const basis = { engagementId: 'AC-25', path: '/a/audit-engagement.json', form: basisForm };
    const typed = { ...basisForm, reviewer: 'Sipho' };
    const moved = { ...stored, reviewer: 'Lerato', performanceMateriality: '700000' };
    const same = followEngagement(typed, basis, { engagementId: 'AC-25', path: '/a/audit-engagement.json', details: moved });
    expect(same.form.reviewer).toBe('Sipho');
    expect(same.form.performanceMateriality).toBe('700000');
    const other = followEngagement(typed, basis, { engagementId: 'AC-25', path: '/b/audit-engagement.json', details: moved });
    expect(other.form.reviewer).toBe('Lerato');
    const another = followEngagement(typed, basis, { engagementId: 'BX-1', path: '/a/audit-engagement.json', details: moved });
    expect(another.form.reviewer).toBe('Lerato');
    // The first save gives a path: that is the same engagement.
    const saved = followEngagement(typed, { ...basis, path: null }, { engagementId: 'AC-25', path: '/a/audit-engagement.json', details: stored });
    expect(saved.form.reviewer).toBe('Sipho');
  });
});

describe('acting on the engagement', () => {
  const named = { ...stored, preparer: 'Thandi' };
  const engagement = { engagementId: 'AC-25', details: named };
  const path = '/a/audit-engagement.json';

  it('is ready at once only when the form holds its details and it has a file', () => {
    const form = formFromDetails(named);
    const unrecorded = { engagementId: 'AC-25', details: stored };
    const cases: [string, Parameters<typeof engagementReady>, object | null][] = [
      ['saved, the form as stored', [engagement, form, path], engagement],
      ['saved, a figure typed otherwise that reads the same', [engagement, { ...form, overallMateriality: 'R 1,000,000' }, path], engagement],
      ['saved, a field changed', [engagement, { ...form, reviewer: 'Sipho' }, path], null],
      // The form sends a blank preparer for the paper's "Not recorded": the details are saved first.
      ['saved, its preparer not recorded', [unrecorded, formFromDetails(stored), path], null],
      ['never saved', [engagement, form, null], null],
      ['none open', [null, form, path], null],
    ];
    for (const [label, args, expected] of cases) expect(engagementReady(...args), label).toBe(expected);
  });

  it('sends the first command in the same turn when the engagement is ready, and after the save otherwise', async () => {
    const sent: string[] = [];
    const act = (e: typeof engagement) => {
      sent.push(String(e.engagementId));
      return Promise.resolve('done');
    };
    const saveFirst = () => {
      sent.push('saved first');
      return Promise.resolve({ ...engagement, engagementId: 'AC-25 saved' });
    };
    const now = actOnEngagement(engagement, saveFirst, act);
    // Nothing awaited yet: the command is out before the window draws itself busy.
    expect(sent).toEqual(['AC-25']);
    expect(await now).toBe('done');
    const later = actOnEngagement(null, saveFirst, act);
    expect(sent).toEqual(['AC-25', 'saved first']);
    expect(await later).toBe('done');
    expect(sent).toEqual(['AC-25', 'saved first', 'AC-25 saved']);
  });
});

describe('ledger row summary', () => {
  const blocked = (n: number, message: string) => Array.from({ length: n }, (_, i) => ({ rowNumber: i + 2, message }));
  it.each([
    [{ readyRows: 1, reviewRows: 0, setAsideRows: 1, blockedRows: 0, blocked: [] }, {
      setAside: '1 heading and balance row was set aside — they are labels, not transactions.',
      usable: '1 transaction row ready.',
      blocked: null,
      more: null,
    }],
    [{ readyRows: 0, reviewRows: 2, setAsideRows: 3, blockedRows: 1, blocked: blocked(1, 'No amount.') }, {
      setAside: '3 heading and balance rows were set aside — they are labels, not transactions.',
      usable: '2 rows can be sampled (2 flagged for review — they still go into the sample).',
      blocked: '1 row could not be read and will not be sampled.',
      more: null,
    }],
    [{ readyRows: 1200, reviewRows: 1, setAsideRows: 0, blockedRows: 120, blocked: blocked(50, 'The Date cell is not a date.') }, {
      setAside: null,
      usable: '1,201 rows can be sampled (1,200 clean; 1 flagged for review — they still go into the sample).',
      blocked: '120 rows have dates that could not be read and are left out of the sample.',
      more: '…and 70 more, listed in full on the export’s exclusions sheet.',
    }],
  ] as const)('sums up %#', (counts, expected) => {
    const summary = ledgerRowSummary(counts);
    expect({ setAside: summary.setAside, usable: summary.usable, blocked: summary.blocked, more: summary.more }).toEqual(expected);
    expect(summary.blockedLines.length).toBe(counts.blocked.length);
  });

  it('lists the blocked rows by number', () => {
    expect(ledgerRowSummary({ readyRows: 0, reviewRows: 0, setAsideRows: 0, blockedRows: 1, blocked: [{ rowNumber: 7, message: 'No amount.' }] }).blockedLines).toEqual([
      'Row 7: No amount.',
    ]);
  });
});

describe('sections', () => {
  it('makes a section id and its defaults from the name', () => {
    expect(sectionIdOf('Trade receivables & Other (2025)')).toBe('acc-trade-receivables-other-2025-');
    expect(newSection('  Revenue ', ' Occurrence ')).toEqual({
      accountId: 'acc-revenue',
      accountName: 'Revenue',
      auditObjective: 'Occurrence',
      samplingUnitDescription: 'One general ledger line.',
      completenessConsideration: '',
      misstatementDefinition: '',
      specificMateriality: { source: 'inherited' },
      judgements: [],
    });
    expect(newSection('   ', 'Occurrence')).toBeNull();
  });

  it('says where the specific materiality comes from, and how many sections inherit it', () => {
    const inherited = { accountId: 'a', specificMateriality: { source: 'inherited' } };
    const override = { accountId: 'b', specificMateriality: { source: 'override', amount: '50000', reason: 'Lower risk' } };
    expect(specificMaterialityText(inherited, '750000')).toEqual({ amount: 'R 750,000.00', note: 'inherited' });
    expect(specificMaterialityText(override, '750000')).toEqual({ amount: 'R 50,000.00', note: 'override — Lower risk' });
    expect(updatedNotice([inherited, override])).toBe('Engagement updated. 1 inheriting account now sample against the revised performance materiality.');
    expect(updatedNotice([inherited, inherited])).toBe('Engagement updated. 2 inheriting accounts now sample against the revised performance materiality.');
    expect(updatedNotice([override])).toBe('Engagement updated.');
  });
});
