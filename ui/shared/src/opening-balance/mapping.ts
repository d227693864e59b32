// The account mapping between an accepted prior source and an accepted
// client source: the source binding a mapping is tied to, whether a mapping
// is still current, the exact proposal of shared unique account codes, and
// the evaluation that totals every group and proves that nothing was lost.
// Pure functions; a failure is an error whose message is its code.

import { formatExactAmount, parseExactAmount } from './amounts';

// ---- Records ------------------------------------------------------------------

/** One group of prior and client rows that are the same account. */
export interface MappingGroup {
  /** "exact:" and the escaped account code, or "manual:" and the revision that made it. */
  id: string;
  priorRowIds: string[];
  clientRowIds: string[];
  /** "exact" or "manual". */
  origin: string;
  note: string;
}

/** One change of the mapping: a group added, or a group removed. */
export interface MappingEvent {
  revision: number;
  /** "group" or "unmap". */
  action: string;
  group: MappingGroup;
}

/** The value of `mapping` and of each entry of `mappingHistory`. Every member is always written. */
export interface MappingPaper {
  revision: number;
  priorBinding: string;
  clientBinding: string;
  groups: MappingGroup[];
  events: MappingEvent[];
}

/** The row of an accepted source as the mapping reads it. */
export interface MappingSourceRow {
  id: string;
  sourceRowNumber: number;
  accountCode?: string | null;
  amount?: string | null;
  disposition: string;
}

/** An accepted source snapshot as the mapping reads it. */
export interface MappingSource {
  role: string;
  byteFingerprint: string;
  selectionFingerprint: string;
  sourceRevision: number;
  selection: { nameOnlyIdentity?: { rows: readonly { sourceRowNumber: number }[] } | null };
  rows: readonly MappingSourceRow[];
}

export type MappingGroupKind = 'paired' | 'closed' | 'new';

/** A group with its kind and its exact totals; `difference` is client less prior. */
export interface EvaluatedGroup extends MappingGroup {
  kind: MappingGroupKind;
  priorTotal: string;
  clientTotal: string;
  difference: string;
}

export interface MappingEvaluation {
  groups: EvaluatedGroup[];
  unmatchedPrior: MappingSourceRow[];
  unmatchedClient: MappingSourceRow[];
  /** The sum of every accepted prior row. */
  priorControl: string;
  /** The sum of every accepted client row. */
  clientControl: string;
  /** The client control total less the prior control total. */
  differenceControl: string;
}

export const EXACT_GROUP_NOTE = 'Exact unique account code';

// ---- Identity ------------------------------------------------------------------

const UNRESERVED = /^[A-Za-z0-9\-_.!~*'()]$/;
const utf8 = new TextEncoder();

/** Every character but the ASCII letters, digits and - _ . ! ~ * ' ( ) as its UTF-8 bytes, each "%XX" in upper case. */
export function percentEncode(text: string): string {
  let out = '';
  for (const ch of text) {
    if (UNRESERVED.test(ch)) {
      out += ch;
      continue;
    }
    for (const byte of utf8.encode(ch)) out += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return out;
}

/** The source's role, byte fingerprint, selection fingerprint and source revision, joined by ":". */
export function sourceBinding(source: MappingSource): string {
  return `${source.role}:${source.byteFingerprint}:${source.selectionFingerprint}:${source.sourceRevision}`;
}

/** Whether the mapping was made for exactly these two sources. */
export function isMappingCurrent(mapping: MappingPaper | null | undefined, prior: MappingSource | null | undefined, client: MappingSource | null | undefined): boolean {
  if (!mapping || !prior || !client) return false;
  return mapping.priorBinding === sourceBinding(prior) && mapping.clientBinding === sourceBinding(client);
}

function checkRoles(prior: MappingSource, client: MappingSource): void {
  if (prior.role !== 'priorAuditedClosing' || client.role !== 'clientOpeningComparative') throw new Error('MAPPING_SOURCE_ROLE');
}

/** The accepted rows of a source, in source order. */
export function acceptedRows(source: MappingSource): MappingSourceRow[] {
  return source.rows.filter((row) => row.disposition === 'accepted');
}

/** Accepted rows by code, name-only identity rows and rows without a code left out; first appearance kept. */
function rowsByCode(source: MappingSource): Map<string, MappingSourceRow[]> {
  const nameOnly = new Set((source.selection.nameOnlyIdentity?.rows ?? []).map((row) => row.sourceRowNumber));
  const byCode = new Map<string, MappingSourceRow[]>();
  for (const row of source.rows) {
    if (row.disposition !== 'accepted' || nameOnly.has(row.sourceRowNumber)) continue;
    const code = row.accountCode;
    if (code === undefined || code === null || code === '') continue;
    const list = byCode.get(code);
    if (list) list.push(row);
    else byCode.set(code, [row]);
  }
  return byCode;
}

// ---- Proposal -------------------------------------------------------------------

/** A fresh mapping at revision 0: one exact group for every code that one prior and one client row carry. */
export function proposeExactMapping(prior: MappingSource, client: MappingSource): MappingPaper {
  checkRoles(prior, client);
  const priorCodes = rowsByCode(prior);
  const clientCodes = rowsByCode(client);
  const groups: MappingGroup[] = [];
  for (const [code, priorRows] of priorCodes) {
    const clientRows = clientCodes.get(code);
    if (priorRows.length !== 1 || clientRows?.length !== 1) continue;
    groups.push({
      id: `exact:${percentEncode(code)}`,
      priorRowIds: [priorRows[0].id],
      clientRowIds: [clientRows[0].id],
      origin: 'exact',
      note: EXACT_GROUP_NOTE,
    });
  }
  return { revision: 0, priorBinding: sourceBinding(prior), clientBinding: sourceBinding(client), groups, events: [] };
}

// ---- Evaluation -----------------------------------------------------------------

interface Accepted {
  rows: MappingSourceRow[];
  amounts: bigint[];
  /** Row id to its position among the accepted rows (the last row of a repeated id). */
  byId: Map<string, number>;
  /** Ids that more than one accepted row carries. */
  repeated: Set<string>;
  /** Whether a group holds the row at that position. */
  grouped: Uint8Array;
  control: bigint;
}

/** The accepted rows with their amounts read once, and their control total. */
function readAccepted(source: MappingSource): Accepted {
  const rows = acceptedRows(source);
  const amounts = new Array<bigint>(rows.length);
  const byId = new Map<string, number>();
  const repeated = new Set<string>();
  let control = 0n;
  for (let i = 0; i < rows.length; i += 1) {
    const amount = parseExactAmount(rows[i].amount ?? '');
    amounts[i] = amount;
    control += amount;
    const size = byId.size;
    byId.set(rows[i].id, i);
    if (byId.size === size) repeated.add(rows[i].id);
  }
  return { rows, amounts, byId, repeated, grouped: new Uint8Array(rows.length), control };
}

/** The group's total of one side, marking its rows; a row met before, or not accepted, is an overlap. */
function takeRows(ids: readonly string[], side: Accepted): bigint {
  let total = 0n;
  for (let i = 0; i < ids.length; i += 1) {
    const id = ids[i];
    const at = side.byId.get(id);
    if (at === undefined || side.grouped[at] === 1) throw new Error('MAPPING_OVERLAP');
    side.grouped[at] = 1;
    total += side.amounts[at];
  }
  return total;
}

/** The accepted rows no group holds (a repeated id counts as held once any row of it is) and their total. */
function unmatchedRows(side: Accepted): { rows: MappingSourceRow[]; total: bigint } {
  const rows: MappingSourceRow[] = [];
  let total = 0n;
  for (let i = 0; i < side.rows.length; i += 1) {
    if (side.grouped[i] === 1) continue;
    const id = side.rows[i].id;
    if (side.repeated.size > 0 && side.repeated.has(id) && side.grouped[side.byId.get(id) as number] === 1) continue;
    rows.push(side.rows[i]);
    total += side.amounts[i];
  }
  return { rows, total };
}

/** Every group totalled, the rows no group holds, and the control totals; refuses a mapping that loses or repeats a row. */
export function evaluateMapping(prior: MappingSource, client: MappingSource, mapping: MappingPaper): MappingEvaluation {
  checkRoles(prior, client);
  if (!isMappingCurrent(mapping, prior, client)) throw new Error('MAPPING_STALE');
  const priorSide = readAccepted(prior);
  const clientSide = readAccepted(client);

  let groupedPrior = 0n;
  let groupedClient = 0n;
  const groups = new Array<EvaluatedGroup>(mapping.groups.length);
  for (let g = 0; g < mapping.groups.length; g += 1) {
    const group = mapping.groups[g];
    const priorCount = group.priorRowIds.length;
    const clientCount = group.clientRowIds.length;
    if (priorCount === 0 && clientCount === 0) throw new Error('MAPPING_EMPTY');
    const priorTotal = takeRows(group.priorRowIds, priorSide);
    const clientTotal = takeRows(group.clientRowIds, clientSide);
    groupedPrior += priorTotal;
    groupedClient += clientTotal;
    groups[g] = {
      id: group.id,
      priorRowIds: group.priorRowIds,
      clientRowIds: group.clientRowIds,
      origin: group.origin,
      note: group.note,
      kind: priorCount === 0 ? 'new' : clientCount === 0 ? 'closed' : 'paired',
      priorTotal: formatExactAmount(priorTotal),
      clientTotal: formatExactAmount(clientTotal),
      difference: formatExactAmount(clientTotal - priorTotal),
    };
  }

  const unmatchedPrior = unmatchedRows(priorSide);
  const unmatchedClient = unmatchedRows(clientSide);
  if (groupedPrior + unmatchedPrior.total !== priorSide.control || groupedClient + unmatchedClient.total !== clientSide.control) {
    throw new Error('MAPPING_CONSERVATION');
  }
  return {
    groups,
    unmatchedPrior: unmatchedPrior.rows,
    unmatchedClient: unmatchedClient.rows,
    priorControl: formatExactAmount(priorSide.control),
    clientControl: formatExactAmount(clientSide.control),
    differenceControl: formatExactAmount(clientSide.control - priorSide.control),
  };
}
