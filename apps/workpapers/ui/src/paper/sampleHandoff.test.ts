import { describe, expect, it } from 'vitest';

import { emptyPaper, line, procedure, tbLine } from './paperFixture.test-support';
import type { ExpensePaperGroup, Paper, PlannerAccountEvidence } from './records';
import {
  applyGroupCutoffImport,
  applyTemplateImport,
  carryMatchedWork,
  cutoffOutsideGroupRefusal,
  differentLegacyNotice,
  differentReadingNotice,
  groupChangedRefusal,
  groupedImportRefusal,
  isSameSample,
  keptManualFiguresNotice,
  mergeHandoff,
  newGroupPaper,
  noCutoffRowsRefusal,
  pendingAmountEditRefusal,
  pendingAmountEditRetryRefusal,
  replaceSample,
  type SampleHandoff,
  templateImportRefusal,
} from './sampleHandoff';

const handoff = (extra: Partial<SampleHandoff> = {}): SampleHandoff => ({ credits: [], debits: [], ...extra });
const worked = (id: string, extra = {}) => line(id, { amount: '100', reference: 'R1', ticks: ['A'], noteRef: 'N1', difference: '5', ...extra });
const group = (groupId: string, paper: Paper, accountCodes = ['6000']): ExpensePaperGroup => ({ groupId, name: `Group ${groupId}`, accountCodes, paper });
const evidence = (accountCode: string, ledgerMovement: string | null): PlannerAccountEvidence => ({
  accountCode, accountName: null, materialDebits: '10', materialCredits: '4', nonMaterialDebits: '1', nonMaterialCredits: '2',
  trialBalance: null, priorBalance: null, ledgerMovement, difference: null, outcome: 'agrees',
});

describe('sample template on the page', () => {
  it('offers the import only on a group cut-off page of a grouped paper, and never during an amount edit', () => {
    const grouped = emptyPaper({ expenseGroups: [group('g1', emptyPaper())] });
    const cases: [Paper, string | null, boolean, boolean, string | null][] = [
      [grouped, null, true, false, groupedImportRefusal],
      [grouped, 'g1', false, false, groupedImportRefusal],
      [grouped, 'g1', true, false, null],
      [grouped, 'g1', true, true, pendingAmountEditRefusal],
      [emptyPaper(), null, false, false, null],
      [emptyPaper(), null, false, true, pendingAmountEditRefusal],
    ];
    for (const [paper, selectedGroupId, onCutoffPage, pending, refusal] of cases) {
      expect(templateImportRefusal(paper, { selectedGroupId, onCutoffPage }, pending)).toBe(refusal);
    }
  });

  it('an ordinary import replaces only the lists it filled and drops those sides\u2019 provenance', () => {
    const paper = emptyPaper({
      credits: [line('old-c')], debits: [line('old-d')], cutoff: [line('old-x')],
      sampleProvenance: [{ side: 'credits', runId: 'c' }, { side: 'debits', runId: 'd' }],
    });
    const next = applyTemplateImport(paper, { credits: [line('credits-1')], debits: [], cutoff: [line('cutoff-1')] });
    expect(next.credits.map((l) => l.id)).toEqual(['credits-1']);
    expect(next.debits.map((l) => l.id)).toEqual(['old-d']);
    expect(next.cutoff.map((l) => l.id)).toEqual(['cutoff-1']);
    expect(next.sampleProvenance).toEqual([{ side: 'debits', runId: 'd' }]);
    const cutoffOnly = applyTemplateImport(paper, { credits: [], debits: [], cutoff: [line('cutoff-2')] });
    expect(cutoffOnly.credits).toBe(paper.credits);
    expect(cutoffOnly.sampleProvenance).toEqual(paper.sampleProvenance);
  });

  it('a group cut-off import takes the group\u2019s accounts only and rebuilds the parent\u2019s lists', () => {
    const first = emptyPaper({ credits: [line('a')], debits: [line('b')] });
    const second = emptyPaper({ credits: [line('c')] });
    const paper = emptyPaper({ expenseGroups: [group('g1', first), group('g2', second, ['7000'])] });
    const inGroup = { credits: [], debits: [], cutoff: [line('cutoff-1', { account: '6-000' })] };
    const done = applyGroupCutoffImport(paper, 'g1', first, inGroup, false);
    expect('paper' in done).toBe(true);
    if (!('paper' in done)) return;
    expect(done.paper.expenseGroups![0]!.paper.cutoff.map((l) => l.id)).toEqual(['cutoff-1']);
    expect(done.paper.credits.map((l) => l.id)).toEqual(['a', 'c']);
    expect(done.paper.debits.map((l) => l.id)).toEqual(['b']);
    const refusals: [Paper, typeof inGroup, boolean, string][] = [
      [emptyPaper({ revision: 9 }), inGroup, false, groupChangedRefusal],
      [first, { ...inGroup, cutoff: [] }, false, noCutoffRowsRefusal],
      [first, { ...inGroup, cutoff: [line('cutoff-1', { account: '7000' })] }, false, cutoffOutsideGroupRefusal],
      [first, inGroup, true, pendingAmountEditRetryRefusal],
    ];
    for (const [atStart, lists, pending, refusal] of refusals) {
      expect(applyGroupCutoffImport(paper, 'g1', atStart, lists, pending)).toEqual({ refusal });
    }
  });
});

describe('carrying work to matching lines', () => {
  it('gives work only where a saved line and an incoming line match one to one', () => {
    const hex = 'a'.repeat(64);
    const cases: { name: string; saved: ReturnType<typeof line>[]; incoming: ReturnType<typeof line>[]; ticked: boolean[] }[] = [
      { name: 'same id and figures', saved: [worked('c1')], incoming: [worked('c1', { ticks: [] })], ticked: [true] },
      { name: 'same population item, new id', saved: [worked(`old-${hex}`)], incoming: [worked(`new-${hex}`, { ticks: [] })], ticked: [true] },
      { name: 'account written differently', saved: [worked('c1', { account: '4-000' })], incoming: [worked('c1')], ticked: [true] },
      { name: 'a saved line matching two incoming lines', saved: [worked('c1')], incoming: [worked('c1'), worked('c1')], ticked: [false, false] },
      { name: 'two saved lines matching one incoming line', saved: [worked('c1'), worked('c1')], incoming: [worked('c1')], ticked: [false] },
      { name: 'a cent apart', saved: [worked('c1')], incoming: [worked('c1', { amount: '100.01' })], ticked: [false] },
      { name: 'another reference', saved: [worked('c1')], incoming: [worked('c1', { reference: 'R2' })], ticked: [false] },
      { name: 'other legacy occurrence', saved: [worked('c1', { sourceLegacyOccurrence: { row: 1 } })], incoming: [worked('c1', { sourceLegacyOccurrence: { row: 2 } })], ticked: [false] },
    ];
    for (const c of cases) {
      const out = carryMatchedWork(c.incoming, c.saved);
      expect(out.map((l) => l.ticks.length > 0), c.name).toEqual(c.ticked);
      for (const l of out.filter((x) => x.ticks.length === 0)) expect([l.noteRef, l.difference], c.name).toEqual(['', '0']);
      for (const l of out.filter((x) => x.ticks.length > 0)) expect([l.noteRef, l.difference], c.name).toEqual(['N1', '5']);
    }
  });
});

describe('merging a hand-off', () => {
  it('a different legacy population or trial-balance reading only sets the waiting notice', () => {
    const legacy = emptyPaper({ legacyAlignmentPopulation: { proof: 'a' }, credits: [worked('c1')] });
    const reading = emptyPaper({
      reconSource: 'planner', trialBalance: [tbLine('4000', '100')],
      trialBalanceProvenance: { version: 1, source: 'planner', readings: [] },
    });
    const cases: [Paper, SampleHandoff, string][] = [
      [legacy, handoff({ legacyAlignmentPopulation: { proof: 'b' }, trialBalance: [tbLine('4000', '1')] }), differentLegacyNotice],
      [reading, handoff({ trialBalance: [tbLine('4000', '100')], trialBalanceProvenance: { version: 1, source: 'planner', readings: [{ readingId: 'x' } as never] } }), differentReadingNotice],
    ];
    for (const [paper, incoming, notice] of cases) {
      expect(mergeHandoff(paper, incoming, '1000')).toEqual({ ...paper, plannerReplacementPending: true, plannerUpdateNotice: notice });
    }
  });

  it('adopts the trial balance with its lead total, recomputes significance and takes the evidence as the ledger', () => {
    const paper = emptyPaper({ ledgerSource: 'cleaned-gl', ledgerMoved: [{ accountCode: '9', ledgerMoved: '1' }] });
    const next = mergeHandoff(paper, handoff({
      trialBalance: [tbLine('4000', '5000', '100'), tbLine('4100', '7', '7')],
      trialBalanceUnavailableReason: 'ignored once lines come',
      accountEvidence: [evidence('4000', '-5000'), evidence('4100', null)],
      plannerReconciliation: [{ kept: true }],
      sampleProvenance: [{ side: 'credits', runId: 'r1' }],
    }), '1000');
    expect(next.reconSource).toBe('planner');
    expect(next.recon.leadSheetTotal).toBe('5007');
    expect(next.trialBalance.map((l) => l.significant)).toEqual([true, false]);
    expect(next.trialBalanceUnavailableReason).toBeUndefined();
    expect(next.ledgerSource).toBe('planner');
    expect(next.ledgerMoved).toEqual([{ accountCode: '4000', ledgerMoved: '-5000' }]);
    expect(next.plannerReconciliation).toEqual([{ kept: true }]);
    expect(next.sampleProvenance).toEqual([{ side: 'credits', runId: 'r1' }]);
    expect([next.recon.materialDebits, next.recon.materialCredits, next.recon.nonMaterialDebits, next.recon.nonMaterialCredits]).toEqual(['20', '-8', '2', '-4']);
    expect(next.plannerReplacementPending).toBe(false);
  });

  it('keeps the reason when no trial balance comes, and the same sample merges without a wait', () => {
    const saved = emptyPaper({ credits: [worked('c1')], sampleProvenance: [{ side: 'credits', runId: 'r1' }] });
    const same = handoff({ credits: [worked('c1', { ticks: [] })], sampleProvenance: [{ side: 'credits', runId: 'r1' }], trialBalanceUnavailableReason: 'No TB' });
    expect(isSameSample(saved, same)).toBe(true);
    const merged = mergeHandoff(saved, same, '1000');
    expect(merged.trialBalanceUnavailableReason).toBe('No TB');
    expect(merged.plannerReplacementPending).toBe(false);
    expect(merged.credits).toEqual(saved.credits);
    expect(isSameSample(saved, { ...same, sampleProvenance: [{ side: 'credits', runId: 'r2' }] })).toBe(false);
  });
});

describe('replacing the saved sample', () => {
  it('keeps a hand-read trial balance with its comments and lead total, and says so', () => {
    const paper = emptyPaper({
      reconSource: 'manual',
      trialBalance: [tbLine('4000', '900', '', { comment: 'Agreed to TB' })],
      recon: { ...emptyPaper().recon, leadSheetTotal: '900' },
      credits: [worked('c1')],
      plannerReplacementPending: true,
    });
    const next = replaceSample(paper, handoff({ credits: [worked('c1', { ticks: [] }), worked('c2')], trialBalance: [tbLine('4000', '1')] }), '1000');
    expect(next.trialBalance.map((l) => [l.current, l.comment])).toEqual([['900', 'Agreed to TB']]);
    expect(next.recon.leadSheetTotal).toBe('900');
    expect(next.plannerUpdateNotice).toBe(keptManualFiguresNotice);
    expect(next.plannerReplacementPending).toBe(false);
    expect(next.sampledThroughPlanner).toBe(true);
    expect(next.credits.map((l) => l.ticks)).toEqual([['A'], []]);  // c2 has no saved line: untested
  });

  it('a planner trial balance follows the new sample and keeps the comments by account', () => {
    const paper = emptyPaper({
      reconSource: 'planner', trialBalance: [tbLine('4000', '900', '', { comment: 'See note 3' })],
      recon: { ...emptyPaper().recon, leadSheetTotal: '900' }, accountEvidence: [evidence('4000', '1')],
    });
    const next = replaceSample(paper, handoff({ trialBalance: [tbLine('4-000', '950')] }), '1000');
    expect(next.trialBalance.map((l) => [l.current, l.comment])).toEqual([['950', 'See note 3']]);
    expect(next.recon.leadSheetTotal).toBe('950');
    expect(next.accountEvidence).toBeUndefined();
    expect(next.plannerUpdateNotice).toBe('');
  });

  it('a vanished expense group moves whole to the retired groups; a new group paper starts from the parent', () => {
    const kept = group('g1', emptyPaper({ credits: [worked('c1')] }));
    const gone = group('g2', emptyPaper({ credits: [worked('c9')], conclusion: 'Done' }));
    const parent = emptyPaper({
      reference: '800', movementPercent: '15', movementOfPmPercent: '20', applyIsa240Revised: false,
      procedureBasis: { history: [{ on: '2025-01-01', summary: 'x' }] } as never,
      procedures: [procedure('p1', { ticked: true, response: 'Yes', naReason: 'n' }), procedure('c', { custom: true }), procedure('expense-template-1')],
      expenseGroups: [kept, gone],
    });
    const next = replaceSample(parent, handoff({
      expenseGroups: [
        { groupId: 'g1', name: 'Group g1', accountCodes: ['6000'], procedureTemplate: null, handoff: handoff({ credits: [worked('c1', { ticks: [] })] }) },
        { groupId: 'g3', name: 'New', accountCodes: ['6500'], procedureTemplate: null, handoff: handoff({ debits: [worked('d1')] }) },
      ],
    }), '1000');
    expect(next.retiredExpenseGroups).toEqual([gone]);
    expect(next.expenseGroups!.map((g) => g.groupId)).toEqual(['g1', 'g3']);
    expect(next.expenseGroups![0]!.paper).toBe(kept.paper);  // the same sample is kept as it stands
    const fresh = next.expenseGroups![1]!.paper;
    expect(fresh.title).toBe('Operating Expenses');
    expect([fresh.reference, fresh.movementPercent, fresh.movementOfPmPercent, fresh.applyIsa240Revised]).toEqual(['800', '15', '20', false]);
    expect(fresh.procedureBasis).toEqual({ history: [] });
    expect(fresh.procedures.map((p) => [p.id, p.ticked, p.response, p.naReason])).toEqual([['p1', false, '', '']]);
    expect(fresh.debits.map((l) => [l.id, l.ticks])).toEqual([['d1', []]]);
    expect(newGroupPaper(parent).expenseGroups).toBeUndefined();
  });
});
