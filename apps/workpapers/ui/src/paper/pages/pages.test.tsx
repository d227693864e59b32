import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { statementKindTable } from '../kinds';
import { emptyPaper, line, procedure, tbLine } from '../paperFixture.test-support';
import { freshPpeWork } from '../ppe';
import type { Paper } from '../records';
import { AuditGridPage } from './AuditGridPage';
import { ConclusionPage } from './ConclusionPage';
import { PpeReconStage, PpeRegisterPage, PpeRegisterReconciliation } from './PpePages';
import { ReconciliationPage } from './ReconciliationPage';
import { SamplePage } from './SamplePage';

const engagement = { clientName: 'Acme Trading', yearEnd: '2025-02-28', performanceMateriality: '150' };
const noop = () => {};
const files = { pickWorkbook: async () => null, saveWorkbook: async () => false, confirm: async () => false };
const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');

describe('the pages on a paper in memory', () => {
  const paper: Paper = emptyPaper({
    trialBalance: [tbLine('4000', '-100', '-80', { accountName: 'Sales', significant: true })],
    ledgerSource: 'planner',
    ledgerMoved: [{ accountCode: '4000', ledgerMoved: '-100' }],
    plannerReconciliation: [{ sourceFile: 'tb.xlsx', sheetName: 'TB', actor: 'AB', reconciledAt: '2025-03-01', reconciles: true }],
    recon: { ...emptyPaper().recon, materialCredits: '-100', leadSheetTotal: '-100' },
    procedures: [
      procedure('population-complete', { number: '6', destination: 'recon', answerMode: 'paperLevel' }),
      procedure('credit-source', { number: '3' }),
    ],
    credits: [line('c1', { reference: 'INV-1', amount: '100', difference: '10.00', ticks: ['credit-source'] })],
  });

  it('the reconciliation page shows the comparison, the reconciliation and the completeness panel', () => {
    const shown = text(renderToStaticMarkup(<ReconciliationPage paper={paper} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} />));
    expect(shown).toContain('Reconcile revenue and review the movements');
    expect(shown).toContain('4000 Sales (100.00) (100.00) 0 Agrees');
    expect(shown).toContain('Difference 0. The population reconciles.');
    expect(shown).toContain('Procedure 6: population completeness and accuracy');
    expect(shown).toContain('System checked The accepted general ledger population was compared');
    expect(shown).toContain('Write your response to this procedure first.');
  });

  it('the reconciliation page names an account once when its code column already carries the name', () => {
    const carried = { ...paper, trialBalance: [tbLine('40000 · Sales', '-100', '-80', { accountName: 'Sales', significant: true })], ledgerMoved: [{ accountCode: '40000 · Sales', ledgerMoved: '-100' }] };
    const shown = text(renderToStaticMarkup(<ReconciliationPage paper={carried} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} />));
    expect(shown).toContain('40000 · Sales (100.00) (100.00) 0 Agrees');
    expect(shown).not.toContain('Sales Sales');
  });

  it('the sample, grid and conclusion pages show the lines, the extrapolation and what is open', () => {
    const sample = text(renderToStaticMarkup(<SamplePage paper={paper} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} schedule="credits" />));
    expect(sample).toContain('Non-material entries Random selection');
    expect(renderToStaticMarkup(<SamplePage paper={paper} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} schedule="credits" />)).toContain('data-mark="reasonable"');
    const grid = text(renderToStaticMarkup(<AuditGridPage paper={paper} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} />));
    expect(grid).toContain('Ticks, notes and extrapolation');
    expect(grid).toContain('Credits: difference 10.00 on a sample of 100.00 extrapolates to (10.00).');
    expect(grid).toContain('No notes on this paper yet.');
    const conclusion = text(renderToStaticMarkup(<ConclusionPage paper={paper} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} />));
    expect(conclusion).toContain('In progress');
    expect(conclusion).toContain('Draft. These procedures have no answer yet: 6.');
  });

  it('the PPE pages show the register reconciliation and the register blocks', () => {
    const ppePaper = emptyPaper({
      recon: { ...emptyPaper().recon, leadSheetTotal: '900' },
      ppe: { ...freshPpeWork(), ldgCarryingAmount: '1000.00', reconcilingItems: [{ id: 'recon-1', description: '', amount: '60' }, { id: 'recon-2', description: '', amount: '40' }] },
      procedures: [procedure('ldg-obtain', { destination: 'register', answerMode: 'paperLevel', number: '1' })],
    });
    const props = { paper: ppePaper, engagement, kind: statementKindTable.ppe, onChange: noop, onPending: noop, pending: new Set<string>() };
    expect(text(renderToStaticMarkup(<PpeRegisterReconciliation {...props} />))).toContain('Left to explain 0');
    const stage = text(renderToStaticMarkup(<PpeReconStage {...props} />));
    expect(stage).toContain('Register to the trial balance');
    expect(stage).toContain('Reconcile property, plant and equipment and review the movements');
    const unconfirmed = { ...props, paper: { ...ppePaper, recon: { ...ppePaper.recon, leadSheetTotal: '9OO' } } };
    const held = text(renderToStaticMarkup(<PpeReconStage {...unconfirmed} />));
    expect(held).toContain('Confirm the saved carrying amount on the lead before reviewing the population reconciliation.');
    expect(held).not.toContain('Reconcile property, plant and equipment');
    expect(held).toContain('Left to explain Check amounts');
    const register = text(renderToStaticMarkup(<PpeRegisterPage {...props} files={files} />));
    expect(register).toContain('0 of 1 procedures concluded');
    expect(register).toContain('Fully depreciated assets');
    expect(register).toContain('Download template');
    expect(register).not.toContain('Export this list');
  });
});
