// The statement checks: a numbered list proving in exact integer cents that
// the evidence model is complete and internally consistent, and one outcome.
// Every sum is taken on BigInt and is unavailable (null) when a term is
// missing or unsafe or the result leaves the safe-integer range.

import {
  effectiveStream,
  effectiveTaxPeriod,
  effectiveType,
  groupedUnderControls,
  inPrintedOrder,
  type EvidenceRule,
  type StatementControl,
  type StatementModel,
  type StatementTransaction,
  type Stream,
} from './model';
import { amountFields, profileKinds, type PrintedAmount } from './source';
import { validatePeriodCode } from '../periods/periods';

export type CheckCode =
  | 'document_identification'
  | 'page_sequence'
  | 'row_reconstruction'
  | 'amount_columns'
  | 'printed_signs'
  | 'transaction_components'
  | 'account_balance_chain'
  | 'period_stream_controls'
  | 'cumulative_control'
  | 'closing_balance'
  | 'ageing_total'
  | 'unallocated_payments'
  | 'duplicate_rows'
  | 'classification_types'
  | 'classification_streams'
  | 'classification_periods'
  | 'classification_confirmation'
  | 'unknown_balance_movement'
  | 'automatic_posting_disabled';

export const checkCodes: readonly CheckCode[] = [
  'document_identification',
  'page_sequence',
  'row_reconstruction',
  'amount_columns',
  'printed_signs',
  'transaction_components',
  'account_balance_chain',
  'period_stream_controls',
  'cumulative_control',
  'closing_balance',
  'ageing_total',
  'unallocated_payments',
  'duplicate_rows',
  'classification_types',
  'classification_streams',
  'classification_periods',
  'classification_confirmation',
  'unknown_balance_movement',
  'automatic_posting_disabled',
];

export type CheckResult = 'pass' | 'manual' | 'fail';
export const checkResults: readonly CheckResult[] = ['pass', 'manual', 'fail'];
export type CheckScope = 'document' | 'transaction' | 'group' | 'control';
export const checkScopes: readonly CheckScope[] = ['document', 'transaction', 'group', 'control'];

export interface StatementCheck {
  id: string;
  code: CheckCode;
  result: CheckResult;
  message: string;
  scope: CheckScope;
  sourcePage: number | null;
  sourceRow: number | null;
  stream: Stream | null;
  taxPeriod: string | null;
  field: string | null;
  expectedCents: number | null;
  actualCents: number | null;
  residualCents: number | null;
  evidenceIds: string[];
}

export type ValidationOutcome = 'ready_for_user_review' | 'full_manual_review_required' | 'rejected';
export const validationOutcomeLabels: Record<ValidationOutcome, string> = {
  ready_for_user_review: 'Ready for user review',
  full_manual_review_required: 'Full manual review required',
  rejected: 'Rejected',
};
export const validationOutcomes = Object.keys(validationOutcomeLabels) as ValidationOutcome[];

export interface StatementValidation {
  schemaVersion: 1;
  outcome: ValidationOutcome;
  outcomeLabel: string;
  checks: StatementCheck[];
  rejectionReasons: string[];
  manualReviewReasons: string[];
  derivedOpeningBalanceCents: number | null;
  automaticPostingAllowed: false;
}

// ---- Exact cents -------------------------------------------------------------------------------

const safeLimit = BigInt(Number.MAX_SAFE_INTEGER);

function safe(total: bigint): number | null {
  return total > safeLimit || total < -safeLimit ? null : Number(total);
}

/** The exact sum, or null when a term is missing or unsafe or the sum is. */
export function sumCents(terms: readonly (number | null | undefined)[]): number | null {
  let total = 0n;
  for (const term of terms) {
    if (term === null || term === undefined || !Number.isSafeInteger(term)) return null;
    total += BigInt(term);
  }
  return safe(total);
}

/** a − b exactly, or null. */
export function differenceCents(a: number | null | undefined, b: number | null | undefined): number | null {
  if (a === null || a === undefined || b === null || b === undefined || !Number.isSafeInteger(a) || !Number.isSafeInteger(b)) return null;
  return safe(BigInt(a) - BigInt(b));
}

function signAgrees(amount: PrintedAmount): boolean {
  const { cents, printedSign } = amount;
  if (cents === null || !Number.isSafeInteger(cents)) return false;
  return (printedSign === 'zero' && cents === 0) || (printedSign === 'negative' && cents < 0) || (printedSign === 'positive' && cents > 0);
}

/** Printed, exact and agreeing with its sign. */
export function amountValid(amount: PrintedAmount): boolean {
  return amount.raw !== null && signAgrees(amount);
}

function signInconsistent(amount: PrintedAmount): boolean {
  return amount.printedSign === 'ambiguous' || (amount.raw !== null && !signAgrees(amount));
}

// ---- The checks ------------------------------------------------------------------------------

type CheckInput = Partial<Omit<StatementCheck, 'id' | 'code' | 'result' | 'message'>>;

class CheckList {
  readonly checks: StatementCheck[] = [];
  add(code: CheckCode, result: CheckResult, message: string, more: CheckInput = {}): void {
    this.checks.push({
      id: `vatsa-check-${String(this.checks.length + 1).padStart(3, '0')}`,
      code,
      result,
      message,
      scope: more.scope ?? 'document',
      sourcePage: more.sourcePage ?? null,
      sourceRow: more.sourceRow ?? null,
      stream: more.stream ?? null,
      taxPeriod: more.taxPeriod ?? null,
      field: more.field ?? null,
      expectedCents: more.expectedCents ?? null,
      actualCents: more.actualCents ?? null,
      residualCents: more.residualCents ?? null,
      evidenceIds: more.evidenceIds ?? [],
    });
  }
  /** Pass or fail with the two messages of the check. */
  verdict(code: CheckCode, passes: boolean, pass: string, failure: string, more: CheckInput = {}): void {
    this.add(code, passes ? 'pass' : 'fail', passes ? pass : failure, more);
  }
}

const distinct = (values: readonly string[]) => new Set(values).size === values.length;
const rowKey = (page: number, row: number | null) => `${page}:${row}`;
const isDateShape = (text: string) => /^\d{4}-\d{2}-\d{2}$/.test(text);
const hasRule = (t: StatementTransaction, rules: readonly EvidenceRule[]) => t.classificationEvidence.some((e) => rules.includes(e.rule));
const firstGrouping = (t: StatementTransaction) => t.classificationEvidence.find((e) => e.rule === 'period_balance_grouping') ?? null;
const cents = (a: PrintedAmount) => a.cents;

interface Group {
  control: StatementControl;
  transactions: StatementTransaction[];
  opening: number | null;
}

/** The validation record of an evidence model; pure and deterministic. */
export function validateStatementModel(model: StatementModel): StatementValidation {
  const list = new CheckList();
  const { source } = model;
  const sha = source.sourceSha256;
  const transactions = inPrintedOrder(model.transactions);
  const controls = model.controls;
  const ofType = (type: StatementControl['controlType']) => controls.filter((c) => c.controlType === type);
  const periodControls = controls.filter((c) => c.controlType === 'vat_balance' || c.controlType === 'diesel_balance');
  const cumulatives = ofType('cumulative_balance');
  const closings = ofType('closing_balance');
  const ageings = ofType('ageing_total');
  const unallocated = ofType('unallocated_payments');
  const transactionIds = transactions.map((t) => t.id);
  const controlIds = controls.map((c) => c.id);

  // 1. Identity.
  list.verdict(
    'document_identification',
    model.schemaVersion === 1 &&
      source.sourceFileName.trim() !== '' &&
      /^[0-9a-f]{64}$/.test(sha) &&
      Number.isSafeInteger(source.sourceSizeBytes) &&
      source.sourceSizeBytes > 0 &&
      /^\d{10}$/.test(source.sourceVatNumber) &&
      [source.issueDate, source.statementPeriodStart, source.statementPeriodEnd].every(isDateShape) &&
      Number.isSafeInteger(source.transactionYear),
    'Statement identity and source metadata are complete.',
    'Statement identity or source metadata is incomplete.',
    { evidenceIds: [sha] },
  );

  // 2. Pages.
  const kinds = profileKinds[source.profileId === 'vatsa-short-v1' ? 'vatsa-short-v1' : 'vatsa-complex-v1'];
  const pageNumbers = new Set(source.pages.map((p) => p.pageNumber));
  list.verdict(
    'page_sequence',
    source.pages.length === source.pageCount &&
      source.pages.length === kinds.length &&
      source.pages.every(
        (p, i) =>
          p.pageNumber === i + 1 &&
          p.kind === kinds[i] &&
          p.rotation === 0 &&
          Math.abs(p.width - 595.28) <= 2 &&
          Math.abs(p.height - 841.89) <= 2 &&
          p.textItems.length > 0,
      ) &&
      source.rows.every((r) => pageNumbers.has(r.sourcePage)) &&
      (source.profileId !== 'vatsa-complex-v1' || source.rows.some((r) => r.sourcePage === 2)),
    'Every supported page and continuation is present in sequence.',
    'A page, continuation, page geometry, or source-row page is incomplete.',
    { evidenceIds: [sha] },
  );

  // 3. Rows, each modelled once.
  const sourceKeys = source.rows.map((r) => rowKey(r.sourcePage, r.sourceRow));
  const modelledKeys = [
    ...model.transactions.map((t) => rowKey(t.rawRow.sourcePage, t.rawRow.sourceRow)),
    ...controls.filter((c) => c.sourceKind === 'printed_row').map((c) => rowKey(c.sourcePage, c.sourceRow)),
  ];
  const modelled = new Set(modelledKeys);
  list.verdict(
    'row_reconstruction',
    distinct(sourceKeys) &&
      distinct(modelledKeys) &&
      sourceKeys.length === modelledKeys.length &&
      sourceKeys.every((k) => modelled.has(k)) &&
      model.transactions.every((t) => t.rawRow.sourceFragments.length > 0) &&
      controls.every((c) => c.sourceFragments.length > 0),
    'Every extracted financial row has one modeled evidence record.',
    'One or more extracted rows or control fragments are not reconstructed uniquely.',
    { evidenceIds: [...transactionIds, ...controlIds] },
  );

  // 4. Duplicates.
  list.verdict(
    'duplicate_rows',
    distinct([...transactionIds, ...controlIds]) && distinct(sourceKeys),
    'No duplicate source row or evidence identifier was detected.',
    'Duplicate source-row evidence was detected.',
    { evidenceIds: [...transactionIds, ...controlIds] },
  );

  // 5 and 6. The required amounts.
  const required: { owner: string; amount: PrintedAmount }[] = [];
  for (const t of transactions) for (const f of amountFields) required.push({ owner: t.id, amount: t.rawRow[f] });
  for (const c of [...periodControls, ...cumulatives]) {
    for (const f of ['tax', 'penalty', 'interest', 'accountBalance'] as const) required.push({ owner: c.id, amount: c[f] });
  }
  for (const c of controls) {
    if (c.controlType === 'closing_balance' || c.controlType === 'ageing_total') required.push({ owner: c.id, amount: c.accountBalance });
  }
  const invalid = required.filter((r) => !amountValid(r.amount));
  const stale = transactions.filter((t) => t.canonicalMovementCents !== t.rawRow.transactionValue.cents);
  const ageingComplete =
    ageings.length === 1 && ageings[0]!.ageingBuckets !== null && Object.values(ageings[0]!.ageingBuckets).every(amountValid);
  list.verdict(
    'amount_columns',
    invalid.length === 0 && stale.length === 0 && ageingComplete,
    'Every required printed amount column is mapped in integer cents.',
    'A required printed amount is missing, ambiguous, unsafe, or stale.',
    { evidenceIds: [...invalid.map((r) => r.owner), ...stale.map((t) => t.id)] },
  );
  const inconsistent = required.filter((r) => signInconsistent(r.amount));
  list.verdict(
    'printed_signs',
    inconsistent.length === 0,
    'Every required printed sign is unambiguous and agrees with its cents value.',
    'One or more required printed signs are ambiguous or inconsistent.',
    { evidenceIds: inconsistent.map((r) => r.owner) },
  );

  // 7. Each movement's components.
  for (const t of transactions) {
    const row = t.rawRow;
    const expected = sumCents([row.tax.cents, row.penalty.cents, row.interest.cents]);
    const actual = row.transactionValue.cents;
    const residual = differenceCents(actual, expected);
    list.verdict('transaction_components', residual === 0, 'Transaction components reconcile to the printed movement.', 'Transaction components do not reconcile to the printed movement.', {
      scope: 'transaction',
      sourcePage: row.sourcePage,
      sourceRow: row.sourceRow,
      field: 'transactionValue',
      expectedCents: expected,
      actualCents: actual,
      residualCents: residual,
      evidenceIds: [t.id],
    });
  }

  // 8. Each period control's group.
  const groups: Group[] = [];
  let chainFailed = false;
  const grouped = groupedUnderControls(transactions);
  for (const control of periodControls) {
    if (control.taxPeriod === null) continue;
    const members = grouped.get(control.id) ?? [];
    const scope = { stream: control.stream, taxPeriod: control.taxPeriod };
    const groupEvidence = [control.id, ...members.map((t) => t.id)];
    for (const [field, amount] of [
      ['taxCents', 'tax'],
      ['penaltyCents', 'penalty'],
      ['interestCents', 'interest'],
    ] as const) {
      const expected = sumCents(members.map((t) => t.rawRow[amount].cents));
      const actual = control[amount].cents;
      const residual = differenceCents(actual, expected);
      list.verdict('period_stream_controls', residual === 0, 'The stream component reconciles to its printed period control.', 'The stream component does not reconcile to its printed period control.', {
        scope: 'group',
        ...scope,
        field,
        expectedCents: expected,
        actualCents: actual,
        residualCents: residual,
        evidenceIds: groupEvidence,
      });
    }
    const first = members[0];
    const opening = first ? differenceCents(first.rawRow.accountBalance.cents, first.rawRow.transactionValue.cents) : null;
    for (let i = 1; i < members.length; i += 1) {
      const previous = members[i - 1]!;
      const current = members[i]!;
      const expected = sumCents([previous.rawRow.accountBalance.cents, current.rawRow.transactionValue.cents]);
      const actual = current.rawRow.accountBalance.cents;
      const residual = differenceCents(actual, expected);
      if (residual !== 0) chainFailed = true;
      list.verdict('account_balance_chain', residual === 0, 'The printed balance advances exactly within its controlled stream group.', 'The printed balance does not advance exactly within its controlled stream group.', {
        scope: 'transaction',
        sourcePage: current.rawRow.sourcePage,
        sourceRow: current.rawRow.sourceRow,
        ...scope,
        expectedCents: expected,
        actualCents: actual,
        residualCents: residual,
        evidenceIds: [previous.id, current.id, control.id],
      });
    }
    const expected = sumCents([opening, ...members.map((t) => t.rawRow.transactionValue.cents)]);
    const actual = control.accountBalance.cents;
    const closes = differenceCents(actual, expected);
    const lastAgrees = differenceCents(actual, members.at(-1)?.rawRow.accountBalance.cents);
    list.verdict('period_stream_controls', closes === 0 && lastAgrees === 0, 'The stream group closes to its printed account control.', 'The stream group does not close to its printed account control.', {
      scope: 'group',
      ...scope,
      field: 'accountBalance',
      expectedCents: expected,
      actualCents: actual,
      residualCents: closes !== 0 ? closes : lastAgrees,
      evidenceIds: groupEvidence,
    });
    groups.push({ control, transactions: members, opening });
  }

  // 9. Membership.
  const memberships = new Map<string, number>();
  for (const g of groups) for (const t of g.transactions) memberships.set(t.id, (memberships.get(t.id) ?? 0) + 1);
  list.verdict(
    'period_stream_controls',
    periodControls.every((c) => c.taxPeriod !== null && (grouped.get(c.id)?.length ?? 0) > 0) && transactions.every((t) => memberships.get(t.id) === 1),
    'Every movement belongs to exactly one independently controlled stream group.',
    'A movement or period control is missing a unique stream group.',
    { evidenceIds: [...periodControls.map((c) => c.id), ...transactionIds] },
  );

  // 10. The opening balance and the chains.
  const openingIncomplete = groups.some((g) => g.transactions.length === 0 || g.opening === null);
  const derivedOpening = openingIncomplete ? null : sumCents(groups.map((g) => g.opening));
  list.verdict(
    'account_balance_chain',
    !openingIncomplete && !chainFailed,
    'Every printed running balance reconciles within its VAT or Diesel control group.',
    'A controlled group has an incomplete opening or running balance chain.',
    { evidenceIds: transactionIds },
  );

  // 11. The cumulative control.
  if (cumulatives.length !== 1) {
    list.add('cumulative_control', 'fail', 'Exactly one cumulative control is required.', { evidenceIds: cumulatives.map((c) => c.id) });
  } else {
    const cumulative = cumulatives[0]!;
    const at = { scope: 'control' as const, sourcePage: cumulative.sourcePage, sourceRow: cumulative.sourceRow };
    const withPeriods = [cumulative.id, ...periodControls.map((c) => c.id)];
    for (const field of ['tax', 'penalty', 'interest'] as const) {
      const expected = sumCents(periodControls.map((c) => cents(c[field])));
      const actual = cumulative[field].cents;
      const residual = differenceCents(actual, expected);
      list.verdict('cumulative_control', residual === 0, 'Period controls reconcile to the cumulative component.', 'Period controls do not reconcile to the cumulative component.', {
        ...at,
        field,
        expectedCents: expected,
        actualCents: actual,
        residualCents: residual,
        evidenceIds: withPeriods,
      });
    }
    const balances = sumCents(periodControls.map((c) => cents(c.accountBalance)));
    const balanceResidual = differenceCents(cumulative.accountBalance.cents, balances);
    list.verdict(
      'cumulative_control',
      balanceResidual === 0,
      'The cumulative account balance equals the sum of controlled group balances.',
      'The cumulative account balance differs from the controlled group balances.',
      { ...at, field: 'accountBalance', expectedCents: balances, actualCents: cumulative.accountBalance.cents, residualCents: balanceResidual, evidenceIds: withPeriods },
    );
    const bridge = sumCents([derivedOpening, cumulative.tax.cents, cumulative.penalty.cents, cumulative.interest.cents]);
    const bridgeResidual = differenceCents(cumulative.accountBalance.cents, bridge);
    list.verdict(
      'cumulative_control',
      bridgeResidual === 0,
      'Opening balance plus cumulative components equals the account balance.',
      'Opening balance plus cumulative components does not equal the account balance.',
      { scope: 'control', field: 'openingBridge', expectedCents: bridge, actualCents: cumulative.accountBalance.cents, residualCents: bridgeResidual, evidenceIds: [cumulative.id] },
    );
  }

  // 12. The closing cross-check.
  const closing = closings[0] ?? null;
  const cumulativeBalance = cumulatives[0]?.accountBalance.cents ?? null;
  const closingResidual = differenceCents(closing?.accountBalance.cents, cumulativeBalance);
  list.verdict(
    'closing_balance',
    closings.length === 1 && closing!.sourceKind === 'derived_cross_check' && closingResidual === 0,
    'The derived closing cross-check agrees with cumulative evidence.',
    'The closing cross-check does not agree with cumulative evidence.',
    {
      scope: 'control',
      sourcePage: closing?.sourcePage ?? null,
      sourceRow: closing?.sourceRow ?? null,
      expectedCents: cumulativeBalance,
      actualCents: closing?.accountBalance.cents ?? null,
      residualCents: closingResidual,
      evidenceIds: [...closings.map((c) => c.id), ...cumulatives.slice(0, 1).map((c) => c.id)],
    },
  );

  // 13. Ageing.
  const ageing = ageings.length === 1 && ageings[0]!.ageingBuckets !== null ? ageings[0]! : null;
  const buckets = ageing?.ageingBuckets ?? null;
  const bucketSum = buckets ? sumCents([buckets.current, buckets.days30, buckets.days60, buckets.days90, buckets.days120Plus].map(cents)) : null;
  const ageingTotal = buckets?.total.cents ?? null;
  const bucketResidual = differenceCents(ageingTotal, bucketSum);
  const closingGap = differenceCents(ageingTotal, closing?.accountBalance.cents);
  list.verdict('ageing_total', ageing !== null && bucketResidual === 0 && closingGap === 0, 'Ageing buckets total to the closing account balance.', 'Ageing evidence does not total to the closing account balance.', {
    scope: 'control',
    sourcePage: ageings[0]?.sourcePage ?? null,
    expectedCents: bucketSum,
    actualCents: ageingTotal,
    residualCents: bucketResidual !== 0 ? bucketResidual : closingGap,
    evidenceIds: [...ageings.map((c) => c.id), ...closings.map((c) => c.id)],
  });

  // 14. Unallocated payments.
  const payments = unallocated[0] ?? null;
  const nothingPrinted = (a: PrintedAmount) => a.raw === null && a.cents === null && a.printedSign === 'missing';
  list.verdict(
    'unallocated_payments',
    unallocated.length === 1 && (nothingPrinted(payments!.accountBalance) || amountValid(payments!.accountBalance)),
    'Unallocated payments are preserved separately and excluded from closing totals.',
    'Unallocated-payment evidence is missing or ambiguous.',
    { scope: 'control', sourcePage: payments?.sourcePage ?? null, actualCents: payments?.accountBalance.cents ?? null, evidenceIds: unallocated.map((c) => c.id) },
  );

  // 15 to 19. Classification.
  const controlById = new Map(controls.map((c) => [c.id, c]));
  const groupingControl = (t: StatementTransaction) => {
    const evidence = firstGrouping(t);
    return evidence === null ? null : (controlById.get(evidence.sourceControlId ?? '') ?? undefined);
  };
  const unknownMoving = transactions.filter((t) => effectiveType(t) === 'unknown' && t.rawRow.transactionValue.cents !== 0);
  list.verdict('unknown_balance_movement', unknownMoving.length === 0, 'No unknown balance-affecting movement remains.', 'An unknown row affects the account balance.', {
    evidenceIds: unknownMoving.map((t) => t.id),
  });
  const untyped = transactions.filter((t) => effectiveType(t) === 'unknown' || !hasRule(t, ['description', 'manual_confirmation', 'manual_correction']));
  list.verdict('classification_types', untyped.length === 0, 'Every movement has an evidence-backed proposed or confirmed type.', 'A movement lacks an evidence-backed transaction type.', {
    evidenceIds: untyped.map((t) => t.id),
  });
  const unstreamed = transactions.filter((t) => {
    const stream = effectiveStream(t);
    if (stream === null || !hasRule(t, ['period_balance_grouping', 'reference_structure', 'manual_confirmation', 'manual_correction'])) return true;
    const control = groupingControl(t);
    return control !== null && (control === undefined || control.stream !== stream);
  });
  list.verdict('classification_streams', unstreamed.length === 0, 'VAT, Diesel, and account-level streams are explicitly evidenced.', 'A VAT or Diesel stream cannot be separated safely.', {
    evidenceIds: unstreamed.map((t) => t.id),
  });
  const unperiodised = transactions.filter((t) => {
    if (effectiveStream(t) === 'account') return false;
    const period = effectiveTaxPeriod(t);
    if (period === null || !validatePeriodCode(period).valid) return true;
    const control = groupingControl(t);
    return control !== null && (control === undefined || control.taxPeriod !== period);
  });
  list.verdict('classification_periods', unperiodised.length === 0, 'Every controlled VAT or Diesel movement has an evidenced tax period.', 'A controlled movement lacks an evidenced tax period.', {
    evidenceIds: unperiodised.map((t) => t.id),
  });
  const named = new Set([...unknownMoving, ...unstreamed, ...unperiodised].map((t) => t.id));
  const awaiting = transactions.filter((t) => t.classificationStatus === 'unresolved' && !named.has(t.id));
  if (awaiting.length > 0) {
    list.add('classification_confirmation', 'manual', 'Complete evidence remains reconciled but a classification needs confirmation.', { evidenceIds: awaiting.map((t) => t.id) });
  } else {
    list.add('classification_confirmation', 'pass', 'No unresolved classification confirmation remains.');
  }

  // 20.
  list.add('automatic_posting_disabled', 'pass', 'VATSA evidence cannot create or post journals automatically.');

  const { checks } = list;
  const outcome: ValidationOutcome = checks.some((c) => c.result === 'fail')
    ? 'rejected'
    : checks.some((c) => c.result === 'manual')
      ? 'full_manual_review_required'
      : 'ready_for_user_review';
  return {
    schemaVersion: 1,
    outcome,
    outcomeLabel: validationOutcomeLabels[outcome],
    checks,
    rejectionReasons: checks.filter((c) => c.result === 'fail').map((c) => c.message),
    manualReviewReasons: checks.filter((c) => c.result === 'manual').map((c) => c.message),
    derivedOpeningBalanceCents: derivedOpening,
    automaticPostingAllowed: false,
  };
}
