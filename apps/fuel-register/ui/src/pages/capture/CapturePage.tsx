// The sheet capture screen: choosing a sheet, the grid of its draft rows
// (typed or pasted), validation, posting with its blockers and receipt,
// discarding the draft or closing the sheet out, and the week check-in.

import { plural } from '../../rules/review/importRun';
import { useEffect, useMemo, useRef, useState, type SelectHTMLAttributes } from 'react';
import './capture.css';
import { displayDate } from '@ledvik/ui-shared/display';
import { selectedPeriod, type ClaimPeriod, type DieselDocument } from '../../document/claimDocument';
import { BlockerCard } from '../../pieces/help/BlockerCard';
import { startNextPeriodThrough, WeekDoneDialog } from '../../pieces/dialogs/WeekDoneDialog';
import { litresText } from '../../rules/ledger/units';
import { periodName, shortRange } from '../../rules/periods/claimPeriods';
import { periodWorkflowOf, type WorkflowOptions, type WorkflowPage } from '../../rules/workflow/periodWorkflow';
import {
  discardSheetDraft,
  postFailedBlocker,
  importGateMessageOf,
  postingBlocker,
  postingOutcome,
  postSheet,
  VALIDATION_STATE_TEXT,
  validationAfterEdit,
  type DiscardMode,
  type PostingReceipt,
  type NextTarget,
  type PostingTarget,
  type ValidationState,
} from '../../rules/posting/posting';
import { reviewerStamp } from '../../rules/registers/registers';
import { withoutSheetAcknowledgements } from '../../rules/review/fieldReview';
import { CELL_FIELDS, IMPORT_BUSY, IMPORT_BUTTON, IMPORT_NEEDS_DESKTOP, IMPORT_PREPARED, importBadge, importSection } from '../../services/intake/wizard/importSummary';
import { ReturnedSheetImportWizard, type CreateSheetOffer, type ImportEnvironment } from '../../pieces/import-wizard/ReturnedSheetImportWizard';
import type { ReadingServices } from '../../services/intake/wizard/importSession';
import type { EvidenceCommandCaller } from '../../services/intake/files';
import { createSheetFromIdentity } from '../../rules/sheets/sheetsScreen';
import { ensureTankWeek } from '../../rules/tanks/tankWeeks';
import { periodEligibilityReview } from '../../rules/classification/rules';
import { generateFollowingWeek, weekDoneModel } from '../../rules/posting/weekDone';
import { HelpDialog } from '../../pieces/help/HelpDialog';
import { helpTopicById } from '../../rules/help/topics';
import { nextIsoWeek } from '../../rules/sheets/isoWeek';
import type { Blocker } from '../../rules/help/topics';
import { isSheetOpenForCapture, POSTED_STATUSES, sheetName, sheetStatusText, type WeeklySheet } from '../../rules/sheets/weeklySheet';
import { printedGrid } from '../../rules/sheets/sheetsScreen';
import { isWeekLocked } from '../../rules/tanks/tankWeeks';
import { importedClosingDipMl, WeekCheckInPanel } from './WeekCheckInPanel';
import { AssetCombo } from './AssetCombo';
import { pageCorrectionServices, SignedPaperPanel } from './SignedPaperPanel';
import {
  captureContextOf,
  captureTotals,
  CLIPBOARD_REFUSED,
  captureDate,
  mergePastedRows,
  newCaptureRow,
  parsePastedRows,
  pasteMessages,
  repairReplacementLinks,
  rowsOfSheet,
  setRowVoided,
  validateCaptureRows,
  passesValidation,
  type CaptureIssue,
  type CaptureRow,
} from '../../rules/capture/captureRows';

export interface CapturePageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  sheetId: string | null;
  /** Told the sheet the screen settles on, or null after a close-out. */
  onSheet?: (sheetId: string | null) => void;
  onNavigate?: (page: WorkflowPage, options?: WorkflowOptions) => void;
  isNative: boolean;
  readClipboard?: () => Promise<string>;
  now?: () => Date;
  /** The returned-sheet import's commands and open dialog, in the desktop program. */
  importEnvironment?: ImportEnvironment | null;
  /** The company the document belongs to, and the conditional commit the import's last write uses. */
  entityId?: string;
  commitDocIfCurrent?: (entityId: string, expected: DieselDocument, next: DieselDocument) => boolean;
  readingServices?: (call: EvidenceCommandCaller) => ReadingServices;
}

/** Files an import routed to another sheet resumes with there. */
interface Resume {
  sheetId: string;
  paths: string[];
  notice: string | null;
}

/** The sheet records that carry an identity and a week; a stored record of another shape is left alone. */
const sheetsOf = (doc: DieselDocument): WeeklySheet[] =>
  (doc.sheets as unknown as WeeklySheet[]).filter(
    (s) => s && typeof s.id === 'string' && typeof s.identity === 'object' && s.identity !== null && typeof s.weekStart === 'string' && typeof s.weekEnd === 'string',
  );
const isPosted = (s: WeeklySheet) => POSTED_STATUSES.includes(s.status);
const byWeekThen = (a: WeeklySheet, b: WeeklySheet, key: 'createdAt' | 'id') =>
  a.weekStart < b.weekStart ? -1 : a.weekStart > b.weekStart ? 1 : a[key] < b[key] ? -1 : a[key] > b[key] ? 1 : 0;

/** The sheet given, else the earliest open for capture, else the earliest by week. */
export function settleSheet(doc: DieselDocument, given: string | null): WeeklySheet | undefined {
  const sheets = sheetsOf(doc);
  const found = given ? sheets.find((s) => s.id === given) : undefined;
  if (found) return found;
  const open = sheets.filter((s) => isSheetOpenForCapture(s.status)).sort((a, b) => byWeekThen(a, b, 'createdAt'));
  return open[0] ?? [...sheets].sort((a, b) => byWeekThen(a, b, 'createdAt'))[0];
}

const FIELD_OF: Record<string, string> = {
  MISSING_ASSET: 'asset',
  UNKNOWN_ASSET: 'asset',
  MISSING_LITRES: 'litres',
  LITRES_EXCEED_ASSET_CAPACITY: 'litres',
  DECREASING_METER: 'meter',
  DATE_OUTSIDE_SHEET_WEEK: 'date',
  UNREADABLE_DATE: 'date',
  INVALID_TIME: 'time',
  MISSING_ACTIVITY: 'activity',
  UNKNOWN_ACTIVITY: 'activity',
  UNKNOWN_OPERATOR: 'operator',
  VOID_WITHOUT_INITIALS: 'correction',
};
const fieldOf = (code: string) => FIELD_OF[code] ?? (code.startsWith('REPLACEMENT_') ? 'correction' : 'date');

/** A choice of a capture field: its stored value and the words it shows. */
type Choice = [value: string, label: string];
/** The words of the chosen value, which the closed field also carries as its title. */
const chosenText = (choices: readonly Choice[], value: string): string => choices.find(([v]) => v === value)?.[1] ?? '';

/** A capture field's drop-down of its choices, each option titled with its words. */
function ChoiceField({ choices, value, ...field }: { choices: readonly Choice[]; value: string } & Omit<SelectHTMLAttributes<HTMLSelectElement>, 'value' | 'title' | 'children'>) {
  return (
    <select {...field} value={value} title={chosenText(choices, value)}>
      {choices.map(([choice, label], i) => (
        <option key={`${i}:${choice}`} value={choice} title={label}>
          {label}
        </option>
      ))}
    </select>
  );
}

const LITRES_ENTRY = /^\d+(\.\d*)?$/;

/** The week-done proposals offered while the program runs, one each. */
const offeredWeekDone = new Set<string>();

interface Receipt {
  receipt: PostingReceipt;
  key: number;
}

export function CapturePage(props: CapturePageProps) {
  const { doc, sheetId, onSheet } = props;
  const sheet = settleSheet(doc, sheetId);
  const [resume, setResume] = useState<Resume | null>(null);
  const settledId = sheet?.id ?? null;
  useEffect(() => {
    if (settledId !== sheetId) onSheet?.(settledId);
  }, [settledId, sheetId, onSheet]);
  if (!sheet) return <p>Generate a weekly sheet first, then capture rows here.</p>;
  const routeTo = (id: string, paths: string[] | null, notice: string | null = null) => {
    setResume(paths && paths.length > 0 ? { sheetId: id, paths, notice } : null);
    onSheet?.(id);
  };
  return (
    <SheetCapture
      key={sheet.id}
      {...props}
      now={props.now ?? (() => new Date())}
      sheet={sheet}
      resumePaths={resume?.sheetId === sheet.id ? resume.paths : null}
      resumeNotice={resume?.sheetId === sheet.id ? resume.notice : null}
      onRouteImport={routeTo}
    />
  );
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
function weekText(start: string, end: string): string {
  const day = (iso: string) => Number(iso.slice(8, 10));
  const month = (iso: string) => MONTHS[Number(iso.slice(5, 7)) - 1];
  return start.slice(0, 7) === end.slice(0, 7) ? `${day(start)}-${day(end)} ${month(end)}` : `${day(start)} ${month(start)} to ${day(end)} ${month(end)}`;
}

function SheetCapture({
  doc,
  updateDoc,
  sheet,
  onSheet,
  onNavigate,
  isNative,
  readClipboard,
  now = () => new Date(),
  importEnvironment = null,
  entityId = '',
  commitDocIfCurrent,
  readingServices,
  resumePaths,
  resumeNotice,
  onRouteImport,
}: Omit<CapturePageProps, 'sheetId'> & {
  sheet: WeeklySheet;
  resumePaths: string[] | null;
  resumeNotice: string | null;
  onRouteImport: (sheetId: string, paths: string[] | null, notice?: string | null) => void;
}) {
  const readOnly = isPosted(sheet);
  const stored = rowsOfSheet(doc, sheet.id);
  const [draft, setDraft] = useState<CaptureRow[]>(() => (stored.length > 0 ? repairReplacementLinks(stored) : [newCaptureRow(sheet.id, 1), newCaptureRow(sheet.id, 2)]));
  const rows = readOnly ? stored : draft;
  const [validation, setValidation] = useState<ValidationState>('unvalidated');
  const [issues, setIssues] = useState<CaptureIssue[]>([]);
  const [failed, setFailed] = useState<Blocker<PostingTarget> | null>(null);
  const [status, setStatus] = useState<string | null>(resumeNotice);
  const [pasteNote, setPasteNote] = useState<string | null>(null);
  const [posting, setPosting] = useState(false);
  const [receipt, setReceipt] = useState<Receipt | null>(null);
  const [litresEntry, setLitresEntry] = useState<Record<string, string>>({});
  // A date as typed, while its box has focus; otherwise the stored date in the suite's form.
  const [dateEntry, setDateEntry] = useState<Record<string, string>>({});
  const [discardOpen, setDiscardOpen] = useState(false);
  const [wizardOpen, setWizardOpen] = useState(() => (resumePaths?.length ?? 0) > 0);
  const [importing, setImporting] = useState(false);
  const [sameDate, setSameDate] = useState<ReadonlySet<string>>(new Set());
  const [pendingFocus, setPendingFocus] = useState<{ index: number; field: string } | null>(null);
  const focusAt = (index: number, field: string) =>
    gridRef.current?.querySelectorAll<HTMLElement>('tbody tr')[index]?.querySelector<HTMLElement>(`[data-field="${field}"]`)?.focus();
  useEffect(() => {
    if (!pendingFocus) return;
    focusAt(pendingFocus.index, pendingFocus.field);
    setPendingFocus(null);
  });
  // Enter in the litres or activity field goes on to the next row, adding one after the last.
  const enterNext = (e: { key: string; shiftKey: boolean; preventDefault: () => void }, index: number, field: 'litres' | 'date') => {
    if (e.key !== 'Enter' || e.shiftKey) return;
    e.preventDefault();
    if (index === rows.length - 1) {
      addRow();
      setPendingFocus({ index: index + 1, field });
    } else focusAt(index + 1, field);
  };
  const gridRef = useRef<HTMLDivElement>(null);
  const receiptRef = useRef<HTMLElement>(null);
  const checkInRef = useRef<HTMLDivElement>(null);
  const context = useMemo(() => captureContextOf(doc, sheet), [doc, sheet]);
  const totals = captureTotals(rows);
  const tank = doc.tanks.find((t) => t.id === sheet.tankEntityId);
  const tankCode = typeof tank?.code === 'string' && tank.code !== '' ? tank.code : sheet.identity.tankCode;
  const period = doc.periods.length > 0 ? selectedPeriod(doc) : undefined;
  const weekLocked = isWeekLocked(doc, { weekEnd: sheet.weekEnd });
  const signed = sheet.closeBlock?.foremanSignaturePresent === true;
  const activeActivities = doc.activities.filter((a) => a.active !== false);
  const activeOperators = doc.operators.filter((o) => o.active !== false);
  const activeAssets = doc.assets.filter((a) => a.active !== false);

  useEffect(() => {
    if (receipt) {
      receiptRef.current?.scrollIntoView?.({ block: 'nearest' });
      receiptRef.current?.focus();
    }
  }, [receipt?.key]);

  const change = (next: CaptureRow[]) => {
    if (readOnly) return;
    setDraft(next);
    setFailed(null);
    if (validationAfterEdit(validation) === 'stale') {
      setValidation('stale');
      setIssues([]);
      setStatus('Draft changed. Validate the current rows again before posting.');
    }
    updateDoc((latest) =>
      withoutSheetAcknowledgements(
        {
          ...latest,
          captureRows: [...latest.captureRows.filter((r) => r.sheetId !== sheet.id), ...(next as unknown as DieselDocument['captureRows'])],
          updatedAt: now().toISOString(),
        },
        sheet.id,
        next,
      ),
    );
  };
  const editRow = (id: string, fields: Partial<CaptureRow>) => change(rows.map((r) => (r.id === id ? { ...r, ...fields } : r)));

  const changeAsset = (row: CaptureRow, assetCode: string) => {
    const code = assetCode.trim().toUpperCase();
    const fill: Partial<CaptureRow> = { assetCode };
    const same = [...rows].filter((r) => r.id !== row.id && !r.voided && r.assetCode.trim().toUpperCase() === code && code !== '').sort((a, b) => b.rowNumber - a.rowNumber)[0];
    const source =
      same ??
      (doc.captureRows as unknown as CaptureRow[])
        .filter((r) => r.sheetId !== sheet.id && !r.voided && r.assetCode.trim().toUpperCase() === code && code !== '' && sheetsOf(doc).some((s) => s.id === r.sheetId && isPosted(s)))
        .sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : b.rowNumber - a.rowNumber))[0];
    if (source) {
      if (row.operatorCode.trim() === '') fill.operatorCode = source.operatorCode;
      if (row.activityCode.trim() === '') fill.activityCode = source.activityCode;
    }
    editRow(row.id, fill);
  };

  const addRow = () => {
    const last = [...rows].reverse().find((r) => r.date !== '');
    const row = { ...newCaptureRow(sheet.id, rows.length + 1), date: last?.date ?? '' };
    if (last) setSameDate((set) => new Set([...set, row.id]));
    change([...rows, row]);
  };

  const validate = () => {
    const found = validateCaptureRows(rows, context);
    setIssues(found);
    setFailed(null);
    if (!passesValidation(found)) {
      setValidation('errors');
      setStatus('Validation found blocking errors. Correct the highlighted rows and validate again.');
    } else if (found.length > 0) {
      setValidation('warnings');
      setStatus('Validation passed with warnings. Review the warnings before posting.');
    } else {
      setValidation('passed');
      setStatus('Validation passed. This draft is ready to post.');
    }
  };

  const applyPaste = (text: string) => {
    const parsed = parsePastedRows(text);
    const messages = pasteMessages(parsed);
    if ('error' in messages) {
      setPasteNote(messages.error);
      return;
    }
    change(mergePastedRows(rows, parsed.drafts, sheet.id, (id, n) => newCaptureRow(id, n)));
    setPasteNote(messages.grid);
    setStatus(messages.status);
  };

  const pasteFromExcel = async () => {
    let text: string;
    try {
      text = await (readClipboard ?? (() => navigator.clipboard.readText()))();
    } catch {
      setPasteNote(CLIPBOARD_REFUSED);
      return;
    }
    if (text.trim() === '') {
      setPasteNote('Nothing to paste.');
      return;
    }
    applyPaste(text);
  };

  const focusField = (rowId: string, code: string) => {
    const field = gridRef.current?.querySelector<HTMLElement>(`[data-row="${rowId}"] [data-field="${fieldOf(code)}"]`);
    field?.focus();
  };

  const post = () => {
    if (readOnly || posting) return;
    setPosting(true);
    try {
      const at = now();
      const request = { sheetId: sheet.id, rows, validation, context, now: at };
      const result = postSheet(doc, request);
      if (!result.ok) {
        if (result.issues) {
          setValidation('errors');
          setIssues(result.issues);
        }
        setStatus(result.message);
        setFailed(postFailedBlocker(result.message, result.insufficient));
        return;
      }
      updateDoc((latest) => {
        const again = postSheet(latest, { ...request, context: captureContextOf(latest, sheet) });
        return again.ok ? again.doc : latest;
      });
      setReceipt({ receipt: result.receipt, key: Date.now() });
      setStatus(null);
    } finally {
      setPosting(false);
    }
  };

  const onBlockerAction = (target: PostingTarget) => {
    if (target.kind === 'validate') validate();
    else if (target.kind === 'row') focusField(target.rowId, target.code);
    else if (target.kind === 'purchases') onNavigate?.('setup');
    else gridRef.current?.querySelector<HTMLElement>('input, select')?.focus();
  };

  const weekDone = readOnly ? weekDoneModel(doc, sheet.id, period ? periodEligibilityReview(doc, period) : null) : { kind: 'none' as const };
  const [weekDoneShown, setWeekDoneShown] = useState<string | null>(null);
  const [whyOpen, setWhyOpen] = useState(false);
  useEffect(() => {
    if (weekDone.kind === 'proposal' && !offeredWeekDone.has(weekDone.key)) {
      offeredWeekDone.add(weekDone.key);
      setWeekDoneShown(weekDone.key);
    }
  }, [weekDone.kind === 'proposal' ? weekDone.key : null]);
  const startNextPeriod = () => {
    const started = startNextPeriodThrough(doc, updateDoc, now());
    setWeekDoneShown(null);
    setStatus(started.message);
    if (started.ok) onNavigate?.('sheets');
  };
  const generateNext = () => {
    if (weekDone.kind !== 'proposal') return;
    const week = weekDone.nextWeek ?? nextIsoWeek(sheet.identity.isoWeek);
    const at = now();
    const made = generateFollowingWeek(doc, sheet.id, week, at);
    setWeekDoneShown(null);
    if (!made.ok) {
      setStatus(made.message);
      return;
    }
    updateDoc((latest) => {
      const again = generateFollowingWeek(latest, sheet.id, week, at);
      return again.ok ? again.document : latest;
    });
    if (onNavigate) onNavigate('sheets', { sheetId: made.sheetId });
    else setStatus('Open Weekly sheets from the sidebar to continue.');
  };

  // A sheet read from returned pages that is not on file yet: made for its tank and week, with its tank week, and the import resumed there.
  const createAndRoute = (offer: CreateSheetOffer, paths: string[]) => {
    const tank = doc.tanks.find((t) => t.id === offer.tankId);
    if (!tank) return;
    const at = now();
    const identity = { businessCode: offer.businessCode, tankCode: offer.tankCode, isoWeek: offer.isoWeek, totalPages: offer.totalPages };
    const made = createSheetFromIdentity(doc, identity, String(tank.id), String(tank.accountId ?? ''), at);
    const created = (made.document.sheets as unknown as WeeklySheet[]).find((s) => s.id === made.sheetId)!;
    updateDoc((latest) => ensureTankWeek(createSheetFromIdentity(latest, identity, String(tank.id), String(tank.accountId ?? ''), at, () => made.sheetId).document, created, at).doc);
    onRouteImport(made.sheetId, paths, `Created sheet ${offer.printedSheetId}. Importing the returned PDF into it now.`);
  };

  const importGateMessage = readOnly ? undefined : importGateMessageOf(doc, sheet, rows);
  const imported = importSection(doc, sheet, rows);
  const badge = (row: CaptureRow, cell: keyof typeof CELL_FIELDS) => {
    const found = imported.run ? importBadge(imported.run, row, cell, importGateMessage === undefined && imported.run.acknowledgement !== undefined) : null;
    return found ? <span className={found.highlighted ? 'capture-import-badge capture-import-badge-open' : 'capture-import-badge'}>{found.text}</span> : null;
  };
  const blocker = failed ?? postingBlocker({ readOnly, posting, processing: importing, importGateMessage, validation, issues });
  const outcome = receipt ? postingOutcome(receipt.receipt, doc.periods as ClaimPeriod[], doc.selectedPeriodId, periodWorkflowOf(doc).action) : null;
  const otherSheets = [...sheetsOf(doc)].sort((a, b) => byWeekThen(a, b, 'id'));
  const grid = printedGrid(sheet);
  const voidedRows = rows.filter((r) => r.voided);

  const outcomeAction = (kind: string, periodId?: string, target?: NextTarget) => {
    if (kind === 'next' && target) {
      if ('page' in target) {
        if (onNavigate) onNavigate(target.page, target.options);
        else setStatus('Use the sidebar to open the recommended step.');
        return;
      }
      const area = target.focus === 'checkin' ? checkInRef.current : gridRef.current;
      area?.scrollIntoView?.({ block: 'nearest' });
      area?.querySelector<HTMLElement>('input, select, button')?.focus();
    } else if (kind === 'weekly_sheets') {
      if (onNavigate) onNavigate('sheets', { sheetId: sheet.id });
      else setStatus('Open Weekly sheets from the sidebar to continue.');
    } else if (kind === 'view_rows') gridRef.current?.scrollIntoView?.();
    else if (kind === 'select_period' && periodId) updateDoc((latest) => ({ ...latest, selectedPeriodId: periodId }));
    else if (kind === 'manage_periods') {
      if (onNavigate) onNavigate('client');
      else setStatus('Open Claim periods from the sidebar to continue.');
    }
  };

  return (
    <section className="sheet-capture" aria-label="Sheet capture">
      {otherSheets.length > 1 && (
        <label className="capture-other-sheets">
          Other sheets
          <select value={sheet.id} onChange={(e) => onSheet?.(e.target.value)}>
            {otherSheets.map((s) => (
              <option key={s.id} value={s.id}>
                {`${s.identity.tankCode} · ${weekText(s.weekStart, s.weekEnd)} · ${sheetStatusText(s.status)}${isPosted(s) ? ' (view)' : ''}`}
              </option>
            ))}
          </select>
        </label>
      )}
      <h2>Weekly sheet capture</h2>
      <p>
        {isNative
          ? "Type the week's issues in below, or import the returned PDF as a reviewable draft. Validate, then post. Draft changes save automatically."
          : "Type the week's issues in below, then validate and post. Draft changes save automatically."}
      </p>
      <div className="capture-summary">
        <p>
          {`${readOnly ? 'Viewing' : 'Capturing'}: ${tankCode} · week ${sheet.identity.isoWeek} · status: `}
          <span className={`capture-status capture-status-${readOnly ? 'posted' : sheet.status === 'Missing' ? 'missing' : sheet.status === 'Generated' || sheet.status === 'Printed' ? 'fresh' : 'other'}`}>{sheetStatusText(sheet.status)}</span>
        </p>
        <p>{`Sheet ${sheetName(sheet)}${readOnly ? ' (read-only)' : ''}.`}</p>
        {isSheetOpenForCapture(sheet.status) && !weekLocked && (
          <DiscardPanel
            open={discardOpen}
            setOpen={setDiscardOpen}
            sheetId={sheetName(sheet)}
            defaultReviewer={reviewerStamp(doc.business)}
            run={(mode, reviewer, note) => {
              const at = now();
              const result = discardSheetDraft(doc, sheet.id, mode, reviewer, at, note);
              if (!result.ok) return result.message;
              updateDoc((latest) => {
                const again = discardSheetDraft(latest, sheet.id, mode, reviewer, at, note);
                return again.ok ? again.document : latest;
              });
              setStatus(result.message);
              setDraft([newCaptureRow(sheet.id, 1), newCaptureRow(sheet.id, 2)]);
              setValidation('unvalidated');
              setIssues([]);
              if (result.status === 'Replaced') onSheet?.(null);
              return null;
            }}
          />
        )}
      </div>

      {outcome && (
        <section className="posting-receipt" ref={receiptRef} tabIndex={-1} aria-label="Posting receipt">
          <h3>{outcome.heading}</h3>
          <p>{outcome.success}</p>
          <p>{outcome.coverageMessage}</p>
          <div className="posting-receipt-actions">
            {[outcome.primary, ...outcome.secondary].map((a, i) => (
              <button
                key={`${a.label}-${i}`}
                type="button"
                onClick={() => outcomeAction(a.kind, 'periodId' in a ? a.periodId : undefined, 'target' in a ? a.target : undefined)}
              >
                {a.label}
              </button>
            ))}
            <button type="button" onClick={() => setWhyOpen(true)}>
              Why this next step?
            </button>
          </div>
          <HelpDialog open={whyOpen} title={helpTopicById(outcome.helpTopic).title} onClose={() => setWhyOpen(false)}>
            <section>
              <h3>Why this is the next step</h3>
              <p>{outcome.coverageMessage}</p>
            </section>
            <section>
              <h3>Already complete</h3>
              <ul>
                {helpTopicById(outcome.helpTopic).completed.map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
            </section>
            <section>
              <h3>Still required</h3>
              <ul>
                {helpTopicById(outcome.helpTopic).remaining.map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
            </section>
            <section>
              <h3>Why the control matters</h3>
              <p>{helpTopicById(outcome.helpTopic).dataRisk}</p>
            </section>
          </HelpDialog>
        </section>
      )}

      {weekDone.kind === 'needs_review' && (
        <div className="capture-week-review">
          <p>{weekDone.text}</p>
          <button type="button" onClick={() => onNavigate?.('eligibility')}>
            Review eligibility
          </button>
        </div>
      )}
      {weekDone.kind === 'proposal' && (
        <WeekDoneDialog
          proposal={weekDone}
          open={weekDoneShown === weekDone.key}
          onGenerateWeek={generateNext}
          onStartNextPeriod={startNextPeriod}
          onDismiss={() => setWeekDoneShown(null)}
        />
      )}

      <section className="capture-returned">
        <h3>Import the returned weekly sheet</h3>
        <p>
          {isNative
            ? 'Local-only: pick the returned pages — one PDF or one file per page — and the app reads which sheet they are and takes you there, files them as evidence, and prepares a review draft. It never validates or posts by itself.'
            : 'Importing a returned PDF needs the Ledvik desktop app. Capture the week in the grid below.'}
        </p>
        {isNative ? (
          <button type="button" disabled={importing} onClick={() => setWizardOpen(true)}>
            {importing ? IMPORT_BUSY : IMPORT_BUTTON}
          </button>
        ) : (
          <button type="button" disabled title={IMPORT_NEEDS_DESKTOP}>
            {IMPORT_BUTTON}
          </button>
        )}
        {!isNative && <p className="capture-hint">{IMPORT_NEEDS_DESKTOP}</p>}
        {imported.lines.map((line) => (
          <p key={line} className="capture-import-line">
            {line}
          </p>
        ))}
        {isNative && commitDocIfCurrent && (
          <ReturnedSheetImportWizard
            open={wizardOpen}
            onClose={() => setWizardOpen(false)}
            doc={doc}
            entityId={entityId}
            sheet={sheet}
            rows={rows}
            readOnly={readOnly}
            isNative={isNative}
            environment={importEnvironment}
            commitDocIfCurrent={commitDocIfCurrent}
            updateDoc={updateDoc}
            onRowsImported={(next) => {
              setDraft(next);
              setValidation('unvalidated');
              setIssues([]);
              setStatus(IMPORT_PREPARED);
            }}
            onNavigateSheet={onRouteImport}
            onProcessing={setImporting}
            onUpdateRow={editRow}
            onChangeAsset={changeAsset}
            onCreateSheet={createAndRoute}
            resumePaths={resumePaths}
            readingServices={readingServices}
            now={now}
          />
        )}
      </section>

      <SignedPaperPanel
        doc={doc}
        sheet={sheet}
        editable={isNative && !readOnly && isSheetOpenForCapture(sheet.status)}
        services={isNative && importEnvironment ? pageCorrectionServices(importEnvironment, entityId, now) : null}
        updateDoc={updateDoc}
      />

      <section className="capture-rows" aria-label="Manual capture rows">
        <h3>Manual capture rows</h3>
        <p>{`Printed grid: ${plural(grid.rows, 'issue row')} on ${plural(grid.pages, 'page')} (plus close). Extra rows stay on screen only.`}</p>
        <p>Paste from Excel: date, asset, litres, meter, operator, activity. An explicit header can also include time. Empty rows are ignored.</p>
        {activeActivities.length === 0 && <p>No activities are registered. Add activities under Purchases &amp; registers so capture can classify eligible use.</p>}
        {readOnly && <p className="capture-read-only">{`Posted ${totals.activeCount} row${totals.activeCount === 1 ? '' : 's'} (${litresText(totals.litresMl, 3)}). Capture rows are read-only.`}</p>}
        {!readOnly && !signed && !weekLocked && <p className="capture-signature">Sheet is not signed by the foreman. You can still post; litres will wait in review (unsigned).</p>}
        {readOnly && !signed && !weekLocked && <p className="capture-signature">Sheet is not signed by the foreman. Tick the signature on week check-in so litres can leave pending review.</p>}
        <div
          className="capture-grid"
          ref={gridRef}
          onPaste={(e) => {
            const text = e.clipboardData.getData('text');
            if (readOnly || !(text.includes('\t') || text.includes('\n'))) return;
            e.preventDefault();
            applyPaste(text);
          }}
        >
          <table>
            <thead>
              <tr>
                {['#', 'Date', 'Time', 'Asset', 'Litres', 'Meter (optional)', 'Operator (optional)', 'Activity', 'Correction'].map((h) => (
                  <th key={h}>{h}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => {
                const locked = readOnly || row.voided;
                const rowIssues = issues.filter((i) => i.rowId === row.id);
                const asset = doc.assets.find((a) => String(a.code ?? '').trim().toUpperCase() === row.assetCode.trim().toUpperCase() && row.assetCode.trim() !== '');
                const savedOperator = row.operatorCode.trim() !== '' && !activeOperators.some((o) => o.code === row.operatorCode);
                const inactiveOperator = doc.operators.find((o) => o.active === false && String(o.code).trim().toUpperCase() === row.operatorCode.trim().toUpperCase());
                const activeMatch = activeOperators.find((o) => String(o.code).trim().toUpperCase() === row.operatorCode.trim().toUpperCase());
                const operatorChoices: Choice[] = [
                  ['', 'Blank'],
                  ...activeOperators.map((o): Choice => [String(o.code), `${String(o.code)} · ${String(o.name)}`]),
                  ...(savedOperator
                    ? [
                        [
                          row.operatorCode,
                          activeMatch
                            ? `${String(activeMatch.code)} · ${String(activeMatch.name)} (saved value)`
                            : inactiveOperator
                              ? `${String(inactiveOperator.code)} · ${String(inactiveOperator.name)} (inactive)`
                              : `${row.operatorCode.trim()} · Not in operator register`,
                        ] as Choice,
                      ]
                    : []),
                ];
                const activityChoices: Choice[] = [
                  ['', 'Select…'],
                  ...activeActivities.map((a): Choice => [
                    String(a.code),
                    `${String(a.code)} · ${String(a.name)}${a.defaultEligibility === 'non_qualifying' ? ' (suggest 0%)' : a.defaultEligibility === 'review' ? ' (needs review)' : ''}`,
                  ]),
                  ...(row.activityCode !== '' && !activeActivities.some((a) => a.code === row.activityCode) ? [[row.activityCode, row.activityCode] as Choice] : []),
                ];
                const linkValid = !row.replacesRowId || voidedRows.some((v) => v.id === row.replacesRowId && v.id !== row.id);
                const linked = rows.find((r) => r.id === row.replacesRowId);
                return (
                  <tr key={row.id} data-row={row.id} className={row.voided ? 'capture-row-voided' : undefined}>
                    <td>{row.rowNumber}</td>
                    <td>
                      <input
                        aria-label={`Row ${row.rowNumber} date`}
                        data-field="date"
                        placeholder="dd/mm/yyyy"
                        value={dateEntry[row.id] ?? displayDate(row.date)}
                        disabled={locked}
                        onChange={(e) => {
                          const text = e.target.value;
                          setSameDate((set) => new Set([...set].filter((id) => id !== row.id)));
                          setDateEntry((m) => ({ ...m, [row.id]: text }));
                          editRow(row.id, { date: text });
                        }}
                        onBlur={(e) => {
                          // Kept as typed until it reads as a date; then stored as YYYY-MM-DD and shown as DD/MM/YYYY.
                          const read = captureDate(e.target.value);
                          if (read !== null && read !== row.date) editRow(row.id, { date: read });
                          setDateEntry((m) => {
                            const { [row.id]: _gone, ...rest } = m;
                            return rest;
                          });
                        }}
                      />
                      {sameDate.has(row.id) && <span className="capture-hint">Same date as above</span>}
                      {badge(row, 'date')}
                    </td>
                    <td>
                      <input aria-label={`Row ${row.rowNumber} time`} data-field="time" type="time" step={60} value={row.time} disabled={locked} onChange={(e) => editRow(row.id, { time: e.target.value })} />
                      {badge(row, 'time')}
                    </td>
                    <td>
                      <AssetCombo id={`asset-${row.id}`} label={`Row ${row.rowNumber} asset`} value={row.assetCode} disabled={locked} assets={activeAssets} onChange={(code) => changeAsset(row, code)} />
                      {asset && <span className="capture-hint">{`${String(asset.name ?? '')}${asset.active === false ? ' · inactive' : ''}`}</span>}
                      {badge(row, 'asset')}
                    </td>
                    <td>
                      <input
                        aria-label={`Row ${row.rowNumber} litres`}
                        data-field="litres"
                        inputMode="decimal"
                        onKeyDown={(e) => enterNext(e, index, 'litres')}
                        value={litresEntry[row.id] ?? (row.litres === 0 ? '' : String(row.litres))}
                        disabled={locked}
                        onChange={(e) => {
                          const text = e.target.value;
                          setLitresEntry((m) => ({ ...m, [row.id]: text }));
                          if (text.trim() === '') editRow(row.id, { litres: 0 });
                          else if (LITRES_ENTRY.test(text.trim())) editRow(row.id, { litres: Math.min(10_000_000, Math.max(0, Number(text.trim()))) });
                        }}
                        onBlur={() => setLitresEntry((m) => {
                          const { [row.id]: _gone, ...rest } = m;
                          return rest;
                        })}
                      />
                      {badge(row, 'litres')}
                    </td>
                    <td>
                      <input
                        aria-label={`Row ${row.rowNumber} meter`}
                        data-field="meter"
                        type="number"
                        min={0}
                        max={100_000_000}
                        value={row.meterReading ?? ''}
                        disabled={locked}
                        onChange={(e) => editRow(row.id, { meterReading: e.target.value === '' ? null : Math.min(100_000_000, Math.max(0, Number(e.target.value))) })}
                      />
                      {badge(row, 'meter')}
                    </td>
                    <td>
                      <ChoiceField
                        aria-label={`Row ${row.rowNumber} operator`}
                        data-field="operator"
                        choices={operatorChoices}
                        value={row.operatorCode}
                        disabled={locked}
                        onChange={(e) => editRow(row.id, { operatorCode: e.target.value })}
                      />
                      {badge(row, 'operator')}
                    </td>
                    <td>
                      <ChoiceField
                        aria-label={`Row ${row.rowNumber} activity`}
                        data-field="activity"
                        choices={activityChoices}
                        value={row.activityCode}
                        disabled={locked}
                        onKeyDown={(e) => enterNext(e, index, 'date')}
                        onChange={(e) => editRow(row.id, { activityCode: e.target.value })}
                      />
                      {badge(row, 'activity')}
                    </td>
                    <td>
                      <label>
                        <input
                          type="checkbox"
                          checked={row.voided}
                          disabled={readOnly}
                          data-field={row.voided ? undefined : 'void'}
                          onChange={(e) => change(setRowVoided(rows, row.id, e.target.checked))}
                        />
                        Void original
                      </label>
                      {row.voided ? (
                        <input aria-label={`Row ${row.rowNumber} initials`} data-field="correction" placeholder="Initials" value={row.voidInitials} disabled={readOnly} onChange={(e) => editRow(row.id, { voidInitials: e.target.value })} />
                      ) : (
                        <select
                          aria-label={`Row ${row.rowNumber} correction`}
                          data-field="correction"
                          value={row.replacesRowId ?? ''}
                          disabled={locked}
                          onChange={(e) => {
                            const { replacesRowId: _old, ...rest } = row;
                            change(rows.map((r) => (r.id === row.id ? (e.target.value === '' ? (rest as CaptureRow) : { ...row, replacesRowId: e.target.value }) : r)));
                          }}
                        >
                          <option value="">Not a replacement</option>
                          {voidedRows
                            .filter((v) => v.id !== row.id)
                            .map((v) => (
                              <option key={v.id} value={v.id}>{`Replaces row ${v.rowNumber}`}</option>
                            ))}
                          {!linkValid && <option value={row.replacesRowId}>{linked ? `Invalid row ${linked.rowNumber}` : 'Missing original row'}</option>}
                        </select>
                      )}
                      {badge(row, 'void')}
                      {rowIssues.map((i, k) => (
                        <p key={k} className={`capture-issue capture-issue-${i.severity}`}>
                          {i.message}
                        </p>
                      ))}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
        {pasteNote && <p className="capture-paste-note" role="status">{pasteNote}</p>}
        {!readOnly && (
          <div className="capture-grid-actions">
            <button type="button" onClick={addRow}>
              Add row
            </button>
            <button type="button" onClick={() => void pasteFromExcel()}>
              Paste from Excel
            </button>
          </div>
        )}
        {issues.length > 0 && (
          <div className="capture-validation-summary">
            <h4>Validation summary</h4>
            <ul>
              {issues.map((i, k) => (
                <li key={k}>
                  <button type="button" onClick={() => focusField(i.rowId, i.code)}>
                    {i.message}
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
        <div className="capture-summary-bar">
          <span>{`Active rows: ${totals.activeCount}`}</span>
          <span>{`Voided rows: ${totals.voidedCount}`}</span>
          <span>{`Draft litres: ${litresText(totals.litresMl, 3)}`}</span>
          <span className="capture-validation-state">{readOnly ? 'Posted · read-only' : VALIDATION_STATE_TEXT[validation]}</span>
        </div>
        {status && (
          <p className="capture-status-line" role="status">
            {status}
          </p>
        )}
        {blocker && <BlockerCard blocker={blocker} onAction={onBlockerAction} compact />}
        {!readOnly && (
          <div className="capture-post-bar">
            <button type="button" onClick={validate} disabled={posting}>
              Validate sheet
            </button>
            <button type="button" onClick={post} disabled={posting || !(validation === 'passed' || validation === 'warnings')}>
              {posting ? 'Posting…' : 'Confirm and post to ledger'}
            </button>
          </div>
        )}
      </section>

      <div ref={checkInRef}>
        <WeekCheckInPanel doc={doc} sheet={sheet} updateDoc={updateDoc} now={now} importedDipMl={importedClosingDipMl(doc, sheet.id)} />
      </div>
      {period && <p className="capture-period-note">{`Selected period: ${periodName(period)} (${shortRange(period.startDate, period.endDate)}).`}</p>}
    </section>
  );
}

function DiscardPanel({
  open,
  setOpen,
  sheetId,
  defaultReviewer,
  run,
}: {
  open: boolean;
  setOpen: (open: boolean) => void;
  sheetId: string;
  defaultReviewer: string;
  run: (mode: DiscardMode, reviewer: string, note: string) => string | null;
}) {
  const [mode, setMode] = useState<DiscardMode>('start_over');
  const [reviewer, setReviewer] = useState(defaultReviewer);
  const [note, setNote] = useState('');
  const [error, setError] = useState<string | null>(null);
  if (!open) {
    return (
      <button type="button" onClick={() => setOpen(true)}>
        Discard this sheet’s draft…
      </button>
    );
  }
  return (
    <div className="capture-discard" role="group" aria-label={`Discard the draft for ${sheetId}`}>
      <h3>{`Discard the draft for ${sheetId}`}</h3>
      <p>Nothing posted is touched, and the signed evidence and import history are always kept.</p>
      <label>
        <input type="radio" name="discard-mode" checked={mode === 'start_over'} onChange={() => setMode('start_over')} />
        Start over — clear the draft rows and withdraw the import so this sheet can be imported or typed again.
      </label>
      <label>
        <input type="radio" name="discard-mode" checked={mode === 'close_out'} onChange={() => setMode('close_out')} />
        Close this sheet out — it stops opening for capture and stays visible as history only.
      </label>
      <label>
        Reviewer name or initials
        <input value={reviewer} onChange={(e) => setReviewer(e.target.value)} />
      </label>
      <label>
        Note (optional)
        <input placeholder="e.g. test import" value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
      {error && <p role="alert">{error}</p>}
      <button
        type="button"
        onClick={() => {
          const refused = run(mode, reviewer, note);
          setError(refused);
          if (!refused) setOpen(false);
        }}
      >
        {mode === 'close_out' ? 'Close this sheet out' : 'Discard the draft'}
      </button>
      <button type="button" onClick={() => setOpen(false)}>
        Cancel
      </button>
    </div>
  );
}
