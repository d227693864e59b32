// The sample packet: the companion JSON of the selection workbook, built
// from the same side models the workbook prints.
import type { JsonObject } from '../../records';
import { joinedBytes } from '@ledvik/ui-shared/zip/bytes';
import { JsonComparer } from './sameJson';
import type { SideModel } from './sideModel';

export const schemaOrdinary = 'ledvik.auditSample.v1';
export const schemaSignedSource = 'ledvik.auditSample.v2-signed-source';
export const schemaLegacy = 'ledvik.auditSample.v3-legacy-alignment';
export const schemaExpenseGroups = 'ledvik.auditSample.v2-expense-groups';

export interface PacketSide {
  side: 'Debits' | 'Credits';
  workbook: SideModel;
}

export interface SkippedSide {
  side: string;
  reason: string;
}

export interface PacketInput {
  exportedAt: string;
  pairId: string | null;
  skippedSides: SkippedSide[];
  sides: PacketSide[];
  accountCodes: string[];
  samplingAccountCodes?: string[] | null;
  ppe?: JsonObject | null;
}

/**
 * The packet object, members in the order the native checks and the working
 * papers read them. `json` compares the sides' source populations (one
 * comparer may serve the packet and its workbook).
 */
export function buildSamplePacket(input: PacketInput, json = new JsonComparer()): JsonObject {
  const first = input.sides[0]?.workbook;
  const legacy = first?.legacyAlignmentPopulation;
  const signed = first?.signedSourcePopulation;
  const readingDestination = first?.frozenTrialBalance?.readingReference?.destination;
  if (legacy !== undefined && readingDestination !== undefined && readingDestination !== 'revenue') {
    throw new Error('Legacy source evidence currently supports Revenue only.');
  }
  for (const side of input.sides) {
    if (!json.same(side.workbook.legacyAlignmentPopulation, legacy)) {
      throw new Error('Sample sides must retain the same complete legacy source population.');
    }
  }
  if (legacy !== undefined && signed !== undefined) throw new Error('Mixed signed and legacy source evidence is unsupported.');
  for (const side of input.sides) {
    if (!json.same(side.workbook.signedSourcePopulation, signed)) {
      throw new Error('Sample sides must retain the same complete signed source population.');
    }
  }

  const packet: JsonObject = {};
  packet.schema = legacy !== undefined ? schemaLegacy : signed !== undefined ? schemaSignedSource : schemaOrdinary;
  if (legacy !== undefined) {
    packet.legacyAlignmentPopulation = legacy;
    packet.destination = readingDestination ?? 'revenue';
  } else if (readingDestination !== undefined) {
    packet.destination = readingDestination;
  }
  if (signed !== undefined) packet.signedSourcePopulation = signed;
  packet.exportedAt = input.exportedAt;
  packet.pairId = input.pairId;
  packet.skippedSides = input.skippedSides.map((s) => ({ side: s.side, reason: s.reason }));
  packet.sides = input.sides.map((s) => ({ side: s.side, workbook: s.workbook }));
  packet.accountCodes = [...input.accountCodes];
  if (input.samplingAccountCodes) packet.samplingAccountCodes = [...input.samplingAccountCodes];
  if (input.ppe) packet.ppe = input.ppe;
  return packet;
}

/** Two-space indentation and one final newline. */
export function samplePacketText(packet: JsonObject): string {
  return `${JSON.stringify(packet, null, 2)}\n`;
}

/**
 * The packet text as UTF-8 bytes, the very bytes of `samplePacketText`
 * encoded. The text is made and encoded piece by piece, so that a packet of a
 * few hundred megabytes never stands whole as one string.
 */
export function samplePacketBytes(packet: JsonObject): Uint8Array {
  return joinedBytes(samplePacketPieces(packet));
}

/**
 * The bytes of `samplePacketBytes` in the pieces they were encoded in, in
 * order: for a receiver that lays them out itself, with no packet-sized copy
 * made first. Pieces of a sealed value are the ones it was first written as,
 * shared with every packet that carries it: read them, never change them.
 *
 * `writes`, given again to a later packet, lays into it the bytes of every
 * large value the earlier one wrote at the same place (the very objects,
 * which neither packet changes), so that only the rest is written anew.
 */
export function samplePacketPieces(packet: JsonObject, writes: PacketWrites = new PacketWrites()): Uint8Array[] {
  const out = new Utf8Pieces();
  try {
    writeIndented(packet, '', out, writes.written);
    out.add('\n');
  } finally {
    out.flush();
  }
  return out.pieces();
}

/** The bytes the large values of packets were written as, by the indentation they stood at, kept as long as each value lives. */
export class PacketWrites {
  readonly written: Written = new WeakMap();
}

// Every large object and array (one a packet writes entry by entry) that
// `sealJson` froze together with all it holds: only those are written once
// and laid in again, so the many small values under them are not listed.
const sealed = new WeakSet<object>();
// The bytes a sealed value was written as, by indentation, kept as long as the value lives.
const sealedWritten: Written = new WeakMap();

/**
 * Freezes `value` and every object and array under it, and gives it back.
 * A sealed value cannot change, so its text is the same in every packet that
 * carries it at the same indentation: written once, the bytes are laid into
 * the later packets as they are. A changed list is another object, written
 * anew.
 */
export function sealJson<T>(value: T): T {
  sealUnder(value);
  return value;
}

/**
 * `sealJson` of `value`, giving the entries under it as `entriesLeft` counts
 * them (more than `wholeAtMost` for a value sealed before, which only a large
 * one is).
 */
function sealUnder(value: unknown): number {
  if (value === null || typeof value !== 'object') return 0;
  if (sealed.has(value)) return wholeAtMost + 1;
  const array = Array.isArray(value);
  const counted = array || plainObject(value);
  let entries = array ? value.length : 0;
  for (const key in value) {
    if (!Object.hasOwn(value, key)) continue;
    if (counted && !array) entries++;
    const under = sealUnder((value as Record<string, unknown>)[key]);
    if (counted) entries += under;
  }
  Object.freeze(value);
  if (entries > wholeAtMost) sealed.add(value);
  return entries;
}

// Where the members of a side's model stand in the packet: the packet's
// sides, one side, its workbook, then the workbook's own members.
const sideModelMemberPad = '        ';

/**
 * Writes the large sealed members of a side's model (its import's issue
 * list) as a packet carrying the side will hold them, so that the packet
 * built later lays those bytes in instead of writing them then.
 */
export function writeSealedAhead(model: SideModel): void {
  finished(sealedAheadInSteps(model));
}

/**
 * `writeSealedAhead` a step at a time: each step of the generator writes a
 * run of a large list's entries (or a large entry of one), so that a caller
 * may stop between two and go on later. A value is kept as written only
 * once all of it is: a write left part-way keeps nothing of that value (a
 * large entry of it written whole stays written).
 */
export function* sealedAheadInSteps(model: SideModel): Generator<void, void> {
  for (const member of Object.values(model)) {
    if (member !== null && typeof member === 'object' && sealed.has(member) && inPieces(member)) {
      // A write that may stop between its steps encodes into bytes of its own,
      // so one left part-way holds nothing another writer waits on.
      yield* indentedInSteps(member, sideModelMemberPad, new Utf8Pieces({ shared: false }), new WeakMap());
    }
  }
}

/** What a generator of steps gives once every step has been taken. */
function finished<T>(steps: Generator<void, T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// The bytes of a piece being encoded, shared by the writers one after
// another: each text is encoded into it as it comes, with no text joined
// first, and a piece is copied out of it at its exact length.
const pieceBytes = 1 << 20;
let scratch: Uint8Array | null = null;
let scratchWriter: Utf8Pieces | null = null;

/** Texts encoded as they come, a piece of a megabyte or so at a time. */
class Utf8Pieces {
  private readonly encoder = new TextEncoder();
  private readonly encoded: Uint8Array[] = [];
  // Where this writer's piece under way is encoded (the shared one unless another writer holds it), and its length.
  private into: Uint8Array | null = null;
  private filled = 0;
  private readonly shared: boolean;
  // Bytes of its own, kept from piece to piece, where it may not take the shared ones.
  private own: Uint8Array | null = null;

  constructor({ shared = true }: { shared?: boolean } = {}) {
    this.shared = shared;
  }

  add(text: string): void {
    // A UTF-16 code unit takes at most three bytes.
    const most = text.length * 3;
    if (this.into !== null && this.filled + most > this.into.length) this.flush();
    if (most > pieceBytes) {
      // Every text is whole JSON tokens, so no character is split between two encodings.
      this.flush();
      this.encoded.push(this.encoder.encode(text));
      return;
    }
    if (this.into === null) this.into = this.take();
    this.filled += this.encoder.encodeInto(text, this.into.subarray(this.filled)).written;
    if (this.filled >= pieceBytes) this.flush();
  }

  /** The shared bytes, or bytes of its own while another writer holds them (or where it may not take them). */
  private take(): Uint8Array {
    if (!this.shared || scratchWriter !== null) return (this.own ??= new Uint8Array(pieceBytes * 2));
    scratch ??= new Uint8Array(pieceBytes * 2);
    scratchWriter = this;
    return scratch;
  }

  /** The piece under way ended here (the shared bytes let go for the next writer). */
  flush(): void {
    if (this.into === null) return;
    if (this.filled > 0) this.encoded.push(this.into.slice(0, this.filled));
    if (this.into === scratch) scratchWriter = null;
    this.into = null;
    this.filled = 0;
  }

  /** Where the bytes added from now on start, for `since`. */
  mark(): number {
    this.flush();
    return this.encoded.length;
  }

  /** The bytes added since `mark` gave `at`, as they were encoded. */
  since(at: number): Uint8Array[] {
    this.flush();
    return this.encoded.slice(at);
  }

  /** Bytes encoded earlier, added again. */
  again(pieces: readonly Uint8Array[]): void {
    this.flush();
    for (const piece of pieces) this.encoded.push(piece);
  }

  pieces(): Uint8Array[] {
    this.flush();
    return this.encoded;
  }
}

const plainObject = (v: unknown): v is Record<string, unknown> => {
  if (v === null || typeof v !== 'object' || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return (proto === Object.prototype || proto === null) && typeof (v as { toJSON?: unknown }).toJSON !== 'function';
};

// A subtree of at most this many entries is written by JSON.stringify whole.
const wholeAtMost = 512;

/** What is left of `budget` after the entries under `value`, or -1 once they pass it. */
function entriesLeft(value: unknown, budget: number): number {
  let left = budget;
  if (Array.isArray(value)) {
    left -= value.length;
    for (let i = 0; i < value.length && left >= 0; i++) {
      const e: unknown = value[i];
      if (e !== null && typeof e === 'object') left = entriesLeft(e, left);
    }
  } else if (plainObject(value)) {
    for (const key in value) {
      if (--left < 0) break;
      const e = value[key];
      if (e !== null && typeof e === 'object') left = entriesLeft(e, left);
    }
  }
  return left;
}

/** Whether `value` is written entry by entry rather than by JSON.stringify whole. */
function inPieces(value: unknown): value is unknown[] | Record<string, unknown> {
  const array = Array.isArray(value) && typeof (value as { toJSON?: unknown }).toJSON !== 'function';
  return (array || plainObject(value)) && entriesLeft(value, wholeAtMost) < 0;
}

/** JSON.stringify's text of `value` with its lines indented by `pad` (a JSON text holds no line break but those of its layout). */
function wholeText(value: unknown, pad: string): string | undefined {
  const text = JSON.stringify(value, null, 2);
  return text === undefined || pad === '' ? text : text.replaceAll('\n', `\n${pad}`);
}

/**
 * A run of an array's elements as they stand in the whole when the array is
 * at the indentation `pad`: the run wrapped in as many arrays as `pad` is
 * deep, so that JSON.stringify indents its elements as the whole does, less
 * the wrapping brackets. (No pass over the text to indent it.)
 */
function runText(run: unknown[], pad: string): string {
  const depth = pad.length / 2;
  let wrapped: unknown[] = run;
  for (let k = 0; k < depth; k++) wrapped = [wrapped];
  const text = JSON.stringify(wrapped, null, 2);
  const open = Array.from({ length: depth + 1 }, (_, k) => `${'  '.repeat(k)}[`).join('\n');
  const close = `\n${Array.from({ length: depth + 1 }, (_, k) => `${'  '.repeat(depth - k)}]`).join('\n')}`;
  return text.slice(open.length, text.length - close.length);
}

/** The bytes a large value was written as, by the indentation it stood at. */
type Written = WeakMap<object, Map<string, Uint8Array[]>>;

/**
 * What `JSON.stringify(value, null, 2)` writes for `value` standing at the
 * indentation `pad`, large arrays and objects entry by entry. Returns false
 * where JSON.stringify writes nothing (undefined, a function). A large value
 * met again at the same indentation (the sides of a pair share some lists)
 * is given the bytes it was written as the first time; a sealed one, the
 * bytes of the first packet that wrote it there.
 */
function writeIndented(value: unknown, pad: string, out: Utf8Pieces, written: Written): boolean {
  return finished(indentedInSteps(value, pad, out, written));
}

/** `writeIndented` a step at a time (see `sealedAheadInSteps`). */
function* indentedInSteps(value: unknown, pad: string, out: Utf8Pieces, written: Written): Generator<void, boolean> {
  if (!inPieces(value)) {
    const text = wholeText(value, pad);
    if (text === undefined) return false;
    out.add(text);
    return true;
  }
  const kept = sealed.has(value) ? sealedWritten : written;
  const before = kept.get(value)?.get(pad);
  if (before) {
    out.again(before);
    return true;
  }
  const at = out.mark();
  yield* largeInSteps(value, pad, out, written);
  const byPad = kept.get(value) ?? new Map<string, Uint8Array[]>();
  byPad.set(pad, out.since(at));
  kept.set(value, byPad);
  return true;
}

/** `writeIndented` of a value written entry by entry, a step after each run of entries or large entry. */
function* largeInSteps(value: unknown[] | Record<string, unknown>, pad: string, out: Utf8Pieces, written: Written): Generator<void, void> {
  const inner = `${pad}  `;
  if (Array.isArray(value)) {
    // A large array is never empty. Its small elements are written a run at a
    // time: JSON.stringify's text of the run, less its brackets, is the run's
    // elements as they stand in the whole.
    out.add('[');
    const close = `\n${pad}]`;
    for (let i = 0; i < value.length; ) {
      if (i > 0) out.add(',');
      let end = i;
      for (let left = wholeAtMost * 8; end < value.length; end++) {
        const e: unknown = value[end];
        const after = e !== null && typeof e === 'object' ? entriesLeft(e, left - 1) : left - 1;
        if (after < 0) break;
        left = after;
      }
      if (end === i) {
        out.add(`\n${inner}`);
        if (!(yield* indentedInSteps(value[i], inner, out, written))) out.add('null');
        i++;
      } else {
        out.add(runText(value.slice(i, end), pad));
        i = end;
      }
      yield;
    }
    out.add(close);
    return;
  }
  let members = 0;
  for (const key of Object.keys(value)) {
    const member = value[key];
    const head = `${members === 0 ? '{' : ','}\n${inner}${JSON.stringify(key)}: `;
    if (inPieces(member)) {
      out.add(head);
      yield* indentedInSteps(member, inner, out, written);
      yield;
    } else {
      const text = wholeText(member, inner);
      if (text === undefined) continue;
      out.add(head + text);
    }
    members++;
  }
  out.add(members === 0 ? '{}' : `\n${pad}}`);
}

/** What one side contributes to the packet's account scope. */
export interface SideScope {
  reconciliationAccountCodes?: string[] | null;
  definitionAccountCodes?: string[] | null;
  reportAccountCodes?: string[] | null;
}

/**
 * The section's account scope: per side its section scope's reconciliation
 * codes, else the population definition's codes, else (when that list is
 * empty) the reconciliation report's codes; the union in first-seen order.
 */
export function packetAccountCodes(sides: readonly SideScope[]): string[] {
  const seen = new Set<string>();
  const codes: string[] = [];
  for (const side of sides) {
    let list: readonly string[] | null | undefined = side.reconciliationAccountCodes;
    if (!list) {
      list = side.definitionAccountCodes && side.definitionAccountCodes.length > 0 ? side.definitionAccountCodes : side.reportAccountCodes;
    }
    for (const code of list ?? []) {
      if (!seen.has(code)) {
        seen.add(code);
        codes.push(code);
      }
    }
  }
  return codes;
}

// ---- Selected items -----------------------------------------------------------------

/** "R7" and position 1 -> "R7-001". */
export function sampleReference(runId: string, position: number): string {
  return `${runId}-${String(position).padStart(3, '0')}`;
}

export type SelectionReason =
  | { reason_type: 'entire_population' }
  | { reason_type: 'risk_rule'; matched: { ruleId: string; category: string; reason: string } }
  | { reason_type: 'risk_score_threshold'; score: number; userThreshold: number }
  | { reason_type: 'random_draw'; algorithmVersion: string; stratumId: string; drawIndex: number }
  | { reason_type: 'manual_addition'; actor: string; reason: string; addedAt?: string }
  | {
      reason_type: 'monetary_unit_hit';
      intervalNumber: number;
      monetaryUnit: string;
      samplingInterval: string;
      randomStart: string;
      certain: boolean;
    }
  | { reason_type: 'material_entry'; absoluteExposure: string; performanceMateriality: string }
  | {
      reason_type: 'monetary_unit_minimum_one';
      populationAmount: string;
      samplingInterval: string;
      populationCents: number;
      drawnCent: number;
      engineVersion: string;
    };

/** The plan methods an item falls back to. */
export type PlanMethod = 'entire_population' | 'material_entries_only' | 'stratified' | 'random' | 'monetary_unit';

/** The plan's method as the paper names it: any other plan is monetary-unit sampling. */
export function planMethod(methodKind: string): PlanMethod {
  switch (methodKind) {
    case 'entire_population':
    case 'material_entries_only':
    case 'stratified':
    case 'random':
      return methodKind;
    default:
      return 'monetary_unit';
  }
}

/** "material", "manual", "targeted" or the plan's method, by the strongest reason. */
export function itemSelectionMethod(reasons: readonly SelectionReason[], method: PlanMethod): string {
  if (reasons.some((r) => r.reason_type === 'material_entry')) return 'material';
  if (reasons.some((r) => r.reason_type === 'manual_addition')) return 'manual';
  const targeted = reasons.some(
    (r) =>
      r.reason_type === 'risk_score_threshold' ||
      (r.reason_type === 'risk_rule' && (r.matched.category === 'individually_significant' || r.matched.category === 'risk_targeted')),
  );
  return targeted ? 'targeted' : method;
}

/** The sentence the paper prints for one reason. */
export function selectionReasonText(reason: SelectionReason, operatingExpenses = false): string {
  switch (reason.reason_type) {
    case 'entire_population':
      return 'Entire population selected';
    case 'risk_rule':
      return reason.matched.reason;
    case 'risk_score_threshold':
      return `Risk score ${reason.score} met user threshold ${reason.userThreshold}`;
    case 'random_draw':
      return `Draw ${reason.drawIndex} using ${reason.algorithmVersion}${reason.stratumId ? ` in ${reason.stratumId}` : ''}`;
    case 'monetary_unit_hit':
      return (
        `Monetary-unit hit ${reason.intervalNumber} at ${reason.monetaryUnit} (interval ${reason.samplingInterval}, random start ${reason.randomStart})` +
        (reason.certain ? '; at or above the interval, so selection was certain rather than random' : '')
      );
    case 'monetary_unit_minimum_one':
      return (
        `Minimum-one draw: the residual population (${reason.populationAmount}) was below the sampling interval (${reason.samplingInterval}), ` +
        `so the interval walk was not used. Cent ${reason.drawnCent} of ${reason.populationCents} was drawn from the recorded seed with every cent ` +
        `equally likely (probability proportional to value), and this entry's cumulative band contained it (${reason.engineVersion}).`
      );
    case 'material_entry':
      return (
        `Material in its own right: absolute exposure ${reason.absoluteExposure} reaches performance materiality ${reason.performanceMateriality}, so the entry is ` +
        (operatingExpenses ? 'selected for testing in ' : 'tested in ') +
        'full and was held out of the population the representative method drew from'
      );
    case 'manual_addition':
      return `Manual addition by ${reason.actor}: ${reason.reason}`;
  }
}

// ---- Grouped operating expenses ---------------------------------------------------------

export interface ExpenseGroupPacket {
  groupId: string;
  name: string;
  accountCodes: string[];
  procedureTemplate?: JsonObject | null;
  /** Whether the group's latest run was finalised with the group's current accounts. */
  finalisedWithCurrentMembership: boolean;
  /** The group's inner packet, built as an ordinary packet from that run. */
  packet: JsonObject | null;
}

export interface GroupedPacketInput {
  exportedAt: string;
  expenseParentAccountId: string;
  selectedAccountCodes: string[];
  groups: ExpenseGroupPacket[];
}

/** The complete operating-expenses paper: every populated group's packet, and their sides in group order. */
export function buildGroupedPacket(input: GroupedPacketInput): JsonObject {
  const populated = input.groups.filter((g) => g.accountCodes.length > 0);
  if (populated.some((g) => !g.finalisedWithCurrentMembership || g.packet === null)) {
    throw new Error('Finalise every populated group using its current account membership before saving the complete paper.');
  }
  if (populated.some((g) => g.packet!.schema !== schemaOrdinary)) {
    throw new Error('Grouped Expenses requires the standard verified source contract in this build.');
  }
  const groups = populated.map((g) => {
    const entry: JsonObject = { groupId: g.groupId, name: g.name, accountCodes: [...g.accountCodes] };
    if (g.procedureTemplate) entry.procedureTemplate = g.procedureTemplate;
    entry.packet = { ...g.packet!, destination: 'operating-expenses', accountCodes: [...g.accountCodes] };
    return entry;
  });
  return {
    schema: schemaExpenseGroups,
    destination: 'operating-expenses',
    exportedAt: input.exportedAt,
    pairId: null,
    skippedSides: [],
    expenseParentAccountId: input.expenseParentAccountId,
    accountCodes: [...input.selectedAccountCodes],
    sides: populated.flatMap((g) => (g.packet!.sides as unknown[]) ?? []),
    expenseGroups: groups,
  };
}
