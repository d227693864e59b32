import { describe, expect, it } from 'vitest';
import { emptyPaper, line, tbLine } from '../paper/paperFixture.test-support';
import { applyAdoption, applySelectedImport, importHint, paperAccountCodes, wantsAdoption } from './trialBalance';

describe("the reconciliation page's trial balance", () => {
  it('sends the paper\'s accounts: samples then trial balance, first word, first spelling of a key', () => {
    const paper = emptyPaper({
      credits: [line('c1', { account: ' 4000 Sales ' }), line('c2', { account: '' })],
      debits: [line('d1', { account: '4000' }), line('d2', { account: '4100' })],
      cutoff: [line('x1', { account: '4200\tOther' })],
      trialBalance: [tbLine('4100', '1'), tbLine('4300', '1')],
    });
    expect(paperAccountCodes(paper)).toEqual(['4000', '4100', '4200', '4300']);
  });

  it('asks only for a sampled paper without lines, evidence or a waiting replacement, and drops a late answer', () => {
    const sampled = emptyPaper({ credits: [line('c1')], recon: { ...emptyPaper().recon, leadSheetTotal: '0' } });
    const cases: [string, boolean][] = [
      ['no sample', wantsAdoption(emptyPaper())],
      ['sampled through the planner alone', wantsAdoption(emptyPaper({ sampledThroughPlanner: true }))],
      ['sampled', wantsAdoption(sampled)],
      ['with lines', wantsAdoption({ ...sampled, trialBalance: [tbLine('4000', '-5')] })],
      ['replacement waiting', wantsAdoption({ ...sampled, plannerReplacementPending: true })],
    ];
    expect(cases.map(([, wanted]) => wanted)).toEqual([false, true, true, false, false]);

    const lines = [tbLine('4000', '-100.50'), tbLine('4100', '-20')];
    const adopted = applyAdoption(sampled, { available: true, lines, source: 'audit-sample.v1.json' });
    expect(adopted.kind === 'adopted' && [adopted.paper.reconSource, adopted.paper.recon.leadSheetTotal, adopted.paper.trialBalance.length]).toEqual([
      'planner',
      '-120.50',
      2,
    ]);
    expect(applyAdoption(sampled, { available: false, lines: [], source: '', reason: 'The sample carries no trial balance.' })).toEqual({
      kind: 'problem',
      message: 'The sample carries no trial balance.',
    });
    expect(applyAdoption({ ...sampled, trialBalance: lines }, { available: true, lines, source: 's' })).toEqual({ kind: 'dropped' });
  });

  it('takes a selected import as a manual trial balance and says what importing again does', () => {
    const planner = emptyPaper({ trialBalance: [tbLine('4000', '-5')], reconSource: 'planner', trialBalanceUnavailableReason: 'x', trialBalanceProvenance: { version: 1, source: 's', readings: [] } });
    const evidence = { selection: { sourceFingerprint: 'f' } } as never;
    const taken = applySelectedImport(planner, { lines: [tbLine('4000', '-7.25'), tbLine('4100', '-1')], measureEvidence: evidence });
    expect([taken.reconSource, taken.recon.leadSheetTotal, taken.manualTrialBalanceEvidence, 'trialBalanceProvenance' in taken, 'trialBalanceUnavailableReason' in taken]).toEqual([
      'manual',
      '-8.25',
      evidence,
      false,
      false,
    ]);
    expect(importHint(emptyPaper())).toMatch(/^Choose the current and comparative measures/);
    expect(importHint(planner)).toMatch(/^These balances came from the Planner recon\./);
    expect(importHint(taken)).toBe('Import again to replace these figures with explicitly selected source measures.');
  });
});
