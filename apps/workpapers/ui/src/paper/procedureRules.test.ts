import { describe, expect, it } from 'vitest';

import {
  applyExpenseTemplate,
  applyProcedurePlan,
  basisLabel,
  donationsProcedureId,
  editionChoices,
  expenseProgrammeSummary,
  libraryLabel,
  pendingNotice,
  procedureStatus,
  defaultPeriodStart,
  publisherLabel,
  type ExpenseTemplate,
} from './procedureRules';
import type { CatalogueProcedure, Paper, PaperProcedure, ProcedureBasis, SampleTransaction } from './records';

const procedure = (id: string, extra: Partial<PaperProcedure> = {}): PaperProcedure => ({
  id, number: id, wording: `Do ${id}`, source: 'ISA 500', destination: 'debits', answerMode: 'checkbox',
  applicable: true, custom: false, completeness: false, response: '', naReason: '', ticked: false, ...extra,
});
const catalogue = (id: string): CatalogueProcedure => ({
  id, number: id, wording: `Do ${id}`, source: 'ISA 500', destination: 'debits', answerMode: 'perTransaction',
  defaultApplicable: true, completeness: false,
});
const line = (id: string, reference: string, ticks: string[]): SampleTransaction => ({
  id, side: 'debit', material: false, date: '2025-01-01', entryType: 'random', description: '', reference,
  amount: '1', account: '6000', ticks, noteRef: '', difference: '',
});
const basis = (extra: Partial<ProcedureBasis> = {}): ProcedureBasis => ({
  framework: 'ifrsForSmes', yearEnd: '2026-02-28', earlyAdoption: false,
  library: { origin: 'builtIn', sha256: 'ab', title: 'Revenue occurrence work program', schemaVersion: 2, packageVersion: '2026.9.2', installedOn: '' },
  libraryTrust: 'Built into this app', pending: [], history: [], ...extra,
});
const paper = (extra: Partial<Paper> = {}): Paper => ({
  reference: '', title: 'Operating expenses', procedures: [], trialBalance: [], reconReviewRequired: false, reconSource: '',
  ledgerMoved: [], ledgerSource: '', plannerUpdateNotice: '', plannerReplacementPending: false,
  recon: { materialDebits: '0', materialCredits: '0', nonMaterialDebits: '0', nonMaterialCredits: '0', leadSheetTotal: '0', difference: '0', items: [], agrees: true },
  credits: [], debits: [], cutoff: [], notes: [], system: { whoResponsible: '', whatTheySell: '', recognition: '', controls: '' },
  conclusion: '', sampledThroughPlanner: false, movementPercent: '10', movementOfPmPercent: '10', applyIsa240Revised: false,
  revision: 0, ...extra,
});

describe('procedure status', () => {
  it('reads each case', () => {
    const donations = procedure(donationsProcedureId);
    const cases: [PaperProcedure, Paper['expenseProgram'], string, string][] = [
      [donations, undefined, 'Unresolved — deduction unknown', 'Unresolved'],
      [donations, { version: 2, templateId: 'donations', templateVersion: 1, appliedTemplates: [], section18a: 'no', section18aReason: '' }, 'No — deduction not claimed', 'Not required'],
      [donations, { version: 2, templateId: 'donations', templateVersion: 1, appliedTemplates: [], section18a: 'yes', section18aReason: '' }, 'Yes', 'No'],
      [procedure('a', { answerMode: 'perTransaction' }), undefined, 'Yes', 'On each transaction'],
      [procedure('b', { ticked: true }), undefined, 'Yes', 'Yes'],
      [procedure('c', { applicable: false, ticked: true }), undefined, 'No', 'Not applicable'],
    ];
    for (const [p, program, applicability, completion] of cases) {
      const status = procedureStatus(p, { expenseProgram: program });
      expect([status.applicability, status.completion], p.id).toEqual([applicability, completion]);
    }
  });
});

describe('expense templates', () => {
  const templates: ExpenseTemplate[] = [{ id: 'donations', version: 1, procedures: [catalogue('don-1'), catalogue('shared')] }];
  const programme = [catalogue('opex-1'), catalogue('shared')];

  it('adds the programme and the template once; a second application adds nothing', () => {
    const first = applyExpenseTemplate(paper({ procedures: [procedure('opex-1')] }), 'donations', templates, programme);
    if (!first.ok) throw new Error(first.message);
    expect(first.paper.procedures.map((p) => p.id)).toEqual(['opex-1', 'shared', 'don-1']);
    expect(first.paper.procedures[1]).toMatchObject({ applicable: true, custom: false, response: '', naReason: '', ticked: false });
    expect(first.paper.expenseProgram).toEqual({
      version: 2, templateId: 'donations', templateVersion: 1, appliedTemplates: ['donations'], section18a: 'unknown', section18aReason: '',
      additions: [
        { packageId: 'ledvik-operating-expenses-procedures', packageVersion: '2026.10.2', procedureIds: ['shared'] },
        { packageId: 'expense-template-donations', packageVersion: '1', procedureIds: ['don-1'] },
      ],
    });
    const again = applyExpenseTemplate(first.paper, 'donations', templates, programme);
    if (!again.ok) throw new Error(again.message);
    expect(again.paper.procedures).toEqual(first.paper.procedures);
    expect(again.paper.expenseProgram).toEqual(first.paper.expenseProgram);
  });

  it('refuses an unsupported template and leaves the paper', () => {
    expect(applyExpenseTemplate(paper(), 'yachts', templates, programme)).toEqual({ ok: false, message: 'Choose a supported expense template.' });
  });

  it('summarises the programme', () => {
    expect(expenseProgrammeSummary(undefined)).toBe('Legacy Expenses procedures retained; expanded program not yet applied.');
    const applied = applyExpenseTemplate(paper(), 'donations', templates, programme);
    if (!applied.ok) throw new Error(applied.message);
    expect(expenseProgrammeSummary({ ...applied.paper.expenseProgram!, section18a: 'no', section18aReason: 'Not claimed.' })).toBe(
      'Program v2; template donations v1; applied templates: donations. Section 18A deduction: no. Not claimed. ' +
        'Retained procedure basis/history describes pre-addition work. Recorded added wording sources: ' +
        'ledvik-operating-expenses-procedures v2026.10.2 (2 procedures); expense-template-donations v1 (1 procedures). ' +
        'Only recorded additions are listed; earlier unrecorded sources are not inferred. Inactive conditional rows retain ' +
        'historical responses and confirmation evidence; these do not indicate current completion.',
    );
    expect(expenseProgrammeSummary({ version: 2, templateId: 'general', templateVersion: 1, appliedTemplates: [], section18a: 'unknown', section18aReason: '' })).toContain(
      'Recorded added wording sources: Not recorded; no historical provenance inferred.',
    );
  });
});

describe('procedure update plan', () => {
  it('keeps answers of unchanged procedures, retires superseded ones and drops stale ticks', () => {
    const before = paper({
      procedures: [
        procedure('kept', { response: 'Agreed', ticked: true }),
        procedure('changed', { response: 'Old answer' }),
        procedure('gone', { response: 'Done' }),
        procedure('custom-1', { custom: true }),
      ],
      credits: [line('c1', 'INV1', ['changed', 'kept'])],
      debits: [line('d1', '', ['gone'])],
      cutoff: [line('x1', 'CUT', ['gone', 'changed'])],
    });
    const planBasis = basis({ history: [{ on: '2026-03-01', summary: 'a' }, { on: '2026-03-05', summary: 'b' }] });
    const after = applyProcedurePlan(before, {
      procedures: [procedure('changed', { wording: 'New wording' }), procedure('kept'), procedure('new')],
      basis: planBasis,
      staledIds: ['changed'],
      superseded: [procedure('gone')],
      reason: 'Basis changed',
    });
    expect(after.procedures.map((p) => [p.id, p.response])).toEqual([['changed', ''], ['kept', 'Agreed'], ['new', ''], ['custom-1', '']]);
    expect(after.procedures[1]!.ticked).toBe(true);
    expect(after.procedures[0]!.wording).toBe('New wording');
    expect(after.retiredProcedures).toEqual([
      { procedure: procedure('gone', { response: 'Done' }), retiredOn: '2026-03-05', reason: 'Basis changed', tickedOn: ['Debits: d1', 'Cut-off: CUT'] },
    ]);
    expect(after.credits[0]!.ticks).toEqual(['kept']);
    expect(after.cutoff[0]!.ticks).toEqual(['gone']);
    expect(after.procedureBasis).toBe(planBasis);
  });
});

describe('basis labels and dates', () => {
  it('reads the basis, library and pending answers', () => {
    expect(basisLabel(basis())).toBe('IFRS for SMEs, edition not yet confirmed');
    expect(basisLabel(basis({ smeEdition: '2025', earlyAdoption: true }))).toBe('IFRS for SMEs, 2025 edition (applied early)');
    expect(basisLabel(basis({ framework: 'ifrs', presentation: 'ifrs18' }))).toBe('IFRS Accounting Standards');
    expect(libraryLabel(basis().library)).toBe('Revenue occurrence work program 2026.9.2');
    expect(publisherLabel(basis().library)).toBe('Built into this app');
    expect(publisherLabel({ ...basis().library, origin: 'file', declaredPublisher: 'Firm' })).toBe('Firm (not verified)');
    expect(publisherLabel({ ...basis().library, origin: 'file' })).toBe('None declared');
    expect(pendingNotice(basis())).toBeNull();
    expect(pendingNotice(basis({ pending: ['periodStart', 'smeEdition'] }))).toBe(
      'Some framework-specific procedures are not on this paper yet. Answer the date this financial period begins and which IFRS for SMEs edition applies on the Procedures page.',
    );
  });

  it('proposes the period start and the editions it allows', () => {
    const cases: [string, string][] = [
      ['2026-02-28', '2025-03-01'],
      ['2026-06-15', '2025-06-16'],
      ['2025-12-31', '2025-01-01'],
      ['2024-02-29', '2023-03-01'],
      ['2025-06-30', '2024-07-01'],
      ['2025-02-30', ''],
      ['2025-6-30', ''],
      ['x', ''],
    ];
    for (const [yearEnd, start] of cases) expect(defaultPeriodStart(yearEnd), yearEnd).toBe(start);
    expect(editionChoices('2027-01-01').map((c) => c.label)).toEqual(['2025 edition (required for periods beginning on or after 1 January 2027)']);
    expect(editionChoices('2026-12-31').map((c) => [c.edition, c.earlyAdoption, c.label])).toEqual([
      ['2015', false, '2015 edition'],
      ['2025', true, '2025 edition, applied early'],
    ]);
  });
});
