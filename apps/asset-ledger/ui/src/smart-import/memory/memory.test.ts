import { describe, expect, it } from 'vitest';
import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';
import {
  decisionCount,
  memoryEntryOf,
  memoryNotice,
  MEMORY_KEY_PREFIX,
  sameDecisions,
  strictEntry,
  workbookKeyOf,
  type DecisionMemoryEntry,
  type RememberedDecisions,
} from './entry';
import { listMemory, recallDecisions, rememberDecisions, type MemoryStore } from './store';
import {
  applyImport,
  buildExchangeFile,
  importButtonText,
  JOURNAL_KEY,
  MEMORY_MESSAGES,
  planImport,
  readExchangeFile,
  undoLastImport,
  type Choice,
} from './exchange';

function mapStore(failWrite?: (key: string, n: number) => boolean): MemoryStore & { map: Map<string, string> } {
  const map = new Map<string, string>();
  let writes = 0;
  return {
    map,
    read: (k) => map.get(k) ?? null,
    write: (k, t) => {
      writes++;
      if (failWrite?.(k, writes)) throw new Error('quota');
      map.set(k, t);
    },
    remove: (k) => void map.delete(k),
    keys: () => [...map.keys()],
  };
}

const none: RememberedDecisions = {
  excludedSheets: [],
  sheetClassDecisions: [],
  sourceClassDecisions: [],
  depreciationTreatmentOverrides: [],
  depreciationCompletionDecisions: [],
  financialBasisDecisions: [],
  sheetMappingOverrides: [],
};

function entry(file: string, sheets: string[], decisions: Partial<RememberedDecisions> = {}, savedAt = '2026-06-01T10:00:00.000Z'): DecisionMemoryEntry {
  return {
    version: 1,
    workbookKey: workbookKeyOf(file, sheets),
    savedAt,
    sourceWorkbook: file,
    sheetNames: sheets,
    ...none,
    ...decisions,
  };
}

const decided: Partial<RememberedDecisions> = {
  excludedSheets: ['Notes'],
  sheetClassDecisions: [
    { sheetName: 'Vehicles', action: 'map_to_existing', targetClass: 'Motor Vehicles' },
    { sheetName: 'Kit', action: 'pending' },
  ],
  depreciationTreatmentOverrides: [
    { sheetName: 'Vehicles', treatment: 'convert_rate_to_life' },
    { sheetName: 'Kit', treatment: 'leave_blank' },
  ],
  confirmedTakeOnDate: '2026-02-28',
};

const bytesOf = (t: string) => new TextEncoder().encode(t).length;

describe('workbook key', () => {
  it('trims and lower-cases the file and sheet names, sorts the sheets and joins them by U+0000', () => {
    expect(workbookKeyOf(' Register.xlsx ', ['Vehicles', ' Computers'])).toBe('register.xlsx::computers\u0000vehicles');
  });

  it('gives another key for a renamed sheet, and the import marks it as the same name with different sheets', async () => {
    const store = mapStore();
    rememberDecisions(store, entry('Register.xlsx', ['Vehicles', 'Computers'], decided));
    const renamed = entry('Register.xlsx', ['Vehicles', 'IT Equipment'], decided);
    expect(renamed.workbookKey).not.toBe(workbookKeyOf('Register.xlsx', ['Vehicles', 'Computers']));
    const { text } = await buildExchangeFile([renamed], '1.1.1', '2026-07-01T08:00:00.000Z', 'Thandi', sha256Hex);
    const read = await readExchangeFile(text, bytesOf(text), sha256Hex);
    if (!read.ok) throw new Error(read.message);
    const plan = planImport(store, 'memory.json', read.file);
    expect(plan.items.map((i) => [i.status, i.sameNameDifferentSheets])).toEqual([['new', true]]);
    expect(plan.untouched).toBe(1);
  });
});

describe('recall and listing', () => {
  it('remembers a download as an entry the strict reader accepts, without the class structure', () => {
    const made = memoryEntryOf(' Register.xlsx ', ['Vehicles', ' Computers'], { ...none, ...decided, classStructure: 'one_sheet' }, '2026-06-01T10:00:00.000Z');
    expect(made.workbookKey).toBe('register.xlsx::computers\u0000vehicles');
    expect(made.classStructure).toBeUndefined();
    expect(strictEntry(JSON.parse(JSON.stringify(made)))).toEqual(made);
  });

  it('removes a stored entry with a repeated member when recalled, and counts it as damaged in a listing', () => {
    const store = mapStore();
    const good = entry('a.xlsx', ['S']);
    rememberDecisions(store, good);
    const bad = entry('b.xlsx', ['S']);
    const badKey = MEMORY_KEY_PREFIX + bad.workbookKey;
    store.map.set(badKey, JSON.stringify(bad).replace('"version":1', '"version":1,"version":1'));
    store.map.set(MEMORY_KEY_PREFIX + 'other::s', JSON.stringify(good));
    expect(listMemory(store)).toEqual({ entries: [good], damaged: 2 });
    expect(recallDecisions(store, bad.workbookKey)).toBeNull();
    expect(store.map.has(badKey)).toBe(false);
    expect(recallDecisions(store, good.workbookKey)).toEqual(good);
  });

  it('ignores a storage that refuses the write', () => {
    const store = mapStore(() => true);
    expect(() => rememberDecisions(store, entry('a.xlsx', ['S']))).not.toThrow();
  });
});

describe('exchange file reading', () => {
  it('accepts an empty entries list with its checksum and then says the file is empty', async () => {
    const text = JSON.stringify({
      kind: 'ledvik-ldg-memory', formatVersion: 1, appVersion: '1.1.1', exportedAt: '2026-07-01T08:00:00Z', exportedBy: '',
      workbookCount: 0, entries: [], checksum: 'sha256:4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945',
    });
    expect(await readExchangeFile(text, bytesOf(text), sha256Hex)).toEqual({ ok: false, message: MEMORY_MESSAGES.empty });
  });

  it('refuses one changed character in the entries but accepts new indentation and a byte-order mark', async () => {
    const { text } = await buildExchangeFile([entry('Register.xlsx', ['Vehicles'], decided)], '1.1.1', '2026-07-01T08:00:00.000Z', ' Thandi ', sha256Hex);
    const changed = text.replace('Motor Vehicles', 'Motor Vehiclez');
    expect(await readExchangeFile(changed, bytesOf(changed), sha256Hex)).toEqual({ ok: false, message: MEMORY_MESSAGES.checksum });
    const reindented = `\uFEFF${JSON.stringify(JSON.parse(text), null, 7)}`;
    const read = await readExchangeFile(reindented, bytesOf(reindented), sha256Hex);
    expect(read.ok && read.file.exportedBy).toBe('Thandi');
    expect(read.ok && read.file.entries[0]!.sheetClassDecisions[0]!.targetClass).toBe('Motor Vehicles');
  });

  const good = entry('Register.xlsx', ['Vehicles'], decided);
  type Change = (file: Record<string, unknown>) => void;
  const cases: [string, Change, string, number?][] = [
    ['more than 5 MiB', () => {}, MEMORY_MESSAGES.tooLarge, 5 * 1024 * 1024 + 1],
    ['formatVersion 2', (f) => { f.formatVersion = 2; }, MEMORY_MESSAGES.newer],
    ['formatVersion 1.5', (f) => { f.formatVersion = 1.5; }, MEMORY_MESSAGES.unrecognised],
    ['formatVersion "1"', (f) => { f.formatVersion = '1'; }, MEMORY_MESSAGES.unrecognised],
    ['wrong kind', (f) => { f.kind = 'ledvik-vat-memory'; }, MEMORY_MESSAGES.wrongKind],
    ['checksum without its prefix', (f) => { f.checksum = String(f.checksum).slice(7); }, MEMORY_MESSAGES.checksum],
    ['an incomplete entry', (f) => { delete (f.entries as Record<string, unknown>[])[0]!.savedAt; }, 'The memory for “Register.xlsx” in this file is incomplete, so Ledvik will not use the file.'],
    ['an entry without a name', (f) => {
      const e = (f.entries as Record<string, unknown>[])[0]!;
      e.sourceWorkbook = ' ';
      e.version = 2;
    }, 'The memory for “register.xlsx” in this file is incomplete, so Ledvik will not use the file.'],
    ['a column number out of range', (f) => {
      (f.entries as DecisionMemoryEntry[])[0]!.sheetMappingOverrides = [{ sheetName: 'Vehicles', field: 'cost', columnIndex: 16_384 }];
    }, 'The memory for “Register.xlsx” in this file is incomplete, so Ledvik will not use the file.'],
    ['a take-on date that is not a calendar date', (f) => {
      (f.entries as DecisionMemoryEntry[])[0]!.confirmedTakeOnDate = '2026-02-30';
    }, 'The memory for “Register.xlsx” in this file is incomplete, so Ledvik will not use the file.'],
    ['the same key twice', (f) => { f.entries = [good, good]; }, MEMORY_MESSAGES.twice],
    ['more than 2,000 entries', (f) => { f.entries = Array.from({ length: 2001 }, () => good); }, MEMORY_MESSAGES.damaged],
    ['a bad exportedAt', (f) => { f.exportedAt = 'yesterday'; }, MEMORY_MESSAGES.damaged],
  ];
  it.each(cases)('%s', async (_name, change, message, size) => {
    const { file } = await buildExchangeFile([good], '1.1.1', '2026-07-01T08:00:00.000Z', '', sha256Hex);
    const raw = JSON.parse(JSON.stringify(file)) as Record<string, unknown>;
    change(raw);
    if (raw.checksum === file.checksum && JSON.stringify(raw.entries) !== JSON.stringify(file.entries)) {
      raw.checksum = `sha256:${await sha256Hex(new TextEncoder().encode(JSON.stringify(raw.entries)))}`;
    }
    const text = JSON.stringify(raw, null, 2);
    expect(await readExchangeFile(text, size ?? bytesOf(text), sha256Hex)).toEqual({ ok: false, message });
  });

  it.each([
    ['not JSON', '{"kind": "ledvik-ldg-memory",'],
    ['a member twice', '{"kind": "ledvik-ldg-memory", "kind": "ledvik-ldg-memory"}'],
    ['a list', '[]'],
  ])('%s is not a memory file', async (_name, text) => {
    expect(await readExchangeFile(text, bytesOf(text), sha256Hex)).toEqual({ ok: false, message: MEMORY_MESSAGES.notJson });
  });

  it('drops members an entry does not have', async () => {
    const extra = { ...good, amount: 'R1 000.00' } as DecisionMemoryEntry;
    const { text } = await buildExchangeFile([extra], '1.1.1', '2026-07-01T08:00:00.000Z', '', sha256Hex);
    const read = await readExchangeFile(text, bytesOf(text), sha256Hex);
    expect(read.ok && read.file.entries[0]).toEqual(good);
  });
});

describe('comparison and counts', () => {
  it('compares lists holding one set of items in another order as equal', () => {
    const a = entry('r.xlsx', ['S'], decided);
    const b = entry('r.xlsx', ['S'], {
      ...decided,
      sheetClassDecisions: [...decided.sheetClassDecisions!].reverse(),
      depreciationTreatmentOverrides: [...decided.depreciationTreatmentOverrides!].reverse(),
    }, '2027-01-01T00:00:00.000Z');
    expect(sameDecisions(a, b)).toBe(true);
    expect(sameDecisions(a, { ...b, confirmedTakeOnDate: undefined })).toBe(false);
    expect(sameDecisions(a, { ...b, excludedSheets: ['Notes', 'Notes'] })).toBe(false);
  });

  it('counts decisions other than pending, the take-on date and the class structure', () => {
    expect(decisionCount(entry('r.xlsx', ['S'], { ...decided, classStructure: 'sheet_per_class' }))).toBe(6);
  });

  it('lists in the notice the remembered decisions not taken now', () => {
    const remembered = entry('r.xlsx', ['S'], {
      ...decided,
      sourceClassDecisions: [{ sourceSheet: 'Register', sourceClassLabel: 'TOOLS', action: 'exclude_rows' }],
      sheetMappingOverrides: [{ sheetName: 'Kit', field: 'cost', columnIndex: 4 }],
    });
    remembered.importedFrom = { fileName: 'm.json', exportedBy: 'Thandi', exportedAt: '2026-06-02T00:00:00Z', importedAt: '2026-06-03T12:00:00' };
    const current: RememberedDecisions = {
      ...none,
      sheetClassDecisions: [{ sheetName: 'Kit', action: 'map_to_existing', targetClass: 'Computer Equipment' }],
      depreciationTreatmentOverrides: [{ sheetName: 'Vehicles', treatment: 'convert_rate_to_life' }],
      confirmedTakeOnDate: '2026-03-01',
    };
    const notice = memoryNotice(remembered, current)!;
    expect(notice.heading).toBe(
      'You cleaned this workbook before, and 5 decisions you took then are not taken now\n'
      + 'Last cleaned 01/06/2026. Ledvik will not re-apply an accounting decision on its own — take each one again if it still holds.'
      + " These decisions came from Thandi's memory file, imported 3 June 2026.",
    );
    expect(notice.lines).toEqual([
      '"Vehicles" mapped to Motor Vehicles',
      '"TOOLS" rows excluded',
      '1 depreciation treatment set last time',
      '1 column mapping corrected last time',
      'take-on date was 28/02/2026',
    ]);
    expect(memoryNotice(remembered, remembered)).toBeNull();
  });
});

async function fileOf(entries: DecisionMemoryEntry[], exportedBy = 'Thandi') {
  const { text } = await buildExchangeFile(entries, '1.1.1', '2026-07-01T08:00:00.000Z', exportedBy, sha256Hex);
  const read = await readExchangeFile(text, bytesOf(text), sha256Hex);
  if (!read.ok) throw new Error(read.message);
  return read.file;
}

describe('import plan and apply', () => {
  const same = entry('same.xlsx', ['S'], decided);
  const older = entry('older.xlsx', ['S'], decided, '2026-01-01T00:00:00.000Z');
  const newer = entry('newer.xlsx', ['S'], decided, '2026-09-01T00:00:00.000Z');
  const fresh = entry('fresh.xlsx', ['S'], decided);

  function seeded() {
    const store = mapStore();
    rememberDecisions(store, same);
    rememberDecisions(store, { ...older, savedAt: '2026-05-01T00:00:00.000Z', excludedSheets: [] });
    rememberDecisions(store, { ...newer, savedAt: '2026-02-01T00:00:00.000Z', excludedSheets: [] });
    rememberDecisions(store, entry('mine-only.xlsx', ['S']));
    return store;
  }

  it('gives each entry its status, newer or older, and its lines on one side only', async () => {
    const plan = planImport(seeded(), 'memory.json', await fileOf([same, older, newer, fresh]));
    expect(plan.items.map((i) => [i.name, i.status, i.theirsNewer, i.onlyInFile, i.onlyHere])).toEqual([
      ['fresh.xlsx', 'new', false, [], []],
      ['newer.xlsx', 'different', true, ['1 sheet excluded'], []],
      ['older.xlsx', 'different', false, ['1 sheet excluded'], []],
      ['same.xlsx', 'same', false, [], []],
    ]);
    expect(plan.untouched).toBe(1);
    expect(importButtonText(plan, new Map())).toBe('Import: add 1');
    const takeAll = new Map<string, Choice>(plan.items.map((i) => [i.storageKey, 'take']));
    expect(importButtonText(plan, takeAll)).toBe('Import: add 1, replace 2');
  });

  it('writes the added and taken entries with where they came from, and undo restores the store', async () => {
    const store = seeded();
    const before = new Map(store.map);
    const plan = planImport(store, 'memory.json', await fileOf([older, fresh]));
    const choices = new Map<string, Choice>([[plan.items.find((i) => i.name === 'older.xlsx')!.storageKey, 'take']]);
    const result = applyImport(store, plan, choices, '2026-07-02T09:00:00.000Z');
    expect(result).toEqual({ ok: true, added: 1, replaced: 1, message: 'Memory imported: 1 workbook added, 1 replaced.' });
    const stored = recallDecisions(store, fresh.workbookKey)!;
    expect(stored.importedFrom).toEqual({ fileName: 'memory.json', exportedBy: 'Thandi', exportedAt: '2026-07-01T08:00:00.000Z', importedAt: '2026-07-02T09:00:00.000Z' });
    expect(undoLastImport(store)).toEqual({ ok: true, message: 'Undone.', kept: 0 });
    expect(store.map).toEqual(before);
    expect(undoLastImport(store)).toBeNull();
  });

  it('refuses a plan whose keys changed since it was made and plans again', async () => {
    const store = seeded();
    const plan = planImport(store, 'memory.json', await fileOf([fresh]));
    rememberDecisions(store, fresh);
    const result = applyImport(store, plan, new Map(), '2026-07-02T09:00:00.000Z');
    expect(result.ok).toBe(false);
    expect(result.message).toBe(MEMORY_MESSAGES.stale);
    expect(!result.ok && result.stale && result.plan.items[0]!.status).toBe('same');
  });

  it('reverts the first write and removes the journal when the second write fails', async () => {
    let failing = false;
    const store = mapStore((key) => failing && key === MEMORY_KEY_PREFIX + older.workbookKey);
    rememberDecisions(store, { ...older, excludedSheets: [] });
    const before = new Map(store.map);
    const plan = planImport(store, 'memory.json', await fileOf([older, fresh]));
    // Changes are written in the file's key order: fresh.xlsx first, then older.xlsx, whose write fails.
    expect(plan.items.map((i) => i.name)).toEqual(['fresh.xlsx', 'older.xlsx']);
    const choices = new Map<string, Choice>([[plan.items[1]!.storageKey, 'take']]);
    failing = true;
    expect(applyImport(store, plan, choices, '2026-07-02T09:00:00.000Z')).toEqual({ ok: false, stale: false, message: MEMORY_MESSAGES.saveFailed });
    expect(store.map).toEqual(before);
    expect(store.map.has(JOURNAL_KEY)).toBe(false);
  });

  it('keeps on undo a workbook cleaned again after the import and says so', async () => {
    const store = mapStore();
    const plan = planImport(store, 'memory.json', await fileOf([fresh, same]));
    applyImport(store, plan, new Map(), '2026-07-02T09:00:00.000Z');
    const cleanedAgain = { ...fresh, savedAt: '2026-08-01T00:00:00.000Z', excludedSheets: [] };
    rememberDecisions(store, cleanedAgain);
    expect(undoLastImport(store)).toEqual({
      ok: true,
      kept: 1,
      message: 'Undone. 1 workbook was cleaned again after the import and keeps its newer decisions.',
    });
    expect(recallDecisions(store, fresh.workbookKey)).toEqual(cleanedAgain);
    expect(recallDecisions(store, same.workbookKey)).toBeNull();
    expect(store.map.has(JOURNAL_KEY)).toBe(false);
  });

  it('reports an unreadable journal as a failure', () => {
    const store = mapStore();
    store.map.set(JOURNAL_KEY, '{"changes": 1}');
    expect(undoLastImport(store)).toEqual({ ok: false, message: MEMORY_MESSAGES.saveFailed });
  });

  it('reads back strictly only what the data model names', () => {
    expect(strictEntry({ ...fresh, workbookKey: 'no-separator' })).toBeNull();
  });
});
