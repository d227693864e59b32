import ExcelJS from 'exceljs';
import { describe, expect, it, vi } from 'vitest';
import { buildHandoff, EarlierHandoff, finishWritingAhead, isExpenseGroupAccount, prepareAsEvidenceComes, runRevision, sideName, SideModels, sidesAsEvidenceComes, stageSides, writeShownSidesAhead, type StageSide } from './exportBuild';
import { finalisedPpeProject, finalisedPpeSnapshot, sideModelFixture, withImportIssues } from './fixture';
import { buildSamplePacket, samplePacketBytes, samplePacketText, sealJson } from './packet';
import { mappingAndImportIssues } from './sideRows';

const paired = (which: 'debits' | 'credits', runId: string): Record<string, unknown> => ({
  ...finalisedPpeSnapshot({ side: which, runId }),
  pairId: 'PAIR-1',
  populationDefinition: { accountCodes: ['1200'], signScope: which },
});

async function sheetNames(bytes: Uint8Array): Promise<string[]> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book.worksheets.map((s) => s.name);
}

/**
 * `body` given a pair's evidence, its project, the export time and the
 * hand-off built fresh from it. A workbook's properties carry the second it
 * was written: every build in `body` writes in that same one.
 */
async function withFreshPair(
  body: (pair: { debits: Record<string, unknown>; credits: Record<string, unknown>; project: Record<string, unknown>; exportedAt: string; fresh: Awaited<ReturnType<typeof buildHandoff>> }) => Promise<void>,
) {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2025-03-05T07:00:00Z'));
  try {
    const debits = paired('debits', 'R1');
    const credits = paired('credits', 'R2');
    const project = finalisedPpeProject();
    const exportedAt = '2025-03-05T07:00:00Z';
    await body({ debits, credits, project, exportedAt, fresh: await buildHandoff({ project, evidence: [debits, credits], exportedAt }) });
  } finally {
    vi.useRealTimers();
  }
}

/** A sealed issue list of `count` entries whose last entry counts the reads of its message. */
function countedIssueList(count: number, message: (i: number) => string) {
  const reads = { n: 0 };
  const last = { issueId: 'row-last' };
  Object.defineProperty(last, 'message', { enumerable: true, get: () => (reads.n++, 'Blank description') });
  const issues = sealJson([...Array.from({ length: count }, (_, i) => ({ issueId: `row-${i}`, message: message(i) })), last]);
  return { reads, model: sideModelFixture({ mappingAndImportIssues: issues as never }) };
}

/** A packet of the side built now reads the list only where it was not written ahead, and has the whole text's bytes. */
function expectPacketAfterwards(model: ReturnType<typeof sideModelFixture>, reads: { n: number }, ahead: boolean) {
  reads.n = 0;
  const packet = buildSamplePacket({ exportedAt: '2025-03-05T07:00:00Z', pairId: null, skippedSides: [], sides: [{ side: 'Debits', workbook: model }], accountCodes: ['1200'] });
  const bytes = samplePacketBytes(packet);
  expect(reads.n > 0).toBe(!ahead);
  expect(new TextDecoder().decode(bytes)).toBe(samplePacketText(packet));
}

describe('the hand-off of the run on show', () => {
  it('builds one packet and one paired workbook from both sides of a pair, in stored order', async () => {
    const built = await buildHandoff({
      project: finalisedPpeProject(),
      evidence: [paired('debits', 'R1'), paired('credits', 'R2')],
      exportedAt: '2025-03-05T07:00:00Z',
      skippedSides: [],
    });
    expect(built.packet).toMatchObject({
      schema: 'ledvik.auditSample.v1',
      exportedAt: '2025-03-05T07:00:00Z',
      pairId: 'PAIR-1',
      skippedSides: [],
      accountCodes: ['1200', '1210'],
      samplingAccountCodes: ['1200'],
    });
    expect((built.packet.sides as { side: string }[]).map((s) => s.side)).toEqual(['Debits', 'Credits']);
    expect(new TextDecoder().decode(built.packetBytes)).toBe(samplePacketText(built.packet));
    expect((await sheetNames(built.workbookBytes)).slice(0, 4)).toEqual(['Start Here', 'Population Completeness', 'Paired Run Overview', 'DR — Selection Memo']);
  });

  it('builds the single workbook of an unpaired run, with the account plan of a PPE run that froze none', async () => {
    const plan = { treatment: 'additions_only', accounts: [] };
    const built = await buildHandoff({
      project: finalisedPpeProject(),
      evidence: [finalisedPpeSnapshot({ side: 'debits', runId: 'R1' })],
      exportedAt: '2025-03-05T07:00:00Z',
      currentPpePlan: plan,
    });
    expect(built.packet.pairId).toBeNull();
    expect(built.packet.ppe).toEqual(plan);
    expect((await sheetNames(built.workbookBytes))[2]).toBe('Selection Memo');
  });

  it('refuses a run with no finalised side and names the side a model cannot be built for', async () => {
    await expect(buildHandoff({ project: {}, evidence: [], exportedAt: '2025-03-05T07:00:00Z' })).rejects.toThrow(
      'Finalise the sample first. Export stays off until a finalised run exists.',
    );
    const broken = { ...paired('credits', 'R2'), sampleRun: { ...(paired('credits', 'R2').sampleRun as object), state: 'preview' } };
    const sides = stageSides(finalisedPpeProject(), [paired('debits', 'R1'), broken], '2025-03-05T07:00:00Z');
    expect(sides.map((s) => ('failure' in s ? [s.side, s.failure] : [s.side, s.model.selectedItems.length]))).toEqual([
      ['Debits', 2],
      ['Credits', 'Only an immutable finalised Sample Planner run can be exported.'],
    ]);
  });

  it('takes a kept side model again only for the evidence it was built from, giving the bytes of a fresh build', async () => {
    // A workbook's properties carry the second it was written: every build here writes in the same one.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2025-03-05T07:00:00Z'));
    try {
      await keptModelsGiveFreshBytes();
    } finally {
      vi.useRealTimers();
    }
  });

  async function keptModelsGiveFreshBytes() {
    const debits = paired('debits', 'R1');
    const credits = paired('credits', 'R2');
    const shownProject = finalisedPpeProject();
    // The project has moved on since the stage drew its sides: an export was recorded.
    const project = {
      ...shownProject,
      history: [...(shownProject.history as object[]), { sequence: 4, at: '2025-03-04T09:00:00Z', actor: 'Ana Auditor', kind: 'export_generated', runId: 'R2', note: 'Exported' }],
    };
    const exportedAt = '2025-03-05T07:00:00Z';
    const fresh = await buildHandoff({ project, evidence: [debits, credits], exportedAt });
    const otherProject = { ...project, projectId: 'PPE-OTHER' };
    const keptBy = (draw: (models: SideModels) => unknown): SideModels => {
      const models = new SideModels();
      draw(models);
      return models;
    };
    const cases: [string, SideModels][] = [
      ['built from the same evidence earlier', keptBy((m) => stageSides(shownProject, [debits, credits], '2025-03-04T12:00:00Z', m))],
      // Equal evidence in other objects, and models of another project: neither may stand in.
      ['built from copies of the evidence, each copy holding another run', keptBy((m) => stageSides(shownProject, [paired('debits', 'R9'), paired('credits', 'R8')], '2025-03-04T12:00:00Z', m))],
      ['built for another project', keptBy((m) => stageSides(otherProject, [debits, credits], '2025-03-04T12:00:00Z', m))],
      ['one side not built', keptBy((m) => stageSides(shownProject, [{ ...debits, sampleRun: { state: 'preview' } }, credits], '2025-03-04T12:00:00Z', m))],
      ['built by an earlier hand-off', keptBy((m) => buildHandoff({ project: shownProject, evidence: [debits, credits], exportedAt: '2025-03-04T12:00:00Z', models: m }))],
    ];
    for (const [what, models] of cases) {
      const built = await buildHandoff({ project, evidence: [debits, credits], exportedAt, models });
      expect(new TextDecoder().decode(built.packetBytes), what).toBe(new TextDecoder().decode(fresh.packetBytes));
      expect(Buffer.from(built.workbookBytes).equals(Buffer.from(fresh.workbookBytes)), what).toBe(true);
    }
    expect(new TextDecoder().decode(fresh.packetBytes)).toContain('"details": "Exported"');
  }

  it('writes the earlier hand-off again at a new time as a fresh build then gives it, and builds anew on any change of its inputs', async () => {
    // Each build is made at its own moment: the time stamped, and the moment the workbook's parts are written.
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      await restampedAsFresh();
    } finally {
      vi.useRealTimers();
    }
  });

  async function restampedAsFresh() {
    type Inputs = Omit<Parameters<typeof buildHandoff>[0], 'exportedAt' | 'models' | 'earlier'>;
    const debits = paired('debits', 'R1');
    const credits = paired('credits', 'R2');
    const project = finalisedPpeProject();
    const single = finalisedPpeSnapshot({ side: 'debits', runId: 'R1' });
    const pair: Inputs = { project, evidence: [debits, credits], skippedSides: [] };
    const alone: Inputs = { project, evidence: [single], currentPpePlan: { treatment: 'additions_only', accounts: [] } };
    // Lists long enough to be written in pieces, whose bytes a packet written again lays in.
    const large: Inputs = { project, evidence: [withImportIssues(debits, 600), withImportIssues(credits, 700)], skippedSides: [] };
    const historyWith = (event: object) => ({ ...project, history: [...(project.history as object[]), event] });
    const decoded = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
    // The hand-off at `time` as a stage that kept its earlier one builds it, and as a fresh build at that time.
    const at = async (time: string, inputs: Inputs, models: SideModels, earlier: EarlierHandoff) => {
      vi.setSystemTime(new Date(time));
      const built = await buildHandoff({ ...inputs, exportedAt: time, models, earlier });
      const fresh = await buildHandoff({ ...inputs, exportedAt: time });
      return { built, fresh };
    };
    // Each sequence: a first build, then each later one of its inputs, and whether it takes the earlier one again.
    const sequences: [string, Inputs, [Inputs, boolean][]][] = [
      ['the pair again and again', pair, [[pair, true], [pair, true]]],
      ['the single side again, then again', alone, [[alone, true], [alone, true]]],
      ['a pair with large issue lists again', large, [[large, true]]],
      ['the project moved on where the hand-off does not read it', pair, [[{ ...pair, project: { ...project, projectName: 'Renamed', details: { preparer: 'Ben' } } }, true]]],
      ['the project history moved on (an export recorded)', pair, [[{ ...pair, project: historyWith({ sequence: 4, at: '2025-03-04T09:00:00Z', actor: 'Ana Auditor', kind: 'export_generated', runId: 'R2', note: 'Exported' }) }, false], [pair, false]]],
      ['a side evidence fetched again', pair, [[{ ...pair, evidence: [debits, { ...credits }] }, false]]],
      ['a side finalised again', pair, [[{ ...pair, evidence: [debits, paired('credits', 'R3')] }, false]]],
      ['the sides the other way round', pair, [[{ ...pair, evidence: [credits, debits] }, false]]],
      ['one side of the pair alone', pair, [[{ ...pair, evidence: [debits] }, false]]],
      ['a side skipped', pair, [[{ ...pair, skippedSides: [{ side: 'Credits', reason: 'No credit postings' }] }, false], [{ ...pair, skippedSides: [{ side: 'Credits', reason: 'No credit postings' }] }, true]]],
      ['the PPE plan changed', alone, [[{ ...alone, currentPpePlan: { treatment: 'full_register', accounts: [] } }, false]]],
      ['another pair', pair, [[{ ...pair, evidence: [{ ...debits, pairId: 'PAIR-2' }, credits] }, false]]],
    ];
    for (const [name, first, later] of sequences) {
      const models = new SideModels();
      const earlier = new EarlierHandoff();
      const start = await at('2025-03-05T07:00:00Z', first, models, earlier);
      expect(start.built.restamped, name).toBe(false);
      // Times at other seconds, minutes and days, odd and even seconds (a zip entry's time counts two-second steps), with and without milliseconds.
      const times = ['2025-03-05T09:41:17.250Z', '2025-03-06T23:59:58Z'];
      for (const [i, [inputs, again]] of later.entries()) {
        const step = `${name}, build ${i + 2}`;
        const { built, fresh } = await at(times[i], inputs, models, earlier);
        expect(built.restamped, step).toBe(again);
        expect(decoded(built.packetBytes), step).toBe(decoded(fresh.packetBytes));
        expect(Buffer.from(built.workbookBytes).equals(Buffer.from(fresh.workbookBytes)), step).toBe(true);
        expect(built.packet.exportedAt, step).toBe(times[i]);
      }
    }
    // A time a fresh build refuses is refused the same, not written into the earlier hand-off.
    const models = new SideModels();
    const earlier = new EarlierHandoff();
    await at('2025-03-05T07:00:00Z', pair, models, earlier);
    await expect(buildHandoff({ ...pair, exportedAt: '5 March 2025', models, earlier })).rejects.toThrow('Generated at must be an ISO date-time: 5 March 2025');
  }

  it('builds a side once in a stage, whether the display or the hand-off comes first', async () => {
    const debits = paired('debits', 'R1');
    const credits = paired('credits', 'R2');
    const project = finalisedPpeProject();
    const items = (sides: ReturnType<typeof stageSides>) => sides.map((s) => ('model' in s ? s.model.selectedItems : s.failure));

    const models = new SideModels();
    const built = await buildHandoff({ project, evidence: [debits, credits], exportedAt: '2025-03-05T07:00:00Z', models });
    const shown = stageSides(project, [debits, credits], '2025-03-05T07:01:00Z', models);
    const builtItems = (built.packet.sides as { workbook: { selectedItems: unknown } }[]).map((s) => s.workbook.selectedItems);
    expect(items(shown)[0]).toBe(builtItems[0]);
    expect(items(shown)[1]).toBe(builtItems[1]);
    expect(shown.map((s) => ('model' in s ? s.model.generatedAt : null))).toEqual(['2025-03-05T07:01:00Z', '2025-03-05T07:01:00Z']);

    // Drawn first, the display's models serve the hand-off; another object of equal evidence is built anew.
    const drawn = new SideModels();
    const first = stageSides(project, [debits, credits], '2025-03-05T07:00:00Z', drawn);
    expect(items(stageSides(project, [debits, credits], '2025-03-05T07:02:00Z', drawn))).toEqual(items(first));
    expect(items(stageSides(project, [debits, credits], '2025-03-05T07:02:00Z', drawn))[0]).toBe(items(first)[0]);
    expect(items(stageSides(project, [{ ...debits }, credits], '2025-03-05T07:02:00Z', drawn))[0]).not.toBe(items(first)[0]);
  });

  it('builds a side whose evidence has come while the other is on its way, and takes it again when all has come', () => {
    const debits = paired('debits', 'R1');
    const credits = paired('credits', 'R2');
    const project = finalisedPpeProject();
    const at = '2025-03-05T07:00:00Z';
    const models = new SideModels();
    expect(sidesAsEvidenceComes(project, [debits, undefined], at, models)).toBeNull();
    expect(sidesAsEvidenceComes(project, [undefined, null], at, models)).toBeNull();
    // The debit side is kept already: its lighter evidence, which cannot be built from, stands for it.
    const light = models.lightened(debits);
    expect(light).not.toBeNull();
    expect(models.lightened(credits)).toBeNull();
    const sides = sidesAsEvidenceComes(project, [light, credits], at, models);
    expect(sides).toEqual(stageSides(project, [debits, credits], at, new SideModels()));
    expect(sides?.every((s) => 'model' in s)).toBe(true);
  });

  it('makes each side ready as its evidence comes, and the hand-off after gives the bytes of a fresh build', async () => {
    await withFreshPair(async ({ debits, credits, project, exportedAt, fresh }) => {
      const models = new SideModels();
      const heard = prepareAsEvidenceComes(project, models);
      heard(0, debits);
      // The debit side is built while the credits are on their way; the credit side is not.
      const shown = stageSides(project, [debits], exportedAt, models);
      expect(models.lightened(debits)).not.toBeNull();
      expect(models.lightened(credits)).toBeNull();
      heard(1, credits);
      expect(models.lightened(credits)).not.toBeNull();
      const built = await buildHandoff({ project, evidence: [debits, credits], exportedAt, models });
      const builtSides = built.packet.sides as { workbook: { selectedItems: unknown } }[];
      expect(builtSides[0].workbook.selectedItems).toBe('model' in shown[0] ? shown[0].model.selectedItems : null);
      expect(new TextDecoder().decode(built.packetBytes)).toBe(new TextDecoder().decode(fresh.packetBytes));
      expect(Buffer.from(built.workbookBytes).equals(Buffer.from(fresh.workbookBytes))).toBe(true);
      // A side that cannot be built is left to the hand-off, which names it.
      const broken = { ...credits, sampleRun: { state: 'preview' } };
      prepareAsEvidenceComes(project, new SideModels())(1, broken);
      await expect(buildHandoff({ project, evidence: [debits, broken], exportedAt, models: new SideModels() })).rejects.toThrow('Only an immutable finalised Sample Planner run can be exported.');
    });
  });

  it.each([
    ['written a moment after the sides show', false, true],
    ['not written where the sides went before that moment', true, false],
  ])("has the shown sides' sealed lists %s, a packet built after laying those bytes in", (_, stopped, ahead) => {
    vi.useFakeTimers();
    try {
      const { reads, model } = countedIssueList(3000, () => 'Blank reference');
      const sides: StageSide[] = [
        { side: 'Debits', model },
        { side: 'Credits', failure: 'The credit side cannot be built.' },
      ];
      // Sealing the list read it.
      reads.n = 0;
      const stop = writeShownSidesAhead(sides);
      // Nothing is written while the page draws the sides.
      expect(reads.n).toBe(0);
      if (stopped) stop();
      vi.runAllTimers();
      expect(reads.n > 0).toBe(ahead);
      expectPacketAfterwards(model, reads, ahead);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['written in pieces, each a moment after the one before', null, 'none', true],
    ['left part-way where the sides went after its first piece', 1, 'stop', false],
    ['left part-way where the sides went after its second piece', 2, 'stop', false],
    ['finished at once by a hand-off built after its first piece', 1, 'finish', true],
  ])("has the shown sides' sealed lists %s, a packet built after the same bytes", (_, stopAfter, then, ahead) => {
    // An issue list of a few runs of entries.
    const { reads, model } = countedIssueList(20000, (i) => `Blank reference ${i % 97}`);
    // Each piece a moment after the one before, as the page gives them; each one step long.
    const moments: (() => void)[] = [];
    const later = (run: () => void) => {
      moments.push(run);
      return () => moments.splice(moments.indexOf(run) >>> 0, 1);
    };
    reads.n = 0;
    const stop = writeShownSidesAhead([{ side: 'Debits', model }], later, () => () => true);
    let pieces = 0;
    while (moments.length > 0) {
      moments.shift()!();
      pieces++;
      if (pieces === stopAfter && then === 'stop') stop();
      if (pieces === stopAfter && then === 'finish') finishWritingAhead();
    }
    // Unstopped, it took several pieces; stopped, none after; finished, one more that found nothing left to do.
    expect(stopAfter === null ? pieces > 2 : pieces === stopAfter + (then === 'finish' ? 1 : 0)).toBe(true);
    expect(reads.n > 0).toBe(ahead);
    expectPacketAfterwards(model, reads, ahead);
  });

  it("makes the sides' issue list once for one accepted import, and apart for another or an unmarked one", () => {
    const project = finalisedPpeProject();
    // Each side's import with its first row raising an issue, under a fingerprint.
    const withIssue = (which: 'debits' | 'credits', fingerprint: string | undefined, message: string) => {
      const snapshot = paired(which, which === 'debits' ? 'R1' : 'R2');
      const accepted = snapshot.acceptedImport as { fullImportFingerprint?: string; import: { rows: Record<string, unknown>[] } };
      const [first, ...rest] = accepted.import.rows;
      const issues = [{ severity: 'warning', code: 'blank_reference', field: 'documentNumber', message }];
      return { ...snapshot, acceptedImport: { ...accepted, fullImportFingerprint: fingerprint, import: { ...accepted.import, rows: [{ ...first, issues }, ...rest] } } };
    };
    const cases: [string, Record<string, unknown>[], boolean][] = [
      ['one import, one fingerprint', [withIssue('debits', 'import-1', 'Blank reference'), withIssue('credits', 'import-1', 'Blank reference')], true],
      ['two imports', [withIssue('debits', 'import-1', 'Blank reference'), withIssue('credits', 'import-2', 'Reference read as text')], false],
      ['imports with no fingerprint', [withIssue('debits', undefined, 'Blank reference'), withIssue('credits', undefined, 'Reference read as text')], false],
    ];
    for (const [what, evidence, sharedList] of cases) {
      const sides = stageSides(project, evidence, '2025-03-05T07:00:00Z', new SideModels());
      const lists = sides.map((s) => ('model' in s ? s.model.mappingAndImportIssues : s.failure));
      expect(lists, what).toEqual(evidence.map((e) => mappingAndImportIssues(e)));
      expect(lists[0] === lists[1], what).toBe(sharedList);
      expect(JSON.stringify(lists[1]), what).toContain(sharedList ? 'Blank reference' : 'Reference read as text');
    }
  });

  it('keeps lighter evidence, without its rows and units, standing for the model built from the whole', async () => {
    await withFreshPair(async ({ debits, credits, project, exportedAt, fresh }) => {
      const models = new SideModels();
      expect(models.lightened(debits)).toBeNull();
      stageSides(project, [debits, credits], '2025-03-05T06:59:00Z', models);
      const light = [debits, credits].map((e) => models.lightened(e)!);
      for (const [i, whole] of [debits, credits].entries()) {
        const { units, ...population } = whole.population as Record<string, unknown>;
        const imported = (whole.acceptedImport as { import: Record<string, unknown> }).import;
        const { rows, ...rest } = imported;
        expect(Array.isArray(units) && Array.isArray(rows)).toBe(true);
        expect(light[i]).toEqual({ ...whole, population, acceptedImport: { ...(whole.acceptedImport as object), import: rest } });
      }
      // The hand-off from the lighter evidence gives the bytes of a fresh build from the whole.
      const built = await buildHandoff({ project, evidence: light, exportedAt, models });
      expect(new TextDecoder().decode(built.packetBytes)).toBe(new TextDecoder().decode(fresh.packetBytes));
      expect(Buffer.from(built.workbookBytes).equals(Buffer.from(fresh.workbookBytes))).toBe(true);
      // Without the kept model it cannot be built, and there is nothing left to make lighter.
      expect(stageSides(project, light, exportedAt, new SideModels())[0]).toEqual({
        side: 'Debits',
        failure: "This finalised run's rows and population are not loaded, so the workbook cannot be built. Reopen the account and export again.",
      });
      expect(models.lightened(light[0])).toBeNull();
    });
  });

  it.each([
    [{ populationDefinition: { signScope: 'credits' } }, 'Credits'],
    [{ populationDefinition: { signScope: 'debits' } }, 'Debits'],
    [{}, 'Debits'],
  ])('names the side of %j', (snapshot, name) => {
    expect(sideName(snapshot)).toBe(name);
  });

  it('names the file after the newest run revision and knows a group account', () => {
    expect(runRevision({ sampleRun: { revision: 3 } })).toBe(3);
    expect(isExpenseGroupAccount('opex::expenses::g1')).toBe(true);
    expect(isExpenseGroupAccount('opex')).toBe(false);
    expect(isExpenseGroupAccount(null)).toBe(false);
  });
});
