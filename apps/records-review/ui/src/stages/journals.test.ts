import { describe, expect, it } from 'vitest';
import type { Journal, JournalLine, JournalsImport, Paper } from '../records';
import { blankClient } from '../app/texts';
import { addCustomProcedure } from './narrative';
import { newPaper } from './paper';
import {
  assignTickGlyphs,
  bucketLabel,
  folds,
  journalTotals,
  journalsSummary,
  lineAmount,
  openQueries,
  tickList,
  toggleTick,
  updateJournalEverywhere,
} from './journals';
import { JournalImports, associationQuestion, importTexts, type ImportSource } from './journalImport';
import { addToPaper, ticksTexts } from './TicksStage';
import { tickGlyphStrokes } from './TickGlyph';

const line = (debit: string, credit: string): JournalLine => ({
  postingDate: '2025-02-28',
  sourceCode: 'GENJNL',
  documentNo: 'GJ1',
  accountNo: '4000',
  description: 'x',
  userId: 'ANNA',
  debit,
  credit,
});
const journal = (id: string, over: Partial<Journal> = {}): Journal => ({
  id,
  documentNo: `GJ-${id}`,
  postingDate: '2025-02-28',
  userId: 'ANNA',
  lines: [],
  balanced: true,
  ticks: [],
  comment: '',
  ...over,
});
const imported = (buckets: [string, Journal[]][]): JournalsImport => ({
  buckets: buckets.map(([bucket, journals]) => ({ bucket, journals })),
  sourceFileName: 'journal-sample.v1.json',
  importedAt: '2025-03-01',
  routineCount: 0,
});
const withJournals = (j: JournalsImport | null): Paper => ({ ...newPaper(new Date(2025, 2, 1)), journals: j });

describe('journals on the paper', () => {
  it.each([
    ['a journal in two groups', [['material', [journal('a'), journal('b')]], ['yearEnd', [journal('a')]]], 'Imported from journal-sample.v1.json on 01/03/2025. 2 journals in 2 groups (3 appearances — some journals are in more than one group).'],
    ['an empty group counted', [['material', [journal('a')]], ['unusual', []]], 'Imported from journal-sample.v1.json on 01/03/2025. 1 journal in 2 groups.'],
    ['one group', [['material', [journal('a'), journal('b'), journal('c')]]], 'Imported from journal-sample.v1.json on 01/03/2025. 3 journals in 1 group.'],
  ] as [string, [string, Journal[]][], string][])('summary with %s', (_name, buckets, summary) => {
    expect(journalsSummary(imported(buckets))).toBe(summary);
  });

  it('labels buckets, unknown names as stored', () => {
    expect(['material', 'unusual', 'yearEnd', 'keptFromRoutine', 'odd'].map(bucketLabel)).toEqual([
      'Material journals',
      'Unusual journals',
      'Year end journals',
      'Kept from routine',
      'odd',
    ]);
  });

  it('folds from 8 lines', () => {
    expect([folds(7), folds(8)]).toEqual([false, true]);
  });

  it.each([
    [[line('0.10', ''), line('0.20', '')], { debit: '0.30', credit: '0' }],
    [[line('', '-1.50'), line('', '1.00')], { debit: '0', credit: '(0.50)' }],
    [[line('0.00', '0'), line('0.000', '')], { debit: '0', credit: '0' }],
    [[line('1000000', '1000000.5')], { debit: '1 000 000.00', credit: '1 000 000.50' }],
  ])('totals %o as %o', (lines, totals) => expect(journalTotals(lines)).toEqual(totals));

  it.each([
    ['0', ''],
    ['0.0', ''],
    ['0.00', ''],
    ['0.000', '0.00'],
    ['-1.50', '(1.50)'],
    ['1234.5', '1 234.50'],
  ])('shows a line amount %s as %o', (amount, shown) => expect(lineAmount(amount)).toBe(shown));

  it('changes a journal in every bucket it sits in, and a tick toggles', () => {
    const paper = withJournals(imported([['material', [journal('a')]], ['yearEnd', [journal('b'), journal('a')]]]));
    const ticked = updateJournalEverywhere(paper, 'a', (j) => toggleTick({ ...j, comment: 'note' }, 'query'));
    const all = ticked.journals!.buckets.flatMap((b) => b.journals);
    expect(all.map((j) => [j.id, j.ticks, j.comment])).toEqual([
      ['a', ['query'], 'note'],
      ['b', [], ''],
      ['a', ['query'], 'note'],
    ]);
    expect(toggleTick(toggleTick(journal('x', { ticks: ['agreed'] }), 'query'), 'agreed').ticks).toEqual(['query']);
    const bare = withJournals(null);
    expect(updateJournalEverywhere(bare, 'a', (j) => j)).toBe(bare);
  });

  it('lists open queries once, with their notes', () => {
    const q = journal('a', { ticks: ['query'], comment: ' Ask the FD ' });
    const paper = withJournals(
      imported([
        ['material', [q, journal('b', { ticks: ['agreed'] }), journal('c', { ticks: ['query'], comment: '  ' })]],
        ['yearEnd', [q]],
      ]),
    );
    expect(openQueries(paper)).toEqual(['GJ-a:  Ask the FD ', 'GJ-c']);
  });
});

describe('tick marks', () => {
  const withCustomTicks = (n: number) => {
    let paper = newPaper(new Date());
    for (let i = 0; i < n; i += 1) paper = addCustomProcedure(paper, { wording: `Mark ${i + 1}`, scope: 'perDocument' });
    return paper;
  };

  it('assign the built-in glyphs, then double, box and onward, then round again', () => {
    const paper = withCustomTicks(26);
    const glyphs = assignTickGlyphs(paper);
    const custom = tickList(paper).slice(4).map((t) => glyphs.get(t.key));
    expect(custom.slice(0, 2)).toEqual(['double', 'box']);
    expect(custom.slice(24, 26)).toEqual(['agreed', 'authorised']);
    expect(['agreed', 'authorised', 'reasonable', 'query'].map((k) => glyphs.get(k))).toEqual(['agreed', 'authorised', 'reasonable', 'query']);
    expect(Object.keys(tickGlyphStrokes)).toHaveLength(28);
    expect(tickGlyphStrokes.agreed).toEqual(['M2.4 8.6 C 4.1 10.2, 5.6 12.4, 6.3 13.1 C 8.2 9.4, 11.1 5.2, 14.1 2.6']);
  });

  it('come from custom per-document procedures only, with a default hint', () => {
    let paper = addCustomProcedure(newPaper(new Date()), { wording: 'Agreed to bank', scope: 'perDocument', hint: 'Seen on the statement' });
    paper = addCustomProcedure(paper, { wording: 'Once', scope: 'paperLevel' });
    paper = addCustomProcedure(paper, { wording: 'Plain', scope: 'perDocument' });
    expect(tickList(paper).slice(4)).toEqual([
      { key: 'custom-8', label: 'Agreed to bank', hint: 'Seen on the statement' },
      { key: 'custom-10', label: 'Plain', hint: 'A firm procedure, ticked on this journal.' },
    ]);
  });

  it("keep a removed tick's key on the journal, shown again under a reused id", () => {
    const added = addToPaper(withJournals(imported([['material', [journal('a')]]])), 'tick', { mark: 'Seen', meaning: 'Seen it', note: '' });
    if (!('paper' in added)) throw new Error('refused');
    const ticked = updateJournalEverywhere(added.paper, 'a', (j) => toggleTick(j, 'custom-8'));
    const removed = { ...ticked, procedures: ticked.procedures.filter((p) => p.id !== 'custom-8') };
    expect(removed.journals!.buckets[0]!.journals[0]!.ticks).toEqual(['custom-8']);
    expect(tickList(removed).map((t) => t.key)).not.toContain('custom-8');
    const again = addToPaper(removed, 'tick', { mark: 'Other', meaning: 'Other mark', note: '' });
    if (!('paper' in again)) throw new Error('refused');
    expect(tickList(again.paper).at(-1)?.key).toBe('custom-8');
  });

  it.each([
    ['tick', { mark: ' ', meaning: 'x', note: '' }, { field: 'mark', text: ticksTexts.nameMark }],
    ['tick', { mark: 'M', meaning: ' ', note: '' }, { field: 'meaning', text: ticksTexts.meaning }],
    ['note', { mark: '', meaning: '', note: '  ' }, { field: 'note', text: ticksTexts.note }],
  ] as const)('adding a %s with %o is refused', (kind, typed, problem) => {
    expect(addToPaper(newPaper(new Date()), kind, typed)).toEqual({ problem });
  });

  it('an audit note is a paper-level procedure answered by itself', () => {
    const added = addToPaper(newPaper(new Date()), 'note', { mark: '', meaning: '', note: ' Cut-off tested ' });
    expect('paper' in added && added.paper.procedures.at(-1)).toMatchObject({ wording: 'Cut-off tested', response: 'Cut-off tested', scope: 'paperLevel', custom: true });
  });
});

describe('importing journals', () => {
  const sample = imported([['material', [journal('a')]]]);
  function stage(replies: { sample?: () => Promise<JournalsImport>; file?: (path: string, confirmed: boolean) => Promise<JournalsImport> }, paper = withJournals(null)) {
    const seen = { paper, problem: 'untouched' as string | null, replacing: [] as boolean[], association: 'untouched' as ImportSource | null | string, sent: [] as unknown[][] };
    const im = new JournalImports({
      api: {
        importEngagementJournalSample: (c, y, confirmed) => (seen.sent.push(['sample', c, y, confirmed]), (replies.sample ?? (async () => sample))()),
        importJournals: (path, c, y, confirmed) => (seen.sent.push(['file', path, c, y, confirmed]), (replies.file ?? (async () => sample))(path, confirmed)),
      },
      client: () => ({ ...blankClient, clientName: ' Acme ', yearEnd: '2025-02-28' }),
      paper: () => seen.paper,
      onPaper: (p) => (seen.paper = p),
      setProblem: (p) => (seen.problem = p),
      setReplacing: (r) => seen.replacing.push(r),
      setAssociation: (a) => (seen.association = a),
    });
    return { im, seen };
  }

  it('takes the sample whole and closes the questions', async () => {
    const { im, seen } = stage({}, withJournals(imported([['material', [journal('old', { ticks: ['agreed'] })]]])));
    await im.run({ kind: 'sample' }, false);
    expect(seen.sent).toEqual([['sample', 'Acme', '2025-02-28', false]]);
    expect(seen.paper.journals).toBe(sample);
    expect(seen).toMatchObject({ problem: null, replacing: [false], association: null });
  });

  it('refuses an all-empty import and keeps the earlier journals', async () => {
    const earlier = withJournals(sample);
    const { im, seen } = stage({ sample: async () => imported([['material', []], ['unusual', []]]) }, earlier);
    await im.run({ kind: 'sample' }, false);
    expect(seen.problem).toBe('No journals were found in that file.');
    expect(seen.paper).toBe(earlier);
    expect(importTexts.noJournals).toBe('No journals were found in that file.');
  });

  it('asks about association, imports again confirmed, or cancels', async () => {
    let confirmedCalls = 0;
    const { im, seen } = stage({
      file: async (_path, confirmed) => {
        if (confirmed) {
          confirmedCalls += 1;
          return sample;
        }
        throw { code: 'JOURNAL_SAMPLE_ASSOCIATION_CONFIRMATION_REQUIRED', message: 'That file names no client.' };
      },
    });
    await im.pickAndImport(async () => '/picked/sample.json');
    expect(seen).toMatchObject({ problem: 'That file names no client.', replacing: [false], association: { kind: 'file', path: '/picked/sample.json' } });
    expect(associationQuestion({ ...blankClient, clientName: ' Acme ', yearEnd: '2025-02-28' })).toBe(
      'It does not identify a client or year end. Confirm that it belongs to Acme, 28/02/2025.',
    );
    await im.run(seen.association as ImportSource, true);
    expect(confirmedCalls).toBe(1);
    expect(seen.sent.at(-1)).toEqual(['file', '/picked/sample.json', 'Acme', '2025-02-28', true]);
    expect(seen.paper.journals).toBe(sample);
  });

  it('shows another failure, drops results after leaving, and does nothing for a cancelled dialog', async () => {
    const failing = stage({ sample: () => Promise.reject({ code: 'PICKER_CLIENT_MISMATCH', message: 'That sample was made for Beta.' }) });
    await failing.im.run({ kind: 'sample' }, false);
    expect(failing.seen).toMatchObject({ problem: 'That sample was made for Beta.', association: null, replacing: [] });
    const bare = stage({ sample: () => Promise.reject('odd') });
    await bare.im.run({ kind: 'sample' }, false);
    expect(bare.seen.problem).toBe('The journal sample could not be imported.');

    const left = stage({});
    const done = left.im.run({ kind: 'sample' }, false);
    left.im.leave();
    await done;
    expect(left.seen).toMatchObject({ problem: 'untouched', paper: { journals: null } });

    const cancelled = stage({});
    await cancelled.im.pickAndImport(async () => null);
    expect(cancelled.seen.sent).toEqual([]);
  });
});
