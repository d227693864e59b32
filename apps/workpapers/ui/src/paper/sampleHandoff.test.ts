import { describe, expect, it } from 'vitest';

import { emptyPaper, line, procedure, tbLine } from './paperFixture.test-support';
import { freshPpeWork } from './ppe';
import { unsupportedTemplateText } from './procedureRules';
import type { CatalogueProcedure, ExpensePaperGroup, Paper, PlannerAccountEvidence, TrialBalanceProvenance, TrialBalanceReading } from './records';
import {
  applyGroupCutoffImport,
  applyTemplateImport,
  carryMatchedWork,
  cutoffOutsideGroupRefusal,
  differentLegacyNotice,
  differentReadingNotice,
  groupChangedRefusal,
  groupedImportRefusal,
  type GroupTemplates,
  handoffTemplateRefusal,
  isSameEvidence,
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

const reading = (readingId: string, snapshotId: string, snapshotFingerprint: string, extra: Partial<TrialBalanceReading> = {}): TrialBalanceReading => ({
  version: 1,
  context: { version: 1, projectId: 'p', accountId: 'a', snapshotId, snapshotFingerprint },
  readingReference: { readingId, basis: 'movement', scopeAccountCodes: [] },
  measureEvidence: { selection: { currentRole: 'closing', currentDate: '2025-02-28', sourceFingerprint: 'f' } },
  sourceFile: 'tb.xlsx', sheetName: 'TB', actor: 'AB', reconciledAt: '2025-03-01', ...extra,
});
const provenance = (...readings: TrialBalanceReading[]): TrialBalanceProvenance => ({ version: 1, source: 'planner', readings });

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
    const planned = emptyPaper({
      reconSource: 'planner', trialBalance: [tbLine('4000', '100')],
      trialBalanceProvenance: { version: 1, source: 'planner', readings: [] },
    });
    const cases: [Paper, SampleHandoff, string][] = [
      [legacy, handoff({ legacyAlignmentPopulation: { proof: 'b' }, trialBalance: [tbLine('4000', '1')] }), differentLegacyNotice],
      [planned, handoff({ trialBalance: [tbLine('4000', '100')], trialBalanceProvenance: provenance(reading('x', 's1', 'f1')) }), differentReadingNotice],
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

describe('trial-balance reading evidence', () => {
  const a = reading('r1', 's1', 'f1');
  const b = reading('r2', 's1', 'f1');
  it('compares the readings and snapshots only, in any order', () => {
    const cases: [TrialBalanceProvenance | undefined, TrialBalanceProvenance | undefined, boolean][] = [
      [provenance(a, b), { ...provenance(b, { ...a, actor: 'CD', reconciledAt: '2025-04-01', comparisons: [] }), source: 'other' }, true],
      [provenance(a), provenance(reading('r1', 's1', 'f2')), false],
      [provenance(a), provenance(reading('r1', 's2', 'f1')), false],
      [provenance(a), provenance(a, b), false],
      [provenance(a, a), provenance(a, b), false],
      [provenance(), provenance(), true],
      [provenance(a), undefined, false],
      [undefined, undefined, true],
    ];
    for (const [x, y, same] of cases) {
      expect(isSameEvidence(x, y)).toBe(same);
      expect(isSameEvidence(y, x)).toBe(same);
    }
  });

  it('a planner trial balance re-read the same way merges; another snapshot waits', () => {
    const paper = emptyPaper({
      reconSource: 'planner', trialBalance: [tbLine('4000', '100')], trialBalanceProvenance: provenance(a),
      credits: [worked('c1')], sampleProvenance: [{ side: 'credits', runId: 'run' }],
    });
    const again = mergeHandoff(paper, handoff({
      trialBalance: [tbLine('4000', '100')], trialBalanceProvenance: provenance({ ...a, reconciledAt: '2026-01-01' }),
      trialBalanceUnavailableReason: 'ignored', accountEvidence: [evidence('4000', '100')],
    }), '1000');
    expect(again.plannerReplacementPending).toBe(false);
    expect(again.accountEvidence).toEqual([evidence('4000', '100')]);
    expect(again.trialBalanceProvenance).toEqual(provenance(a));
    const other = mergeHandoff(paper, handoff({ trialBalance: [tbLine('4000', '100')], trialBalanceProvenance: provenance(reading('r1', 's2', 'f9')) }), '1000');
    expect(other).toEqual({ ...paper, plannerReplacementPending: true, plannerUpdateNotice: differentReadingNotice });
  });
});

describe('replacing the sample of a PPE paper', () => {
  const plan = (treatment: string) => ({
    treatment,
    accounts: [
      { accountCode: '1610', accountName: 'Plant cost', netMovement: '900', role: 'cost' },
      { accountCode: '16-20', accountName: 'Plant depreciation', netMovement: '-300', role: 'accumulated-depreciation' },
    ],
  });
  const saved = emptyPaper({
    ppe: { ...freshPpeWork(), registerMode: 'fullRegister', populationTreatment: 'include-accumulated-depreciation', depreciationLines: [worked('dep-1', { account: '1620' })] },
    debits: [worked('add-1', { account: '1610' })],
  });
  const incoming = handoff({
    debits: [line('add-1', { amount: '100', reference: 'R1', account: '1610' }), line('dep-2', { account: '1620', amount: '7' })],
    credits: [line('dep-1', { amount: '100', reference: 'R1', account: '1620' })],
  });

  it('places the new lines by the plan, carrying work from saved depreciation lines', () => {
    const next = replaceSample(saved, { ...incoming, ppe: plan('include-accumulated-depreciation') }, '1000');
    expect(next.debits.map((l) => [l.id, l.ticks])).toEqual([['add-1', ['A']]]);
    expect(next.credits).toEqual([]);
    expect(next.ppe!.depreciationLines.map((l) => [l.id, l.ticks, l.noteRef])).toEqual([['dep-2', [], ''], ['dep-1', ['A'], 'N1']]);
    expect([next.ppe!.populationTreatment, next.ppe!.excludedAccounts, next.ppe!.registerMode]).toEqual(['include-accumulated-depreciation', [], 'fullRegister']);

    const excluded = replaceSample(saved, { ...incoming, ppe: plan('exclude-accumulated-depreciation') }, '1000');
    expect(excluded.ppe!.depreciationLines).toEqual([]);
    expect(excluded.ppe!.excludedAccounts).toEqual([{ accountCode: '16-20', accountName: 'Plant depreciation', netMovement: '-300' }]);
    expect(excluded.credits.map((l) => [l.id, l.ticks])).toEqual([['dep-1', ['A']]]);
  });

  it('leaves no saved depreciation line behind without a plan, and ignores a plan on another paper', () => {
    const unplanned = replaceSample(saved, incoming, '1000');
    expect(unplanned.ppe!.depreciationLines).toEqual([]);
    expect(unplanned.credits.map((l) => l.id)).toEqual(['dep-1']);
    const revenue = replaceSample(emptyPaper({ debits: [worked('add-1', { account: '1610' })] }), { ...incoming, ppe: plan('include-accumulated-depreciation') }, '1000');
    expect(revenue.ppe).toBeUndefined();
    expect(revenue.debits.map((l) => l.id)).toEqual(['add-1', 'dep-2']);
  });
});

describe('a group\u2019s procedure template', () => {
  const catalogue = (id: string): CatalogueProcedure => ({
    id, number: id, wording: `Do ${id}`, source: 'ISA 500', destination: 'debits', answerMode: 'perTransaction', defaultApplicable: true, completeness: false,
  });
  const templates: GroupTemplates = {
    templates: [
      { id: 'donations', version: 1, procedures: [catalogue('don-1')] },
      { id: 'legal', version: 1, procedures: [catalogue('legal-1')] },
      { id: 'general', version: 1, procedures: [] },
    ],
    programme: [catalogue('opex-1')],
  };
  const choice = (templateId: string, templateVersion = 1) => ({ templateId, templateVersion });
  const incomingGroup = (templateId: string | null, lines = [worked('d1')]) => ({
    groupId: 'g1', name: 'Donations', accountCodes: ['6000'], procedureTemplate: templateId === null ? null : choice(templateId), handoff: handoff({ debits: lines }),
  });
  const parent = (groups: ExpensePaperGroup[] = []) => emptyPaper({ procedures: [procedure('p1')], expenseGroups: groups });

  it('applies a named template to a new group and records the choice', () => {
    const next = mergeHandoff(parent(), handoff({ expenseGroups: [incomingGroup('donations')] }), '1000', templates);
    const g = next.expenseGroups![0]!;
    expect(g.procedureTemplate).toEqual(choice('donations'));
    expect(g.paper.procedures.map((p) => p.id)).toEqual(['p1', 'opex-1', 'don-1']);
    expect(g.paper.expenseProgram?.appliedTemplates).toEqual(['donations']);
    const unnamed = mergeHandoff(parent(), handoff({ expenseGroups: [incomingGroup(null)] }), '1000', templates).expenseGroups![0]!;
    expect(unnamed.procedureTemplate).toBeUndefined();
    expect(unnamed.paper.expenseProgram).toBeUndefined();
  });

  it('applies again only when the choice changed or the paper has no programme; an unnamed choice keeps the previous one', () => {
    const first = mergeHandoff(parent(), handoff({ expenseGroups: [incomingGroup('donations')] }), '1000', templates).expenseGroups![0]!;
    const answered = { ...first, paper: { ...first.paper, procedures: first.paper.procedures.map((p) => ({ ...p, response: 'done' })) } };
    const changedSample = [worked('d2')];
    const same = replaceSample(parent([answered]), handoff({ expenseGroups: [incomingGroup('donations', changedSample)] }), '1000', templates).expenseGroups![0]!;
    expect(same.paper.expenseProgram).toEqual(answered.paper.expenseProgram);
    expect(same.paper.procedures.map((p) => p.response)).toEqual(['done', 'done', 'done']);
    const changed = replaceSample(parent([answered]), handoff({ expenseGroups: [incomingGroup('legal', changedSample)] }), '1000', templates).expenseGroups![0]!;
    expect(changed.procedureTemplate).toEqual(choice('legal'));
    expect(changed.paper.procedures.map((p) => [p.id, p.response])).toEqual([['p1', 'done'], ['opex-1', 'done'], ['don-1', 'done'], ['legal-1', '']]);
    expect(changed.paper.expenseProgram?.appliedTemplates).toEqual(['donations', 'legal']);
    const kept = replaceSample(parent([answered]), handoff({ expenseGroups: [incomingGroup(null, changedSample)] }), '1000', templates).expenseGroups![0]!;
    expect(kept.procedureTemplate).toEqual(choice('donations'));
    const noProgramme = { ...answered, paper: { ...answered.paper, expenseProgram: undefined } };
    const reapplied = replaceSample(parent([noProgramme]), handoff({ expenseGroups: [incomingGroup('donations', changedSample)] }), '1000', templates).expenseGroups![0]!;
    expect(reapplied.paper.expenseProgram?.templateId).toBe('donations');
    // Without templates of its own the rule takes the page's catalogue: the real "legal" template is applied.
    const fromCatalogue = replaceSample(parent([answered]), handoff({ expenseGroups: [incomingGroup('legal', changedSample)] }), '1000').expenseGroups![0]!;
    expect([fromCatalogue.procedureTemplate, fromCatalogue.paper.expenseProgram?.templateId]).toEqual([choice('legal'), 'legal']);
    expect(fromCatalogue.paper.procedures.filter((p) => p.id.startsWith('expense-template-legal-')).map((p) => p.id)).toEqual([
      'expense-template-legal-nature-v1', 'expense-template-legal-provision-v1', 'expense-template-legal-tax-v1',
    ]);
  });

  it('refuses an unsupported template, and another choice is another sample', () => {
    expect(handoffTemplateRefusal(handoff({ expenseGroups: [incomingGroup('donations')] }), templates)).toBeNull();
    expect(handoffTemplateRefusal(handoff({ expenseGroups: [incomingGroup('yachts')] }), templates)).toBe(unsupportedTemplateText);
    expect(handoffTemplateRefusal(handoff({ expenseGroups: [{ ...incomingGroup(null), procedureTemplate: choice('donations', 2) }] }), templates)).toBe(unsupportedTemplateText);
    const first = mergeHandoff(parent(), handoff({ expenseGroups: [incomingGroup('donations')] }), '1000', templates);
    expect(isSameSample(first, handoff({ expenseGroups: [incomingGroup('donations')] }))).toBe(true);
    expect(isSameSample(first, handoff({ expenseGroups: [incomingGroup(null)] }))).toBe(true);
    expect(isSameSample(first, handoff({ expenseGroups: [incomingGroup('legal')] }))).toBe(false);
  });
});
