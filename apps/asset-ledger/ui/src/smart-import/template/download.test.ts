import { describe, expect, it } from 'vitest';
import { unzipSync } from 'fflate';
import { context, gateRow } from '../gate.fixtures';
import { workbookKeyOf, type DecisionMemoryEntry } from '../memory/entry';
import { recallDecisions, rememberDecisions, type MemoryStore } from '../memory/store';
import { cleanTemplateFileName, downloadCleanTemplate, downloadDialogTitle, type DownloadSteps } from './download';

describe('the proposed file name', () => {
  it.each([
    ['register.XLSX', 'register_ledvik_clean_template.xlsx'],
    ['register.xls', 'register_ledvik_clean_template.xlsx'],
    ['Fixed assets.xlsm', 'Fixed assets_ledvik_clean_template.xlsx'],
    ['register.csv', 'register.csv_ledvik_clean_template.xlsx'],
    ['', 'ledvik_clean_import_template.xlsx'],
    [undefined, 'ledvik_clean_import_template.xlsx'],
  ])('%s proposes %s', (source, name) => {
    expect(cleanTemplateFileName(source)).toBe(name);
  });
});

function memory(): MemoryStore & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return { map, read: (k) => map.get(k) ?? null, write: (k, t) => void map.set(k, t), remove: (k) => void map.delete(k), keys: () => [...map.keys()] };
}

const entry: DecisionMemoryEntry = {
  version: 1, workbookKey: workbookKeyOf('register.XLSX', ['Vehicles']), savedAt: '2026-06-01T10:00:00.000Z', sourceWorkbook: 'register.XLSX', sheetNames: ['Vehicles'],
  excludedSheets: [], sheetClassDecisions: [], sourceClassDecisions: [], depreciationTreatmentOverrides: [], depreciationCompletionDecisions: [], financialBasisDecisions: [], sheetMappingOverrides: [],
};

function steps(store: MemoryStore, path: string | null, writes: { path: string; bytes: Uint8Array }[], marks: boolean[], fail = false): DownloadSteps {
  const row = gateRow('r1', { reviewedForExport: true }, { description: 'Toyota Hilux', cost: 1000, accDepreciationAtTakeOn: 100, usefulLife: 5, residualValue: 0 });
  return {
    rows: [row],
    options: { context: context(), confirmedTakeOnDate: '2024-02-29', sourceWorkbook: 'register.XLSX' },
    remember: () => rememberDecisions(store, entry),
    target: {
      choosePath: async (name, title) => {
        expect([name, title]).toEqual(['register_ledvik_clean_template.xlsx', downloadDialogTitle]);
        return path;
      },
      write: async (p, bytes) => {
        if (fail) throw new Error('Ledvik could not write the file.');
        writes.push({ path: p, bytes });
      },
    },
    setPreparing: (b) => marks.push(b),
  };
}

describe('downloading the clean template', () => {
  it('writes nothing on a cancelled dialog, keeps the memory entry and clears the preparing mark', async () => {
    const store = memory();
    const writes: { path: string; bytes: Uint8Array }[] = [];
    const marks: boolean[] = [];
    expect(await downloadCleanTemplate(steps(store, null, writes, marks))).toEqual({ saved: false });
    expect(writes).toEqual([]);
    expect(marks).toEqual([true, false]);
    expect(recallDecisions(store, entry.workbookKey)).toEqual(entry);
  });

  it('writes the workbook to the chosen path', async () => {
    const writes: { path: string; bytes: Uint8Array }[] = [];
    const marks: boolean[] = [];
    expect(await downloadCleanTemplate(steps(memory(), 'C:\\out\\clean.xlsx', writes, marks))).toEqual({ saved: true, path: 'C:\\out\\clean.xlsx', exportedRowCount: 1 });
    expect(writes.map((w) => w.path)).toEqual(['C:\\out\\clean.xlsx']);
    expect(Object.keys(unzipSync(writes[0]!.bytes))).toContain('xl/workbook.xml');
    expect(marks).toEqual([true, false]);
  });

  it('clears the preparing mark when the write fails, and passes the failure on', async () => {
    const marks: boolean[] = [];
    await expect(downloadCleanTemplate(steps(memory(), 'C:\\out\\clean.xlsx', [], marks, true))).rejects.toThrow('Ledvik could not write the file.');
    expect(marks).toEqual([true, false]);
  });
});
