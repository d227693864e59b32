// The account comparison: every accepted account of the two sources on one
// list, following the mapping (a group is one line, a row in no group a
// one-sided line), its summary and status texts, and the identity proposals
// that point out one-sided pairs whose codes or names suggest one account.
// Pure over the two sources and the stored mapping.

import { formatExactAmount, parseExactAmount, sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import type { MappingPaper } from '../sections/records';
import { evaluateMapping, isMappingCurrent, proposeExactMapping } from '../paper/mapping';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';

export type ComparisonStatus = 'awaitingClient' | 'awaitingAudited' | 'agreed' | 'difference' | 'auditedOnly' | 'clientOnly';

export interface ComparisonRow {
  key: string;
  groupId: string | null;
  /** "exact" or "manual"; null for a line in no group. */
  origin: string | null;
  auditedRows: SourceRow[];
  clientRows: SourceRow[];
  code: string;
  otherCode: string | null;
  description: string;
  audited: string | null;
  client: string | null;
  /** Audited less client, when both are present. */
  difference: string | null;
  status: ComparisonStatus;
  confirmedOneSided: boolean;
  duplicateCode: boolean;
  zeroBalance: boolean;
  note: string;
}

export interface ComparisonSummary {
  accounts: number;
  agreed: number;
  /** Lines that differ, less those the confirmed bridge carries. */
  differences: number;
  /** Lines that differ and that the confirmed bridge carries whole. */
  bridged: number;
  auditedOnly: number;
  clientOnly: number;
  netDifference: string;
  absoluteDifference: string;
  auditedOnlyTotal: string;
  clientOnlyTotal: string;
  auditedTotal: string | null;
  clientTotal: string | null;
}

/** "saved": the stored mapping is current; "provisional": a fresh exact proposal; "none": a source is missing. */
export type ComparisonMappingState = 'saved' | 'provisional' | 'none';

export interface Comparison {
  rows: ComparisonRow[];
  summary: ComparisonSummary;
  mapping: ComparisonMappingState;
}

export interface IdentityProposal {
  auditedKey: string;
  clientKey: string;
  reason: string;
}

const codeOf = (row: SourceRow): string => row.accountCode ?? '';
const isZero = (amount: string): boolean => parseExactAmount(amount) === 0n;
const bySourceRow = (a: SourceRow, b: SourceRow) => a.sourceRowNumber - b.sourceRowNumber;

/** The accepted rows that carry an amount, by worksheet row. */
function listedRows(source: SourceSnapshot): SourceRow[] {
  return source.rows
    .filter((row) => row.disposition === 'accepted' && typeof row.amount === 'string')
    .sort(bySourceRow);
}

/** The non-empty codes carried by more than one listed row. */
function duplicateCodes(rows: SourceRow[]): Set<string> {
  const seen = new Set<string>();
  const repeated = new Set<string>();
  for (const row of rows) {
    const code = codeOf(row);
    if (code === '') continue;
    if (seen.has(code)) repeated.add(code);
    seen.add(code);
  }
  return repeated;
}

function oneSidedLine(row: SourceRow, side: 'audited' | 'client', status: ComparisonStatus, duplicates: Set<string>): ComparisonRow {
  const amount = row.amount as string;
  parseExactAmount(amount);
  return {
    key: `${side}:${row.id}`,
    groupId: null,
    origin: null,
    auditedRows: side === 'audited' ? [row] : [],
    clientRows: side === 'client' ? [row] : [],
    code: codeOf(row),
    otherCode: null,
    description: row.description,
    audited: side === 'audited' ? amount : null,
    client: side === 'client' ? amount : null,
    difference: null,
    status,
    confirmedOneSided: false,
    duplicateCode: codeOf(row) !== '' && duplicates.has(codeOf(row)),
    zeroBalance: isZero(amount),
    note: '',
  };
}

/** Audited less client for the line, or its one-sided amount signed as audited less client; none otherwise. */
export function lineDifference(row: Pick<ComparisonRow, 'difference' | 'status' | 'audited' | 'client'>): string | null {
  if (row.difference !== null) return row.difference;
  if (row.status === 'auditedOnly' && row.audited !== null) return row.audited;
  if (row.status === 'clientOnly' && row.client !== null) return formatExactAmount(-parseExactAmount(row.client));
  return null;
}

const NO_KEYS: ReadonlySet<string> = new Set();

/**
 * The summary of any list of lines, with the two source totals the caller
 * passes in; a differing line the confirmed bridge carries (by key) is
 * counted apart from the differences, as the lines show it.
 */
export function comparisonSummary(
  rows: readonly ComparisonRow[],
  auditedTotal: string | null,
  clientTotal: string | null,
  bridgedKeys: ReadonlySet<string> = NO_KEYS,
): ComparisonSummary {
  let differences = 0;
  let bridged = 0;
  let net = 0n;
  let absolute = 0n;
  for (const row of rows) {
    const difference = lineDifference(row);
    if (difference === null) continue;
    const value = parseExactAmount(difference);
    if (value !== 0n) {
      if (bridgedKeys.has(row.key)) bridged += 1;
      else differences += 1;
    }
    net += value;
    absolute += value < 0n ? -value : value;
  }
  const count = (status: ComparisonStatus) => rows.filter((row) => row.status === status).length;
  return {
    accounts: rows.length,
    agreed: count('agreed'),
    differences,
    bridged,
    auditedOnly: count('auditedOnly'),
    clientOnly: count('clientOnly'),
    netDifference: formatExactAmount(net),
    absoluteDifference: formatExactAmount(absolute),
    auditedOnlyTotal: sumExactAmounts(rows.filter((row) => row.status === 'auditedOnly').map((row) => row.audited ?? '0')),
    clientOnlyTotal: sumExactAmounts(rows.filter((row) => row.status === 'clientOnly').map((row) => row.client ?? '0')),
    auditedTotal,
    clientTotal,
  };
}

/** The comparison lines of the two sources through the stored mapping (or a fresh exact proposal). */
export function comparisonRows(prior: SourceSnapshot | null, client: SourceSnapshot | null, stored: MappingPaper | null): Comparison {
  const priorListed = prior ? listedRows(prior) : [];
  const clientListed = client ? listedRows(client) : [];
  const totals = (present: SourceSnapshot | null, rows: SourceRow[]) => (present ? sumExactAmounts(rows.map((row) => row.amount as string)) : null);
  const auditedTotal = totals(prior, priorListed);
  const clientTotal = totals(client, clientListed);
  const priorDuplicates = duplicateCodes(priorListed);
  const clientDuplicates = duplicateCodes(clientListed);
  if (!prior || !client) {
    const rows = prior
      ? priorListed.map((row) => oneSidedLine(row, 'audited', 'awaitingClient', priorDuplicates))
      : clientListed.map((row) => oneSidedLine(row, 'client', 'awaitingAudited', clientDuplicates));
    return { rows, summary: comparisonSummary(rows, auditedTotal, clientTotal), mapping: 'none' };
  }
  const saved = stored !== null && isMappingCurrent(stored, prior, client);
  const mapping = saved ? stored : proposeExactMapping(prior, client);
  const evaluation = evaluateMapping(prior, client, mapping);
  const priorById = new Map(priorListed.map((row) => [row.id, row]));
  const clientById = new Map(clientListed.map((row) => [row.id, row]));
  const rowsOf = (ids: string[], byId: Map<string, SourceRow>) =>
    ids.map((id) => byId.get(id)).filter((row): row is SourceRow => row !== undefined).sort(bySourceRow);

  const groupLines = evaluation.groups.map((group): ComparisonRow => {
    const auditedRows = rowsOf(group.priorRowIds, priorById);
    const clientRows = rowsOf(group.clientRowIds, clientById);
    const hasPrior = group.priorRowIds.length > 0;
    const hasClient = group.clientRowIds.length > 0;
    let code = auditedRows.map(codeOf).join(', ');
    if (code === '') code = auditedRows.length > 0 ? codeOf(auditedRows[0]) : clientRows.length > 0 ? codeOf(clientRows[0]) : '';
    const firstPriorCode = auditedRows.length > 0 ? codeOf(auditedRows[0]) : '';
    const otherCode =
      hasPrior && hasClient && clientRows.some((row) => codeOf(row) !== firstPriorCode) ? clientRows.map(codeOf).join(', ') : null;
    const audited = hasPrior ? group.priorTotal : null;
    const clientAmount = hasClient ? group.clientTotal : null;
    const difference = audited !== null && clientAmount !== null ? formatExactAmount(parseExactAmount(audited) - parseExactAmount(clientAmount)) : null;
    const status: ComparisonStatus =
      difference === null ? (hasPrior ? 'auditedOnly' : 'clientOnly') : isZero(difference) ? 'agreed' : 'difference';
    return {
      key: group.id,
      groupId: group.id,
      origin: group.origin,
      auditedRows,
      clientRows,
      code,
      otherCode,
      description: (auditedRows[0] ?? clientRows[0])?.description ?? '',
      audited,
      client: clientAmount,
      difference,
      status,
      confirmedOneSided: !hasPrior || !hasClient,
      duplicateCode: false,
      zeroBalance: [audited, clientAmount].every((amount) => amount === null || isZero(amount)),
      note: group.origin === 'manual' ? group.note : '',
    };
  });

  // Lines with prior rows, by the worksheet row of their first prior row; group lines first on a tie.
  const withPrior = [
    ...groupLines.filter((line) => line.auditedRows.length > 0).map((line, order) => ({ line, order, group: 0 })),
    ...rowsOf(evaluation.unmatchedPrior.map((row) => row.id), priorById).map((row, order) => ({
      line: oneSidedLine(row, 'audited', 'auditedOnly', priorDuplicates),
      order,
      group: 1,
    })),
  ].sort(
    (a, b) => a.line.auditedRows[0].sourceRowNumber - b.line.auditedRows[0].sourceRowNumber || a.group - b.group || a.order - b.order,
  );
  const rows = [
    ...withPrior.map((entry) => entry.line),
    ...groupLines.filter((line) => line.auditedRows.length === 0),
    ...evaluation.unmatchedClient.map((row) => oneSidedLine(clientById.get(row.id) as SourceRow, 'client', 'clientOnly', clientDuplicates)),
  ];
  return { rows, summary: comparisonSummary(rows, auditedTotal, clientTotal), mapping: saved ? 'saved' : 'provisional' };
}

/** The status text of a line. */
export function comparisonStatusText(row: ComparisonRow): string {
  const manual = row.origin === 'manual';
  switch (row.status) {
    case 'awaitingClient':
      return 'Waiting for the client file';
    case 'awaitingAudited':
      return 'Waiting for the audited file';
    case 'agreed':
      return manual ? `Agrees · matched by you: ${row.note}` : 'Agrees';
    case 'difference':
      return manual ? `Difference to explain · matched by you: ${row.note}` : 'Difference to explain';
    case 'auditedOnly':
    case 'clientOnly': {
      const file = row.status === 'auditedOnly' ? 'audited' : 'client';
      if (row.confirmedOneSided) return `Only in the ${file} file · confirmed: ${row.note}`;
      if (row.duplicateCode) return `This code appears more than once in the ${file} file`;
      if (row.zeroBalance) return `Nil balance · only in the ${file} file`;
      return `Only in the ${file} file`;
    }
  }
}

/** A code compared across formats: upper case, no spaces or . / \ _ -, leading zeros dropped while a digit follows. */
export function normalisedCode(code: string): string {
  return code
    .toUpperCase()
    .replace(/[\s./\\_-]/g, '')
    .replace(/^0+(?=\d)/, '');
}

/** A name compared across formats: lower case, each run of other characters than a-z and 0-9 one space, trimmed. */
export function normalisedName(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

function index(lines: ComparisonRow[], by: (line: ComparisonRow) => string): Map<string, ComparisonRow[]> {
  const out = new Map<string, ComparisonRow[]>();
  for (const line of lines) {
    const value = by(line);
    if (value === '') continue;
    const list = out.get(value);
    if (list) list.push(line);
    else out.set(value, [line]);
  }
  return out;
}

/** Pairs of one-sided lines whose codes or names suggest one account under two labels, in line order. */
export function identityProposals(rows: readonly ComparisonRow[]): IdentityProposal[] {
  const candidate = (line: ComparisonRow) => !line.confirmedOneSided && !line.duplicateCode;
  const audited = rows.filter((line) => line.status === 'auditedOnly' && candidate(line));
  const client = rows.filter((line) => line.status === 'clientOnly' && candidate(line));
  const code = (line: ComparisonRow) => normalisedCode(line.code);
  const name = (line: ComparisonRow) => normalisedName(line.description);
  const auditedByCode = index(audited, code);
  const auditedByName = index(audited, name);
  const clientByCode = index(client, code);
  const clientByName = index(client, name);
  const taken = new Set<string>();
  const proposals: IdentityProposal[] = [];
  const shown = (text: string) => (text === '' ? 'No code supplied' : text);
  for (const line of audited) {
    let partner: ComparisonRow | null = null;
    let reason = '';
    const ownCode = code(line);
    const ownName = name(line);
    const sameCode = ownCode !== '' ? clientByCode.get(ownCode) : undefined;
    if (
      line.code !== '' &&
      sameCode?.length === 1 &&
      sameCode[0].code !== '' &&
      auditedByCode.get(ownCode)?.length === 1 &&
      ownName !== '' &&
      name(sameCode[0]) === ownName
    ) {
      partner = sameCode[0];
      reason = `Codes ${line.code} and ${partner.code} differ only in formatting, and the account names agree.`;
    } else if (ownName !== '' && clientByName.get(ownName)?.length === 1 && auditedByName.get(ownName)?.length === 1) {
      partner = (clientByName.get(ownName) as ComparisonRow[])[0];
      reason =
        line.code !== '' && partner.code !== ''
          ? `Same account name under a different code (${line.code} and ${partner.code}). Confirm the code changed.`
          : `The unique source account names agree (${shown(line.code)} and ${shown(partner.code)}). Review the original source identities before matching.`;
    }
    if (partner === null || taken.has(partner.key)) continue;
    taken.add(partner.key);
    proposals.push({ auditedKey: line.key, clientKey: partner.key, reason });
  }
  return proposals;
}
