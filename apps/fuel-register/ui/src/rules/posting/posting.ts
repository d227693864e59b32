// Posting a validated capture draft as tank issues of the litre ledger, all
// or nothing; the blockers above the post button, the receipt with its
// claim-period coverage, and discarding a draft or closing a sheet out.

import { activeRows, captureDate, rowsOfSheet, validateCaptureRows, type CaptureContext, type CaptureIssue, type CaptureRow } from '../capture/captureRows';
import type { ClaimPeriod, DieselDocument, LedgerAccount } from '../../document/claimDocument';
import type { Blocker } from '../help/topics';
import { postMovement, type LitreMovement } from '../ledger/ledger';
import { litresText, wholeMl } from '../ledger/units';
import { periodName } from '../periods/claimPeriods';
import { importGate } from '../review/fieldReview';
import { importRunsOf } from '../review/importRun';
import { isSheetOpenForCapture, moveSheetStatus, POSTED_STATUSES, sheetName, type SheetStatus, type WeeklySheet } from '../sheets/weeklySheet';
import type { WorkflowAction, WorkflowOptions, WorkflowPage } from '../workflow/setupGuidance';

export type ValidationState = 'unvalidated' | 'passed' | 'warnings' | 'errors' | 'stale';

export const VALIDATION_STATE_TEXT: Record<ValidationState, string> = {
  unvalidated: 'Draft not validated',
  passed: 'Validation passed',
  warnings: 'Validation passed with warnings',
  errors: 'Validation has blocking errors',
  stale: 'Draft changed — validate again',
};

/** The validation state after any edit of the rows: a validated draft becomes "stale". */
export const validationAfterEdit = (state: ValidationState): ValidationState => (state === 'unvalidated' ? 'unvalidated' : 'stale');

export const postingMovementId = (sheetId: string, rowId: string): string => `mv-${sheetId}-${rowId}`;

interface ActivityRef {
  id?: unknown;
  code?: unknown;
  active?: unknown;
}

interface ImportRunRef {
  id?: unknown;
  sheetId?: unknown;
  evidenceId?: unknown;
  supersededByRunId?: unknown;
  withdrawnAt?: unknown;
}

export const isActiveRun = (run: ImportRunRef): boolean => !run.supersededByRunId && !run.withdrawnAt;

export interface PostRowsInput {
  rows: readonly CaptureRow[];
  context: CaptureContext;
  accounts: readonly LedgerAccount[];
  movements: readonly LitreMovement[];
  tankAccountId: string;
  assetAccountByCode: ReadonlyMap<string, string>;
  sheetId: string;
  evidenceId?: string;
  activities: readonly ActivityRef[];
  /** The import gate's message while it is closed; absent while it is open. */
  importGateMessage?: string;
  /** Ids of the rows an import run prepared. */
  importedRowIds?: ReadonlySet<string>;
  now: Date;
}

export type PostRowsResult =
  | { ok: true; movements: LitreMovement[]; created: LitreMovement[]; issues: CaptureIssue[]; alreadyPosted?: true }
  | { ok: false; movements: readonly LitreMovement[]; issues: CaptureIssue[]; errors: string[] };

/** One tank issue per active row, in row order, all or none. */
export function postSheetRows(input: PostRowsInput): PostRowsResult {
  const issues = validateCaptureRows(input.rows, input.context);
  if (input.importGateMessage !== undefined && input.rows.length > 0) {
    const first = input.rows.find((r) => input.importedRowIds?.has(r.id)) ?? input.rows[0]!;
    issues.push({ code: 'IMPORTED_REVIEW_REQUIRED', rowId: first.id, message: input.importGateMessage, severity: 'error' });
  }
  const errors = issues.filter((i) => i.severity === 'error').map((i) => i.message);
  const refuse = (list: string[]): PostRowsResult => ({ ok: false, movements: input.movements, issues, errors: list });
  if (errors.length > 0) return refuse(errors);
  let movements: LitreMovement[] = [...input.movements];
  const created: LitreMovement[] = [];
  let skipped = 0;
  for (const row of activeRows([...input.rows].sort((a, b) => a.rowNumber - b.rowNumber))) {
    const code = row.assetCode.trim().toUpperCase();
    const destination = input.assetAccountByCode.get(code);
    if (!destination) return refuse([`No account for asset ${code}`]);
    const id = postingMovementId(input.sheetId, row.id);
    if (movements.some((m) => m.status === 'posted' && (m.id === id || (m.sheetId === input.sheetId && m.sheetRowId === row.id)))) {
      skipped += 1;
      continue;
    }
    const activity = input.activities.find((a) => a.active !== false && String(a.code ?? '').trim().toUpperCase() === row.activityCode.trim().toUpperCase() && row.activityCode.trim() !== '');
    const activityCode = activity ? String(activity.code) : row.activityCode.trim() !== '' ? row.activityCode.trim().toUpperCase() : undefined;
    const operatorCode = row.operatorCode.trim() === '' ? undefined : row.operatorCode.trim().toUpperCase();
    const draft = {
      id,
      type: 'tank_issue' as const,
      // Validated above: the row's date reads as a date.
      date: captureDate(row.date) ?? row.date,
      litresMl: wholeMl(row.litres),
      sourceAccountId: input.tankAccountId,
      destinationAccountId: destination,
      sheetId: input.sheetId,
      sheetRowId: row.id,
      memo: `Sheet ${input.sheetId} row ${row.rowNumber}`,
      createdAt: input.now.toISOString(),
      ...(input.evidenceId !== undefined ? { evidenceId: input.evidenceId } : {}),
      ...(activity ? { activityId: String(activity.id) } : {}),
      ...(activityCode !== undefined ? { activityCode } : {}),
      ...(operatorCode !== undefined ? { operatorCode } : {}),
    };
    const posted = postMovement(input.accounts, movements, draft);
    if (!posted.ok) {
      if (posted.code === 'ALREADY_POSTED') {
        skipped += 1;
        continue;
      }
      return refuse([posted.message]);
    }
    movements = posted.movements;
    created.push(posted.movement);
  }
  return created.length === 0 && skipped > 0 ? { ok: true, movements, created, issues, alreadyPosted: true } : { ok: true, movements, created, issues };
}

export const NOT_ENOUGH_DIESEL =
  'Not enough diesel in the tank to post these issues. Record a purchase or opening dip first. Capture will not invent stock.';

/** The refusal's message, and whether it was a shortage of stock. */
export function postingFailure(errors: readonly string[]): { message: string; insufficient: boolean } {
  const joined = errors.length > 0 ? errors.join(' ') : 'Validation failed.';
  const insufficient = errors.some((e) => /cannot issue/i.test(e) || /available \d+ ml/i.test(e) || /\bavailable\b/i.test(e));
  return insufficient ? { message: NOT_ENOUGH_DIESEL, insufficient } : { message: joined, insufficient };
}

export interface PostingReceipt {
  sheetId: string;
  tankCode: string;
  rowCount: number;
  litres: number;
  postedDates: string[];
}

export type SheetPosting =
  | { ok: true; doc: DieselDocument; receipt: PostingReceipt; alreadyPosted: boolean }
  | { ok: false; message: string; issues?: CaptureIssue[]; insufficient: boolean };

const sheetsOf = (doc: Pick<DieselDocument, 'sheets'>): WeeklySheet[] => doc.sheets as unknown as WeeklySheet[];

/** The evidence of the sheet's active import run, else the first evidence filed under its printed id. */
export function postingEvidenceId(doc: DieselDocument, sheet: WeeklySheet): string | undefined {
  const run = (doc.weeklyPdfImports as ImportRunRef[]).find((r) => r.sheetId === sheet.id && isActiveRun(r) && typeof r.evidenceId === 'string');
  if (run) return run.evidenceId as string;
  const filed = (doc.evidence as { id?: unknown; printedSheetId?: unknown }[]).find((e) => e.printedSheetId === sheet.identity?.sheetId);
  return typeof filed?.id === 'string' ? filed.id : undefined;
}

export interface PostSheetRequest {
  sheetId: string;
  rows: readonly CaptureRow[];
  validation: ValidationState;
  context: CaptureContext;
  importGateMessage?: string;
  now: Date;
}

/** The message of the sheet's closed import gate, or undefined while an imported draft may be posted. */
export function importGateMessageOf(doc: DieselDocument, sheet: WeeklySheet, rows: readonly CaptureRow[]): string | undefined {
  const gate = importGate(sheet.id, rows, importRunsOf(doc), sheet.closeBlock);
  return gate.ok ? undefined : gate.message;
}

/** The posting gate and the posting as one change of the latest document. */
export function postSheet(doc: DieselDocument, request: PostSheetRequest): SheetPosting {
  const refuse = (message: string, issues?: CaptureIssue[]): SheetPosting => ({ ok: false, message, issues, insufficient: false });
  const sheet = sheetsOf(doc).find((s) => s.id === request.sheetId);
  const gateMessage = request.importGateMessage ?? (sheet ? importGateMessageOf(doc, sheet, request.rows) : undefined);
  if (gateMessage !== undefined) return refuse(`${gateMessage} Record the returned-PDF review before posting.`);
  if (request.validation !== 'passed' && request.validation !== 'warnings') return refuse('Validate the current draft before posting it.');
  if (!sheet) return refuse('This sheet no longer exists.');
  if (!sheet.tankAccountId) return refuse('This sheet has no tank account. Regenerate the sheet from Weekly sheets.');
  const move = moveSheetStatus(sheet.status, 'Posted');
  if (!move.ok) return refuse(move.message);
  const assetAccountByCode = new Map<string, string>();
  for (const a of doc.assets) if (typeof a.accountId === 'string') assetAccountByCode.set(String(a.code ?? '').trim().toUpperCase(), a.accountId);
  const result = postSheetRows({
    rows: request.rows,
    context: request.context,
    accounts: doc.accounts,
    movements: doc.movements as unknown as LitreMovement[],
    tankAccountId: sheet.tankAccountId,
    assetAccountByCode,
    sheetId: sheet.id,
    evidenceId: postingEvidenceId(doc, sheet),
    activities: doc.activities,
    importGateMessage: gateMessage,
    importedRowIds: new Set(request.rows.filter((r) => typeof r.importRunId === 'string' && r.importRunId !== '').map((r) => r.id)),
    now: request.now,
  });
  if (!result.ok) {
    const failure = postingFailure(result.errors);
    return { ok: false, message: failure.message, issues: result.issues.some((i) => i.severity === 'error') ? result.issues : undefined, insufficient: failure.insufficient };
  }
  const at = request.now.toISOString();
  const kept = doc.captureRows.filter((r) => r.sheetId !== sheet.id);
  const next: DieselDocument = {
    ...doc,
    movements: result.movements as unknown as DieselDocument['movements'],
    captureRows: [...kept, ...(request.rows as unknown as DieselDocument['captureRows'])],
    sheets: doc.sheets.map((s) => (s.id === sheet.id ? { ...s, status: 'Posted', updatedAt: at } : s)),
    updatedAt: at,
  };
  const active = activeRows(request.rows);
  const tank = doc.tanks.find((t) => t.id === sheet.tankEntityId);
  const receipt: PostingReceipt = {
    sheetId: sheet.id,
    tankCode: typeof tank?.code === 'string' && tank.code !== '' ? tank.code : sheet.identity.tankCode,
    rowCount: active.length,
    litres: active.reduce((sum, r) => sum + wholeMl(r.litres), 0) / 1000,
    postedDates: active.map((r) => r.date),
  };
  return { ok: true, doc: next, receipt, alreadyPosted: result.alreadyPosted === true };
}

// ---- Blockers ----

export type PostingTarget = { kind: 'import_review' } | { kind: 'row'; rowId: string; code: string } | { kind: 'validate' } | { kind: 'purchases' } | { kind: 'grid' };

export interface BlockerState {
  readOnly: boolean;
  posting: boolean;
  processing: boolean;
  importGateMessage?: string;
  validation: ValidationState;
  issues: readonly CaptureIssue[];
}

export function postingBlocker(state: BlockerState): Blocker<PostingTarget> | null {
  if (state.readOnly || state.posting || state.processing) return null;
  if (state.importGateMessage !== undefined) {
    return {
      severity: 'error',
      title: 'Posting is blocked',
      summary: state.importGateMessage,
      detail: ['Review and acknowledge the returned-PDF draft before posting.'],
      primaryAction: { label: 'Review returned PDF', target: { kind: 'import_review' } },
      helpTopic: 'posting',
    };
  }
  if (state.validation === 'errors') {
    const first = state.issues.find((i) => i.severity === 'error');
    return {
      severity: 'error',
      title: 'Posting is blocked',
      summary: first?.message ?? 'Correct the highlighted capture errors before posting.',
      detail: ['After correcting the source row, validate the current draft again.'],
      primaryAction: first ? { label: 'Go to first error', target: { kind: 'row', rowId: first.rowId, code: first.code } } : { label: 'Validate sheet', target: { kind: 'validate' } },
      helpTopic: 'posting',
    };
  }
  if (state.validation === 'unvalidated' || state.validation === 'stale') {
    return {
      severity: 'warning',
      title: 'Posting needs one more step',
      summary: state.validation === 'stale' ? 'The draft changed after its last validation.' : 'Validate the current draft before posting it.',
      detail: ['Validation checks the live rows; it never posts them.'],
      primaryAction: { label: 'Validate sheet', target: { kind: 'validate' } },
      helpTopic: 'posting',
    };
  }
  return null;
}

export function postFailedBlocker(message: string, insufficient: boolean): Blocker<PostingTarget> {
  return {
    severity: 'error',
    title: 'The sheet was not posted',
    summary: message,
    detail: [insufficient ? 'Record the missing purchase or correct the opening tank evidence.' : 'The draft remains unchanged and no partial success is claimed.'],
    primaryAction: insufficient ? { label: 'Review purchases', target: { kind: 'purchases' } } : { label: 'Review capture rows', target: { kind: 'grid' } },
    helpTopic: 'posting',
  };
}

// ---- The receipt ----

function longDate(iso: string): string {
  return new Date(`${iso}T12:00:00.000Z`).toLocaleDateString('en-ZA', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
}

export function postedDateText(dates: readonly string[]): { dates: string[]; text: string } {
  const distinct = [...new Set(dates.map((d) => String(d ?? '').slice(0, 10)).filter((d) => d !== ''))].sort();
  if (distinct.length === 0) return { dates: distinct, text: 'the posted date' };
  if (distinct.length <= 3) return { dates: distinct, text: distinct.map(longDate).join(', ') };
  return { dates: distinct, text: `${longDate(distinct[0]!)} to ${longDate(distinct[distinct.length - 1]!)}` };
}

/** The workflow's next action as the receipt uses it. */
export type NextAction = Pick<WorkflowAction, 'kind' | 'title' | 'reason' | 'buttonLabel' | 'page' | 'options'>;

/**
 * Where the receipt's next action leads: a next action on this sheet's own
 * capture page focuses its check-in panel or its grid; any other opens its
 * page with its options.
 */
export type NextTarget = { focus: 'checkin' | 'grid' } | { page: WorkflowPage; options: WorkflowOptions };

export function nextTarget(next: NextAction, sheetId: string): NextTarget {
  if (next.page === 'capture' && next.options.sheetId === sheetId) {
    if (next.kind === 'capture_checkin') return { focus: 'checkin' };
    if (next.kind === 'capture_open') return { focus: 'grid' };
  }
  return { page: next.page, options: next.options };
}

export type OutcomeAction =
  | { label: string; kind: 'next'; target: NextTarget }
  | { label: string; kind: 'select_period'; periodId: string }
  | { label: string; kind: 'manage_periods' }
  | { label: string; kind: 'view_rows' }
  | { label: string; kind: 'weekly_sheets' };

export interface PostingOutcome {
  heading: string;
  success: string;
  coverage: 'selected' | 'other' | 'ambiguous' | 'uncovered';
  coverageMessage: string;
  coveredPeriodId: string | null;
  primary: OutcomeAction;
  secondary: OutcomeAction[];
  helpTopic: 'posting' | 'claim_period';
}

const covers = (p: ClaimPeriod, dates: readonly string[]) => dates.every((d) => p.startDate <= d && d <= p.endDate);

/**
 * The receipt after a posting. Without the workflow's next action the
 * coverage sentence ends after the period and the way on is back to the
 * weekly sheets.
 */
export function postingOutcome(receipt: PostingReceipt, periods: readonly ClaimPeriod[], selectedPeriodId: string, next: NextAction | null): PostingOutcome {
  const { dates, text } = postedDateText(receipt.postedDates);
  const rowsText = receipt.rowCount === 1 ? '1 weekly-sheet row is now read-only.' : `${receipt.rowCount} weekly-sheet rows are now read-only.`;
  const success = `${litresText(receipt.litres * 1000, 3)} posted successfully to ${receipt.tankCode}. ${rowsText}`;
  const viewRows: OutcomeAction = { label: 'View posted rows', kind: 'view_rows' };
  const weekly: OutcomeAction = { label: 'Return to Weekly sheets', kind: 'weekly_sheets' };
  const selected = periods.find((p) => p.id === selectedPeriodId);
  const label = (p: ClaimPeriod) => periodName(p);
  const covering = dates.length === 0 ? [] : periods.filter((p) => covers(p, dates));
  if (selected && dates.length > 0 && covers(selected, dates)) {
    const coverageMessage = next ? `${label(selected)} covers ${text}. Next: ${next.title}. ${next.reason}` : `${label(selected)} covers ${text}.`;
    return {
      heading: 'Posted to the litre ledger',
      success,
      coverage: 'selected',
      coverageMessage,
      coveredPeriodId: selected.id,
      primary: next ? { label: next.buttonLabel, kind: 'next', target: nextTarget(next, receipt.sheetId) } : weekly,
      secondary: next ? [viewRows, weekly] : [viewRows],
      helpTopic: 'posting',
    };
  }
  if (covering.length === 1) {
    const only = covering[0]!;
    const bracket = selected ? `, but the selected period (${label(selected)}) does not` : ', but the selected period does not';
    return {
      heading: 'Posted; select the covering claim period',
      success,
      coverage: 'other',
      coverageMessage: `${label(only)} covers ${text}${bracket}. Posting did not silently change the active period.`,
      coveredPeriodId: only.id,
      primary: { label: `Select ${label(only)}`, kind: 'select_period', periodId: only.id },
      secondary: [viewRows, weekly],
      helpTopic: 'claim_period',
    };
  }
  const eachInSome = dates.length > 0 && dates.every((d) => periods.some((p) => p.startDate <= d && d <= p.endDate));
  if (covering.length > 1 || eachInSome) {
    return {
      heading: 'Posted; confirm claim-period coverage',
      success,
      coverage: 'ambiguous',
      coverageMessage: `No single unambiguous selected period covers all posted dates (${text}). Review the period boundaries before continuing claim review.`,
      coveredPeriodId: null,
      primary: { label: 'Manage claim periods', kind: 'manage_periods' },
      secondary: [viewRows, weekly],
      helpTopic: 'claim_period',
    };
  }
  const one = receipt.rowCount === 1;
  const subject = one ? 'This issue was' : 'These issues were';
  const coverageMessage = selected
    ? `${subject} posted, but the selected period (${label(selected)}) does not cover ${text}. ${one ? 'It is' : 'They are'} not currently included in a claim period covering ${dates.length === 1 ? 'that date' : 'those dates'}.`
    : `${subject} posted, but ${one ? 'it is' : 'they are'} not currently included in a claim period covering ${text}.`;
  return {
    heading: 'Posted; create or select a claim period',
    success,
    coverage: 'uncovered',
    coverageMessage,
    coveredPeriodId: null,
    primary: { label: 'Create or select claim period', kind: 'manage_periods' },
    secondary: [{ label: 'Manage periods', kind: 'manage_periods' }, viewRows, weekly],
    helpTopic: 'claim_period',
  };
}

// ---- Discard and close-out ----

export type DiscardMode = 'start_over' | 'close_out';

export type DiscardResult =
  | { ok: true; document: DieselDocument; withdrawnRuns: number; removedRows: number; status: SheetStatus; message: string }
  | { ok: false; message: string };

export function discardSheetDraft(doc: DieselDocument, sheetId: string, mode: DiscardMode, reviewer: string, at: Date, note = ''): DiscardResult {
  if (reviewer.trim() === '') return { ok: false, message: 'Enter the reviewer name or initials.' };
  const sheet = sheetsOf(doc).find((s) => s.id === sheetId);
  if (!sheet) return { ok: false, message: 'This sheet no longer exists.' };
  if (!isSheetOpenForCapture(sheet.status)) {
    return {
      ok: false,
      message: POSTED_STATUSES.includes(sheet.status)
        ? 'This sheet is posted. Posted litres are corrected with ledger voids and reversals, not by discarding.'
        : 'This sheet is already closed.',
    };
  }
  if (doc.movements.some((m) => m.sheetId === sheetId)) {
    return { ok: false, message: 'Ledger movements already reference this sheet. Correct them with voids and reversals first.' };
  }
  const rows = rowsOfSheet(doc, sheetId);
  const runs = (doc.weeklyPdfImports as ImportRunRef[]).filter((r) => r.sheetId === sheetId && isActiveRun(r));
  if (mode === 'start_over' && rows.length === 0 && runs.length === 0) return { ok: false, message: 'There is no draft or import on this sheet to discard.' };
  const target: SheetStatus = mode === 'close_out' ? 'Replaced' : 'Returned';
  let status = sheet.status;
  if (status !== target) {
    const move = moveSheetStatus(status, target);
    if (move.ok) status = move.status;
    else if (mode === 'close_out') return { ok: false, message: `A ${sheet.status} sheet cannot be closed out from here.` };
  }
  const time = at.toISOString();
  const trimmed = note.trim();
  const document: DieselDocument = {
    ...doc,
    captureRows: doc.captureRows.filter((r) => r.sheetId !== sheetId),
    weeklyPdfImports: doc.weeklyPdfImports.map((r) =>
      r.sheetId === sheetId && isActiveRun(r) ? { ...r, withdrawnAt: time, withdrawnBy: reviewer.trim(), ...(trimmed !== '' ? { withdrawnNote: trimmed } : {}) } : r,
    ),
    sheets: doc.sheets.map((s) => (s.id === sheetId && status !== sheet.status ? { ...s, status, updatedAt: time } : s)),
    updatedAt: time,
  };
  const message =
    status === 'Replaced'
      ? `Sheet ${sheetName(sheet)} closed out. Its evidence and import history are kept; it no longer opens for capture.`
      : status === 'Returned'
        ? `Draft discarded for ${sheetName(sheet)}. The sheet is back at Returned — import the paper again or type the rows.`
        : `Draft discarded for ${sheetName(sheet)}. The sheet stays ${status}; type the rows again or import the returned paper.`;
  return { ok: true, document, withdrawnRuns: runs.length, removedRows: rows.length, status, message };
}
