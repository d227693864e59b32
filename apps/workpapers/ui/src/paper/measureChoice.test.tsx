import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { chooseComparative, chooseCurrent, initialChoice, measureLabel, type Inspection, type Measure } from '@ledvik/ui-shared/measures';
import { MeasuresChooser } from './MeasuresChooser';
import { chooserOptionsFor, confirmedSelection, paperChoiceFacts, refusedComparativeText } from './measureChoice';

import { measure } from '@ledvik/ui-shared/measures/fixture';

const inspection = (measures: Measure[], proposal: Inspection['proposal'] = null): Inspection => ({
  sourceFingerprint: 'a'.repeat(64),
  sheets: [{ sheetName: 'TB', headerRow: 2, codeColumn: 1, nameColumn: 2, nameColumnInferred: false, measures }],
  proposal,
});

const movementProposal = {
  sourceFingerprint: 'a'.repeat(64),
  sheetName: 'TB',
  currentMeasureId: 'm1',
  currentRole: 'movement',
  currentDate: '2026-02-28',
  periodStart: '2025-03-01',
  priorMeasureId: null,
  priorDate: null,
};

const statement = chooserOptionsFor('statement');
const balance = chooserOptionsFor('balance');

describe('measures chooser on a statement paper', () => {
  it('preselects the one eligible measure and still needs the confirmation box', () => {
    const found = inspection([measure('m1', 3, { role: 'movement', interval: ['2025-03-01', '2026-02-28'] }), measure('m0', 4, { asOf: '2025-02-28' })]);
    const choice = initialChoice(found, '2026-02-28', statement);
    expect(choice).toMatchObject({ sheetName: 'TB', currentMeasureId: 'm1', meaning: 'movement', periodStart: '2025-03-01' });
    expect(paperChoiceFacts(found, choice, '2026-02-28', statement, false).ready).toBe(false);
    expect(confirmedSelection(found, choice, '2026-02-28', statement, false)).toBeNull();
    expect(confirmedSelection(found, choice, '2026-02-28', statement, true)).toEqual({ ...movementProposal, scopeConfirmed: true });
  });

  it('does not propose a measure relative to a prior period, and it blocks when chosen by hand', () => {
    const relative = measure('rel', 3, { asOf: '2026-02-28', relativePrior: true });
    const found = inspection([relative]);
    const choice = initialChoice(found, '2026-02-28', statement);
    expect(choice.currentMeasureId).toBe('');
    const chosen = chooseCurrent(choice, relative, statement);
    const facts = paperChoiceFacts(found, chosen, '2026-02-28', statement, true);
    expect(facts.conflict).toBe(true);
    expect(facts.ready).toBe(false);
  });

  it('offers a preliminary measure only where closing balances are allowed', () => {
    const preliminary = measure('pre', 3, { role: 'preliminary', asOf: '2026-02-28' });
    expect(initialChoice(inspection([preliminary]), '2026-02-28', statement).currentMeasureId).toBe('');
    expect(initialChoice(inspection([preliminary]), '2026-02-28', chooserOptionsFor('file')).currentMeasureId).toBe('pre');
    expect(chooseCurrent(initialChoice(inspection([preliminary]), '2026-02-28', statement), preliminary, statement).meaning).toBe('');
    const trade = chooserOptionsFor('trade');
    expect(chooseCurrent(initialChoice(inspection([]), '2026-02-28', trade), measure('u', 3, { role: 'unknown' }), trade).meaning).toBe('closing');
  });

  it('refuses a movement whose period start was moved off its interval', () => {
    const movement = measure('mv', 3, { role: 'movement', interval: ['2025-03-01', '2026-02-28'] });
    const found = inspection([movement]);
    const choice = initialChoice(found, '2026-02-28', statement);
    expect(paperChoiceFacts(found, choice, '2026-02-28', statement, true).ready).toBe(true);
    const moved = { ...choice, periodStart: '2025-04-01' };
    expect(paperChoiceFacts(found, moved, '2026-02-28', statement, true).ready).toBe(false);
  });
});

describe('measures chooser under a balance-sheet review', () => {
  const closing = measure('c', 3, { asOf: '2026-02-28' });
  it('expects the opening a year back and refuses another comparative date naming both dates', () => {
    const wrong = measure('w', 4, { asOf: '2025-03-01' });
    const right = measure('r', 5, { asOf: '2025-02-28' });
    const found = inspection([closing, wrong, right]);
    const start = initialChoice(found, '2026-02-28', balance);
    expect(start.currentMeasureId).toBe('c');
    const refused = chooseComparative(start, wrong);
    expect(refusedComparativeText(refused, '2026-02-28', balance)).toBe(
      'This comparative is dated 01/03/2025. The opening for this reporting period is 2025-02-28. Choose that date, or another column. This date is not used as the opening to remove a difference.',
    );
    expect(paperChoiceFacts(found, refused, '2026-02-28', balance, false).ready).toBe(false);
    const accepted = chooseComparative(start, right);
    expect(refusedComparativeText(accepted, '2026-02-28', balance)).toBeNull();
    // No confirmation box under a review.
    expect(confirmedSelection(found, accepted, '2026-02-28', balance, false)).toMatchObject({ currentRole: 'closing', priorMeasureId: 'r', priorDate: '2025-02-28' });
  });
});

describe('measure texts', () => {
  it('lists a measure by its columns, interpretation and headings, a native date written out', () => {
    const pair = measure('p', 27, {
      columns: [27, 28],
      interpretation: 'signedDebit',
      headings: [
        { row: 1, column: 27, text: 'Closing', nativeDate: null },
        { row: 2, column: 27, text: '46112', nativeDate: '2026-03-31' },
      ],
    });
    expect(measureLabel(pair)).toBe('AA / AB — Use debit as signed balance; exclude credit echo — Closing → 31 March 2026');
    expect(measureLabel(measure('s', 3))).toBe('C — Heading s');
  });
});

describe('the measures chooser panel', () => {
  const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');
  it('opens with the proposal chosen and the confirmation still to tick on a statement paper', () => {
    const found = inspection([measure('m1', 3, { role: 'movement', interval: ['2025-03-01', '2026-02-28'] })], movementProposal);
    const html = renderToStaticMarkup(
      <MeasuresChooser inspection={found} yearEnd="2026-02-28" purpose="statement" onConfirm={() => {}} onCancel={() => {}} />,
    );
    const shown = text(html);
    expect(shown).toContain('Choose the trial-balance measures');
    expect(shown).toContain('Choose the current and comparative amounts for this paper. Confirm their meaning and actual dates.');
    expect(shown).toContain('Suggested columns and dates are prefilled.');
    expect(shown).toContain('C1: Heading m1');
    expect(shown).toContain('I confirm the selected meaning and periods');
    expect(html).toMatch(/<button type="button" disabled="">Confirm and continue<\/button>/);
  });

  it('uses the reading button and the trade note on a trade paper', () => {
    const found = inspection([measure('c', 3, { asOf: '2026-02-28' })]);
    const shown = text(
      renderToStaticMarkup(<MeasuresChooser inspection={found} yearEnd="2026-02-28" purpose="trade" onConfirm={() => {}} onCancel={() => {}} />),
    );
    expect(shown).toContain('Trade debtors and creditors use the closing balance at the year end');
    expect(shown).toContain('Use this reading');
    expect(shown).not.toContain('I confirm the selected meaning');
  });
});
