import { describe, expect, it } from 'vitest';
import type { Engagement, Paper } from '../records';
import { newPaper } from '../stages/paper';
import { exportDisabled, exportPaper, exportTexts } from './exportPaper';
import { SaveTracker, type SaveStatus } from './saveTracker';

const engagement = { clientName: 'Acme', yearEnd: '2025-02-28' } as Engagement;
const paper: Paper = { ...newPaper(new Date(2025, 2, 1)), revision: 3 };

function run(over: {
  stored?: Paper | null | (() => Promise<Paper | null>);
  status?: SaveStatus;
  tracker?: SaveTracker;
  available?: boolean;
  build?: () => Promise<Uint8Array>;
  saved?: () => Promise<string | null>;
  duringBuild?: (t: SaveTracker) => void;
}) {
  const t = over.tracker ?? new SaveTracker();
  const seen = { problem: 'untouched' as string | null, notice: null as string | null, exporting: [] as boolean[], sent: [] as string[], built: [] as Paper[] };
  const stored = over.stored === undefined ? paper : over.stored;
  const done = exportPaper(
    { engagement, paper, status: over.status ?? 'saved', tracker: t },
    {
      api: {
        available: over.available ?? true,
        // The stored paper as its JSON text, as load_paper_text answers it.
        loadPaperText: async () => {
          const held = typeof stored === 'function' ? await stored() : stored;
          return held === null ? null : new TextEncoder().encode(JSON.stringify(held));
        },
        exportRecordsReviewPaper: async (_bytes, name) => {
          seen.sent.push(name);
          return over.saved ? over.saved() : `/home/ann/${name}`;
        },
      },
      // As the workbook client does: the stored text read, nothing built off the revision asked for.
      build: async (_e, text, revision) => {
        const p = JSON.parse(new TextDecoder().decode(text)) as Paper;
        if (p.revision !== revision) return null;
        seen.built.push(p);
        over.duringBuild?.(t);
        return over.build ? over.build() : new Uint8Array([1]);
      },
      fileName: () => 'Acme 2025-02-28 Records Review WP.xlsx',
      isCurrent: (x) => x === t,
      setProblem: (p) => (seen.problem = p),
      setExporting: (e) => seen.exporting.push(e),
      setNotice: (n) => (seen.notice = n),
    },
  );
  return { done, seen, t };
}

describe('exporting the Excel working paper', () => {
  it('builds from the stored paper and says where it went', async () => {
    const storedCopy = { ...paper, reference: 'as stored' };
    const { done, seen } = run({ stored: storedCopy });
    await done;
    expect(seen.built).toEqual([storedCopy]);
    expect(seen).toMatchObject({ problem: null, notice: 'Excel working paper exported to /home/ann/Acme 2025-02-28 Records Review WP.xlsx', exporting: [true, false] });
  });

  const dirty = new SaveTracker();
  dirty.dirty = true;
  const saving = new SaveTracker();
  saving.pending = 1;

  it.each([
    ['unsaved', { status: 'unsaved' as const }, exportTexts.saveFirst],
    ['dirty', { tracker: dirty }, exportTexts.saveFirst],
    ['saving', { tracker: saving, status: 'saving' as const }, exportTexts.saveFirst],
    ['outside the shell', { available: false }, exportTexts.saveFirst],
    ['no stored paper', { stored: null }, exportTexts.storedChanged],
    ['a newer stored revision', { stored: { ...paper, revision: 4 } }, exportTexts.storedChanged],
    ['an edit while building', { duringBuild: (t: SaveTracker) => (t.edits += 1) }, exportTexts.changedWhilePreparing],
    ['a failed read', { stored: () => Promise.reject({ code: 'PAPER_UNREADABLE', message: 'x' }) }, exportTexts.failed],
    ['a failed build', { build: () => Promise.reject(new Error('The workbook ran out of rows.')) }, 'The workbook ran out of rows.'],
    ['a failed write', { saved: () => Promise.reject({ code: 'EXPORT_WRITE_FAILED', message: 'Disk full.' }) }, exportTexts.failed],
  ])('%s is refused with its text', async (_name, over, text) => {
    const { done, seen } = run(over);
    await done;
    expect(seen.problem).toBe(text);
    expect(seen.notice).toBeNull();
  });

  it('a cancelled dialog shows nothing', async () => {
    const { done, seen } = run({ saved: async () => null });
    await done;
    expect(seen).toMatchObject({ problem: 'untouched', notice: null, exporting: [true, false] });
  });

  it('is disabled while unsaved or saving, and without a paper', () => {
    const t = new SaveTracker();
    expect(exportDisabled(engagement, paper, 'saved', t)).toBe(false);
    expect(exportDisabled(engagement, paper, 'unsaved', t)).toBe(true);
    expect(exportDisabled(engagement, paper, 'saving', saving)).toBe(true);
    expect(exportDisabled(engagement, paper, 'saved', dirty)).toBe(true);
    expect(exportDisabled(null, paper, 'saved', t)).toBe(true);
    expect(exportDisabled(engagement, null, 'saved', t)).toBe(true);
  });
});
