import { describe, expect, it } from 'vitest';
import type { Engagement } from '../paper/engagement';
import { emptyPaper, line, tbLine } from '../paper/paperFixture.test-support';
import { freshPpeWork } from '../paper/ppe';
import type { Paper } from '../paper/records';
import type { PaperRecoveryStatus } from '../paper/recovery';
import {
  createEngagementAndPaper,
  draftEngagement,
  longDate,
  materialityRefusal,
  missingHint,
  needsYearEndCheck,
  openEngagement,
  openingFailureLine,
  pickedUpNote,
  plannerWaitingNotice,
  readMateriality,
  yearEndCheckText,
  type CreationInput,
  type OpeningApi,
  type SampleAdoption,
} from './opening';

const engagement: Engagement = {
  clientName: 'Acme',
  yearEnd: '2025-02-28',
  framework: 'ifrsForSmes',
  accountingSystem: 'other',
  materiality: { overall: '1000', performance: '750', clearlyTrivial: '50', workingPaperRef: '10.60' },
  preparer: { initials: 'AB', fullName: 'A B' },
  preparedOn: '2025-03-01',
  revision: 0,
};

const status: PaperRecoveryStatus = { folder: '/root/engagements/Acme-2025-02-28', paperFile: 'revenue.json', damagedFile: 'revenue.json.corrupt', backup: null };

function handoff(extra: Partial<SampleAdoption> = {}): SampleAdoption {
  return {
    clientName: 'Acme',
    yearEnd: '2025-02-28',
    overallMateriality: '2000',
    performanceMateriality: '1500',
    credits: [line('h1', { reference: 'INV-9', amount: '900' })],
    debits: [],
    trialBalance: [],
    accountEvidence: null,
    plannerReconciliation: [],
    sampleProvenance: [],
    existingEngagement: null,
    receipt: { sample: { fileName: 'sample.xlsx', rows: 1 }, journals: null, trialBalance: { fileName: 'tb.xlsx', rows: 2 }, takenAt: '2025-03-02' },
    ppe: null,
    ...extra,
  };
}

/** A gateway over one engagement: the answers the test names, and every call made. */
function fakeApi(answers: { loaded?: Paper | null; loadError?: unknown; handoff?: SampleAdoption | null; openError?: unknown }) {
  const calls: { name: string; args: unknown[] }[] = [];
  const record = (name: string, args: unknown[]) => calls.push({ name, args });
  const api: OpeningApi = {
    openEngagementByClient: async (...args) => {
      record('open_engagement_by_client', args);
      if (answers.openError) throw answers.openError;
      return engagement;
    },
    loadPaper: async (...args) => {
      record('load_paper', args);
      if (answers.loadError) throw answers.loadError;
      return answers.loaded ?? null;
    },
    newPaper: async (...args) => {
      record('new_paper', args);
      return emptyPaper();
    },
    paperRecoveryStatus: async (...args) => {
      record('paper_recovery_status', args);
      return status;
    },
    adoptAuditSampleIfPresent: async (...args) => {
      record('adopt_audit_sample_if_present', args);
      return answers.handoff ?? null;
    },
    savePaper: async (...args) => {
      record('save_paper', args);
      return { ...(args[2] as Paper), revision: (args[2] as Paper).revision + 1 };
    },
  };
  return { api, calls, names: () => calls.map((c) => c.name) };
}

describe('the chooser checks', () => {
  it('reads the three materiality amounts as stored texts, and refuses the rest', () => {
    const cases: { typed: [string, string, string]; stored: [string, string, string] | null }[] = [
      { typed: ['R 1 250 000.50', '900', ''], stored: ['1250000.50', '900', '0'] },
      { typed: ['r1,250,000', '1 000.5', '25'], stored: ['1250000', '1000.5', '25'] },
      { typed: ['1,25', '900', ''], stored: null },
      { typed: ['1000', '', ''], stored: null },
      { typed: ['1000', '-5', ''], stored: null },
      { typed: ['1 250,000', '900', ''], stored: null },
      { typed: ['1000', '900', '1.234'], stored: null },
    ];
    for (const c of cases) {
      const [overall, performance, clearlyTrivial] = c.typed;
      const read = readMateriality({ overall, performance, clearlyTrivial });
      expect(read && [read.overall, read.performance, read.clearlyTrivial], c.typed.join(' | ')).toEqual(c.stored);
    }
  });

  it('asks for a missing client or year end, and checks a year end that is not a month end', () => {
    expect(missingHint('  ', '')).toBe('Add a client name and a year end to continue.');
    expect(missingHint('Acme', '')).toBe('Add a year end to continue.');
    expect(missingHint('', '2024-02-29')).toBe('Add a client name to continue.');
    expect(missingHint('Acme', '2024-02-29')).toBeNull();
    const checks: [string, boolean][] = [
      ['2024-02-15', true],
      ['2024-02-29', false],
      ['2023-02-28', false],
      ['2024-02-28', true],
      ['2100-02-28', false],
      ['2000-02-28', true],
      ['2023-02-29', false],
      ['2025-13-01', false],
      ['15/02/2024', false],
    ];
    for (const [yearEnd, needed] of checks) expect(needsYearEndCheck(yearEnd), yearEnd).toBe(needed);
    expect(longDate('2024-03-15')).toBe('15 March 2024');
    expect(yearEndCheckText('2024-02-15')).toBe(
      "15 February 2024 is not a month-end date. This may be correct, but it is unusual. Confirm that it is the entity's actual financial year-end before continuing.",
    );
  });

  it('builds the engagement after the check: confirmed with its note, not needed at a month end, stale when the date changed', () => {
    const input = (extra: Partial<CreationInput>): CreationInput => ({
      clientName: '  Acme  ',
      yearEnd: '2024-02-15',
      framework: 'ifrs',
      materiality: { overall: 'R 1 250 000.50', performance: '900', clearlyTrivial: '' },
      preparer: { initials: ' AB ', fullName: ' Ann Bee ' },
      confirmed: null,
      handoff: null,
      ...extra,
    });
    expect(draftEngagement(input({}), '2026-12-29')).toEqual({ kind: 'checkYearEnd', yearEnd: '2024-02-15' });
    const confirmed = draftEngagement(input({ confirmed: { yearEnd: '2024-02-15', note: '  Trust deed year end  ' } }), '2026-12-29');
    expect(confirmed).toEqual({
      kind: 'engagement',
      engagement: {
        clientName: 'Acme',
        yearEnd: '2024-02-15',
        framework: 'ifrs',
        accountingSystem: 'other',
        materiality: { overall: '1250000.50', performance: '900', clearlyTrivial: '0', workingPaperRef: '10.60' },
        preparer: { initials: 'AB', fullName: 'Ann Bee' },
        preparedOn: '2026-12-29',
        revision: 0,
        yearEndConfirmation: { confirmedNonMonthEnd: true, note: 'Trust deed year end' },
      },
    });
    const monthEnd = draftEngagement(input({ yearEnd: '2024-02-29' }), '2026-12-29');
    expect(monthEnd.kind === 'engagement' && monthEnd.engagement.yearEndConfirmation).toBeUndefined();
    // A confirmation given for another date does not carry over.
    expect(draftEngagement(input({ yearEnd: '2024-02-16', confirmed: { yearEnd: '2024-02-15', note: '' } }), 'x').kind).toBe('checkYearEnd');
    expect(draftEngagement(input({ materiality: { overall: '1,25', performance: '900', clearlyTrivial: '' } }), 'x')).toEqual({
      kind: 'refused',
      message: materialityRefusal,
    });
    // A hand-off brings its own client, year end and materiality; one with an engagement on disk needs no check.
    const fromSample = draftEngagement(input({ materiality: { overall: '', performance: '', clearlyTrivial: '' }, handoff: handoff({ yearEnd: '2024-02-15', existingEngagement: engagement }) }), 'x');
    expect(fromSample.kind === 'engagement' && fromSample.engagement.materiality).toEqual({
      overall: '2000',
      performance: '1500',
      clearlyTrivial: '0',
      workingPaperRef: '10.60',
    });
  });

  it('writes the failure line and the picked-up note', () => {
    expect(openingFailureLine('Opening saved paper', 1234, 'The working paper file could not be opened.')).toBe(
      'Opening saved paper failed after 1.2 s. The working paper file could not be opened. Existing saved work has been retained. Retry opening this paper.',
    );
    expect(openingFailureLine('Opening engagement', 50, undefined)).toBe(
      'Opening engagement failed after 0.1 s. That engagement could not be opened. Existing saved work has been retained. Retry opening this paper.',
    );
    const receipt = { sample: { fileName: 's.xlsx', rows: 12 }, journals: { fileName: 'j.csv', rows: 1 }, trialBalance: { fileName: 'tb.xlsx', rows: 1 }, takenAt: '2025-03-02' };
    expect(pickedUpNote(receipt)).toBe(
      'Picked up 12 sample rows from s.xlsx, 1 journal from j.csv and 1 trial balance line from tb.xlsx when this paper was opened on 2 March 2025.',
    );
    expect(pickedUpNote({ ...receipt, journals: null, trialBalance: null, takenAt: '2025-03-02T12:05:09Z' }, 'UTC')).toBe(
      'Picked up 12 sample rows from s.xlsx when this paper was opened on 2 March 2025 at 12:05 UTC.',
    );
    expect(pickedUpNote({ ...receipt, sample: { fileName: 's.xlsx', rows: 1 }, journals: null, trialBalance: null, takenAt: '' })).toBe(
      'Picked up 1 sample row from s.xlsx when this paper was opened.',
    );
    expect(pickedUpNote({ sample: null, journals: null, trialBalance: null, takenAt: '2025-03-02' })).toBeNull();
  });
});

describe('opening an engagement', () => {
  it('sends an unreadable paper to recovery, and a paper with invalid saved differences to the repair variant', async () => {
    const unreadable = fakeApi({ loadError: { code: 'PAPER_UNREADABLE', message: 'No.' } });
    const outcome = await openEngagement(unreadable.api, ' Acme ', '2025-02-28');
    expect(outcome).toEqual({ kind: 'recovery', engagement, status, paper: null });
    expect(unreadable.names()).toEqual(['open_engagement_by_client', 'load_paper', 'paper_recovery_status']);
    expect(unreadable.calls[0]!.args).toEqual(['Acme', '2025-02-28']);

    const bad = emptyPaper({ revision: 4, credits: [line('c1', { difference: '12,5' })] });
    const repair = fakeApi({ loaded: bad });
    expect(await openEngagement(repair.api, 'Acme', '2025-02-28')).toEqual({ kind: 'recovery', engagement, status, paper: bad });
    expect(repair.names()).not.toContain('save_paper');

    const other = fakeApi({ loadError: { code: 'PAPER_READ_FAILED', message: 'busy' } });
    await expect(openEngagement(other.api, 'Acme', '2025-02-28')).rejects.toEqual({ code: 'PAPER_READ_FAILED', message: 'busy' });
  });

  it('names each stage as it starts', async () => {
    const stages: string[] = [];
    await openEngagement(fakeApi({}).api, 'Acme', '2025-02-28', (s) => stages.push(s));
    expect(stages).toEqual(['Opening engagement', 'Opening saved paper', 'Checking saved sample and source evidence', 'Saving adopted paper']);
  });

  it('takes, flags or merges a waiting sample by the three hand-off cases, and saves only when something changed', async () => {
    const worked = emptyPaper({
      revision: 3,
      sampledThroughPlanner: true,
      sampleProvenance: [],
      plannerReconciliation: [],
      credits: [line('old', { reference: 'INV-1', amount: '5' })],
    });
    const cases: {
      label: string;
      loaded: Paper | null;
      handoff: SampleAdoption | null;
      saved: boolean;
      check: (paper: Paper) => void;
      receipt: unknown;
    }[] = [
      {
        label: 'a new paper is saved even with no hand-off',
        loaded: null,
        handoff: null,
        saved: true,
        check: (p) => expect(p.revision).toBe(1),
        receipt: null,
      },
      {
        label: 'a paper with no samples takes the hand-off lines',
        loaded: emptyPaper({ revision: 2 }),
        handoff: handoff({ trialBalance: [tbLine('4000', '-900')] }),
        saved: true,
        check: (p) => {
          expect(p.credits.map((l) => l.id)).toEqual(['h1']);
          expect(p.sampledThroughPlanner).toBe(true);
          expect(p.trialBalance.map((l) => l.accountCode)).toEqual(['4000']);
        },
        receipt: { sample: { fileName: 'sample.xlsx', rows: 1 }, journals: null, trialBalance: { fileName: 'tb.xlsx', rows: 2 }, takenAt: '2025-03-02' },
      },
      {
        label: 'a PPE plan places the lines on the PPE paper and is ignored on another',
        loaded: emptyPaper({ revision: 2, ppe: freshPpeWork() }),
        handoff: handoff({ ppe: { treatment: 'include-accumulated-depreciation', accounts: [{ accountCode: '4000', accountName: 'Dep', netMovement: '-900', role: 'accumulated-depreciation' }] } }),
        saved: true,
        check: (p) => expect([p.credits, p.ppe!.depreciationLines.map((l) => l.id)]).toEqual([[], ['h1']]),
        receipt: { sample: { fileName: 'sample.xlsx', rows: 1 }, journals: null, trialBalance: null, takenAt: '2025-03-02' },
      },
      {
        label: 'a PPE plan on a paper without a PPE block adds none',
        loaded: emptyPaper({ revision: 2 }),
        handoff: handoff({ ppe: { treatment: 'include-accumulated-depreciation', accounts: [{ accountCode: '4000', accountName: 'Dep', netMovement: '-900', role: 'accumulated-depreciation' }] } }),
        saved: true,
        check: (p) => expect([p.credits.map((l) => l.id), p.ppe]).toEqual([['h1'], undefined]),
        receipt: { sample: { fileName: 'sample.xlsx', rows: 1 }, journals: null, trialBalance: null, takenAt: '2025-03-02' },
      },
      {
        label: 'a paper holding another sample keeps its work and is flagged',
        loaded: worked,
        handoff: handoff(),
        saved: true,
        check: (p) => {
          expect(p.credits.map((l) => l.id)).toEqual(['old']);
          expect(p.plannerReplacementPending).toBe(true);
          expect(p.plannerUpdateNotice).toBe(plannerWaitingNotice);
        },
        receipt: null,
      },
      {
        label: 'a paper holding the same sample is kept as loaded',
        loaded: worked,
        handoff: handoff({ credits: worked.credits }),
        saved: false,
        check: (p) => expect([p.revision, p.credits, p.plannerReplacementPending]).toEqual([3, worked.credits, false]),
        receipt: null,
      },
    ];
    for (const c of cases) {
      const fake = fakeApi({ loaded: c.loaded, handoff: c.handoff });
      const outcome = await openEngagement(fake.api, 'Acme', '2025-02-28');
      expect(outcome.kind, c.label).toBe('opened');
      if (outcome.kind !== 'opened') continue;
      expect(fake.names().includes('save_paper'), c.label).toBe(c.saved);
      c.check(outcome.paper);
      expect(outcome.receipt, c.label).toEqual(c.receipt);
    }
  });
});

describe('a hand-off naming an unsupported expense template', () => {
  const grouped = (templateId: string) =>
    handoff({
      credits: [],
      debits: [line('d1', { amount: '100', reference: 'R1' })],
      expenseGroups: [
        {
          groupId: 'g1', name: 'Yachts', accountCodes: ['6000'], procedureTemplate: { templateId, templateVersion: 1 },
          handoff: { credits: [], debits: [line('d1', { amount: '100', reference: 'R1' })] },
        },
      ],
    });
  const refusal = { code: 'EXPENSE_GROUPS_INVALID', message: 'Choose a supported expense template.' };

  it('stops the opening before anything is saved, and opens with a supported one', async () => {
    const loaded = emptyPaper({ revision: 2 });
    const refused = fakeApi({ loaded, handoff: grouped('yachts') });
    await expect(openEngagement(refused.api, 'Acme', '2025-02-28')).rejects.toEqual(refusal);
    expect(refused.names()).toEqual(['open_engagement_by_client', 'load_paper', 'adopt_audit_sample_if_present']);
    const taken = fakeApi({ loaded, handoff: grouped('legal') });
    const outcome = await openEngagement(taken.api, 'Acme', '2025-02-28');
    expect(outcome.kind === 'opened' && outcome.paper.expenseGroups!.map((g) => [g.groupId, g.paper.expenseProgram?.templateId])).toEqual([['g1', 'legal']]);
  });

  it('creates nothing from a picked one', async () => {
    const calls: string[] = [];
    const api = {
      savePreparer: async () => void calls.push('save_preparer'),
      createEngagement: async (e: unknown) => (calls.push('create_engagement'), e),
      newPaper: async () => (calls.push('new_paper'), emptyPaper()),
      savePaper: async (_c: string, _y: string, p: unknown) => (calls.push('save_paper'), p),
    };
    await expect(createEngagementAndPaper(api, engagement, grouped('yachts'))).rejects.toEqual(refusal);
    expect(calls).toEqual([]);
  });
});

describe('creating an engagement', () => {
  it('stores the preparer, the engagement and a first paper with the picked sample merged', async () => {
    const calls: string[] = [];
    const saved: Paper[] = [];
    const api = {
      savePreparer: async () => void calls.push('save_preparer'),
      createEngagement: async (e: unknown) => (calls.push('create_engagement'), e),
      newPaper: async () => (calls.push('new_paper'), emptyPaper()),
      savePaper: async (_c: string, _y: string, p: unknown) => (calls.push('save_paper'), saved.push(p as Paper), { ...(p as Paper), revision: 1 }),
    };
    const byHand = await createEngagementAndPaper(api, engagement, null);
    expect(calls).toEqual(['save_preparer', 'create_engagement', 'new_paper', 'save_paper']);
    expect(byHand.paper.sampledThroughPlanner).toBe(false);
    calls.length = 0;
    const picked = await createEngagementAndPaper(api, engagement, handoff({ existingEngagement: engagement }));
    // The engagement on disk is used as it stands.
    expect(calls).toEqual(['save_preparer', 'new_paper', 'save_paper']);
    expect(saved[1]!.sampledThroughPlanner).toBe(true);
    expect(saved[1]!.credits.map((l) => l.id)).toEqual(['h1']);
    expect(picked.receipt?.sample).toEqual({ fileName: 'sample.xlsx', rows: 1 });
  });
});
