import { describe, expect, it } from 'vitest';
import { source } from '../comparison/testSources';
import { newProcedurePaper } from '../procedures/procedures';
import type { SetupPaper } from '../records';
import { exportExactComparison, exportWorkingPaper, PAGE_CHANGES_UNSAVED, PROCEDURE_SAVE_FAILED, type ExactExportPage, type ExportPage } from './exportFlow';
import type { OpeningExportService } from './exportService';
import { retainedZeroSource } from './testPapers';

const procedure = newProcedurePaper('recurring', 'audited');
const paper = (change: Partial<SetupPaper> = {}): SetupPaper => ({
  schemaVersion: 3,
  revision: 2,
  clientName: 'Acme: Co',
  yearEnd: '2025-02-28',
  priorClosingDate: '2024-02-29',
  engagementType: 'recurring',
  priorAuditStatus: 'audited',
  priorSource: { ...source('p', [['1000', 'Bank', '10']]), basename: 'p.xlsx' },
  clientSource: null,
  procedure,
  ...change,
});

function world(held: { paper: SetupPaper | null; dirty: boolean }, saves: (p: SetupPaper | null) => { paper: SetupPaper | null; dirty: boolean } | null = () => null) {
  const calls: unknown[][] = [];
  let state = held;
  const page: ExportPage = {
    context: { root: '/r', clientName: 'Acme: Co', yearEnd: '2025-02-28' },
    current: () => state,
    saveProcedure: async () => {
      const next = saves(state.paper);
      if (next) state = next;
      return next !== null;
    },
  };
  const exporter: OpeningExportService = {
    available: true,
    saveXlsx: async (...args) => {
      calls.push(args);
      return '/out/a.xlsx';
    },
  };
  return { page, exporter, calls };
}

describe('exportWorkingPaper', () => {
  it('exports an unchanged saved procedure under the stored revision with the offered name', async () => {
    const { page, exporter, calls } = world({ paper: paper(), dirty: false });
    await expect(exportWorkingPaper(page, exporter, procedure)).resolves.toBe('/out/a.xlsx');
    expect(calls).toHaveLength(1);
    const [context, revision, bytes, name] = calls[0]!;
    expect(context).toEqual(page.context);
    expect(revision).toBe(2);
    expect([...(bytes as Uint8Array).subarray(0, 4)]).toEqual([0x50, 0x4b, 0x03, 0x04]);
    expect(name).toBe('Acme_ Co 2025-02-28 Opening Balance.xlsx');
  });

  it('saves a changed procedure first and exports the saved reply', async () => {
    const changed = { ...procedure, conclusion: { ...procedure.conclusion, text: 'Agreed.' } };
    const { page, exporter, calls } = world({ paper: paper(), dirty: false }, (p) => ({ paper: { ...p, procedure: changed, revision: 3 }, dirty: false }));
    await exportWorkingPaper(page, exporter, changed);
    expect(calls[0]![1]).toBe(3);
  });

  it.each([
    ['a never-saved paper', { paper: paper({ revision: 0 }), dirty: false }, 'EXPORT_SAVED_REVISION_REQUIRED'],
    ['unsaved changes elsewhere on the page', { paper: paper(), dirty: true }, PAGE_CHANGES_UNSAVED],
    ['no paper', { paper: null, dirty: false }, 'Open the desktop app to export this working paper.'],
  ])('stops before any command for %s', async (_name, held, message) => {
    const { page, exporter, calls } = world(held);
    await expect(exportWorkingPaper(page, exporter, procedure)).rejects.toThrow(message);
    expect(calls).toEqual([]);
  });

  it('exports a paper with unclassified zero rows, and writes nothing once their evidence no longer holds', async () => {
    const retained = (await retainedZeroSource()) as unknown as SetupPaper['priorSource'];
    const good = world({ paper: paper({ priorClosingDate: '2023-02-28', priorSource: retained }), dirty: false });
    await expect(exportWorkingPaper(good.page, good.exporter, procedure)).resolves.toBe('/out/a.xlsx');
    expect(good.calls).toHaveLength(1);

    const spoiled = { ...(retained as object), casewarePrecisionContext: null } as unknown as SetupPaper['priorSource'];
    const bad = world({ paper: paper({ priorClosingDate: '2023-02-28', priorSource: spoiled }), dirty: false });
    await expect(exportWorkingPaper(bad.page, bad.exporter, procedure)).rejects.toThrow('RETAINED_ZERO_EVIDENCE_INVALID');
    expect(bad.calls).toEqual([]);
  });

  it('stops when the procedure save fails', async () => {
    const { page, exporter, calls } = world({ paper: paper({ procedure: null }), dirty: false });
    await expect(exportWorkingPaper(page, exporter, procedure)).rejects.toThrow(PROCEDURE_SAVE_FAILED);
    expect(calls).toEqual([]);
  });
});

describe('exportExactComparison', () => {
  const exact = (held: { paper: SetupPaper | null; dirty: boolean }, saved: boolean, available = true) => {
    const calls: unknown[][] = [];
    const page: ExactExportPage = {
      context: { root: '/r', clientName: 'Acme', yearEnd: '2025-02-28' },
      current: () => (saved && held.paper ? { paper: { ...held.paper, revision: 9 }, dirty: false } : held),
      save: async () => saved,
    };
    const exporter: OpeningExportService = {
      available,
      saveXlsx: async (...args) => {
        calls.push(args);
        return '/out/exact.xlsx';
      },
    };
    return { run: () => exportExactComparison(page, exporter), calls };
  };

  it('exports the saved paper under its new revision', async () => {
    const { run, calls } = exact({ paper: paper(), dirty: true }, true);
    await expect(run()).resolves.toBe('/out/exact.xlsx');
    expect(calls[0]![1]).toBe(9);
  });

  it.each([
    ['a failed save', { paper: paper(), dirty: false }, true, false],
    ['no paper', { paper: null, dirty: false }, true, true],
    ['outside the desktop app', { paper: paper(), dirty: false }, false, true],
  ])('does nothing after %s', async (_name, held, available, saved) => {
    const { run, calls } = exact(held, saved, available);
    await expect(run()).resolves.toBeUndefined();
    expect(calls).toEqual([]);
  });
});
