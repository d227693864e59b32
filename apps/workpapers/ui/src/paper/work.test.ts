import { standardTemplates } from '@ledvik/ui-shared/expense-templates';
import { describe, expect, it } from 'vitest';

import { comparisonRows } from './amounts';
import { emptyPaper, line, procedure, tbLine } from './paperFixture.test-support';
import { donationsProcedureId } from './procedureRules';
import type { Paper } from './records';
import { tickMarkNames, tickMarkOutlines } from './tickMarks';
import {
  addNoteFromLine,
  bandDescription,
  draftWarning,
  editNoteBody,
  expenseGroupSummary,
  extrapolate,
  extrapolationTexts,
  identifiedDifferenceText,
  isAnswered,
  isPaperComplete,
  kindTickMarks,
  linkLineToNote,
  markTestedElsewhere,
  nextNoteNumber,
  noteLinks,
  pageProgress,
  paperStatus,
  paperTickMarks,
  plannedPerTransaction,
  sampleTotals,
  templatePerTransaction,
  testingStatus,
  unlinkLine,
} from './work';

describe('answering procedures', () => {
  it('a per-transaction procedure is answered by one tick but complete only when every line ticks it', () => {
    const check = procedure('credit-source', { number: '3' });
    const unticked = emptyPaper({ procedures: [check], credits: [line('a'), line('b')], conclusion: 'Fine.' });
    expect(isAnswered(check, unticked)).toBe(false);
    expect(draftWarning(unticked)).toBe('Draft. These procedures have no answer yet: 3.');
    const one = { ...unticked, credits: [line('a', { ticks: ['credit-source'] }), line('b')] };
    expect(isAnswered(check, one)).toBe(true);
    expect(draftWarning(one)).toBeNull();
    expect(isPaperComplete(one)).toBe(false);
    const all = { ...one, credits: [line('a', { ticks: ['credit-source'] }), line('b', { ticks: ['credit-source'] })] };
    expect(isPaperComplete(all)).toBe(true);
    expect(paperStatus(all)).toBe('complete');
  });

  it.each([
    ['not applicable with a reason', { applicable: false, naReason: 'No exports.' }, true],
    ['not applicable without a reason', { applicable: false, naReason: ' ' }, false],
    ['ticked', { answerMode: 'checkbox' as const, ticked: true }, true],
    ['with a response', { answerMode: 'paperLevel' as const, response: 'Done.' }, true],
    ['blank', { answerMode: 'paperLevel' as const }, false],
  ])('a procedure %s: answered %s', (_case, extra, answered) => {
    expect(isAnswered(procedure('p', extra), emptyPaper())).toBe(answered);
  });

  it('counts a page\'s progress over its shown procedures', () => {
    const paper = emptyPaper({
      procedures: [
        procedure('a', { destination: 'recon', answerMode: 'checkbox', ticked: true }),
        procedure('b', { destination: 'recon', answerMode: 'paperLevel', response: 'x' }),
        procedure('c', { destination: 'recon', applicable: false, naReason: 'n/a' }),
        procedure('d', { destination: 'recon', applicable: false }),
        procedure('e', { destination: 'recon', answerMode: 'paperLevel' }),
      ],
    });
    expect(pageProgress(paper, 'recon')).toEqual({ shown: 4, concluded: 3 });
  });

  it('the paper is complete only with a conclusion, no waiting replacement and section 18A settled', () => {
    const paper = emptyPaper({
      conclusion: 'Occurrence is supported.',
      procedures: [procedure('level', { answerMode: 'paperLevel', response: 'Yes' }), procedure(donationsProcedureId, { answerMode: 'paperLevel' })],
      expenseProgram: { version: 2, templateId: 'donations', templateVersion: 1, appliedTemplates: ['donations'], section18a: 'no', section18aReason: 'No certificates.' },
    });
    expect(isPaperComplete(paper)).toBe(true); // the conditional donations procedure is skipped
    expect(isPaperComplete({ ...paper, plannerReplacementPending: true })).toBe(false);
    expect(isPaperComplete({ ...paper, expenseProgram: { ...paper.expenseProgram!, section18a: 'unknown' } })).toBe(false);
    expect(isPaperComplete({ ...paper, expenseProgram: { ...paper.expenseProgram!, section18a: 'yes' } })).toBe(false);
  });

  it.each([
    ['nothing done', {}, 'not_started'],
    ['a blank difference', { credits: [line('a', { difference: '' })] }, 'not_started'],
    ['a difference of 0', { credits: [line('a', { difference: '0' })] }, 'not_started'],
    ['a difference of 5', { credits: [line('a', { difference: '5' })] }, 'in_progress'],
    ['a note reference', { credits: [line('a', { noteRef: 'N1' })] }, 'in_progress'],
    ['a system answer', { system: { whoResponsible: 'The CFO', whatTheySell: '', recognition: '', controls: '' } }, 'in_progress'],
    ['a note', { notes: [{ id: 'note-1', label: 'N1', body: '' }] }, 'in_progress'],
    ['a conclusion alone', { conclusion: 'Draft' }, 'in_progress'],
  ])('%s: %s', (_case, extra: Partial<Paper>, status) => {
    expect(paperStatus(emptyPaper({ procedures: [procedure('p', { answerMode: 'paperLevel' })], ...extra }))).toBe(status);
  });

  it('marks a procedure tested elsewhere and follows a changed register reference', () => {
    expect(markTestedElsewhere(procedure('a', { answerMode: 'paperLevel' }), ' WP 9 ')).toMatchObject({ response: 'Tested on working paper WP 9.', ticked: true });
    expect(markTestedElsewhere(procedure('b', { answerMode: 'checkbox' }), '9')).toMatchObject({ response: '', ticked: true });
    expect(markTestedElsewhere(procedure('c', { applicable: false }), '9').ticked).toBe(false);
    expect(markTestedElsewhere(procedure('d'), '  ').ticked).toBe(false);
  });
});

describe('notes', () => {
  it.each([
    [[], 1],
    [['N1', 'N3'], 4],
    [['N1', 'note-2'], 3],
    [['Nx', 'N2x'], 1],
  ])('with %j the next note is %i', (taken, n) => {
    const notes = (taken as string[]).map((t) => (t.startsWith('note-') ? { id: t, label: 'Other', body: '' } : { id: `id-${t}`, label: t, body: '' }));
    expect(nextNoteNumber(notes)).toBe(n);
  });

  it('adds, links, unlinks and lists notes of sample lines', () => {
    let paper = emptyPaper({ credits: [line('c1', { reference: 'INV-1' }), line('c2')], cutoff: [line('k1', { reference: 'K-1' })] });
    paper = addNoteFromLine(paper, 'credits', 'c1');
    expect(paper.notes).toEqual([{ id: 'note-1', label: 'N1', body: '' }]);
    paper = editNoteBody(paper, 'N1', 'Price agreed to contract.');
    paper = addNoteFromLine(paper, 'credits', 'c1'); // carries the body of the note it pointed to
    expect(paper.notes[1]).toEqual({ id: 'note-2', label: 'N2', body: 'Price agreed to contract.' });
    expect(linkLineToNote(paper, 'credits', 'c2', 'N9')).toBeNull();
    paper = linkLineToNote(paper, 'credits', 'c2', 'N2')!;
    paper = linkLineToNote(paper, 'cutoff', 'k1', 'N2')!;
    expect(noteLinks(paper, 'N2')).toBe('Credits: INV-1, c2; Cut-off: K-1');
    expect(noteLinks(paper, 'N1')).toBe('Not linked to a transaction');
    expect(unlinkLine(paper, 'cutoff', 'k1').cutoff[0]!.noteRef).toBe('');
  });
});

describe('sample totals', () => {
  it('an expense paper totals its groups alone, nested groups followed', () => {
    const inner = emptyPaper({ debits: [line('i', { amount: '5', difference: '1' })] });
    const group = emptyPaper({
      debits: [line('g', { amount: '100.50', difference: '-2.25' })],
      expenseGroups: [{ groupId: 'inner', name: 'Inner', accountCodes: [], paper: inner }],
    });
    const paper = emptyPaper({
      debits: [line('parent', { amount: '999', difference: '9' })],
      expenseGroups: [{ groupId: 'g', name: 'Travel', accountCodes: [], paper: group }],
    });
    const [debits, credits, cutoff] = sampleTotals(paper, true);
    expect(debits).toMatchObject({ label: 'Debits', lines: 2, selected: 10550n, difference: -125n });
    expect(debits!.basis).toBe('Actual identified differences only. Projection not calculated: the selection-specific population and projection basis require review.');
    expect(credits!.basis).toBe('No credits entries imported.');
    expect(cutoff!.basis).toBe('No cut-off entries imported.');
    expect(identifiedDifferenceText(debits!)).toBe(`Debits: identified difference (1.25) on selected entries of 105.50. ${debits!.basis}`);
    expect(sampleTotals(paper, false)[0]).toMatchObject({ lines: 1, selected: 99900n });
  });

  it('reads the entire-population, cut-off and invalid-difference bases', () => {
    const paper = emptyPaper({
      credits: [line('c', { amount: '10' })],
      cutoff: [line('k', { amount: '1' })],
      debits: [line('d', { difference: '1.234' })],
      sampleProvenance: [{ side: 'Credits', method: 'entire_population' }],
    });
    const [debits, credits, cutoff] = sampleTotals(paper, false);
    expect(debits).toMatchObject({ difference: null, basis: 'Correct the saved differences before reporting a total.' });
    expect(identifiedDifferenceText(debits!)).toBe('Debits: correct the saved differences. Correct the saved differences before reporting a total.');
    expect(credits!.basis).toBe('Entire population selected: actual identified differences only; no projection.');
    expect(cutoff!.basis).toBe('Cut-off work: actual identified differences only; no sampling method or projection inferred.');
    const mixed = { ...paper, sampleProvenance: [{ side: 'credits', method: 'entire_population' }, { side: 'credits', method: 'monetary_unit' }] };
    expect(sampleTotals(mixed, false)[1]!.basis).toContain('Projection not calculated');
  });
});

describe('testing status', () => {
  const procedures = [
    procedure('credit-source', { number: '3' }),
    procedure('credit-qty', { number: '4' }),
    procedure('cutoff-window', { number: '18', destination: 'cutOff' }),
    procedure('debit-reason', { number: '12', destination: 'debits', applicable: false }),
  ];

  it('lists open items and cut-off not tested', () => {
    const paper = emptyPaper({
      procedures,
      credits: [
        line('c1', { reference: 'INV-1', ticks: ['credit-source', 'credit-qty'], difference: '5' }),
        line('c2', { reference: 'INV-2', ticks: ['credit-source'], noteRef: 'N1' }),
        line('c3', { difference: 'x' }),
      ],
      debits: [line('d1')],
    });
    const status = testingStatus(paper, 'revenue');
    expect(status).toMatchObject({ items: 4, differences: 2, cutoffNotTested: ['18'] });
    expect(status.differencesText).toBe('Differences recorded as an amount: 2 sampled items.');
    expect(status.openText).toBe(
      '2 of 4 sampled items have procedures not ticked (1 never worked). Testing is not complete. A difference of 0 means no amount was entered; it does not mean these items are free of error, and they are not part of any extrapolation figure.',
    );
    expect(status.openList).toEqual(['INV-2 (credit): 4 · see note N1', 'c3 (credit, never worked): 3, 4']);
    expect(status.cutoffText).toContain('(procedure 18). Cut-off is a separate assertion');
    expect(status.conclusionWarning).toBe('Testing is not complete: 2 sampled items have procedures not ticked. The conclusion should say so rather than read as a clean result.');
  });

  it('reads clean when every line is ticked', () => {
    const paper = emptyPaper({ procedures, credits: [line('c1', { ticks: ['credit-source', 'credit-qty'] })], cutoff: [line('k1', { ticks: ['cutoff-window'] })] });
    const status = testingStatus(paper, 'revenue');
    expect(status.openText).toBe('Every applicable procedure is ticked on every sampled item. This reports workflow only; it is not a conclusion on the evidence.');
    expect([status.differencesText, status.cutoffText, status.conclusionWarning]).toEqual(['Differences recorded as an amount: none.', null, null]);
  });
});

describe('extrapolation', () => {
  const paperWith = (difference: string) =>
    emptyPaper({
      recon: { ...emptyPaper().recon, leadSheetTotal: '1000000.00' },
      credits: [line('c', { amount: '30000.00', difference })],
    });

  it.each([
    ['10.00', 'Credits: difference 10.00 on a sample of 30 000.00 extrapolates to 333.33.'],
    ['-10.00', 'Credits: difference (10.00) on a sample of 30 000.00 extrapolates to (333.33).'],
    ['1.2.3', 'Credits: correct the saved differences below before extrapolating.'],
  ])('a difference of %j reads %j', (difference, text) => {
    expect(extrapolationTexts(paperWith(difference), false)[0]).toBe(text);
  });

  it('truncates toward zero, marks open items and reads a missing sample', () => {
    expect(extrapolate(1000n, 100000000n, 3000000n)).toBe(33333n);
    expect(extrapolate(-1000n, 100000000n, 3000000n)).toBe(-33333n);
    expect(extrapolate(5n, 10n, 0n)).toBe(0n);
    const [credits, debits] = extrapolationTexts(paperWith('10'), true);
    expect(credits).toMatch(/333\.33\. Provisional: items are still open \(see Testing status\)\.$/);
    expect(debits).toBe('No debits sample imported.');
  });
});

describe('tick marks', () => {
  const marks = (kind: Parameters<typeof paperTickMarks>[1], ids: string[]) =>
    Object.fromEntries(paperTickMarks({ procedures: ids.map((id) => procedure(id)) }, kind));

  it('has 28 distinct outlines', () => {
    expect(tickMarkNames).toHaveLength(28);
    expect(new Set(Object.values(tickMarkOutlines)).size).toBe(28);
  });

  it.each([
    ['revenue', ['cutoff-window', 'debit-ledger'], { 'cutoff-window': 'caret', 'debit-ledger': 'dots' }],
    ['revenue', ['credit-sme2025-recognition', 'credit-ifrs15-recognition', 'custom-1'], { 'credit-sme2025-recognition': 'tilde', 'credit-ifrs15-recognition': 'back', 'custom-1': 'ring' }],
    ['revenue', ['credit-ifrs15-recognition', 'credit-sme2025-recognition'], { 'credit-ifrs15-recognition': 'tilde', 'credit-sme2025-recognition': 'back' }],
    ['operatingExpenses', ['expense-template-travel-1-v1', 'expense-template-travel-2-v1'], { 'expense-template-travel-1-v1': 'hook', 'expense-template-travel-2-v1': 'coil' }],
    ['otherIncome', ['custom-1', 'credit-details'], { 'custom-1': 'agreed', 'credit-details': 'back' }],
    ['financeCost', ['debit-agree', 'cutoff-window'], { 'debit-agree': 'clip', 'cutoff-window': 'caret' }],
  ] as const)('on a %s paper %j are drawn %j', (kind, ids, expected) => {
    expect(marks(kind, [...ids])).toEqual(expected);
  });

  it('the operating-expenses tables name every per-transaction procedure of the catalogue, in its order, once', () => {
    const planned = plannedPerTransaction.operatingExpenses.filter((id) => id.startsWith('expense-template-'));
    const perTransaction = standardTemplates.map((t) => t.procedures.filter((p) => p.answerMode === 'perTransaction').map((p) => p.id));
    expect([...planned, ...templatePerTransaction.flat()]).toEqual(perTransaction.flat());
    // Each entry of the templates' own table is one template's list, whole.
    for (const entry of templatePerTransaction) expect(perTransaction, entry.join(', ')).toContainEqual([...entry]);
  });

  it('the PPE kind hands out marks in list order; past 28 marks they repeat in turn', () => {
    expect(kindTickMarks('ppe').get('addition-support')).toBe('agreed');
    expect(kindTickMarks('ppe').get('disposal-vat-cgt')).toBe('arrow');
    const many = Array.from({ length: 30 }, (_, i) => `custom-${i}`);
    const assigned = marks('investmentIncome', many);
    expect(new Set(many.slice(0, 28).map((id) => assigned[id])).size).toBe(28);
    expect([assigned['custom-28'], assigned['custom-29']]).toEqual(['agreed', 'authorised']);
  });
});

describe('band descriptions and expense groups', () => {
  it('describes the entry types of a band', () => {
    const paper = emptyPaper({
      credits: [line('a', { material: true, entryType: 'material' }), line('b', { entryType: 'random' }), line('c', { entryType: 'custom_pick' }), line('d', { entryType: ' ' })],
    });
    expect(bandDescription(paper, 'Credits', false, 'revenue')).toBe('Random selection · custom pick');
    expect(bandDescription(paper, 'credit', true, 'operatingExpenses')).toBe('Material entries selected in full; testing recorded separately');
    expect(bandDescription(paper, 'debits', true, 'revenue')).toBe('No entries fell in this band');
    expect(bandDescription(emptyPaper(), 'debits', true, 'revenue')).toBe('No sample imported yet');
  });

  it('groups the comparison rows by the groups\' account codes', () => {
    const paper = emptyPaper({
      trialBalance: [tbLine('6000', '10'), tbLine('6100', '20'), tbLine('6200', '5')],
      ledgerSource: 'planner',
      ledgerMoved: [{ accountCode: '6000', ledgerMoved: '10' }, { accountCode: '6100', ledgerMoved: '20' }, { accountCode: '6200', ledgerMoved: '4' }],
    });
    const rows = comparisonRows({ paper, basis: 'movement' });
    const group = (groupId: string, accountCodes: string[]) => ({ groupId, name: groupId, accountCodes, paper: emptyPaper() });
    const summary = expenseGroupSummary([group('travel', ['6000', '61-00']), group('rent', ['6200'])], rows, 'movement');
    expect(summary.groups.map((g) => [g.group.groupId, g.rows.length, g.totals.difference, g.agrees])).toEqual([
      ['travel', 2, 0n, true],
      ['rent', 1, 100n, false],
    ]);
    expect(summary.complete).toBe(true);
    expect(expenseGroupSummary([group('travel', ['6000', '6999'])], rows, 'movement')).toMatchObject({ complete: false, groups: [{ agrees: false }] });
  });
});
