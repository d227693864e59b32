import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { StepBar } from '../shared/StepBar';
import { newAnalyticalReview, withPhaseWork, type AnalyticalReviewPaper } from './document';
import { needsAttention, reviewLines, reviewPaper, stepCounts, steps } from './review';
import { demoStart, importedFromText, sectionTypeHint, withReadAccounts } from './window';

const base = newAnalyticalReview({ clientName: 'Acme', yearEnd: '2025-02-28', preparerName: '' });
const paper: AnalyticalReviewPaper = {
  ...base,
  accounts: [
    { id: 'a', code: '4000', name: 'Sales', sectionId: 'revenue', sectionName: 'Revenue', current: '150000', prior: '100000' },
    { id: 'b', code: '1000', name: 'Bank', sectionId: 'unsectioned', sectionName: 'Not yet in a section', current: '10', prior: '10' },
  ],
};
const counts = (p: AnalyticalReviewPaper, phase: 'planning' | 'final') => stepCounts(p, phase, reviewLines(p, phase, '10000'));

describe('the analytical review window', () => {
  it('counts each step for the phase, and "What to investigate" always shows the tick', () => {
    expect(counts(paper, 'planning')).toEqual({ balances: 1, investigate: 0, explain: 2, procedures: 5, conclusion: 2 });
    expect(counts(paper, 'final')).toEqual({ balances: 1, investigate: 0, explain: 2, procedures: 4, conclusion: 3 });
    const named = { ...paper, preparerName: 'P', final: { ...paper.final, afsConsistent: 'consistent' as const } };
    expect(counts(named, 'final').conclusion).toBe(1);
    const html = renderToStaticMarkup(<StepBar stages={steps} current="balances" counts={counts(paper, 'planning')} onChoose={() => {}} />);
    expect(html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim()).toBe(
      '1 Balances 1 2 What to investigate \u2713 3 Explanations 2 4 Procedures 5 5 Conclusion 2',
    );
  });

  it('keeps each phase’s thresholds, notes and procedures apart, the accounts shared', () => {
    let p = withPhaseWork(paper, 'final', { thresholds: { percentOfPerformance: 50, percentMovement: 20 } });
    p = withPhaseWork(p, 'final', { notes: { a: { explanation: 'Price rise', evidenceRef: 'F1' } } });
    p = withPhaseWork(p, 'planning', { procedures: p.planning.procedures.map((x) => ({ ...x, status: 'done' as const, evidenceRef: 'E' })) });
    expect(p.planning.thresholds).toEqual({ percentOfPerformance: 10, percentMovement: 10 });
    expect(p.planning.notes).toEqual({});
    expect(p.final.procedures.every((x) => x.status === 'unset')).toBe(true);
    expect(p.accounts).toBe(paper.accounts);
    expect(counts(p, 'planning').procedures).toBe(0);
    expect(counts(p, 'final').explain).toBe(1);
  });

  it('a line needing attention only in the final review is listed only there', () => {
    const p = withPhaseWork(paper, 'planning', { thresholds: { percentOfPerformance: 100, percentMovement: 60 } });
    const attention = (phase: 'planning' | 'final') => reviewLines(p, phase, '10000').filter(needsAttention).map((l) => l.id);
    expect(attention('planning')).toEqual([]);
    expect(attention('final')).toEqual(['section:revenue', 'a']);
  });

  it.each([
    ['Revenue', 'Typed Revenue. Optional income grouping only. Confirm the financial statement line.'],
    ['Cost of sales', 'Typed Cost of sales. Optional expense grouping only. Confirm the financial statement line.'],
    ['Bank', 'Typed Bank. Confirm the financial statement line.'],
    [undefined, ''],
  ])('type %s hints %j', (type, hint) => {
    expect(sectionTypeHint(type)).toBe(hint);
  });

  it('takes a read into the paper with its sentence, and the demonstration is over both thresholds once', () => {
    const read = withReadAccounts(base, paper.accounts.map((a) => ({ ...a, sectionId: 'unsectioned', sectionName: 'Not yet in a section' })), 'engagementTrialBalance');
    expect(read.status).toBe(importedFromText(2, 'engagementTrialBalance'));
    expect(read.status).toBe(
      'Imported 2 accounts from the trial balance already on this client. Put each one on its financial statement line. A blank amount is not zero.',
    );
    const demo = demoStart();
    const lines = reviewPaper(demo.paper, demo.opening.performance).lines.planning;
    expect(lines.filter((l) => l.kind === 'section').map((l) => [l.name, l.investigate, l.controlDifference])).toEqual([
      ['Cash and cash equivalents', false, '0'],
      ['Revenue', true, null],
    ]);
    expect(lines.filter((l) => l.kind === 'account' && l.investigate).map((l) => l.name)).toEqual(['Sales']);
  });
});
