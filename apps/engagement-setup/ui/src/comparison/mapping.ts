// The mapping reads the comparison, the closing checks and the movement
// review stand on: a source's binding text, whether a mapping is current,
// the exact proposal and the evaluation of a mapping against both sources.
// Amounts are exact decimal texts, summed on BigInt.

import { formatExactAmount, parseExactAmount } from '@ledvik/ui-shared/opening-balance';
import type { MappingGroup, MappingPaper } from '../sections/records';
import { acceptedRows, type SourceRow, type SourceSnapshot } from './sourceRecords';

export const PRIOR_ROLE = 'priorAuditedClosing';
export const CLIENT_ROLE = 'clientOpeningComparative';

/** A source's binding: role, byte and selection fingerprints and revision, joined by ":". */
export function sourceBinding(source: SourceSnapshot): string {
  return `${source.role}:${source.byteFingerprint}:${source.selectionFingerprint}:${source.sourceRevision}`;
}

/** Whether the mapping was made for these two sources. */
export function isMappingCurrent(mapping: MappingPaper, prior: SourceSnapshot, client: SourceSnapshot): boolean {
  return mapping.priorBinding === sourceBinding(prior) && mapping.clientBinding === sourceBinding(client);
}

function checkRoles(prior: SourceSnapshot, client: SourceSnapshot): void {
  if (prior.role !== PRIOR_ROLE || client.role !== CLIENT_ROLE) throw new Error('MAPPING_SOURCE_ROLE');
}

/** The rows that may join an exact group: accepted, coded and not read by name only. */
function codedRows(source: SourceSnapshot): SourceRow[] {
  const nameOnly = new Set((source.selection.nameOnlyIdentity?.rows ?? []).map((r) => r.sourceRowNumber));
  return acceptedRows(source).filter((row) => !nameOnly.has(row.sourceRowNumber) && typeof row.accountCode === 'string' && row.accountCode !== '');
}

function byCode(rows: SourceRow[]): Map<string, SourceRow[]> {
  const out = new Map<string, SourceRow[]>();
  for (const row of rows) {
    const code = row.accountCode as string;
    const list = out.get(code);
    if (list) list.push(row);
    else out.set(code, [row]);
  }
  return out;
}

/** A fresh mapping at revision 0: one exact group per code held by exactly one row on each side. */
export function proposeExactMapping(prior: SourceSnapshot, client: SourceSnapshot): MappingPaper {
  checkRoles(prior, client);
  const priorCodes = byCode(codedRows(prior));
  const clientCodes = byCode(codedRows(client));
  const groups: MappingGroup[] = [];
  for (const [code, priorRows] of priorCodes) {
    const clientRows = clientCodes.get(code);
    if (priorRows.length !== 1 || clientRows?.length !== 1) continue;
    groups.push({
      id: `exact:${encodeURIComponent(code)}`,
      priorRowIds: [priorRows[0].id],
      clientRowIds: [clientRows[0].id],
      origin: 'exact',
      note: 'Exact unique account code',
    });
  }
  return { revision: 0, priorBinding: sourceBinding(prior), clientBinding: sourceBinding(client), groups, events: [] };
}

/** One evaluated group: the group with its kind and totals. */
export interface EvaluatedGroup extends MappingGroup {
  /** "paired", "closed" (prior rows only) or "new" (client rows only). */
  kind: string;
  priorTotal: string;
  clientTotal: string;
  /** Client total less prior total. */
  difference: string;
}

/** What a caller may read of an unmatched row (its other members by its id). */
export type MappingRow = Pick<SourceRow, 'id' | 'sourceRowNumber' | 'accountCode' | 'amount' | 'disposition'>;

export interface MappingEvaluation {
  groups: EvaluatedGroup[];
  unmatchedPrior: MappingRow[];
  unmatchedClient: MappingRow[];
  priorControl: string;
  clientControl: string;
  /** Client control total less prior control total. */
  differenceControl: string;
}

const units = (row: SourceRow): bigint => parseExactAmount(row.amount ?? '');

/** The groups with their totals, the unmatched rows and the control totals; raises a mapping code. */
export function evaluateMapping(prior: SourceSnapshot, client: SourceSnapshot, mapping: MappingPaper): MappingEvaluation {
  checkRoles(prior, client);
  if (!isMappingCurrent(mapping, prior, client)) throw new Error('MAPPING_STALE');
  const priorRows = acceptedRows(prior);
  const clientRows = acceptedRows(client);
  const priorById = new Map(priorRows.map((row) => [row.id, row]));
  const clientById = new Map(clientRows.map((row) => [row.id, row]));
  const seenPrior = new Set<string>();
  const seenClient = new Set<string>();
  const total = (ids: string[], rows: Map<string, SourceRow>, seen: Set<string>): bigint => {
    let sum = 0n;
    for (const id of ids) {
      const row = rows.get(id);
      if (!row || seen.has(id)) throw new Error('MAPPING_OVERLAP');
      seen.add(id);
      sum += units(row);
    }
    return sum;
  };
  let groupedPrior = 0n;
  let groupedClient = 0n;
  const groups: EvaluatedGroup[] = mapping.groups.map((group) => {
    if (group.priorRowIds.length === 0 && group.clientRowIds.length === 0) throw new Error('MAPPING_EMPTY');
    const p = total(group.priorRowIds, priorById, seenPrior);
    const c = total(group.clientRowIds, clientById, seenClient);
    groupedPrior += p;
    groupedClient += c;
    const kind = group.priorRowIds.length === 0 ? 'new' : group.clientRowIds.length === 0 ? 'closed' : 'paired';
    return { ...group, kind, priorTotal: formatExactAmount(p), clientTotal: formatExactAmount(c), difference: formatExactAmount(c - p) };
  });
  const unmatchedPrior = priorRows.filter((row) => !seenPrior.has(row.id));
  const unmatchedClient = clientRows.filter((row) => !seenClient.has(row.id));
  const sum = (rows: SourceRow[]) => rows.reduce((acc, row) => acc + units(row), 0n);
  const priorControl = sum(priorRows);
  const clientControl = sum(clientRows);
  if (groupedPrior + sum(unmatchedPrior) !== priorControl || groupedClient + sum(unmatchedClient) !== clientControl) {
    throw new Error('MAPPING_CONSERVATION');
  }
  return {
    groups,
    unmatchedPrior,
    unmatchedClient,
    priorControl: formatExactAmount(priorControl),
    clientControl: formatExactAmount(clientControl),
    differenceControl: formatExactAmount(clientControl - priorControl),
  };
}
