// The view models of the loan registers, a loan's movement ledger and its
// activity timeline. Every figure comes from the loan model's calculation.

import {
  primeLabel,
  absCents, calculateLoan, classifications, describeRepaymentTerms, effectiveAnchorDate, effectiveVerifiedBalance, formatCents, formatDateLong,
  formatRatePercent, interestBasisLine, interestStartDate, isCurrentFor, isIsoDate, isReversingEntry, labelDate, relationshipLabel, sortMovements, walkCapital,
  type CapitalMovement, type Classification, type Counterparty, type Direction, type Entity, type InterestSegment, type Loan,
  type LoanAuditEvent, type LoanStore,
} from '@ledvik/ui-shared/loan-model';

// ---- groups and labels ---------------------------------------------------------

export type GroupId = 'all' | 'related' | 'bank' | 'other' | 'shareholder' | 'group-company' | 'trust' | 'other-related-party';

const groupMembers: Record<GroupId, readonly Classification[]> = {
  all: classifications,
  related: ['shareholder', 'group-company', 'trust', 'other-related-party'],
  bank: ['bank'],
  other: ['unrelated-company', 'unrelated-natural-person', 'other-third-party'],
  shareholder: ['shareholder'],
  'group-company': ['group-company'],
  trust: ['trust'],
  'other-related-party': ['other-related-party'],
};

export const groupLabels: Record<GroupId, string> = {
  all: 'All loans', related: 'Related parties', bank: 'Banks', other: 'Other third parties',
  shareholder: 'Shareholders', 'group-company': 'Group companies', trust: 'Trusts', 'other-related-party': 'Other related parties',
};

const registerGroupIds: readonly GroupId[] = ['all', 'related', 'bank', 'other'];
const relatedGroupIds: readonly GroupId[] = ['shareholder', 'group-company', 'trust', 'other-related-party'];

export function classificationsOfGroup(group: GroupId): readonly Classification[] {
  return groupMembers[group];
}

/** The counterparty's relationship as the registers and the reports name it. */
export const classificationLabel = relationshipLabel;

export const emptyRegisterText = (registerName: string): string => `No ${registerName.toLowerCase()} yet`;
export const emptyGroupText = (groupLabel: string): string => `Nothing in ${groupLabel.toLowerCase()} yet`;

// ---- register rows -------------------------------------------------------------

export type StatusTone = 'healthy' | 'review' | 'danger';

export interface RegisterRow {
  loan: Loan;
  counterparty: Counterparty;
  balanceCents: bigint;
  balanceLabel: string;
  capitalOnly: boolean;
  balanceBasisLabel: string;
  verifiedDateLabel: string;
  statusLabel: string;
  statusTone: StatusTone;
  projectionIssue: string | null;
}

/** A projection "as at" a date, with the entity whose year end settles capitalisation anchors. */
export interface RegisterProjection {
  date: string;
  entity: Pick<Entity, 'financialYearEnd'>;
}

const rand = (cents: bigint): string => `R ${formatCents(cents)}`;
const nameOrder = new Intl.Collator('en');

interface LastEvents {
  verified: LoanAuditEvent | null;
  calculated: LoanAuditEvent | null;
}

/** Each loan's last verification and last recorded calculation in the store's order, in one pass. */
function lastEventsByLoan(store: LoanStore): Map<string, LastEvents> {
  const last = new Map<string, LastEvents>();
  for (const e of store.auditEvents) {
    if (e.loanId === null || (e.kind !== 'balance-verified' && e.kind !== 'calculation-refreshed')) continue;
    const entry = last.get(e.loanId) ?? { verified: null, calculated: null };
    if (e.kind === 'balance-verified') entry.verified = e;
    else entry.calculated = e;
    last.set(e.loanId, entry);
  }
  return last;
}

function rowFor(store: LoanStore, last: LastEvents | undefined, loan: Loan, counterparty: Counterparty, projection: RegisterProjection | null): RegisterRow {
  const verified = loan.verifiedBalance;
  const disagrees = last?.verified?.payload.status === 'does-not-agree';
  const base = { loan, counterparty, verifiedDateLabel: formatDateLong(verified.asAtDate) };
  const finish = (balanceCents: bigint, capitalOnly: boolean, basis: string, status: string, tone: StatusTone, issue: string | null): RegisterRow => ({
    ...base, balanceCents, balanceLabel: rand(balanceCents), capitalOnly, balanceBasisLabel: basis, projectionIssue: issue,
    ...(disagrees ? { statusLabel: 'Balance does not agree', statusTone: 'danger' as const } : { statusLabel: status, statusTone: tone }),
  });
  if (projection !== null) {
    const p = projection.date;
    const issueRow = (issue: string) => finish(verified.amountCents, true, issue, issue, 'review', issue);
    if (p < verified.asAtDate) return issueRow(`Cannot project to ${labelDate(p)}: the verified balance is as at ${formatDateLong(verified.asAtDate)}.`);
    try {
      const calculation = calculateLoan(loan, interestStartDate(loan), p, store.taxRates.primeRates, store.taxRates.officialRates, projection.entity);
      const asAt = `As at ${formatDateLong(p)}`;
      return finish(calculation.calculatedBalanceCents, false, asAt, asAt, 'healthy', null);
    } catch (error) {
      const message = error instanceof Error && error.message !== '' ? error.message : `Cannot project to ${labelDate(p)}.`;
      return issueRow(message);
    }
  }
  const walk = walkCapital(effectiveVerifiedBalance(loan), loan.movements);
  const calculated = last?.calculated ?? null;
  const recorded = calculated?.payload.calculatedBalance;
  const current = calculated !== null && isCurrentFor(calculated, loan) && typeof recorded === 'string' && /^-?\d+$/.test(recorded);
  const through = current ? labelDate(String(calculated.payload.periodEnd ?? '')) : '';
  const anchor = effectiveAnchorDate(loan);
  const [balance, capitalOnly, basis] = current
    ? [BigInt(recorded), false, `Includes interest through ${through}`]
    : [walk.closingBalanceCents, true, 'Capital — no current calculation'];
  if (loan.movements.some((m) => m.date <= anchor)) return finish(balance, capitalOnly, basis, 'Needs attention', 'danger', null);
  if (current) return finish(balance, capitalOnly, basis, `Calculated through ${through}`, 'healthy', null);
  if (loan.movements.some((m) => m.date > anchor)) return finish(balance, capitalOnly, basis, 'Review due', 'review', null);
  return finish(balance, capitalOnly, basis, `Verified as at ${formatDateLong(verified.asAtDate)}`, 'healthy', null);
}

export function registerRows(
  store: LoanStore,
  entityId: string,
  direction: Direction,
  classificationFilter: readonly Classification[] | null,
  projection: RegisterProjection | null,
): RegisterRow[] {
  const parties = new Map(store.counterparties.map((c) => [c.id, c]));
  const lastEvents = lastEventsByLoan(store);
  const rows: RegisterRow[] = [];
  for (const loan of store.loans) {
    if (loan.entityId !== entityId || loan.direction !== direction || loan.archived !== null) continue;
    const counterparty = parties.get(loan.counterpartyId);
    if (!counterparty) continue;
    if (classificationFilter !== null && !classificationFilter.includes(counterparty.classification)) continue;
    rows.push(rowFor(store, lastEvents.get(loan.id), loan, counterparty, projection));
  }
  return rows.sort((a, b) => nameOrder.compare(a.counterparty.name, b.counterparty.name) || nameOrder.compare(a.loan.name, b.loan.name)
    || (a.loan.id < b.loan.id ? -1 : a.loan.id > b.loan.id ? 1 : 0));
}

// ---- totals ----------------------------------------------------------------------

interface TotalFigures {
  count: number;
  totalCents: bigint;
  totalLabel: string;
  basisNote: string;
}
export interface RegisterTotal extends TotalFigures {
  direction: Direction;
}
export interface GroupTotal extends TotalFigures {
  id: GroupId;
  label: string;
}

function totalOf(rows: readonly RegisterRow[], projection: RegisterProjection | null): TotalFigures {
  let total = 0n;
  for (const r of rows) if (r.projectionIssue === null) total += r.balanceCents;
  let basisNote: string;
  if (rows.length === 0) basisNote = 'No balances recorded.';
  else if (projection !== null) {
    const p = labelDate(projection.date);
    const issues = rows.filter((r) => r.projectionIssue !== null).length;
    basisNote = issues === rows.length
      ? `No loan can be projected to ${p}. Each row explains why. Totals are not a silent R0.`
      : issues > 0
        ? `As at ${p}. ${issues} loan(s) cannot be projected to this date and are excluded from the total.`
        : `As at ${p}.`;
  } else {
    const capitalOnly = rows.filter((r) => r.capitalOnly).length;
    basisNote = capitalOnly === rows.length
      ? 'Capital only — no current calculations. Interest is not included.'
      : capitalOnly > 0
        ? `Mixed basis: ${capitalOnly} capital-only loan(s); the others include interest through their recorded calculation dates. Open each loan for a common-date balance.`
        : "Includes interest through each loan's recorded calculation date. Dates may differ; open each loan for a common-date balance.";
  }
  return { count: rows.length, totalCents: total, totalLabel: rand(total), basisNote };
}

export function registerTotal(store: LoanStore, entityId: string, direction: Direction, projection: RegisterProjection | null): RegisterTotal {
  return { direction, ...totalOf(registerRows(store, entityId, direction, null, projection), projection) };
}

function groupTotals(ids: readonly GroupId[], store: LoanStore, entityId: string, direction: Direction, projection: RegisterProjection | null): GroupTotal[] {
  const rows = registerRows(store, entityId, direction, null, projection);
  return ids
    .map((id) => ({ id, label: groupLabels[id], ...totalOf(rows.filter((r) => groupMembers[id].includes(r.counterparty.classification)), projection) }))
    .filter((g) => g.count > 0);
}

export function registerGroups(store: LoanStore, entityId: string, direction: Direction, projection: RegisterProjection | null): GroupTotal[] {
  return groupTotals(registerGroupIds, store, entityId, direction, projection);
}

export function relatedPartyGroups(store: LoanStore, entityId: string, direction: Direction, projection: RegisterProjection | null): GroupTotal[] {
  return groupTotals(relatedGroupIds, store, entityId, direction, projection);
}

// ---- movement ledger -------------------------------------------------------------

export interface LedgerRow {
  id: string;
  dateLabel: string;
  description: string;
  reference: string;
  debitLabel: string;
  creditLabel: string;
  changeLabel: string;
  increases: boolean;
  originLabel: 'GL import' | 'Manual';
  sourceRowLabel: string;
  reversed: boolean;
  balanceLabel: string;
  isReversal: boolean;
}

export interface LedgerTotals {
  openingLabel: string;
  debitLabel: string;
  creditLabel: string;
  changeLabel: string;
  closingLabel: string;
}

const reversalPrefix = 'Reversal of ';

/** "Reversal of " and the reversed movement's description, or null when the movement is not a reversal. */
function reversalText(movement: CapitalMovement, movements: readonly CapitalMovement[]): string | null {
  const stored = movement.description;
  if (stored === null || !stored.startsWith(reversalPrefix)) return null;
  const target = movements.find((m) => m.id === stored.slice(reversalPrefix.length));
  return target ? `${reversalPrefix}${target.description ?? 'an earlier movement'}` : stored;
}

/** Debit and credit with a negative side moved across, each null when absent. */
function normalisedSides(m: CapitalMovement): { debit: bigint | null; credit: bigint | null } {
  const parts = (own: bigint | null, other: bigint | null): bigint | null => {
    const values: bigint[] = [];
    if (own !== null && own >= 0n) values.push(own);
    if (other !== null && other < 0n) values.push(-other);
    return values.length === 0 ? null : values.reduce((a, b) => a + b, 0n);
  };
  return { debit: parts(m.debitCents, m.creditCents), credit: parts(m.creditCents, m.debitCents) };
}

export function movementLedger(loan: Loan): LedgerRow[] {
  let running = loan.verifiedBalance.amountCents;
  return sortMovements(loan.movements).map((m) => {
    running += m.deltaCents;
    const { debit, credit } = normalisedSides(m);
    return {
      id: m.id,
      dateLabel: labelDate(m.date),
      description: reversalText(m, loan.movements) ?? m.description ?? 'No description',
      reference: m.sourceReference ?? '—',
      debitLabel: debit === null ? '—' : rand(debit),
      creditLabel: credit === null ? '—' : rand(credit),
      changeLabel: rand(m.deltaCents),
      increases: m.deltaCents >= 0n,
      originLabel: m.origin === 'gl-import' ? 'GL import' : 'Manual',
      sourceRowLabel: m.sourceRowIndex === null ? '—' : String(m.sourceRowIndex),
      reversed: m.reversed,
      balanceLabel: rand(running),
      isReversal: isReversingEntry(m, loan.movements),
    };
  });
}

export function movementTotals(loan: Loan): LedgerTotals {
  const opening = loan.verifiedBalance.amountCents;
  let debit = 0n;
  let credit = 0n;
  let change = 0n;
  for (const m of loan.movements) {
    const sides = normalisedSides(m);
    debit += sides.debit ?? 0n;
    credit += sides.credit ?? 0n;
    change += m.deltaCents;
  }
  return { openingLabel: rand(opening), debitLabel: rand(debit), creditLabel: rand(credit), changeLabel: rand(change), closingLabel: rand(opening + change) };
}

// ---- activity timeline -----------------------------------------------------------

export type TimelineCategory = 'capital' | 'interest' | 'terms' | 'verification';

export interface TimelineEntry {
  id: string;
  sortKey: string;
  dateLabel: string;
  category: TimelineCategory;
  title: string;
  detail: string;
  amountLabel: string | null;
  sourceLabel: string;
}

function rateTitle(v: Extract<Loan['termVersions'][number], { kind: 'interest-rate' }>): string {
  switch (v.rateType) {
    case 'none':
      return 'Interest-free terms effective';
    case 'official-rate-linked':
      return 'SARS official rate effective';
    case 'prime-linked':
      return 'Prime-linked rate effective';
    case 'fixed':
      return v.rateScaled === null ? 'Interest rate needs review' : `Interest rate changed to ${formatRatePercent(v.rateScaled)}%`;
  }
}

/** A term version's label: its title and what it records (the margin of a prime-linked rate; none for other rates). */
export function termVersionLabel(v: Loan['termVersions'][number]): { title: string; description: string | null } {
  switch (v.kind) {
    case 'interest-rate':
      return { title: rateTitle(v), description: v.rateType === 'prime-linked' ? primeLabel(v.marginScaled) : null };
    case 'repayment-terms':
      return { title: 'Repayment terms effective', description: describeRepaymentTerms(v.terms) };
    case 'interest-terms':
      return { title: 'Interest basis effective', description: `${interestBasisLine(v.terms)}.` };
  }
}

function eventDate(e: LoanAuditEvent): string {
  for (const key of ['reviewDate', 'asAtDate']) {
    const value = e.payload[key];
    if (typeof value === 'string' && isIsoDate(value)) return value;
  }
  return e.occurredAt.slice(0, 10);
}

export function activityTimeline(
  loan: Loan,
  events: readonly LoanAuditEvent[],
  category: TimelineCategory | 'all',
  segments: readonly InterestSegment[],
): TimelineEntry[] {
  const entries: TimelineEntry[] = [];
  const verified = loan.verifiedBalance;
  entries.push({
    id: `anchor-${loan.id}`, sortKey: `${verified.asAtDate}T00:00:00.000Z-0`, dateLabel: labelDate(verified.asAtDate), category: 'capital',
    title: 'Verified opening balance', detail: verified.evidence ?? 'Trusted balance recorded during setup.',
    amountLabel: rand(verified.amountCents), sourceLabel: 'Verified anchor',
  });
  for (const v of loan.termVersions) {
    const common = { id: `term-${v.id}`, dateLabel: labelDate(v.effectiveFrom), amountLabel: null };
    if (v.kind === 'interest-rate') {
      entries.push({
        ...common, sortKey: `${v.effectiveFrom}T08:00:00.000Z-${v.id}`, category: 'interest', title: termVersionLabel(v).title,
        detail: v.note ?? 'Effective-dated rate record.', sourceLabel: 'Terms history',
      });
    } else {
      const label = termVersionLabel(v);
      entries.push({
        ...common, sortKey: `${v.effectiveFrom}T07:00:00.000Z-${v.id}`, category: v.kind === 'repayment-terms' ? 'terms' : 'interest',
        title: label.title, detail: label.description ?? '',
        sourceLabel: v.note ?? 'Terms history',
      });
    }
  }
  for (const m of loan.movements) {
    const label = m.description === null ? 'Capital movement' : (reversalText(m, loan.movements) ?? m.description);
    const magnitude = absCents(m.deltaCents);
    const source = m.origin === 'gl-import'
      ? [m.sourceReference, 'GL import', m.sourceRowIndex === null ? null : `row ${m.sourceRowIndex}`, m.reversed ? 'reversed — retained' : null]
        .filter((part): part is string => part !== null && part !== '').join(' · ')
      : m.reversed ? 'Manual movement · reversed — retained' : 'Manual movement';
    entries.push({
      id: `movement-${m.id}`, sortKey: `${m.date}T12:00:00.000Z-${m.id}`, dateLabel: labelDate(m.date), category: 'capital',
      title: m.reversed ? 'Original movement (later reversed)' : m.deltaCents >= 0n ? 'Balance increased' : 'Balance reduced',
      detail: m.reversed ? `${label} · Retained as source evidence and offset by its reversing entry.` : label,
      amountLabel: `${m.deltaCents >= 0n ? '+' : '\u2212'} ${rand(magnitude)}`, sourceLabel: source,
    });
  }
  for (const s of segments) {
    if (s.interestCents === 0n && s.capitalizedAtEndCents === 0n) continue;
    entries.push({
      id: `interest-${s.sequence}-${s.periodStart}`, sortKey: `${s.lastAccrualDay}T17:00:00.000Z-${String(s.sequence).padStart(6, '0')}`,
      dateLabel: labelDate(s.lastAccrualDay), category: 'interest',
      title: s.capitalizedAtEndCents !== 0n ? 'Interest accrued and capitalized' : 'Interest accrued',
      detail: `${formatDateLong(s.periodStart)} to ${formatDateLong(s.lastAccrualDay)} · ${s.dayCount} ${s.dayCount === 1 ? 'day' : 'days'} · ${formatRatePercent(s.rateScaled)}% · ${s.accrualBasis}.`,
      amountLabel: rand(s.interestCents), sourceLabel: s.rateVersionId === null ? 'Rate needs review' : `Rate record ${s.rateVersionId}`,
    });
  }
  for (const e of events) {
    if (e.loanId !== loan.id || (e.kind !== 'balance-verified' && e.kind !== 'terms-reviewed')) continue;
    const date = eventDate(e);
    entries.push({
      id: `event-${e.id}`, sortKey: `${date}T18:00:00.000Z-${e.id}`, dateLabel: labelDate(date), category: 'verification',
      title: e.kind === 'balance-verified' ? 'Balance verified' : 'Terms reviewed',
      detail: e.kind === 'balance-verified'
        ? 'The projected balance was compared with external evidence.'
        : e.payload.outcome === 'terms-changed'
          ? 'The review resulted in an effective-dated terms change.'
          : 'The accountant confirmed that the recorded terms were unchanged.',
      amountLabel: null, sourceLabel: e.actor.label,
    });
  }
  return entries
    .filter((entry) => category === 'all' || entry.category === category)
    .sort((a, b) => (a.sortKey < b.sortKey ? -1 : a.sortKey > b.sortKey ? 1 : 0));
}
