import { describe, expect, it } from 'vitest';
import { comparisonRows, type ComparisonRow } from '../comparison/comparison';
import { rowId, source, type RowSpec } from '../comparison/testSources';
import { explanationIntoPaper } from '../paper/saveActions';
import type { SetupPaper } from '../records';
import type { ExplanationPaper } from '../sections/records';
import {
  canonicalDecisionText,
  confirmedDecisions,
  confirmExplanation,
  decisionCurrent,
  EDITED_NOTE,
  editExplanationAllocation,
  EXPLANATION_MESSAGES,
  explanationErrorText,
  explanationJournal,
  explanationLineLabel,
  explanationMember,
  explanationPaperCurrent,
  lineExplanationState,
  newAllocationId,
  newExplanationPaper,
  parseAllocationAmount,
  recordExplanationDecision,
  rejectExplanation,
  saveExplanationDraft,
  STALE_LABEL,
  unconfirmExplanation,
  type ExplanationRequest,
} from './paper';

// Lines by code: the difference is audited less client.
const PRIOR: RowSpec[] = [
  ['1000', 'Bank', '100'],
  ['2000', 'Creditors', '0'],
  ['3000', 'Repairs expense', '500'],
  ['4000', 'Equipment', '0'],
  ['5000', 'Old suspense', '70'],
];
const CLIENT: RowSpec[] = [
  ['1000', 'Bank', '0'],
  ['2000', 'Creditors', '100'],
  ['3000', 'Repairs expense', '0'],
  ['4000', 'Equipment', '500'],
  ['6000', 'New suspense', '150.00'],
];

function world(prior = PRIOR, client = CLIENT, extra = {}) {
  const p = source('p', prior, extra);
  const c = source('c', client);
  const rows = comparisonRows(p, c, null).rows;
  const byKey = new Map(rows.map((line) => [line.key, line]));
  const line = (key: string) => byKey.get(key) as ComparisonRow;
  return { p, c, rows, byKey, line };
}

const W = world();
const INCOME = new Set(['exact:3000']);
const empty = () => newExplanationPaper(W.p, W.c);
const evidence = { reference: 'WP 4.1', reviewedBy: 'A Auditor', reviewedOn: '2024-03-01' };

function request(keys: string[], more: Partial<ExplanationRequest> = {}): ExplanationRequest {
  return { id: 'allocation:a', kind: 'reclassification', origin: 'auditorSelected', rows: keys.map(W.line), note: 'Same balance', reference: '', ...more };
}
const confirm = (section: ExplanationPaper, keys: string[], more: Partial<ExplanationRequest> = {}, w = W) =>
  confirmExplanation(section, request(keys, more), INCOME, w.byKey);
const raised = (run: () => unknown) => {
  try {
    run();
  } catch (error) {
    return (error as Error).message;
  }
  return 'no error';
};

describe('the explanation section', () => {
  it('starts empty at v1, or v3 when a source is precise, and knows when it is current', () => {
    expect(empty()).toEqual({
      methodVersion: 'opening-balance-explanations-v1',
      revision: 0,
      priorBinding: `priorAuditedClosing:${'a'.repeat(64)}:${'c'.repeat(64)}:1`,
      clientBinding: `clientOpeningComparative:${'b'.repeat(64)}:${'d'.repeat(64)}:1`,
      decisions: [],
      events: [],
    });
    const precise = world(PRIOR, CLIENT, { precisionVersion: 1 });
    expect(newExplanationPaper(precise.p, precise.c).methodVersion).toBe('opening-balance-explanations-v3');
    expect(explanationPaperCurrent(empty(), W.p, W.c)).toBe(true);
    expect(explanationPaperCurrent(null, W.p, W.c)).toBe(false);
    expect(explanationPaperCurrent({ ...empty(), methodVersion: 'opening-balance-explanations-v9' }, W.p, W.c)).toBe(false);
    expect(explanationPaperCurrent(empty(), W.p, source('c', CLIENT, { sourceRevision: 2 }))).toBe(false);
  });

  it('raises v1 to v2 on the first draft, keeps it on a plain confirmation, and never moves v3', () => {
    const plain = confirm(empty(), ['exact:1000', 'exact:2000']);
    expect(plain.methodVersion).toBe('opening-balance-explanations-v1');
    const drafted = saveExplanationDraft(empty(), request(['exact:1000']), INCOME);
    expect(drafted.methodVersion).toBe('opening-balance-explanations-v2');
    const withEvidence = confirm(empty(), ['exact:1000', 'exact:2000'], { evidence });
    expect(withEvidence.methodVersion).toBe('opening-balance-explanations-v2');
    const v3 = { ...empty(), methodVersion: 'opening-balance-explanations-v3' };
    expect(saveExplanationDraft(v3, request(['exact:1000']), INCOME).methodVersion).toBe('opening-balance-explanations-v3');
    expect(confirm(v3, ['exact:1000', 'exact:2000']).methodVersion).toBe('opening-balance-explanations-v3');
  });

  it('records confirm, unconfirm, confirm as three events and one decision at 3', () => {
    let s = confirm(empty(), ['exact:1000', 'exact:2000']);
    s = unconfirmExplanation(s, 'allocation:a', 'Explanation withdrawn by the auditor');
    s = confirm(s, ['exact:1000', 'exact:2000']);
    expect(s.revision).toBe(3);
    expect(s.events.map((e) => [e.revision, e.action, e.decision.status, e.decision.revision])).toEqual([
      [1, 'confirm', 'confirmed', 1],
      [2, 'unconfirm', 'unconfirmed', 2],
      [3, 'confirm', 'confirmed', 3],
    ]);
    expect(s.decisions.map((d) => [d.id, d.revision, d.status])).toEqual([['allocation:a', 3, 'confirmed']]);
  });

  it('keeps decisions in the order of their latest event: A, B, A gives [B, A]', () => {
    const decision = (id: string) => ({ ...confirm(empty(), ['exact:1000', 'exact:2000']).decisions[0], id, status: 'rejected' });
    let s = recordExplanationDecision(empty(), decision('A'), 'reject');
    s = recordExplanationDecision(s, decision('B'), 'reject');
    const before = s;
    s = recordExplanationDecision(s, decision('A'), 'reject');
    expect(s.decisions.map((d) => [d.id, d.revision])).toEqual([
      ['B', 2],
      ['A', 3],
    ]);
    expect(before.decisions.map((d) => d.id)).toEqual(['A', 'B']);
  });

  it('returns the section unchanged for the same content and refuses other content while confirmed', () => {
    const s = confirm(empty(), ['exact:1000', 'exact:2000'], { note: '  Same balance ' });
    expect(confirm(s, ['exact:2000', 'exact:1000'])).toBe(s);
    expect(raised(() => confirm(s, ['exact:1000', 'exact:2000'], { note: 'Another reason' }))).toBe('EXPLANATION_UNCONFIRM_FIRST');
    expect(raised(() => saveExplanationDraft(s, request(['exact:1000']), INCOME))).toBe('EXPLANATION_UNCONFIRM_FIRST');
    expect(s.decisions[0].note).toBe('Same balance');
  });

  it('records nothing for an identical draft, and a draft keeps its texts as typed', () => {
    const ask = request(['exact:1000', 'exact:2000'], { note: ' typed ', allocations: { 'exact:1000': '-' }, needsEvidence: true });
    const s = saveExplanationDraft(empty(), ask, INCOME);
    expect(saveExplanationDraft(s, ask, INCOME)).toBe(s);
    expect(s.decisions[0]).toMatchObject({ status: 'draft', note: ' typed ', draftAmounts: { 'exact:1000': '-' }, needsEvidence: true });
    expect(s.decisions[0].members.every((m) => m.allocated === undefined)).toBe(true);
    expect(saveExplanationDraft(s, { ...ask, note: 'changed' }, INCOME).revision).toBe(2);
    expect(raised(() => saveExplanationDraft(empty(), { ...ask, id: '' }, INCOME))).toBe('DRAFT_ID_REQUIRED');
  });

  it('records an edit as "unconfirm" with its note and then "confirm", and nothing when the confirmation fails', () => {
    const s = confirm(empty(), ['exact:1000', 'exact:2000']);
    const edited = editExplanationAllocation(s, 'allocation:a', request(['exact:1000', 'exact:2000'], { note: 'New reason' }), INCOME, W.byKey);
    expect(edited.events.slice(1).map((e) => [e.action, e.decision.note])).toEqual([
      ['unconfirm', EDITED_NOTE],
      ['confirm', 'New reason'],
    ]);
    expect(raised(() => editExplanationAllocation(s, 'allocation:a', request(['exact:1000', 'exact:3000']), INCOME, W.byKey))).toBe(
      'EXPLANATION_NOT_OFFSETTING',
    );
  });

  it('keeps kind, members, reference and evidence when unconfirming; only status and note change', () => {
    const s = confirm(empty(), ['exact:3000', 'exact:4000'], {
      kind: 'priorYearAdjustment',
      reference: 'J12',
      allocations: { 'exact:3000': '500', 'exact:4000': '-500' },
      evidence,
    });
    const after = unconfirmExplanation(s, 'allocation:a', '  Withdrawn ');
    const { status, note, revision, ...rest } = after.decisions[0];
    const { status: s0, note: n0, revision: r0, ...before } = s.decisions[0];
    expect([status, note, revision, s0, n0, r0]).toEqual(['unconfirmed', 'Withdrawn', 2, 'confirmed', 'Same balance', 1]);
    expect(rest).toEqual(before);
    expect(raised(() => unconfirmExplanation(after, 'allocation:a', 'again'))).toBe('EXPLANATION_NOT_CONFIRMED');
    expect(raised(() => unconfirmExplanation(s, 'allocation:a', ' '))).toBe('EXPLANATION_REASON_REQUIRED');
  });

  it('rejects a suggestion with its current lines and refuses it while confirmed', () => {
    const suggestion = { id: 'exact:1000|exact:2000', keys: ['exact:1000', 'exact:2000'], kind: 'reclassification' };
    const s = rejectExplanation(empty(), suggestion, W.byKey, INCOME, ' Not one balance ');
    expect(s.decisions[0]).toMatchObject({ id: suggestion.id, origin: 'suggested', status: 'rejected', note: 'Not one balance', reference: '' });
    expect(s.decisions[0].members.map((m) => [m.key, m.difference])).toEqual([
      ['exact:1000', '100'],
      ['exact:2000', '-100'],
    ]);
    expect(raised(() => rejectExplanation(empty(), suggestion, W.byKey, INCOME, ''))).toBe('EXPLANATION_REASON_REQUIRED');
    const confirmed = confirm(empty(), suggestion.keys, { id: suggestion.id });
    expect(raised(() => rejectExplanation(confirmed, suggestion, W.byKey, INCOME, 'No'))).toBe('EXPLANATION_UNCONFIRM_FIRST');
  });

  it('shows a stale line its whole difference and the stale label', () => {
    const s = confirm(empty(), ['exact:1000', 'exact:2000']);
    const fresh = lineExplanationState(W.line('exact:1000'), s, W.byKey, INCOME);
    expect(fresh).toMatchObject({ difference: '100', allocated: '100', remaining: '0', status: 'Explained' });
    expect(explanationLineLabel(W.line('exact:1000'), s.decisions[0], true, W.byKey)).toBe('Reclassification with 2000: Same balance');
    const changed = world(PRIOR, [['1000', 'Bank', '1'], ...CLIENT.slice(1)]);
    expect(decisionCurrent(s.decisions[0], changed.byKey, INCOME)).toBe(false);
    expect(confirmedDecisions(s, changed.byKey, INCOME)).toEqual({ current: [], stale: [s.decisions[0]] });
    expect(lineExplanationState(changed.line('exact:1000'), s, changed.byKey, INCOME)).toMatchObject({
      difference: '99',
      allocated: '0',
      remaining: '99',
      status: 'Needs explanation',
    });
    expect(explanationLineLabel(changed.line('exact:1000'), s.decisions[0], false, changed.byKey)).toBe(STALE_LABEL);
    expect(STALE_LABEL).toBe('Accounts, balances or classifications have changed. Check this explanation again');
    // A changed income flag makes it stale only when income keys are given.
    expect(decisionCurrent(s.decisions[0], W.byKey, new Set(['exact:1000']))).toBe(false);
    expect(decisionCurrent(s.decisions[0], W.byKey, null)).toBe(true);
  });

  it('gives each line a status', () => {
    const partly = confirm(empty(), ['exact:3000', 'exact:4000'], { allocations: { 'exact:3000': '200', 'exact:4000': '-200' }, evidence });
    const waiting = saveExplanationDraft(partly, request(['exact:1000'], { id: 'allocation:b', needsEvidence: true }), INCOME);
    const agreed = world([['1000', 'Bank', '5']], [['1000', 'Bank', '5']]);
    const waitingRows = comparisonRows(source('p', [['1000', 'Bank', '5']]), null, null).rows;
    const pending = { rows: waitingRows, byKey: new Map(waitingRows.map((line) => [line.key, line])) };
    const cases: [ComparisonRow, ExplanationPaper | null, Map<string, ComparisonRow>, string, string | null][] = [
      [W.line('exact:3000'), partly, W.byKey, 'Partly explained', '300'],
      [W.line('exact:1000'), waiting, W.byKey, 'Needs evidence', '100'],
      [W.line('exact:2000'), waiting, W.byKey, 'Needs explanation', '-100'],
      [W.line('exact:2000'), null, W.byKey, 'Needs explanation', '-100'],
      [agreed.line('exact:1000'), null, agreed.byKey, 'Agrees', '0'],
      [pending.rows[0], null, pending.byKey, 'Pending', null],
    ];
    for (const [line, section, byKey, status, remaining] of cases) {
      expect([line.key, lineExplanationState(line, section, byKey, INCOME).status, lineExplanationState(line, section, byKey, INCOME).remaining]).toEqual([
        line.key,
        status,
        remaining,
      ]);
    }
  });
});

describe('members and allocation evidence', () => {
  it('builds one-sided members: "audited:" and the row id, and a client-only 150.00 as -150', () => {
    const audited = explanationMember(W.line(`audited:${rowId('p', 6)}`), INCOME);
    expect(audited).toEqual({ key: `audited:${rowId('p', 6)}`, auditedRowIds: [rowId('p', 6)], clientRowIds: [], difference: '70', incomeStatement: false });
    expect(explanationMember(W.line(`client:${rowId('c', 6)}`), INCOME)).toMatchObject({ clientRowIds: [rowId('c', 6)], difference: '-150' });
    expect(explanationMember(W.line('exact:3000'), INCOME).incomeStatement).toBe(true);
  });

  it('stores row ids in code-unit order: r10 before r9', () => {
    const line = { ...W.line('exact:1000'), auditedRows: [{ ...W.line('exact:1000').auditedRows[0], id: 'r9' }, { ...W.line('exact:1000').auditedRows[0], id: 'r10' }] };
    expect(explanationMember(line, null).auditedRowIds).toEqual(['r10', 'r9']);
  });

  it('checks allocations: whole cents below v3, complete amounts always, stored canonically', () => {
    const v2 = { ...empty(), methodVersion: 'opening-balance-explanations-v2' };
    const v3 = { ...empty(), methodVersion: 'opening-balance-explanations-v3' };
    const pair = (a: string, b: string) => ({ allocations: { 'exact:3000': a, 'exact:4000': b }, evidence });
    const cases: [ExplanationPaper, string, string, string][] = [
      [v2, '12.345', '-12.345', 'ALLOCATION_REQUIRES_WHOLE_CENTS'],
      [v3, '12.345', '-12.345', 'accepted'],
      [v2, '12.', '-12', 'ALLOCATION_AMOUNT_INVALID'],
      [v3, '12.', '-12', 'ALLOCATION_AMOUNT_INVALID'],
      [v2, '-', '-5', 'ALLOCATION_AMOUNT_INVALID'],
      [v2, '+5', '-5', 'ALLOCATION_AMOUNT_INVALID'],
    ];
    for (const [section, a, b, want] of cases) {
      const got = raised(() => confirm(section, ['exact:3000', 'exact:4000'], pair(a, b)));
      expect([section.methodVersion, a, got]).toEqual([section.methodVersion, a, want === 'accepted' ? 'no error' : want]);
    }
    const stored = confirm(v2, ['exact:3000', 'exact:4000'], pair('10.5', '-0010.50')).decisions[0].members;
    expect(stored.map((m) => m.allocated)).toEqual(['10.50', '-10.50']);
    expect(confirm(v2, ['exact:3000', 'exact:4000'], pair('0010', '-10')).decisions[0].members.map((m) => m.allocated)).toEqual(['10', '-10']);
    expect(parseAllocationAmount('-0.000000000001')).toBe(-1n);
  });

  it('lets portions fill a line and no more: 60 of 100 leaves 40, 41 overlaps, and -20 or 0 too', () => {
    const lines = world(
      [['1000', 'Bank', '100'], ['2000', 'Creditors', '0'], ['2100', 'Accruals', '0']],
      [['1000', 'Bank', '0'], ['2000', 'Creditors', '100'], ['2100', 'Accruals', '100']],
    );
    const portion = (id: string, own: string, other: string, key = 'exact:2000') =>
      ({ id, rows: [lines.line('exact:1000'), lines.line(key)], allocations: { 'exact:1000': own, [key]: other }, evidence });
    const base = newExplanationPaper(lines.p, lines.c);
    const ask = (s: ExplanationPaper, id: string, own: string, other: string, key?: string) =>
      confirmExplanation(s, { ...request([]), ...portion(id, own, other, key) }, INCOME, lines.byKey);
    const sixty = ask(base, 'allocation:1', '60', '-60');
    expect(lineExplanationState(lines.line('exact:1000'), sixty, lines.byKey, INCOME)).toMatchObject({ allocated: '60', remaining: '40', status: 'Partly explained' });
    const full = ask(sixty, 'allocation:2', '40', '-40', 'exact:2100');
    expect(lineExplanationState(lines.line('exact:1000'), full, lines.byKey, INCOME).remaining).toBe('0');
    for (const [own, other] of [
      ['41', '-41'],
      ['-20', '20'],
      ['0', '0'],
    ])
      expect([own, raised(() => ask(sixty, 'allocation:2', own, other, 'exact:2100'))]).toEqual([own, 'EXPLANATION_OVERLAP']);
    // A whole-line confirmation over a line already partly explained overlaps as well.
    expect(raised(() => confirmExplanation(sixty, { ...request([]), id: 'allocation:3', rows: [lines.line('exact:1000'), lines.line('exact:2100')] }, INCOME, lines.byKey))).toBe(
      'EXPLANATION_OVERLAP',
    );
  });

  it('refuses a confirmation in the order of its checks', () => {
    const stale = confirm(empty(), ['exact:1000', 'exact:2000']);
    const changed = world(PRIOR, [['1000', 'Bank', '1'], ...CLIENT.slice(1)]);
    const agreed = world([['1000', 'Bank', '1']], [['1000', 'Bank', '1']]);
    const waiting = comparisonRows(source('p', [['1000', 'Bank', '5']]), null, null).rows[0];
    const cases: [string, () => unknown, string][] = [
      ['an agreed line', () => confirmExplanation(empty(), { ...request([]), rows: [agreed.line('exact:1000'), W.line('exact:2000')] }, INCOME, W.byKey), 'EXPLANATION_LINE_HAS_NO_DIFFERENCE'],
      ['a waiting line', () => confirmExplanation(empty(), { ...request([]), rows: [waiting, W.line('exact:2000')] }, INCOME, W.byKey), 'EXPLANATION_LINE_HAS_NO_DIFFERENCE'],
      ['one line', () => confirm(empty(), ['exact:1000']), 'EXPLANATION_SELECTION_SIZE'],
      ['a key twice', () => confirm(empty(), ['exact:1000', 'exact:1000']), 'EXPLANATION_SELECTION_SIZE'],
      ['not offsetting', () => confirm(empty(), ['exact:1000', 'exact:4000']), 'EXPLANATION_NOT_OFFSETTING'],
      ['a blank note', () => confirm(empty(), ['exact:1000', 'exact:2000'], { note: ' \u00a0' }), 'EXPLANATION_REASON_REQUIRED'],
      ['an adjustment without reference', () => confirm(empty(), ['exact:3000', 'exact:4000'], { kind: 'priorYearAdjustment' }), 'PRIOR_YEAR_ADJUSTMENT_EVIDENCE_REQUIRED'],
      ['an adjustment without income', () => confirm(empty(), ['exact:1000', 'exact:2000'], { kind: 'priorYearAdjustment', reference: 'J1' }), 'PRIOR_YEAR_ADJUSTMENT_EVIDENCE_REQUIRED'],
      ['evidence outstanding', () => confirm(empty(), ['exact:1000', 'exact:2000'], { needsEvidence: true }), 'EXPLANATION_EVIDENCE_REQUIRED'],
      ['review date 2024-2-01', () => confirm(empty(), ['exact:1000', 'exact:2000'], { allocations: { 'exact:1000': '100', 'exact:2000': '-100' }, evidence: { ...evidence, reviewedOn: '2024-2-01' } }), 'EXPLANATION_EVIDENCE_REQUIRED'],
      ['allocations without evidence', () => confirm(empty(), ['exact:1000', 'exact:2000'], { allocations: { 'exact:1000': '100', 'exact:2000': '-100' } }), 'EXPLANATION_EVIDENCE_REQUIRED'],
      ['a blank reviewer', () => confirm(empty(), ['exact:1000', 'exact:2000'], { evidence: { ...evidence, reviewedBy: ' ' } }), 'EXPLANATION_EVIDENCE_REQUIRED'],
      ['over a stale decision', () => confirm(stale, ['exact:1000', 'exact:2000'], { id: 'allocation:b' }, changed), 'STALE_ALLOCATION_REQUIRES_REVIEW'],
    ];
    for (const [name, run, code] of cases) expect([name, raised(run)]).toEqual([name, code]);
  });

  it('saves a lone "-" in draftAmounts and refuses it on confirming', () => {
    const draft = saveExplanationDraft(empty(), request(['exact:3000', 'exact:4000'], { allocations: { 'exact:3000': '-', 'exact:4000': '-500' } }), INCOME);
    expect(draft.decisions[0].draftAmounts).toEqual({ 'exact:3000': '-', 'exact:4000': '-500' });
    const reopened = request(['exact:3000', 'exact:4000'], { allocations: draft.decisions[0].draftAmounts, evidence });
    expect(raised(() => confirmExplanation(draft, reopened, INCOME, W.byKey))).toBe('ALLOCATION_AMOUNT_INVALID');
  });

  it('proposes a prior-year adjustment journal: retained income first, then the balance-sheet line', () => {
    const s = confirm(empty(), ['exact:3000', 'exact:4000'], { kind: 'priorYearAdjustment', reference: 'J12' });
    expect(explanationJournal('priorYearAdjustment', s.decisions[0].members, W.byKey)).toEqual([
      { key: 'retained-income', code: '', description: 'Retained income (opening balance): 3000', debit: '500', credit: '0' },
      { key: 'exact:4000', code: '4000', description: 'Equipment', debit: '0', credit: '500' },
    ]);
    expect(explanationJournal('reclassification', s.decisions[0].members, new Map(), 'Opening retained')).toEqual([
      { key: 'exact:3000', code: '', description: 'exact:3000', debit: '500', credit: '0' },
      { key: 'exact:4000', code: '', description: 'exact:4000', debit: '0', credit: '500' },
    ]);
    const lopsided = [{ ...s.decisions[0].members[0] }, { ...s.decisions[0].members[1], allocated: '-400' }];
    expect(raised(() => explanationJournal('reclassification', lopsided, W.byKey))).toBe('EXPLANATION_JOURNAL_UNBALANCED');
  });

  it('writes canonical text with members sorted and absent values left out', () => {
    expect(canonicalDecisionText({ b: 1, a: { d: undefined, c: [2, { f: null, e: 'x' }] } })).toBe('{"a":{"c":[2,{"e":"x","f":null}]},"b":1}');
    expect(newAllocationId()).toMatch(/^allocation:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe('explanation error texts', () => {
  const fallback = 'Opening Balance could not complete that step.';
  it('gives each code its message', () => {
    expect(Object.keys(EXPLANATION_MESSAGES)).toHaveLength(14);
    for (const [code, message] of Object.entries(EXPLANATION_MESSAGES)) {
      expect(explanationErrorText(new Error(code), fallback)).toBe(message);
      expect(explanationErrorText(` ${code} `, fallback)).toBe(message);
    }
  });

  it('falls back for codes and texts not meant for users, and shows a sentence unchanged', () => {
    const cases: [unknown, string][] = [
      ['MOVEMENT_JOURNAL_UNBALANCED', fallback],
      [new Error('SOURCE_AMOUNT_INVALID'), fallback],
      ['undefined', fallback],
      [undefined, fallback],
      [null, fallback],
      ['Unknown', fallback],
      [{}, fallback],
      ['[object Object]', fallback],
      ['{x', fallback],
      ['[1]', fallback],
      ['   at confirmExplanation (paper.ts:1:1)', fallback],
      ['', fallback],
      [new Error('The file is busy.'), 'The file is busy.'],
      ['attention: check the lines', 'attention: check the lines'],
    ];
    for (const [error, want] of cases) expect([String(error), explanationErrorText(error, fallback)]).toEqual([String(error), want]);
  });
});

describe('saving the section', () => {
  const paper = (explanation: ExplanationPaper | null, explanationHistory: ExplanationPaper[] = []): SetupPaper =>
    ({ schemaVersion: 1, priorClosingDate: '2024-02-29', explanation, explanationHistory }) as unknown as SetupPaper;

  it('keeps the history while the bindings hold and appends the stored section when one changes, dropping the oldest at 20', () => {
    const stored = confirm(empty(), ['exact:1000', 'exact:2000']);
    const grown = unconfirmExplanation(stored, 'allocation:a', 'Withdrawn');
    expect(explanationIntoPaper(paper(stored), grown).paper.explanationHistory).toEqual([]);
    const rebound = { ...empty(), clientBinding: 'clientOpeningComparative:new' };
    expect(explanationIntoPaper(paper(stored), rebound).paper.explanationHistory).toEqual([stored]);
    const older = Array.from({ length: 20 }, (_, i) => ({ ...empty(), priorBinding: `old${i}` }));
    const full = explanationIntoPaper(paper(stored, older), rebound).paper.explanationHistory as ExplanationPaper[];
    expect([full.length, full[0].priorBinding, full[19]]).toEqual([20, 'old1', stored]);
  });
});
