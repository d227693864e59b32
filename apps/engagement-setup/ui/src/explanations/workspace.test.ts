import { describe, expect, it } from 'vitest';
import { comparisonRows } from '../comparison/comparison';
import { source } from '../comparison/testSources';
import { confirmExplanation, newExplanationPaper, saveExplanationDraft } from './paper';
import {
  availableAmount,
  confirmBlock,
  editorFromDecision,
  editorRequest,
  newEditor,
  NO_DOCUMENT_REFERENCE,
  ONE_LINE_OUTCOME,
  quickConfirmable,
  quickNote,
  quickRequest,
  type ConfirmFacts,
} from './workspace';

const prior = source('p', [
  ['1000', 'Bank', '500'],
  ['2000', 'Trade creditors', '-300'],
  ['4000', 'Prepaid rent', '200'],
  ['5000', 'Accrued wages', '-200'],
  ['7000', 'Sales', '-1000'],
]);
const client = source('c', [
  ['1000', 'Bank', '400'],
  ['2000', 'Trade creditors', '-240'],
  ['4000', 'Prepaid rent', '120'],
  ['5000', 'Accrued wages', '-120'],
  ['7000', 'Sales', '-900'],
]);
const lines = comparisonRows(prior, client, null).rows;
const byKey = new Map(lines.map((l) => [l.key, l]));
const income = new Set(['exact:7000']);
const empty = newExplanationPaper(prior, client);
const TODAY = '2025-03-10';

const ready = newEditor(TODAY, ['exact:1000', 'exact:2000']);
const complete = { ...ready, note: 'Reclass', evidence: 'WP 1', reviewer: 'Thandi' };
const facts = (patch: Partial<ConfirmFacts> = {}): ConfirmFacts => ({
  editor: complete,
  amounts: { 'exact:1000': '60', 'exact:2000': '-60' },
  available: { 'exact:1000': '100', 'exact:2000': '-60' },
  proposalKeys: new Set(),
  incomeKeys: income,
  precise: false,
  saving: false,
  ...patch,
});

describe('the confirmation check', () => {
  it('names the first reason confirm stays off', () => {
    const cases: [string, Partial<ConfirmFacts>, string | null][] = [
      ['identity first', { proposalKeys: new Set(['exact:2000']) }, 'Review account identity in Compare before choosing a treatment.'],
      ['no line', { editor: { ...complete, keys: [] } }, 'Choose the related differences from the remaining-work list.'],
      ['one line: correct the file or carry it to the conclusion', { editor: { ...complete, keys: ['exact:1000'] } }, ONE_LINE_OUTCOME],
      ['incomplete, cents', { amounts: { 'exact:1000': '60.', 'exact:2000': '-60' } }, 'Enter signed amounts in whole cents; an incomplete amount can be saved as a draft.'],
      [
        'incomplete, precise',
        { precise: true, amounts: { 'exact:1000': '', 'exact:2000': '-60' } },
        'Enter a complete signed decimal amount (up to 12 decimal places); incomplete amounts can be saved as a draft.',
      ],
      ['other sign', { amounts: { 'exact:1000': '-60', 'exact:2000': '60' } }, 'Each portion must follow the original sign and fit the available remainder.'],
      ['beyond', { amounts: { 'exact:1000': '160', 'exact:2000': '-160' } }, 'Each portion must follow the original sign and fit the available remainder.'],
      ['zero', { amounts: { 'exact:1000': '0', 'exact:2000': '-60' } }, 'Each portion must follow the original sign and fit the available remainder.'],
      ['unbalanced', { amounts: { 'exact:1000': '100', 'exact:2000': '-60' } }, 'The selected signed portions must balance within this treatment.'],
      ['evidence outstanding', { editor: { ...complete, treatment: 'needsEvidence' } }, 'The evidence remains unresolved; save a draft while it is outstanding.'],
      ['no reviewer', { editor: { ...complete, reviewer: ' ' } }, 'Record the reason, supporting evidence, reviewer and review date.'],
      ['bad date', { editor: { ...complete, date: '10/03/2025' } }, 'Record the reason, supporting evidence, reviewer and review date.'],
      [
        'prior adjustment without income line',
        { editor: { ...complete, treatment: 'priorYearAdjustment', reference: 'J1' } },
        'A supported prior adjustment needs its prior journal reference and nominal origin.',
      ],
      ['saving', { saving: true }, 'This explanation is saving. Confirm it when the save finishes.'],
      ['ready', {}, null],
      ['twelve decimals pass here', { amounts: { 'exact:1000': '60.005', 'exact:2000': '-60.005' }, available: { 'exact:1000': '100', 'exact:2000': '-100' } }, null],
    ];
    for (const [name, patch, expected] of cases) expect(confirmBlock(facts(patch)), name).toBe(expected);
  });

  it('leaves sub-cent amounts of a whole-cent section to the confirmation, which refuses them', () => {
    const editor = { ...complete, keys: ['exact:1000', 'exact:5000'] };
    const request = editorRequest(editor, byKey, { 'exact:1000': ' 60.005 ', 'exact:5000': '-60.005' });
    expect(request.allocations).toEqual({ 'exact:1000': '60.005', 'exact:5000': '-60.005' });
    expect(() => confirmExplanation(empty, request, income, byKey)).toThrow('ALLOCATION_REQUIRES_WHOLE_CENTS');
  });
});

describe('the editor', () => {
  it('reopens a needs-evidence draft as it was saved', () => {
    const draftRequest = { ...editorRequest({ ...complete, treatment: 'needsEvidence' }, byKey, { 'exact:1000': '100', 'exact:2000': '-6' }), note: 'Waiting' };
    const section = saveExplanationDraft(empty, draftRequest, income);
    const draft = section.decisions[0];
    expect([draft.kind, draft.needsEvidence]).toEqual(['reclassification', true]);
    const reopened = editorFromDecision(draft, TODAY);
    expect(reopened).toMatchObject({ id: complete.id, treatment: 'needsEvidence', amounts: { 'exact:1000': '100', 'exact:2000': '-6' }, note: 'Waiting', reviewer: 'Thandi', editing: false });
  });

  it('offers an edited allocation its own portions on top of the remainder', () => {
    const confirmed = confirmExplanation(empty, editorRequest(complete, byKey, { 'exact:1000': '60', 'exact:2000': '-60' }), income, byKey);
    const editing = editorFromDecision(confirmed.decisions[0], TODAY);
    expect(editing.editing).toBe(true);
    expect(availableAmount('exact:1000', editing, confirmed, byKey, income)).toBe('100');
    expect(availableAmount('exact:1000', newEditor(TODAY, ['exact:1000']), confirmed, byKey, income)).toBe('40');
    expect(availableAmount('exact:2000', editing, confirmed, byKey, income)).toBe('-60');
  });
});

describe('the quick reclass', () => {
  const suggestion = { id: 'exact:4000|exact:5000', keys: ['exact:4000', 'exact:5000'], kind: 'reclassification' as const, family: 'exact offset', status: 'suggested' as const, reason: '' };
  const balanceSheet = {
    prior: new Map(prior.rows.map((r) => [r.id, 'balanceSheet'])),
    client: new Map(client.rows.map((r) => [r.id, 'balanceSheet'])),
  };

  it('qualifies only a suggested balance-sheet pair still open', () => {
    expect(quickConfirmable(suggestion, empty, byKey, income, new Set(), balanceSheet)).toBe(true);
    expect(quickConfirmable({ ...suggestion, status: 'ambiguous' }, empty, byKey, income, new Set(), balanceSheet)).toBe(false);
    expect(quickConfirmable(suggestion, empty, byKey, income, new Set(['exact:5000']), balanceSheet)).toBe(false);
    expect(quickConfirmable(suggestion, empty, byKey, new Set(['exact:4000']), new Set(), balanceSheet)).toBe(false);
    expect(quickConfirmable(suggestion, empty, byKey, income, new Set(), { ...balanceSheet, client: new Map() })).toBe(false);
  });

  it('records who confirmed it and what it rests on', () => {
    const request = quickRequest(suggestion, empty, byKey, income, ' Thandi ', '', true, TODAY);
    expect(request.evidence).toEqual({ reference: NO_DOCUMENT_REFERENCE, reviewedBy: 'Thandi', reviewedOn: TODAY });
    expect(request.allocations).toEqual({ 'exact:4000': '80', 'exact:5000': '-80' });
    expect(request.note).toBe(
      'Confirmed by Thandi on 10/03/2025 as a presentation-only reclassification of these displayed differences. No separate supporting document exists; this rests on the imported trial-balance rows alone. This records who confirmed it; it is not a separate reviewer sign-off. Original balances remain unchanged; no journal is proposed.',
    );
    expect(quickNote('Thandi', TODAY, ' WP 7 ', false)).toContain(' Supporting reference: WP 7. ');
    const section = confirmExplanation(empty, request, income, byKey);
    expect(section.decisions[0]).toMatchObject({ status: 'confirmed', origin: 'suggested', reference: '' });
  });
});
