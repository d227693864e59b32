import { describe, expect, it, vi } from 'vitest';
import { buildHandoff, SideModels, stageSides } from './exportBuild';
import { finalisedPpeProject, finalisedPpeSnapshot, withImportIssues } from './fixture';
import type { JsonObject } from '../../records';
import { builtAsEvidenceComes, runOnShow, SnapshotEvidenceCache } from './finalisedRun';
import { firmPolicyOverride, pairedDefinitions } from '../workflow/sides';

const snap = (id: string, pairId: string | null = null) => ({ snapshotId: id, snapshotFingerprint: `f-${id}`, pairId });

describe('the finalised run on show', () => {
  it.each([
    ['no snapshots', [], []],
    ['a single run', [snap('a'), snap('b')], ['b']],
    ['a paired run in stored order', [snap('d1', 'p1'), snap('x'), snap('c1', 'p1')], ['d1', 'c1']],
    ['the latest pair only', [snap('d1', 'p1'), snap('c1', 'p1'), snap('d2', 'p2'), snap('c2', 'p2')], ['d2', 'c2']],
    ['an empty pair id is no pair', [snap('a', ''), snap('b', '')], ['b']],
  ] as const)('%s', (_, snapshots, ids) => {
    expect(runOnShow({ projectId: 'p', finalisedSnapshots: snapshots as unknown as unknown[] }).map((s) => s.snapshotId)).toEqual(ids);
  });
});

describe('snapshot evidence', () => {
  it('asks one snapshot at a time, once, keeps answers per project and asks again after a failure', async () => {
    const log: string[] = [];
    let running = 0;
    let failOnce = true;
    const cache = new SnapshotEvidenceCache(async (project, snapshotId) => {
      running += 1;
      expect(running).toBe(1);
      log.push(`${project.projectId}:${snapshotId}`);
      await new Promise((r) => setTimeout(r, 1));
      running -= 1;
      if (snapshotId === 'c1' && failOnce) {
        failOnce = false;
        throw new Error('busy');
      }
      return { rows: snapshotId };
    });
    const heard: string[] = [];
    const p = { projectId: 'p' };
    const run = [snap('d1', 'p1'), snap('c1', 'p1')];
    const first = cache.request(p, run, (s) => heard.push(String(s.snapshotId)));
    // Asked again while the first requests are under way: nothing new goes out.
    void cache.request(p, run, (s) => heard.push(`again ${s.snapshotId}`));
    await first;
    expect(log).toEqual(['p:d1', 'p:c1']);
    expect(heard).toEqual(['d1']);
    expect(cache.get(p, run[0]!)).toEqual({ rows: 'd1' });
    expect(cache.get(p, run[1]!)).toBeUndefined();
    await cache.request(p, run, (s) => heard.push(String(s.snapshotId)));
    expect(log).toEqual(['p:d1', 'p:c1', 'p:c1']);
    expect(heard).toEqual(['d1', 'c1']);
    // Another project with the same snapshot fingerprints is fetched for itself.
    await cache.request({ projectId: 'q' }, run.slice(0, 1), () => undefined);
    expect(log.at(-1)).toBe('q:d1');
  });

  it('puts lighter evidence in the place of what it kept, only while that is still what it keeps', async () => {
    const cache = new SnapshotEvidenceCache(async (_, snapshotId) => ({ rows: snapshotId }));
    const p = { projectId: 'p' };
    const run = [snap('d1', 'p1'), snap('c1', 'p1')];
    await cache.request(p, run, () => undefined);
    const fetched = cache.get(p, run[0]!);
    const light = { light: 'd1' };
    expect(cache.replace(p, run[0]!, fetched, light)).toBe(true);
    expect(await cache.evidence(p, run)).toEqual([light, { rows: 'c1' }]);
    expect(cache.get(p, run[0]!)).toBe(light);
    // Replacing what is no longer kept, or for another project, changes nothing.
    const cases: [string, Record<string, unknown>, unknown][] = [
      ['the evidence already replaced', p, fetched],
      ['an equal copy of what is kept', p, { light: 'd1' }],
      ['evidence of another project', { projectId: 'q' }, light],
    ];
    for (const [what, project, was] of cases) {
      expect(cache.replace(project, run[0]!, was, { other: true }), what).toBe(false);
      expect(cache.get(p, run[0]!), what).toBe(light);
    }
    expect(cache.get({ projectId: 'q' }, run[0]!)).toBeUndefined();
  });
});

describe('the evidence of earlier runs', () => {
  it("lets a project's earlier runs go once a later run is on show, and keeps other projects'", async () => {
    const log: string[] = [];
    const cache = new SnapshotEvidenceCache(async (project, id) => {
      log.push(`${project.projectId}:${id}`);
      return { rows: id };
    });
    const p = { projectId: 'p' };
    const q = { projectId: 'q' };
    const first = [snap('d1', 'p1'), snap('c1', 'p1')];
    const second = [snap('d2', 'p2'), snap('c2', 'p2')];
    await cache.request(p, first, () => undefined);
    await cache.request(q, first, () => undefined);
    await cache.request(p, second, () => undefined);
    expect(first.map((s) => cache.get(p, s))).toEqual([undefined, undefined]);
    expect(second.map((s) => cache.get(p, s))).toEqual([{ rows: 'd2' }, { rows: 'c2' }]);
    expect(first.map((s) => cache.get(q, s))).toEqual([{ rows: 'd1' }, { rows: 'c1' }]);
    // The run on show asked for again keeps what it has.
    await cache.request(p, second, () => undefined);
    expect(log).toEqual(['p:d1', 'p:c1', 'q:d1', 'q:c1', 'p:d2', 'p:c2']);
  });
});

describe('snapshot evidence needed now', () => {
  // A fetch whose answers the test releases one by one; each call is logged.
  function heldFetch() {
    const log: string[] = [];
    const waiting: { id: string; settle: (failure?: Error) => void }[] = [];
    let running = 0;
    const fetch = (project: { projectId?: unknown }, snapshotId: string) =>
      new Promise<unknown>((resolve, reject) => {
        running += 1;
        expect(running).toBe(1);
        log.push(`${String(project.projectId)}:${snapshotId}`);
        waiting.push({
          id: snapshotId,
          settle: (failure) => {
            running -= 1;
            if (failure) reject(failure);
            else resolve({ rows: `${snapshotId} #${log.length}` });
          },
        });
      });
    const next = async () => {
      while (waiting.length === 0) await new Promise((r) => setTimeout(r, 0));
      return waiting.shift()!;
    };
    return { log, fetch, next };
  }
  const p = { projectId: 'p' };
  const run = [snap('d1', 'p1'), snap('c1', 'p1')];

  type Held = ReturnType<typeof heldFetch>;
  const openingCases: Array<[string, (cache: SnapshotEvidenceCache, held: Held) => Promise<void>]> = [
    ['none was ever asked', async () => undefined],
    [
      'the last was answered',
      async (cache, held) => {
        const shown = cache.request(p, [snap('a')], () => undefined);
        (await held.next()).settle();
        await shown;
      },
    ],
    [
      'the last failed',
      async (cache, held) => {
        const shown = cache.request(p, [snap('a')], () => undefined);
        (await held.next()).settle(new Error('busy'));
        await shown;
      },
    ],
  ];
  it.each(openingCases)('sends the first request at once when %s, and the next once it is answered', async (_, before) => {
    const held = heldFetch();
    const cache = new SnapshotEvidenceCache(held.fetch);
    await before(cache, held);
    const earlier = held.log.length;
    void cache.request(p, run, () => undefined);
    // Out before the caller's next command: nothing was awaited in between.
    expect(held.log.slice(earlier)).toEqual(['p:d1']);
    const first = await held.next();
    await new Promise((r) => setTimeout(r, 0));
    expect(held.log.slice(earlier)).toEqual(['p:d1']);
    first.settle();
    (await held.next()).settle();
    expect(held.log.slice(earlier)).toEqual(['p:d1', 'p:c1']);
  });

  it('takes a fetch that throws as it is called for a failed request: nothing kept, the step asking again hears it', async () => {
    let calls = 0;
    const cache = new SnapshotEvidenceCache(() => {
      calls += 1;
      throw new Error('The command bridge is not available.');
    });
    await cache.request(p, run.slice(0, 1), () => undefined);
    expect(calls).toBe(1);
    expect(cache.get(p, run[0]!)).toBeUndefined();
    await expect(cache.evidence(p, run.slice(0, 1))).rejects.toThrow('The command bridge is not available.');
    expect(calls).toBe(2);
  });

  it('takes what is kept and joins the requests under way instead of asking again', async () => {
    const held = heldFetch();
    const cache = new SnapshotEvidenceCache(held.fetch);
    await (async () => {
      const shown = cache.request(p, run, () => undefined);
      (await held.next()).settle();
      // d1 is kept, c1 is under way when the step needs both.
      const needed = cache.evidence(p, run);
      (await held.next()).settle();
      await shown;
      expect(await needed).toEqual([{ rows: 'd1 #1' }, { rows: 'c1 #2' }]);
    })();
    expect(held.log).toEqual(['p:d1', 'p:c1']);
    // Nothing is asked for again once both are kept.
    expect(await cache.evidence(p, run)).toEqual([{ rows: 'd1 #1' }, { rows: 'c1 #2' }]);
    expect(held.log).toEqual(['p:d1', 'p:c1']);
  });

  it('asks for what was never asked, one at a time, and keeps it for the run on show', async () => {
    const held = heldFetch();
    const cache = new SnapshotEvidenceCache(held.fetch);
    const needed = cache.evidence(p, run);
    (await held.next()).settle();
    (await held.next()).settle();
    expect(await needed).toEqual([{ rows: 'd1 #1' }, { rows: 'c1 #2' }]);
    expect(cache.get(p, run[1]!)).toEqual({ rows: 'c1 #2' });
    await cache.request(p, run, () => undefined);
    expect(held.log).toEqual(['p:d1', 'p:c1']);
  });

  it('tells the step of each evidence while a later one is still to come, the kept at once, the last and what is all kept not at all', async () => {
    const held = heldFetch();
    const cache = new SnapshotEvidenceCache(held.fetch);
    const three = [...run, snap('x1', 'p1')];
    void cache.request(p, three.slice(0, 1), () => undefined);
    (await held.next()).settle();
    await cache.request(p, three.slice(0, 1), () => undefined);
    const heard: string[] = [];
    const needed = cache.evidence(p, three, (at, evidence) => heard.push(`${at}:${(evidence as { rows: string }).rows}`));
    const second = await held.next();
    // d1 was kept: it is heard while c1 is still being asked for.
    expect(heard).toEqual(['0:d1 #1']);
    second.settle();
    const third = await held.next();
    expect(heard).toEqual(['0:d1 #1', '1:c1 #2']);
    third.settle();
    expect(await needed).toEqual([{ rows: 'd1 #1' }, { rows: 'c1 #2' }, { rows: 'x1 #3' }]);
    // Nothing came after x1: the step's own work goes first.
    expect(heard).toEqual(['0:d1 #1', '1:c1 #2']);
    // With the whole run kept there is no wait to fill.
    heard.length = 0;
    expect(await cache.evidence(p, three, (at) => heard.push(String(at)))).toEqual([{ rows: 'd1 #1' }, { rows: 'c1 #2' }, { rows: 'x1 #3' }]);
    expect(heard).toEqual([]);
  });

  it('asks again when the request under way fails, and a failure of its own asking is the step\'s', async () => {
    const held = heldFetch();
    const cache = new SnapshotEvidenceCache(held.fetch);
    void cache.request(p, run.slice(0, 1), () => undefined);
    const needed = cache.evidence(p, run.slice(0, 1));
    (await held.next()).settle(new Error('busy'));
    (await held.next()).settle();
    expect(await needed).toEqual([{ rows: 'd1 #2' }]);
    expect(held.log).toEqual(['p:d1', 'p:d1']);

    const failing = cache.evidence(p, run);
    (await held.next()).settle(new Error('That finalised run is not on this account.'));
    await expect(failing).rejects.toThrow('That finalised run is not on this account.');
    expect(held.log).toEqual(['p:d1', 'p:d1', 'p:c1']);
    expect(cache.get(p, run[1]!)).toBeUndefined();
  });
});

describe('the paired definitions', () => {
  it('builds both sides on the sampling codes, and an expense group on its own definition', () => {
    const { debit, credit } = pairedDefinitions(['4000', '4010'], null);
    expect(debit).toEqual({
      samplingUnit: 'line',
      sourceScope: 'account_or_filtered_extract',
      requestFullGlBalanceCheck: false,
      controlTotal: { availability: 'unavailable' },
      accountCodes: ['4000', '4010'],
      signScope: 'debits',
    });
    expect(credit.signScope).toBe('credits');
    const group = pairedDefinitions(['6100'], {
      samplingUnit: 'journal',
      sourceScope: 'full_general_ledger',
      requestFullGlBalanceCheck: true,
      controlTotal: { availability: 'compare', expectedNet: '5' },
      accountCodes: ['9999'],
      signScope: 'all',
    });
    expect(group.debit).toEqual({
      samplingUnit: 'journal',
      sourceScope: 'full_general_ledger',
      requestFullGlBalanceCheck: true,
      controlTotal: { availability: 'unavailable' },
      accountCodes: ['6100'],
      signScope: 'debits',
    });
  });

  it.each([
    ['an unresolved difference', { controlTotal: { status: 'difference_unresolved' } }, { reason: 'Late TB', policyReference: 'FP-7' }],
    ['a reconciled total', { controlTotal: { status: 'reconciled' } }, null],
    ['an explained difference', { controlTotal: { status: 'difference_explained' } }, null],
    ['no population', null, null],
  ] as const)('sends an override for %s: %j', (_, population, override) => {
    expect(firmPolicyOverride(population as never, { overrideReason: '  Late TB ', policyReference: ' FP-7 ' })).toEqual(override);
  });
});

describe('the import rows of a paired run', () => {
  const row = (n: number, amount = `${n}.00`) => ({ identity: { originalRowNumber: n, sheetName: 'GL' }, normalized: { amount: { signed: amount } }, issues: [] });
  const evidence = (side: string, rows: unknown[], fingerprint = 'import-1') => ({
    population: { units: [{ unitId: `${side}-1` }] },
    acceptedImport: { fullImportFingerprint: fingerprint, import: { sheetName: 'GL', rows } },
  });
  const rowsOf = (e: unknown) => (e as { acceptedImport: { import: { rows: unknown[] } } }).acceptedImport.import.rows;
  const p = { projectId: 'p' };
  const run = [snap('d1', 'p1'), snap('c1', 'p1')];

  it.each([
    ['the same rows', [row(2), row(3)], true],
    ['a row with another amount', [row(2), row(3, '3.01')], false],
    ['the rows in another order', [row(3), row(2)], false],
    ['a row more', [row(2), row(3), row(4)], false],
    ['members in another order', [row(2), { normalized: { amount: { signed: '3.00' } }, identity: { originalRowNumber: 3, sheetName: 'GL' }, issues: [] }], false],
  ])('held once only for %s', async (_, creditRows, shared) => {
    const answers: Record<string, unknown> = { d1: evidence('d', [row(2), row(3)]), c1: evidence('c', creditRows) };
    const cache = new SnapshotEvidenceCache(async (_, id) => answers[id]);
    const [debit, credit] = await cache.evidence(p, run);
    await cache.rowsShared();
    expect(rowsOf(credit) === rowsOf(debit)).toBe(shared);
    // What each side reads is what its own answer said.
    expect(JSON.stringify(rowsOf(credit))).toBe(JSON.stringify(creditRows));
    expect(cache.get(p, run[1]!)).toBe(credit);
  });

  it('leaves the rows of another import apart', async () => {
    const answers: Record<string, unknown> = { d1: evidence('d', [row(2)]), c1: evidence('c', [row(2)], 'import-2') };
    const cache = new SnapshotEvidenceCache(async (_, id) => answers[id]);
    const [debit, credit] = await cache.evidence(p, run);
    await cache.rowsShared();
    expect(rowsOf(credit)).not.toBe(rowsOf(debit));
  });
});

describe('the sides built as their evidence comes', () => {
  type Json = JsonObject;
  const paired = (which: 'debits' | 'credits', runId: string, issues = 0): Json => {
    const side = { ...finalisedPpeSnapshot({ side: which, runId }), pairId: 'PAIR-1', populationDefinition: { accountCodes: ['1200'], signScope: which } };
    return issues > 0 ? withImportIssues(side, issues) : side;
  };
  const unbuildable = (snapshot: Json): Json => ({ ...snapshot, sampleRun: { ...(snapshot.sampleRun as Json), state: 'preview' } });
  const skipped = [{ side: 'Credits', reason: 'No credit postings' }];
  // The project as the answers were asked for, and as it is when the hand-off is built: an export recorded since.
  const askedFor = finalisedPpeProject();
  const later: Json = {
    ...askedFor,
    history: [...(askedFor.history as Json[]), { sequence: 4, at: '2025-03-04T09:00:00Z', actor: 'Ana Auditor', kind: 'export_generated', runId: 'R2', note: 'Exported' }],
  };
  const runOf = (answers: readonly Json[]) =>
    answers.map((_, i) => ({ snapshotId: `s${i}`, snapshotFingerprint: `f-s${i}`, pairId: answers[i].pairId ?? null }));
  const hasBulk = (evidence: unknown): boolean => {
    const e = evidence as { population?: Json; acceptedImport?: { import?: Json } };
    return 'units' in (e.population ?? {}) || 'rows' in (e.acceptedImport?.import ?? {});
  };

  /** A cache whose fetch answers each snapshot with a fresh copy of its answer, noting what is kept of the earlier ones at each asking. */
  function cacheOf(answers: readonly Json[], models: SideModels) {
    const keptAtAsking: boolean[][] = [];
    const run = runOf(answers);
    const cache: SnapshotEvidenceCache = new SnapshotEvidenceCache(async (project, id) => {
      const at = Number(id.slice(1));
      keptAtAsking.push(run.slice(0, at).map((s) => hasBulk(cache.get(project, s))));
      return structuredClone(answers[at]);
    }, builtAsEvidenceComes(models));
    return { cache, run, keptAtAsking };
  }

  async function atOneSecond<T>(body: () => Promise<T>): Promise<T> {
    // A workbook's properties carry the second it was written: every build here writes in the same one.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2025-03-05T07:00:00Z'));
    try {
      return await body();
    } finally {
      vi.useRealTimers();
    }
  }

  const cases: [string, Json[], { side: string; reason: string }[]][] = [
    ['a single run', [finalisedPpeSnapshot({ side: 'debits', runId: 'R1' })], []],
    ['a pair', [paired('debits', 'R1'), paired('credits', 'R2')], []],
    ['a pair whose import raised many issues', [paired('debits', 'R1', 120), paired('credits', 'R2', 120)], []],
    ['a pair with a side skipped', [paired('debits', 'R1')], skipped],
  ];

  it.each(cases)('gives the hand-off of the whole answers for %s, each answer lightened before the next is asked for', async (_, answers, skippedSides) => {
    await atOneSecond(async () => {
      const exportedAt = '2025-03-05T07:00:00Z';
      const models = new SideModels();
      const { cache, run, keptAtAsking } = cacheOf(answers, models);
      await cache.request(askedFor, run, () => undefined);
      // Each earlier answer was held without its rows and units by the time the next was asked for, and still is.
      expect(keptAtAsking).toEqual(answers.map((__, at) => Array<boolean>(at).fill(false)));
      const kept = await cache.evidence(askedFor, run);
      expect(kept.map(hasBulk)).toEqual(answers.map(() => false));

      const fresh = await buildHandoff({ project: later, evidence: answers.map((a) => structuredClone(a)), exportedAt, skippedSides });
      const fromKept = await buildHandoff({ project: later, evidence: kept as Json[], exportedAt, skippedSides, models });
      expect(fromKept.restamped).toBe(false);
      expect(fromKept.packetBytes).toEqual(fresh.packetBytes);
      expect(fromKept.workbookBytes).toEqual(fresh.workbookBytes);
      // The stage shows the sides as the whole answers make them.
      expect(stageSides(later, kept as Json[], exportedAt, models)).toEqual(stageSides(later, answers, exportedAt));
    });
  });

  describe('a pair of one import', () => {
    const debits = paired('debits', 'R1', 120);
    // The sides of a pair carry the same accepted import.
    const answers = [debits, { ...paired('credits', 'R2'), acceptedImport: debits.acceptedImport }];
    const fingerprint = String((answers[0].acceptedImport as Json).fullImportFingerprint);
    // The run as the project stores it: each snapshot names its import.
    const run = runOf(answers).map((s, i) => ({ ...s, acceptedImport: { fullImportFingerprint: (answers[i].acceptedImport as Json).fullImportFingerprint } }));
    const withoutRows = (answer: Json): Json => {
      const accepted = answer.acceptedImport as Json;
      return { ...answer, acceptedImport: { ...accepted, import: { ...(accepted.import as Json), rows: [] } }, importRowsLeftOut: true };
    };
    /** The program's answers, each without the rows of the import the page says it holds; `failFirst` fails the first asking of s0. */
    function programOf(failFirst: boolean) {
      const log: string[] = [];
      let failing = failFirst;
      const models = new SideModels();
      const cache = new SnapshotEvidenceCache(
        models.evidenceSource(async (_project, id, held) => {
          log.push(`ask ${id} ${held ?? 'none'}`);
          await new Promise((r) => setTimeout(r, id === 's0' ? 5 : 1));
          log.push(`answer ${id}`);
          if (id === 's0' && failing) {
            failing = false;
            throw new Error('busy');
          }
          const answer = structuredClone(answers[Number(id.slice(1))]);
          return held === fingerprint ? withoutRows(answer) : answer;
        }),
        builtAsEvidenceComes(models),
      );
      return { log, models, cache };
    }

    it('asks for the second side at once, without the rows the first brings, and builds the hand-off of the whole answers', async () => {
      await atOneSecond(async () => {
        const { log, models, cache } = programOf(false);
        // As the window asks once the run is on show; the stage then takes what came.
        await cache.request(askedFor, run, () => undefined);
        const kept = (await cache.evidence(askedFor, run)) as Json[];
        expect(log).toEqual(['ask s0 none', `ask s1 ${fingerprint}`, 'answer s1', 'answer s0']);
        expect(kept[1].importRowsLeftOut).toBe(true);
        const exportedAt = '2025-03-05T07:00:00Z';
        const fresh = await buildHandoff({ project: later, evidence: answers.map((a) => structuredClone(a)), exportedAt });
        const fromKept = await buildHandoff({ project: later, evidence: kept, exportedAt, models });
        expect(fromKept.packetBytes).toEqual(fresh.packetBytes);
        expect(fromKept.workbookBytes).toEqual(fresh.workbookBytes);
        expect(stageSides(later, kept, exportedAt, models)).toEqual(stageSides(later, answers, exportedAt));
      });
    });

    it('asks for the second side again with its rows when the answer bringing them fails', async () => {
      const { log, models, cache } = programOf(true);
      await cache.request(askedFor, run, () => undefined);
      expect(log).toEqual(['ask s0 none', `ask s1 ${fingerprint}`, 'answer s1', 'answer s0', 'ask s1 none', 'answer s1']);
      expect(cache.get(askedFor, run[0])).toBeUndefined();
      const second = cache.get(askedFor, run[1]) as Json;
      expect(second.importRowsLeftOut).toBeUndefined();
      const exportedAt = '2025-03-05T07:00:00Z';
      expect(stageSides(later, [second], exportedAt, models)).toEqual(stageSides(later, [answers[1]], exportedAt));
    });
  });

  it('keeps whole an answer whose side cannot be built, and the stage and the hand-off say why as before', async () => {
    const answers = [paired('debits', 'R1'), unbuildable(paired('credits', 'R2'))];
    const models = new SideModels();
    const { cache, run } = cacheOf(answers, models);
    const kept = (await cache.evidence(askedFor, run)) as Json[];
    expect(kept.map(hasBulk)).toEqual([false, true]);
    expect(kept[1]).toEqual(answers[1]);
    const exportedAt = '2025-03-05T07:00:00Z';
    expect(stageSides(later, kept, exportedAt, models)).toEqual(stageSides(later, answers, exportedAt));
    await expect(buildHandoff({ project: later, evidence: kept, exportedAt, models })).rejects.toThrow('Only an immutable finalised Sample Planner run can be exported.');
  });

});
