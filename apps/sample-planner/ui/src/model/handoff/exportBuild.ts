// The packet and workbook of the finalised run on show, built from the
// snapshots' evidence: what the Export stage saves to the Ledvik folder and
// writes to a file the user chooses.
import type { JsonObject } from '../../records';
import { JsonComparer } from './sameJson';
import { joinedBytes } from '@ledvik/ui-shared/zip/bytes';
import { dateTimeCellValue } from './cells';
import { buildSamplePacket, packetAccountCodes, PacketWrites, samplePacketPieces, sealedAheadInSteps, writeSealedAhead, type PacketSide, type SkippedSide } from './packet';
import type { SideModel } from './sideModel';
import type { RowsComing } from './finalisedRun';
import { buildSideModel, ImportIssueLists, restampedSideModel } from './sideRows';
import { buildPairedWorkbook, buildSelectionWorkbook } from './workbook';
import { writeWorkbookPackage, type LaidOutPackage } from './workbookPackage';
import { restampedPackage, timeParts, type TimeParts } from './workbookRestamp';
import { failureText } from '@ledvik/ui-shared/failure';

const isObject = (v: unknown): v is JsonObject => v !== null && typeof v === 'object' && !Array.isArray(v);
const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});
const texts = (v: unknown): string[] | null => (Array.isArray(v) ? v.map(String) : null);

/** "Credits" for a run drawn from the credit side, "Debits" otherwise. */
export function sideName(snapshot: JsonObject): 'Debits' | 'Credits' {
  return obj(snapshot.populationDefinition).signScope === 'credits' ? 'Credits' : 'Debits';
}

/** A finalised side as the stage shows it: its model, or why it cannot be built. */
export type StageSide = { side: 'Debits' | 'Credits'; model: SideModel } | { side: 'Debits' | 'Credits'; failure: string };

/**
 * The side models built in one stage, kept by the very evidence object each
 * was built from: the stage's display and its hand-offs build a side once,
 * whichever comes first, and take it again brought up to date (the audit
 * trail made again from the current history, the new time stamped). Equal
 * evidence in another object, or a model of another project, is built anew;
 * the lighter evidence `lightened` gives stands for the model of the evidence
 * it was made from.
 */
export class SideModels {
  private readonly kept = new WeakMap<JsonObject, SideModel>();
  // The sides of one import share its issue list.
  private readonly issues = new ImportIssueLists();

  /**
   * The evidence without what only a model's build reads (its population's
   * units and its import's rows, the bulk of it), standing from now on for
   * the model kept for `snapshot`; null when none is kept. Everything else
   * a hand-off reads of its evidence is there as it was. Null too for
   * evidence that holds neither.
   */
  lightened(snapshot: JsonObject): JsonObject | null {
    const model = this.kept.get(snapshot);
    if (!model) return null;
    const light: JsonObject = { ...snapshot };
    let dropped = false;
    if (isObject(snapshot.population) && 'units' in snapshot.population) {
      const { units: _units, ...population } = snapshot.population;
      light.population = population;
      dropped = true;
    }
    const accepted = snapshot.acceptedImport;
    if (isObject(accepted) && isObject(accepted.import) && 'rows' in accepted.import) {
      const { rows: _rows, ...imported } = accepted.import;
      light.acceptedImport = { ...accepted, import: imported };
      dropped = true;
    }
    if (!dropped) return null;
    this.kept.set(light, model);
    return light;
  }

  /**
   * `fetch` (a snapshot's evidence, told the fingerprint of the import whose
   * rows an answer on its way brings, or else of the import whose rows the
   * models built so far hold the lists of, or null) as the cache asks it:
   * evidence sent without those rows keeps the lists it stands on for as
   * long as it stands. Evidence sent so while those rows were on their way
   * takes the lists made of them once their answer is kept; where none were
   * made of them (that answer failed, or its side could not be built), it is
   * asked for again with its own rows.
   */
  evidenceSource(
    fetch: (project: JsonObject, snapshotId: string, heldImportFingerprint: string | null) => Promise<unknown>,
  ): (project: JsonObject, snapshotId: string, coming?: RowsComing | null) => Promise<unknown> {
    return async (project, snapshotId, coming = null) => {
      const held = this.issues.held();
      const fingerprint = coming?.fingerprint ?? held?.fingerprint ?? null;
      const answer = await fetch(project, snapshotId, fingerprint);
      if (!isObject(answer) || answer.importRowsLeftOut !== true) return answer;
      const heldAlready = held !== null && held.fingerprint === fingerprint;
      if (!heldAlready && coming) await coming.kept.catch(() => undefined);
      const lists = heldAlready ? held : this.issues.held();
      if (lists === null || lists.fingerprint !== fingerprint) return fetch(project, snapshotId, null);
      this.issues.pin(answer, lists.lists);
      return answer;
    };
  }

  model(project: JsonObject, snapshot: JsonObject, generatedAt: string): SideModel {
    const kept = this.kept.get(snapshot);
    const again = kept ? restampedSideModel(kept, project, snapshot, generatedAt) : null;
    if (again) return again;
    const built = buildSideModel(project, snapshot, generatedAt, this.issues);
    this.kept.set(snapshot, built);
    return built;
  }
}

/** Each snapshot's side model, or the builder's message for a side it cannot build. */
export function stageSides(project: JsonObject, evidence: readonly JsonObject[], generatedAt: string, models = new SideModels()): StageSide[] {
  return evidence.map((snapshot) => {
    const side = sideName(snapshot);
    try {
      return { side, model: models.model(project, snapshot, generatedAt) };
    } catch (failure) {
      return { side, failure: failureText(failure) };
    }
  });
}

/**
 * The stage's sides once the evidence of every snapshot has come, else null.
 * A side whose evidence has come is built all the same while the rest is
 * still on its way, and is taken again from `models` when it has all come.
 */
export function sidesAsEvidenceComes(
  project: JsonObject,
  evidence: readonly (JsonObject | null | undefined)[],
  generatedAt: string,
  models: SideModels,
): StageSide[] | null {
  const come = evidence.filter(isObject);
  const sides = stageSides(project, come, generatedAt, models);
  return come.length === evidence.length ? sides : null;
}

/**
 * What a hand-off does with each snapshot's evidence (by its place in the
 * run) as it comes, while the rest is still on its way: the sides come so
 * far built into `models` as the stage builds them, and the packet text
 * their sealed lists are written as made ahead. The hand-off then takes them
 * again; a side that cannot be built fails there.
 */
export function prepareAsEvidenceComes(project: JsonObject, models: SideModels): (at: number, evidence: unknown) => void {
  const come: JsonObject[] = [];
  return (at, evidence) => {
    if (isObject(evidence)) come[at] = evidence;
    for (const side of stageSides(project, come.filter(isObject), new Date().toISOString(), models)) {
      if ('model' in side) writeSealedAhead(side.model);
    }
  };
}

/**
 * Writes the packet text of the shown sides' sealed lists (see
 * `writeSealedAhead`) a moment after they show, once the page has drawn
 * them, so that a hand-off built later lays those bytes in instead of
 * writing them then. The writing goes in pieces, each a moment after the
 * one before, so that a key press or a click meanwhile waits for one piece
 * at most: a piece takes steps of the writing until `pieceOver` (made anew
 * for each piece) says it has had its share. Gives what stops it where it
 * has not finished (the sides gone before): a list left part-way is written
 * whole by the hand-off that carries it. A hand-off built while the sides
 * are still being written finishes that writing first (`finishWritingAhead`).
 */
export function writeShownSidesAhead(
  sides: readonly StageSide[],
  later: (run: () => void) => () => void = inAMoment,
  pieceOver: () => () => boolean = forAbout(pieceMs),
): () => void {
  const models = sides.flatMap((side) => ('model' in side ? [side.model] : []));
  if (models.length === 0) return () => undefined;
  const steps = (function* () {
    for (const model of models) yield* sealedAheadInSteps(model);
  })();
  writingAhead = steps;
  let cancel: () => void;
  const piece = () => {
    const over = pieceOver();
    while (!steps.next().done) {
      if (!over()) continue;
      cancel = later(piece);
      return;
    }
    if (writingAhead === steps) writingAhead = null;
  };
  cancel = later(piece);
  return () => {
    if (writingAhead === steps) writingAhead = null;
    cancel();
  };
}

/** The shown sides' writing ahead while it has not finished, else null. */
let writingAhead: Generator<void, void> | null = null;

/** Takes what is left of the shown sides' writing ahead now, so that a packet written next lays all of it in. */
export function finishWritingAhead(): void {
  const steps = writingAhead;
  writingAhead = null;
  if (steps !== null) while (!steps.next().done);
}

/** How long a piece of work done while the page waits for the user may take. */
const pieceMs = 20;

function forAbout(ms: number): () => () => boolean {
  return () => {
    const until = performance.now() + ms;
    return () => performance.now() >= until;
  };
}

function inAMoment(run: () => void): () => void {
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}

export interface HandoffInput {
  project: JsonObject;
  /** The evidence of each snapshot of the run, in the project's stored order. */
  evidence: readonly JsonObject[];
  exportedAt: string;
  skippedSides?: readonly SkippedSide[];
  /** The account's current PPE plan, used when the run froze none. */
  currentPpePlan?: JsonObject | null;
  /** The side models the stage has built: one built from the same evidence object is taken again, not built anew. */
  models?: SideModels;
  /** The stage's hand-off built last: taken again at this time while built from the same inputs, else let go; this one kept in its place. */
  earlier?: EarlierHandoff;
}

export interface Handoff {
  packet: JsonObject;
  /** The packet's bytes in the pieces they were made in, in order. */
  packetPieces: readonly Uint8Array[];
  /** Those pieces as one array, joined when first asked for. */
  readonly packetBytes: Uint8Array;
  workbookBytes: Uint8Array;
  /** Whether this is the earlier hand-off written again at its own time, not built anew. */
  restamped: boolean;
}

/** What a hand-off keeps to be written again at another time. */
interface KeptHandoff {
  exportedAt: string;
  packet: JsonObject;
  writes: PacketWrites;
  workbook: LaidOutPackage;
  times: TimeParts;
}

/**
 * The hand-off a stage built last, kept for the next one: a hand-off of the
 * same inputs (the same side models with the same audit trails, the same
 * pair, skipped sides, account scope and plan) is this one written again at
 * its own time. Only what the time enters is made anew: the packet's time
 * stamp and each side's generation time (the bytes of its large values laid
 * in as they were written), and the workbook's parts that print the time
 * (deflated again, the package laid out again with every other part as it
 * was deflated). A hand-off of other inputs lets it go before it builds.
 */
export class EarlierHandoff {
  private kept: KeptHandoff | null = null;

  /** Lets the kept hand-off go. */
  drop(): void {
    this.kept = null;
  }

  /** The kept hand-off when it was built from the inputs of `packet`, else null, the kept one let go. */
  taken(packet: JsonObject): KeptHandoff | null {
    const kept = this.kept;
    if (kept !== null && sameInputs(kept.packet, packet)) return kept;
    this.kept = null;
    return null;
  }

  keep(kept: KeptHandoff): void {
    this.kept = kept;
  }
}

const sameJson = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);
const sameKeys = (a: object, b: object) => {
  const [ka, kb] = [Object.keys(a), Object.keys(b)];
  return ka.length === kb.length && ka.every((k, i) => k === kb[i]);
};

/**
 * Whether two packets' bytes, and their workbooks', differ only by their
 * time: their members but the time stamp the same, each side's model the
 * very values of the other's but for its generation time and its audit
 * trail (made again from the history each time), which must read the same.
 */
function sameInputs(earlier: JsonObject, now: JsonObject): boolean {
  if (!sameKeys(earlier, now)) return false;
  const sides = (packet: JsonObject) => (Array.isArray(packet.sides) ? (packet.sides as unknown as PacketSide[]) : []);
  const [was, is] = [sides(earlier), sides(now)];
  if (was.length !== is.length) return false;
  for (let i = 0; i < is.length; i++) {
    const [a, b] = [was[i].workbook, is[i].workbook];
    if (was[i].side !== is[i].side || !sameKeys(a, b)) return false;
    for (const key of Object.keys(b) as (keyof SideModel)[]) {
      if (key === 'generatedAt') continue;
      if (key === 'selectionRunAuditTrail' ? !sameJson(a[key], b[key]) : a[key] !== b[key]) return false;
    }
  }
  return Object.keys(now).every((key) => key === 'exportedAt' || key === 'sides' || sameJson(earlier[key], now[key]));
}

/** The kept hand-off written again at `exportedAt` as `packet` (of the same inputs) stamps it; null where it cannot be. */
function restamped(kept: KeptHandoff, packet: JsonObject, exportedAt: string): { handoff: Handoff; kept: KeptHandoff } | null {
  // A time a fresh build refuses, or one it does not print, is left to it.
  try {
    if (dateTimeCellValue('Generated at', exportedAt) === null) return null;
  } catch {
    return null;
  }
  const workbook = restampedPackage(kept.workbook, kept.times, kept.exportedAt, exportedAt);
  if (workbook === null) return null;
  const packetPieces = samplePacketPieces(packet, kept.writes);
  return {
    handoff: handoffOf(packet, packetPieces, workbook.bytes, true),
    kept: { ...kept, exportedAt, packet, workbook },
  };
}

function handoffOf(packet: JsonObject, packetPieces: readonly Uint8Array[], workbookBytes: Uint8Array, again: boolean): Handoff {
  let joined: Uint8Array | null = null;
  return {
    packet,
    packetPieces,
    get packetBytes() {
      joined ??= joinedBytes(packetPieces);
      return joined;
    },
    workbookBytes,
    restamped: again,
  };
}

/** The packet and the workbook of the run; any builder's refusal stops it. */
export async function buildHandoff(input: HandoffInput): Promise<Handoff> {
  if (input.evidence.length === 0) throw new Error('Finalise the sample first. Export stays off until a finalised run exists.');
  const models = input.models ?? new SideModels();
  const sides: PacketSide[] = input.evidence.map((snapshot) => ({
    side: sideName(snapshot),
    workbook: models.model(input.project, snapshot, input.exportedAt),
  }));
  const json = new JsonComparer();
  const first = input.evidence[0];
  const firstScope = first.sectionScope ? obj(first.sectionScope) : null;
  const purpose = obj(first.projectDetails).purpose;
  const pairId = typeof first.pairId === 'string' && first.pairId !== '' ? first.pairId : null;
  const ppePlan = purpose === 'ppe' ? (firstScope?.ppePlan ? obj(firstScope.ppePlan) : (input.currentPpePlan ?? null)) : null;
  const packet = buildSamplePacket({
    exportedAt: input.exportedAt,
    pairId,
    skippedSides: [...(input.skippedSides ?? [])],
    sides,
    accountCodes: packetAccountCodes(
      input.evidence.map((snapshot) => ({
        reconciliationAccountCodes: snapshot.sectionScope ? texts(obj(snapshot.sectionScope).reconciliationAccountCodes) : null,
        definitionAccountCodes: texts(obj(snapshot.populationDefinition).accountCodes),
        reportAccountCodes: (obj(obj(snapshot.trialBalanceReconciliation).report).accounts as JsonObject[] | undefined)?.map((a) => String(a.accountCode)) ?? null,
      })),
    ),
    samplingAccountCodes: firstScope ? texts(firstScope.samplingAccountCodes) : null,
    ppe: ppePlan,
  }, json);
  const earlier = input.earlier?.taken(packet) ?? null;
  const again = earlier && restamped(earlier, packet, input.exportedAt);
  if (again) {
    input.earlier!.keep(again.kept);
    return again.handoff;
  }
  input.earlier?.drop();
  // The packet's bytes are made while the workers deflate the workbook's large parts; the
  // workbook's cells are let go once its parts are written.
  const workbook = await workbookParts(pairId, sides, input.skippedSides ?? [], json);
  const writes = new PacketWrites();
  finishWritingAhead();
  const packetPieces = samplePacketPieces(packet, writes);
  const laidOut = await workbook.finish();
  if (input.earlier && laidOut.entries !== null) input.earlier.keep({ exportedAt: input.exportedAt, packet, writes, workbook: laidOut, times: workbook.times });
  return handoffOf(packet, packetPieces, laidOut.bytes, false);
}

/**
 * The workbook of the sides written into its parts: what is left is the
 * step that lays out its package; with where it prints its time, whose
 * parts' bytes the package keeps.
 */
async function workbookParts(
  pairId: string | null,
  sides: readonly PacketSide[],
  skipped: readonly SkippedSide[],
  json: JsonComparer,
): Promise<{ finish: () => Promise<LaidOutPackage>; times: TimeParts }> {
  const workbook =
    pairId === null && sides.length === 1
      ? buildSelectionWorkbook(sides[0].workbook)
      : buildPairedWorkbook({ pairId: pairId ?? '', sides: sides.map((s) => ({ side: s.side, model: s.workbook })), skipped: [...skipped] }, json);
  const times = timeParts(workbook);
  return { finish: await writeWorkbookPackage(workbook, new Set(times.keys())), times };
}

/** The run revision the export names its file after: the newest finalised snapshot's. */
export function runRevision(snapshot: JsonObject | undefined): number | string {
  const revision = obj(obj(snapshot).sampleRun).revision;
  return typeof revision === 'number' || typeof revision === 'string' ? revision : 1;
}

/** An open account that is one group of a grouped expense section. */
export function isExpenseGroupAccount(accountId: string | null): boolean {
  return accountId !== null && accountId.includes('::expenses::');
}

export const expenseGroupNote =
  'This is one group of the Operating Expenses selection. The complete expense selection, every group together, is saved from the expense overview.';
export const expenseGroupButton = 'Go to Review all groups and save';
