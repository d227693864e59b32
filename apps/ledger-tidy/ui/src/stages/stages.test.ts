import { describe, expect, it } from 'vitest';
import type { CleaningSession, LayoutMapping, LayoutReading, OpenedWorkbook } from '../records';
import { continuedWork, lastWorkbookName, sessionBelongsToLaunch, sessionOf } from './session';
import { stageAccess, type Stage, type StageInputs } from './stages';

const mapping: LayoutMapping = {
  sheetName: 'GL',
  headerRow: 1,
  kind: 'flat',
  columns: [{ column: 0, role: 'date' }],
  dateOrder: 'source',
  wraps: false,
  yearEnd: '2025-02-28',
  clientName: 'Acme',
};

const opened: OpenedWorkbook = {
  path: '/data/gl.xlsx',
  fileName: 'gl.xlsx',
  sheetNames: ['GL'],
  sheetCandidates: [],
  sourceFingerprint: 'f1',
  sourceDigest: 'd1',
  preview: { name: 'GL', columnCount: 0, rows: [] },
  mapping,
};
const legacy: OpenedWorkbook = {
  ...opened,
  legacyInspection: { physicalRows: 3, physicalColumns: 2, explicitCells: 6, question: 'q' },
};

const reading = (stillNeeded: string[] = []): LayoutReading => ({
  summary: {
    accounts: 1,
    transactions: 1,
    debitTotal: '1',
    creditTotal: '1',
    balanced: true,
    accountsReconciled: 0,
    accountsDiverged: 0,
    discarded: {},
    discardedTotal: 0,
    blocked: 0,
  },
  stillNeeded,
  sampleKeeps: [],
  keepsForReview: [],
  blocked: [],
});

describe('stage access', () => {
  const base: StageInputs = { opened: null, mapping: null, applied: null, populationConfirmed: false, busy: false };
  it('reaches each stage or gives the first matching reason', () => {
    const cases: Array<[string, StageInputs, Record<Stage, string | true | null>]> = [
      ['nothing open', base, { open: true, layout: 'Open a workbook first', review: 'Open a workbook first', export: 'Open a workbook first' }],
      [
        'legacy inspection',
        { ...base, opened: legacy, mapping, applied: reading() },
        { open: true, layout: true, review: 'Legacy source inspection only', export: 'Legacy source inspection only' },
      ],
      [
        'layout not applied',
        { ...base, opened, mapping },
        { open: true, layout: true, review: 'Confirm the layout first', export: 'Confirm the layout first' },
      ],
      [
        'reading unresolved',
        { ...base, opened, mapping, applied: reading(['Year end']), populationConfirmed: true },
        { open: true, layout: true, review: true, export: 'Resolve the reading in Layout first' },
      ],
      [
        'not confirmed',
        { ...base, opened, mapping, applied: reading() },
        { open: true, layout: true, review: true, export: 'Confirm the population first' },
      ],
      [
        'confirmed',
        { ...base, opened, mapping, applied: reading(), populationConfirmed: true },
        { open: true, layout: true, review: true, export: true },
      ],
      [
        'busy: export is plain text',
        { ...base, opened, mapping, applied: reading(), populationConfirmed: true, busy: true },
        { open: true, layout: true, review: true, export: null },
      ],
    ];
    for (const [label, inputs, expected] of cases) {
      for (const stage of Object.keys(expected) as Stage[]) {
        const access = stageAccess(stage, inputs);
        const want = expected[stage];
        expect(access, `${label}: ${stage}`).toEqual(
          want === true ? { reachable: true, reason: null } : { reachable: false, reason: want },
        );
      }
    }
  });
});

describe('session', () => {
  const session: CleaningSession = {
    sourcePath: 'C:\\clients\\acme\\gl.xlsx',
    sourceFingerprint: 'f1',
    sourceDigest: 'd1',
    mapping,
    fateOverrides: [{ originalRowNumber: 7, fate: 'keep' }],
    populationConfirmed: true,
  };

  it('belongs to the launch client only when both launch values match, or one is unknown', () => {
    const cases: Array<[string | null, string | null, boolean]> = [
      ['Acme', '2025-02-28', true],
      ['acme', '2025-02-28', false],
      ['Acme', '2024-02-29', false],
      [null, '2024-02-29', true],
      ['Other', null, true],
    ];
    for (const [clientName, yearEnd, belongs] of cases) {
      expect(sessionBelongsToLaunch(session, { clientName, yearEnd }), `${clientName} ${yearEnd}`).toBe(belongs);
    }
  });

  it('restores the row decisions only for an unchanged source that is not a legacy inspection, and says when it was reviewed', () => {
    const launch = { clientName: null, yearEnd: null };
    const restored = { mapping, fateOverrides: session.fateOverrides, populationConfirmed: true, reviewed: true };
    const dropped = { mapping, fateOverrides: [], populationConfirmed: false, reviewed: false };
    // Nothing chosen on Review and nothing confirmed: the user may not have left Layout.
    expect(continuedWork(opened, { ...session, fateOverrides: [], populationConfirmed: false }, launch)).toMatchObject({ reviewed: false });
    expect(continuedWork(opened, { ...session, fateOverrides: [] }, launch)).toMatchObject({ reviewed: true });
    expect(continuedWork(opened, session, launch)).toEqual(restored);
    expect(continuedWork({ ...opened, sourceDigest: 'd2' }, session, launch)).toEqual(dropped);
    expect(continuedWork({ ...opened, sourceFingerprint: 'f2' }, session, launch)).toEqual(dropped);
    expect(continuedWork({ ...opened, sourceDigest: null }, { ...session, sourceDigest: null }, launch)).toEqual(dropped);
    const proposal = { ...mapping, sheetName: 'Legacy worksheet', clientName: '', yearEnd: '' };
    expect(continuedWork({ ...legacy, mapping: proposal }, session, { clientName: 'Beta', yearEnd: null })).toEqual({
      mapping: { ...proposal, clientName: 'Beta', yearEnd: '2025-02-28' },
      fateOverrides: [],
      populationConfirmed: false,
      reviewed: false,
    });
  });

  it('saves no row decisions or confirmation for a legacy inspection, and confirmation only with a reading', () => {
    const overrides = [{ originalRowNumber: 3, fate: 'keep' as const }];
    expect(sessionOf(legacy, mapping, overrides, true, reading())).toMatchObject({ fateOverrides: [], populationConfirmed: false });
    expect(sessionOf(opened, mapping, overrides, true, null)).toMatchObject({ fateOverrides: overrides, populationConfirmed: false });
    expect(sessionOf(opened, mapping, overrides, true, reading())).toEqual({
      sourcePath: '/data/gl.xlsx',
      sourceFingerprint: 'f1',
      sourceDigest: 'd1',
      mapping,
      fateOverrides: overrides,
      populationConfirmed: true,
    });
  });

  it('names the last workbook from the opened one, else the session path', () => {
    expect(lastWorkbookName(opened, session)).toBe('gl.xlsx');
    expect(lastWorkbookName(null, session)).toBe('gl.xlsx');
    expect(lastWorkbookName(null, { ...session, sourcePath: '/home/a/ledger 2025.csv' })).toBe('ledger 2025.csv');
    expect(lastWorkbookName(null, null)).toBeNull();
  });
});
