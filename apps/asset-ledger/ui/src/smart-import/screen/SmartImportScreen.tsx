// The Smart Import page: a client's Excel register is dropped or chosen,
// checked by the preflight, explained through the guide and the column
// check, scanned, and reviewed decision by decision until the clean import
// template can be downloaded. Everything lives in memory on this page; only
// the download writes (the workbook, and the decision memory).

import { useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { flushSync } from 'react-dom';
import { DateInput } from '../../inputs/DateInput';
import type { SaveTarget } from '../../exports/saveTarget';
import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { droppedFileBytes } from '../../import/droppedFile';
import { failureText, type LedgerCall } from '../../ledgerCall';
import { todayIso } from '../../reports/schedule';
import { classDisplayOrder } from '../../model/assetClasses';
import type { ColumnGuideEntry } from '../columns';
import { applyDecision, deriveViews, reviewStateOf, type PendingSourceClass, type ReviewAction, type ReviewState, type ReviewViews } from '../decisions';
import { columnLabel } from '../detection';
import { correctedMappings } from '../issues/buildIssueGroups';
import { heldRowsText, reviewCard, validLeaseTerm } from '../cards';
import type { ColumnGuide } from '../headers';
import type { IssueGroup } from '../issues/model';
import { hiddenOptionalCount, type ReviewMode } from '../issues/focus';
import { blockedText, buildColumnGuides, isAcceptedWorkbookName, preflightWorkbook, rejectedNameMessage, type ReadWorkbook, type WorkbookPreflight } from '../preflight';
import { excludedSheetWarning, scanProgressText, scanWorkbook } from '../scan';
import { applyClassStructure, initialSheetDecisions } from '../sheetClasses';
import { downloadCleanTemplate } from '../template/download';
import { statusLine, sheetBucketsOf, stagedRows, includedSheetsWithoutRows, purchasedAfterTakeOn, type GateRow } from '../gate';
import {
  closeWizard,
  columnCheckLabel,
  detectTakeOnDate,
  goToSheetSelection,
  isWizardOpen,
  readTakeOnDate,
  layoutForScan,
  newWizard,
  returnFromBridge,
  sheetChoices,
  showTakeOnDate,
  suggestClassStructure,
  suggestWorkbookStructure,
  type SmartImportWizardState,
} from '../wizard';
import { localMemoryStore, recallDecisions, rememberDecisions } from '../memory/store';
import { memoryEntryOf, memoryNotice, workbookKeyOf } from '../memory/entry';
import { ClassDecisions } from './ClassDecisions';
import { ColumnCheckDialog } from './ColumnCheckDialog';
import { IssueReviewPanel } from './IssueReviewPanel';
import { rememberedOf } from './memory';
import { armedLabel, downloadButtonLabel, importSummaryLine, leftOutSheetLine, leftOutSheetsWithAmounts, noAssetsReasons, noAssetsSentence, noAssetsStaged, rowsScanned, summaryTiles } from './summary';
import { WizardSteps } from './WizardSteps';
import { shownAmount, shownDate, sourceLabel } from './shownValues';
import { countOf } from '@ledvik/ui-shared/display';

interface Props {
  call: LedgerCall;
  saveTarget: SaveTarget;
  onBackToHistoricalImport: () => void;
}

type RowFilter = 'needs_review' | 'ready' | 'disposals' | 'unclassified' | 'excluded' | 'all';

interface Upload {
  fileName: string;
  bytes: Uint8Array | null;
  preflight: WorkbookPreflight | null;
  guides: ColumnGuide[];
  excludedSheets: string[];
  warnings: string[];
}

const noUpload: Upload = { fileName: '', bytes: null, preflight: null, guides: [], excludedSheets: [], warnings: [] };

const plural = (n: number, word: string, many = `${word}s`): string => `${n} ${n === 1 ? word : many}`;
const underscoreOnce = (s: string): string => s.replace('_', ' ');
const rowName = (r: GateRow): string => r.assetDescription || r.values.description || r.values.referenceCode || r.assetId || `row ${r.sourceRow}`;

/** Where each checklist button leads. */
const checklistTargets: Readonly<Record<string, string>> = {
  'Go to scan summary': '.scan-summary',
  'Go to blockers': '.band.must-fix',
  'Go to suggestions': '.band.check',
};

/** Pair statuses, lone contras and single-row class confirmations leave the panel open. */
const keepsPanelOpen = (a: ReviewAction): boolean =>
  a.type === 'set_pair_status' || a.type === 'set_pair_statuses' || a.type === 'exclude_lone_contras' || a.type === 'set_row_class_choice' || (a.type === 'confirm_row_classes' && a.choices.length === 1);

const withoutFocus = (state: ReviewState): ReviewState => {
  const { issueFocus: _dropped, ...rest } = state;
  return rest;
};

function readerOf(call: LedgerCall, bytes: Uint8Array): ReadWorkbook {
  return async (request) => {
    try {
      const reading = await call('read_import_workbook', bytesArguments('bytes', bytes, { leaveOut: [...request.leaveOut], rowLimit: request.rowLimit }));
      return { ok: true, reading };
    } catch (failure) {
      return { ok: false, message: failureText(failure) };
    }
  };
}

export default function SmartImportScreen({ call, saveTarget, onBackToHistoricalImport }: Props) {
  const [upload, setUpload] = useState<Upload>(noUpload);
  const [wizard, setWizard] = useState<SmartImportWizardState>(() => closeWizard(newWizard()));
  const [parseErrors, setParseErrors] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<string | null>(null);
  const [review, setReview] = useState<ReviewState | null>(null);
  const [sheetNames, setSheetNames] = useState<string[]>([]);
  const [mode, setMode] = useState<ReviewMode>('focused');
  const [filter, setFilter] = useState<RowFilter>('needs_review');
  const [message, setMessage] = useState<string | null>(null);
  // The issue whose panel is open, as it was opened; a narrowed copy is kept as it is.
  const [opened, setOpened] = useState<{ issue: IssueGroup; narrowed: boolean } | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [armed, setArmed] = useState<number | null>(null);
  const [showDetails, setShowDetails] = useState(false);
  // The take-on date typed, as YYYY-MM-DD; a date the field refused holds the confirmation.
  const [typedDate, setTypedDate] = useState('');
  const [takeOnRefused, setTakeOnRefused] = useState(false);
  const scanAbort = useRef<AbortController | null>(null);
  const generation = useRef(0);
  const mustFixRef = useRef<HTMLElement | null>(null);

  useEffect(() => () => scanAbort.current?.abort(), []);

  const views = useMemo(() => (review ? deriveViews(review, { reviewMode: mode, hasWorkbook: upload.fileName !== '', preparingDownload: preparing }) : null), [review, mode, upload.fileName, preparing]);
  const rejected = views?.plan.blockedRowIds.length ?? 0;
  const allowed = views?.downloadAllowed ?? false;
  // The armed download is dropped whenever the permission or the rejected count changes.
  useEffect(() => setArmed(null), [allowed, rejected]);

  const remembered = useMemo(() => {
    if (!review || sheetNames.length === 0) return null;
    const entry = recallDecisions(localMemoryStore(), workbookKeyOf(review.sourceWorkbook, sheetNames));
    return entry ? memoryNotice(entry, rememberedOf(review)) : null;
  }, [review, sheetNames]);

  const clearAll = () => {
    scanAbort.current?.abort();
    scanAbort.current = null;
    generation.current++;
    setUpload(noUpload);
    setWizard(closeWizard(newWizard()));
    setParseErrors([]);
    setProgress(null);
    setReview(null);
    setSheetNames([]);
    setMode('focused');
    setFilter('needs_review');
    setMessage(null);
    setOpened(null);
    setArmed(null);
  };

  const chooseFile = async (name: string, bytesOf: () => Promise<Uint8Array>) => {
    clearAll();
    const mine = generation.current;
    if (!isAcceptedWorkbookName(name)) {
      setUpload({ ...noUpload, fileName: name });
      setParseErrors([`${rejectedNameMessage} Please upload an Excel workbook.`]);
      return;
    }
    setBusy(true);
    try {
      const bytes = await bytesOf();
      if (mine !== generation.current) return;
      setUpload({ ...noUpload, fileName: name });
      const read = readerOf(call, bytes);
      const preflight = await preflightWorkbook({ fileName: name, byteLength: bytes.length }, read);
      if (mine !== generation.current) return;
      if (preflight.parseErrors.length > 0) setParseErrors(preflight.parseErrors);
      if (preflight.blockedBeforeScan) {
        setParseErrors([blockedText(preflight), ...preflight.warnings.filter((w) => w !== preflight.blockReason)]);
        return;
      }
      const built = await buildColumnGuides({ fileName: name, excludedSheets: [], largeWorkbook: preflight.requiresLargeWorkbookMode }, read);
      if (mine !== generation.current) return;
      if (built.parseErrors.length > 0) {
        setParseErrors(built.parseErrors);
        return;
      }
      setSheetNames(preflight.sheetProfiles.map((p) => p.sheetName));
      setUpload({ fileName: name, bytes, preflight, guides: built.guides, excludedSheets: [...preflight.suggestedExcludedSheets], warnings: [...preflight.warnings] });
      const detected = detectTakeOnDate(built.guides.flatMap((g) => [...g.headerValues, ...g.titleBandValues]));
      setWizard(newWizard(detected ? { detectedDate: detected } : {}));
    } catch (failure) {
      if (mine === generation.current) setParseErrors([failureText(failure)]);
    } finally {
      if (mine === generation.current) setBusy(false);
    }
  };

  const pick = async () => {
    let picked;
    try {
      picked = await call('pick_import_file', { kind: 'smart' });
    } catch (failure) {
      setParseErrors([failureText(failure)]);
      return;
    }
    if (picked) await chooseFile(picked.name, async () => picked.bytes);
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) void chooseFile(file.name, () => droppedFileBytes(file));
  };

  // The sheets the scan leaves out: those the guide did not select, else the preflight's and the user's exclusions.
  const guidedSelection = wizard.selectedAssetSheets.length > 0;
  const excludedSheets = guidedSelection ? sheetNames.filter((s) => !wizard.selectedAssetSheets.includes(s)) : upload.excludedSheets;

  const runScan = async (guides: ColumnGuideEntry[] | null) => {
    if (!upload.bytes) return;
    scanAbort.current?.abort();
    const controller = new AbortController();
    scanAbort.current = controller;
    const mine = generation.current;
    setProgress('Starting scan…');
    const takeOn = wizard.takeOnDateConfirmed ? wizard.confirmedTakeOnDate : undefined;
    // The left-out sheets are still read to total their amounts, except those too large to read safely.
    const unsafe = new Set((upload.preflight?.sheetProfiles ?? []).filter((p) => p.isBloated || p.isUnsafe).map((p) => p.sheetName));
    const options = applyClassStructure(wizard, upload.guides, {
      excludedSheets,
      amountSheets: excludedSheets.filter((name) => !unsafe.has(name)),
      ...(guides ? { columnGuides: guides } : {}),
      ...(takeOn ? { takeOnDate: takeOn } : {}),
      signal: controller.signal,
      onProgress: (p: { sheetName: string; sheetIndex: number; sheetCount: number }) => {
        // Drawn at once: the sheet's analysis holds the page until it is done.
        if (!controller.signal.aborted) flushSync(() => setProgress(scanProgressText(p.sheetName, p.sheetIndex, p.sheetCount)));
      },
    });
    const result = await scanWorkbook(upload.fileName, readerOf(call, upload.bytes), options);
    if (controller.signal.aborted || mine !== generation.current) return;
    scanAbort.current = null;
    setProgress(null);
    if (result.parseErrors.length > 0) {
      setParseErrors(result.parseErrors);
      return;
    }
    setReview(
      reviewStateOf({
        scan: result,
        scanDate: todayIso(),
        ...(takeOn ? { confirmedTakeOnDate: takeOn } : {}),
        sheetClassDecisions: initialSheetDecisions(result.sheetReviews, result.rows),
      }),
    );
    setUpload((u) => ({ ...u, bytes: null, guides: [], preflight: null }));
    setWizard((w) => closeWizard(w));
    setFilter('needs_review');
  };

  const cancelColumnCheck = () => {
    clearAll();
  };

  const decide = (action: ReviewAction) => {
    if (!review) return;
    const result = applyDecision(review, action);
    let next = result.state;
    if (result.showRows) {
      next = { ...next, issueFocus: [...result.showRows] };
      setFilter('all');
    }
    setReview(next);
    if (result.message) setMessage(result.message);
    if (result.openIssueId) openById(result.openIssueId);
    else if (!keepsPanelOpen(action) && next !== review) setOpened(null);
  };

  const download = async () => {
    if (!review || !views) return;
    if (armed === null) {
      setArmed(rejected);
      return;
    }
    setArmed(null);
    try {
      await downloadCleanTemplate({
        rows: review.rows,
        options: views.plan.options,
        remember: () => rememberDecisions(localMemoryStore(), memoryEntryOf(review.sourceWorkbook, sheetNames, rememberedOf(review), new Date().toISOString())),
        target: saveTarget,
        setPreparing,
      });
    } catch (failure) {
      setMessage(failureText(failure));
    }
  };

  const wizardOpen = upload.bytes !== null && isWizardOpen(wizard);
  const columnCheckOpen = upload.bytes !== null && wizard.step === 'bridge_to_existing_flow';
  const workbookSuggestion = suggestWorkbookStructure({ ...(upload.preflight ? { preflight: upload.preflight } : {}), preScanGuides: upload.guides });
  const structure = wizard.workbookStructure === 'use_ledvik_suggestion' ? workbookSuggestion.suggested : wizard.workbookStructure;
  const choices = sheetChoices({ ...(upload.preflight ? { preflight: upload.preflight } : {}), preScanGuides: upload.guides });
  // After the scan the review holds the date: changing it is a decision like any other.
  const takeOnShown = review ? review.confirmedTakeOnDate : wizard.takeOnDateConfirmed ? wizard.confirmedTakeOnDate : undefined;

  const rows = review?.rows ?? [];
  const kept = rows.filter((r) => r.status !== 'excluded');
  const focus = views?.issueFocus;
  const filtered = (f: RowFilter): GateRow[] => {
    switch (f) {
      case 'needs_review':
        return kept.filter((r) => r.needsReview);
      case 'ready':
        return kept.filter((r) => r.status === 'ready');
      case 'disposals':
        return kept.filter((r) => r.possibleDisposalPairId !== undefined);
      case 'unclassified':
        return rows.filter((r) => r.status === 'unclassified');
      case 'excluded':
        return rows.filter((r) => r.status === 'excluded');
      default:
        return rows;
    }
  };
  const focusSet = focus ? new Set(focus) : undefined;
  const shownRows = focusSet ? rows.filter((r) => focusSet.has(r.id)) : filtered(filter);
  // The panel shows the issue as it stands now; one that no longer exists (its last pair decided) stays open as it was.
  const openedIssue = opened ? (opened.narrowed ? opened.issue : (views?.issues.find((i) => i.id === opened.issue.id) ?? opened.issue)) : undefined;
  const openById = (id: string) => {
    const issue = views?.issues.find((i) => i.id === id);
    if (issue) setOpened({ issue, narrowed: false });
  };

  return (
    <div className="smart-import-screen">
      <header>
        <h2>Smart Import</h2>
        <p>Smart Import is a year-end take-on assistant. It never commits assets directly to the live register.</p>
        <button type="button" onClick={onBackToHistoricalImport}>
          Back to Historical Import
        </button>
      </header>

      <details className="upload-panel" open={review === null}>
        <summary>
          Upload workbook &amp; take-on date
          {upload.fileName !== '' && ` — ${upload.fileName}`}
          {takeOnShown && ` · ${showTakeOnDate(takeOnShown)}`}
        </summary>
        <p>Upload the client's existing Excel asset register.</p>
        <p>Smart Import accepts .xlsx, .xlsm and .xls and prepares year-end take-on values for the normal Ledvik import template.</p>
        <div className="smart-drop" onDragOver={(e) => e.preventDefault()} onDrop={drop}>
          Drop your Excel workbook here, or{' '}
          <button type="button" className="link" onClick={() => void pick()}>
            click to browse
          </button>
          <button type="button" onClick={() => void pick()}>
            Select Excel workbook
          </button>
          {upload.fileName !== '' && <p className="file-name">{upload.fileName}</p>}
        </div>
        {wizardOpen ? (
          <p>The take-on date is confirmed in the guide, once.</p>
        ) : takeOnShown ? (
          <div>
            <p>Take-on date</p>
            <p>{showTakeOnDate(takeOnShown)}</p>
            <p>This is the date already confirmed. The Excel file stores it as YYYY-MM-DD.</p>
            {review && (
              <button
                type="button"
                onClick={() => {
                  setTypedDate(showTakeOnDate(takeOnShown));
                  decide({ type: 'confirm_take_on_date' });
                }}
              >
                Change take-on date
              </button>
            )}
          </div>
        ) : review ? (
          <div>
            <DateInput label="Take-on date" value={typedDate} onChange={setTypedDate} onProblemChange={(problem) => setTakeOnRefused(problem !== null)} />
            <p>Type the date as dd/mm/yyyy. Ledvik stores YYYY-MM-DD and puts that date on every exported active asset.</p>
            <button
              type="button"
              disabled={takeOnRefused || readTakeOnDate(typedDate) === undefined}
              onClick={() => {
                const iso = readTakeOnDate(typedDate);
                if (iso) decide({ type: 'confirm_take_on_date', date: iso });
              }}
            >
              Confirm take-on date
            </button>
            <p role="status">{review.confirmedTakeOnDate ? `Confirmed: ${showTakeOnDate(review.confirmedTakeOnDate)}` : 'Confirmation required'}</p>
          </div>
        ) : null}
        {busy && <p role="status">Running safe workbook preflight…</p>}
        {parseErrors.length > 0 && (
          <p role="alert" className="parse-errors">
            {parseErrors.join('; ')}
          </p>
        )}
      </details>

      {wizardOpen && (
        <WizardSteps
          wizard={wizard}
          fileName={upload.fileName}
          workbookSuggestion={workbookSuggestion}
          classSuggestion={suggestClassStructure(upload.guides, structure)}
          choices={choices}
          onChange={setWizard}
          onCancel={clearAll}
        />
      )}
      {columnCheckOpen && (
        <ColumnCheckDialog
          label={columnCheckLabel(wizard)}
          guides={upload.guides}
          warnings={upload.warnings}
          profiles={upload.preflight?.sheetProfiles ?? []}
          excludedSheets={excludedSheets}
          guidedSelection={guidedSelection}
          mode={layoutForScan(wizard) ?? 'per_sheet'}
          progress={progress}
          canGoBack
          onToggleSheet={(sheet, included) =>
            setUpload((u) => ({ ...u, excludedSheets: included ? u.excludedSheets.filter((s) => s !== sheet) : [...u.excludedSheets, sheet] }))
          }
          onChangeSelection={() => setWizard(goToSheetSelection(wizard))}
          onScan={(g) => void runScan(g)}
          onBack={() => setWizard(returnFromBridge(wizard))}
          onCancel={cancelColumnCheck}
        />
      )}

      {review && views && (
        <ReviewSections
          review={review}
          views={views}
          mode={mode}
          setMode={setMode}
          message={message}
          remembered={remembered}
          decide={decide}
          openIssue={openById}
          reviewLabel={(g) => {
            const ids = new Set(g.rowIds);
            const first = views.issues.find((i) => i.issueType === 'unclassified_rows' && i.affectedRowIds.some((id) => ids.has(id)));
            if (!first) return;
            const rowIds = first.affectedRowIds.filter((id) => ids.has(id));
            setOpened({ issue: { ...first, title: `${g.label} — assign a Ledvik class`, sheetName: g.sheetName, affectedRowIds: rowIds, affectedRowCount: rowIds.length }, narrowed: true });
          }}
          mustFixRef={mustFixRef}
        />
      )}

      {review && rows.length > 0 && (
        <section aria-label="Rows" className="row-table">
          <div className="filters">
            {(
              [
                ['needs_review', 'Needs Review'],
                ['ready', 'Ready'],
                ['disposals', 'Possible Disposals'],
                ['unclassified', 'Unclassified'],
                ['excluded', 'Excluded'],
                ['all', 'All Rows'],
              ] as const
            ).map(([f, label]) => (
              <button
                key={f}
                type="button"
                aria-pressed={!focus && filter === f}
                onClick={() => {
                  setFilter(f);
                  if (review.issueFocus) setReview(withoutFocus(review));
                }}
              >
                {label} ({filtered(f).length})
              </button>
            ))}
          </div>
          {focus && (
            <button type="button" onClick={() => setReview(withoutFocus(review))}>
              Clear issue focus ({focus.length})
            </button>
          )}
          {shownRows.some((r) => r.status === 'unclassified') && (
            <button
              type="button"
              disabled={shownRows.filter((r) => r.status === 'unclassified' && (review.rowClassChoices[r.id] ?? '') !== '').length < 2}
              onClick={() =>
                decide({
                  type: 'confirm_row_classes',
                  choices: shownRows.flatMap((r) => (r.status === 'unclassified' && review.rowClassChoices[r.id] ? [{ rowId: r.id, className: review.rowClassChoices[r.id]! }] : [])),
                })
              }
            >
              Confirm all selected
            </button>
          )}
          {shownRows.length === 0 ? (
            <p className="empty-rows">No rows in this view. Choose another view above to see its rows.</p>
          ) : (
            <table aria-label="Scanned rows">
              <thead>
                <tr>
                  <th>Reviewed</th>
                  <th>Status</th>
                  <th>Depreciation at take-on</th>
                  <th>Asset description</th>
                  <th>Suggested/detected class</th>
                  <th>Source</th>
                  <th>Confidence</th>
                  <th>Review reason</th>
                  <th>Source sheet</th>
                  <th>Source row</th>
                  <th>Possible disposal</th>
                  <th>Cost</th>
                  <th>Purchase date</th>
                  <th>Acc dep</th>
                </tr>
              </thead>
              <tbody>
                {shownRows.slice(0, 500).map((r) => {
                  const tickable = r.status === 'ready' && (r.suggestedClass || r.detectedClass) && r.disposalPairRole !== 'negative';
                  return (
                    <tr key={r.id}>
                      <td>
                        <input
                          type="checkbox"
                          aria-label={`Reviewed ${rowName(r)}`}
                          checked={r.reviewedForExport === true}
                          disabled={!tickable}
                          title={tickable ? 'Mark reviewed for clean template' : 'Resolve this row before template export'}
                          onChange={() => decide({ type: 'toggle_reviewed', rowId: r.id })}
                        />
                      </td>
                      <td>{underscoreOnce(r.status)}</td>
                      <td>{r.values.depreciationCompleteAtTakeOn ? 'Complete at take-on' : '-'}</td>
                      <td>{r.assetDescription || r.assetId || '-'}</td>
                      <td>{r.status === 'unclassified' ? <RowClassPicker row={r} decide={decide} choice={review.rowClassChoices[r.id] ?? ''} /> : r.suggestedClass || r.detectedClass || 'Unknown'}</td>
                      <td>{sourceLabel(r.detectionSource)}</td>
                      <td>{r.confidence}</td>
                      <td>{r.reviewReason || r.mappingWarnings.join(' ') || '-'}</td>
                      <td>{r.sourceSheet}</td>
                      <td>{r.sourceRow}</td>
                      <td>{r.disposalPairRole ?? (r.possibleDisposalPairId ? 'possible pair' : '-')}</td>
                      <td>{shownAmount(r.values.cost)}</td>
                      <td>{shownDate(r.values.purchaseDate)}</td>
                      <td>{shownAmount(r.values.accDepreciationAtTakeOn)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </section>
      )}

      {review && views && (
        <section aria-label="Import summary" className="import-summary">
          <h3>Import summary</h3>
          <p>
            {importSummaryLine({
              scanned: rowsScanned(review.sheetReviews),
              staged: stagedRows(review.rows).length,
              rejectedByNormalImport: rejected,
              unresolvedDecisions: views.unresolvedBlockingDecisions,
            })}
          </p>
          <button type="button" onClick={() => setShowDetails(!showDetails)}>
            {showDetails ? 'Hide details' : 'Show details'}
          </button>
          {showDetails && <SummaryDetails views={views} mode={mode} />}
        </section>
      )}

      {review && views && <CustomClasses views={views} decide={decide} />}

      {review && views && (
        <section aria-label="Download clean Ledvik import template" className="download">
          <h3>Download clean Ledvik import template</h3>
          <p>Class sheets include reviewed Ready rows only. Unresolved review rows are listed in Import Summary and Detail — All Rows, not on asset class sheets.</p>
          <p className="status-line">{statusLine(views.summary, review.importSafety)}</p>
          {!review.confirmedTakeOnDate && <p>Confirm a valid take-on date before downloading.</p>}
          {noAssetsStaged(review.rows, review.sheetReviews) ? (
            <p>Download is unavailable — no assets were staged. See the empty-result note above.</p>
          ) : (
            !allowed &&
            review.confirmedTakeOnDate && (
              <p>
                Download stays disabled until the blockers are decided.{' '}
                <button type="button" onClick={() => mustFixRef.current?.scrollIntoView()}>
                  Go to blockers
                </button>
              </p>
            )
          )}
          <button type="button" className="primary" disabled={!allowed || preparing} onClick={() => void download()}>
            {preparing ? 'Saving...' : armed !== null ? armedLabel(armed) : downloadButtonLabel}
          </button>
        </section>
      )}

      {openedIssue && review && (
        <IssueReviewPanel issue={openedIssue} review={review} decide={decide} onClose={() => setOpened(null)} />
      )}
    </div>
  );
}

function RowClassPicker({ row, choice, decide }: { row: GateRow; choice: string; decide: (a: ReviewAction) => void }) {
  const name = rowName(row);
  return (
    <span>
      <select aria-label={`Class for ${name}`} value={choice} onChange={(e) => decide({ type: 'set_row_class_choice', rowId: row.id, className: e.target.value })}>
        <option value="">Choose class</option>
        {classDisplayOrder.map((c) => (
          <option key={c}>{c}</option>
        ))}
      </select>
      <button type="button" aria-label={`Confirm class for ${name}`} disabled={choice === ''} onClick={() => decide({ type: 'confirm_row_classes', choices: [{ rowId: row.id, className: choice }] })}>
        Confirm
      </button>
    </span>
  );
}

interface SectionsProps {
  review: ReviewState;
  views: ReviewViews;
  mode: ReviewMode;
  setMode: (m: ReviewMode) => void;
  message: string | null;
  remembered: { heading: string; lines: string[] } | null;
  decide: (a: ReviewAction) => void;
  openIssue: (id: string) => void;
  reviewLabel: (group: PendingSourceClass) => void;
  mustFixRef: React.MutableRefObject<HTMLElement | null>;
}

function ReviewSections({ review, views, mode, setMode, message, remembered, decide, openIssue, reviewLabel, mustFixRef }: SectionsProps) {
  const rows = review.rows;
  const tiles = summaryTiles(rows, review.sheetReviews);
  const buckets = sheetBucketsOf(review.sheetReviews);
  const takeOn = review.confirmedTakeOnDate;
  const noneStaged = noAssetsStaged(rows, review.sheetReviews);
  // Structural rows (blanks, headings, metadata) are named in the band but are not items to decide.
  const heldRows = views.bands.mustFixRows.filter((g) => g.kind !== 'structural');
  const mustFixCount = views.bands.mustFix.length + heldRows.length + views.sourceClassGroups.filter((g) => !g.decided).length + views.sheetsAwaitingClassDecision.length;
  const nothing = views.issues.length === 0 && heldRows.length === 0;
  const hidden = hiddenOptionalCount(views.issues);
  const afterTakeOn = takeOn ? rows.filter((r) => r.status !== 'excluded' && purchasedAfterTakeOn(r, takeOn)) : [];
  const emptySheets = includedSheetsWithoutRows(review.sheetReviews, rows);
  const leftOut = leftOutSheetsWithAmounts(review);
  const preScan = review.sheetReviews.filter((r) => r.warnings.length > 0 && r.warnings.every((w) => w === excludedSheetWarning)).map((r) => r.sheetName);
  const warned = review.sheetReviews.filter((s) => s.warnings.some((w) => w !== excludedSheetWarning));
  const shownIds = new Set(views.shownIssues.map((i) => i.id));
  const check = views.bands.check.filter((i) => shownIds.has(i.id)) as IssueGroup[];
  // The must-fix cards, without class decisions the class sections carry.
  const sourceRows = new Set(views.sourceClassGroups.flatMap((g) => g.rowIds));
  const mustFix = (views.bands.mustFix as IssueGroup[]).filter(
    (i) => i.issueType !== 'sheet_class_decision' && !(i.issueType === 'unclassified_rows' && i.affectedRowIds.length > 0 && i.affectedRowIds.every((id) => sourceRows.has(id))),
  );
  const rowById = new Map(views.plan.prepared.rows.map((r) => [r.id, r]));
  const acceptable = check.filter((i) => !i.acknowledged && (i.issueType === 'duplicate_asset' || i.suggestedFixes.some((f) => f.action === 'accept_warning' || f.action === 'keep_useful_lives')));
  const rateSheets = [
    ...new Set(views.issues.filter((i) => i.issueType === 'depreciation_terms' && i.sheetName && i.suggestedFixes.some((f) => f.depreciationTreatment === 'convert_rate_to_life')).map((i) => i.sheetName!)),
  ];
  const reasons = new Map(views.plan.reconciliation.entries.map((e) => [e.rowId, e.reason]));
  return (
    <>
      <section aria-label="What to do now" className="checklist">
        <h3>What to do now</h3>
        <ol>
          {views.checklist.map((s) => (
            <li key={s.title} className={s.done ? 'done' : ''}>
              <strong>{s.title}</strong> <span>{s.detail}</span>{' '}
              <button type="button" className="link" onClick={() => document.querySelector(checklistTargets[s.button] ?? '')?.scrollIntoView()}>
                {s.button}
              </button>
            </li>
          ))}
        </ol>
      </section>

      <section aria-label="Scan summary" className="scan-summary">
        <h3>Ledvik did the first pass</h3>
        <p>Review the scan summary, exclude sheets you do not need, then download a clean Ledvik import template.</p>
        <p>Year-end take-on date: {takeOn ? `${showTakeOnDate(takeOn)} (confirmed)` : 'Not entered yet'}</p>
        <dl className="tiles">
          {tiles.map((t) => (
            <div key={t.label} className="tile" role="group" aria-label={t.label}>
              <dt>{t.label}</dt>
              <dd>{t.value}</dd>
            </div>
          ))}
        </dl>
        {takeOn && afterTakeOn.length > 0 && (
          <div>
            <p>
              {plural(afterTakeOn.length, 'asset')} purchased after the take-on date ({showTakeOnDate(takeOn)}) — not imported
            </p>
            <p>
              The import is a snapshot as at {showTakeOnDate(takeOn)}; these assets did not exist at that date. Capture each one as a normal addition in the register after the import. They are also named on the template's Import Summary and Detail — All Rows sheets.
            </p>
            <ul>
              {afterTakeOn.map((r) => (
                <li key={r.id}>
                  {r.values.description || r.assetDescription || r.assetId} — purchased {shownDate(r.values.purchaseDate)}, {shownAmount(r.values.cost)}
                </li>
              ))}
            </ul>
          </div>
        )}
        {leftOut.length > 0 && (
          <div className="left-out-sheets" role="group" aria-label="Sheets left out that hold amounts">
            <p>
              <strong>{leftOut.length === 1 ? '1 sheet with amounts is left out of the import' : `${leftOut.length} sheets with amounts are left out of the import`}</strong>
            </p>
            <ul>
              {leftOut.map((a) => (
                <li key={a.sheetName}>{leftOutSheetLine(a)}</li>
              ))}
            </ul>
            <p>Nothing on these sheets reaches the register. If they hold assets, include them in the sheet selection and scan again, or capture their assets after the import.</p>
          </div>
        )}
        {emptySheets.length > 0 && (
          <p>
            Included {emptySheets.length === 1 ? 'sheet' : 'sheets'} with no written rows: {emptySheets.join(', ')}. Check the mapping or exclude the tab before download.
          </p>
        )}
        <details>
          <summary>Scan details — confidence guide, structure and sheet notes</summary>
          <p>
            Sheets: {buckets.detected.length} detected · {buckets.included.length} included · {buckets.excluded.length} excluded
            {buckets.awaitingDecision.length > 0 && ` · ${buckets.awaitingDecision.length} awaiting a decision`}
            {buckets.excluded.length > 0 && ` — excluded: ${buckets.excluded.join(', ')}`}
          </p>
          <dl>
            <dt>High confidence</dt>
            <dd>Ledvik found strong structural evidence, such as a class sheet, class column, section heading, or clear field mapping.</dd>
            <dt>Medium confidence</dt>
            <dd>Ledvik found a likely match, but one or more fields should still be checked.</dd>
            <dt>Low confidence</dt>
            <dd>Ledvik relied on weaker evidence, such as asset description keywords, brands, or ambiguous columns.</dd>
            <dt>Needs Review</dt>
            <dd>Ledvik is not comfortable finalising this row without your input.</dd>
          </dl>
          <dl>
            <dt>Primary structure detected</dt>
            <dd>{sourceLabel(primaryStructure(rows))}</dd>
            <dt>Fallback use</dt>
            <dd>{plural(rows.filter((r) => r.status !== 'excluded' && r.detectionSource === 'description_fallback').length, 'row')}</dd>
            <dt>Detected class source</dt>
            <dd>{[...new Set(rows.filter((r) => r.status !== 'excluded').map((r) => sourceLabel(r.detectionSource)))].join(', ') || sourceLabel('unknown')}</dd>
            <dt>Will be written to template</dt>
            <dd>
              {plural(views.plan.acceptedRowIds.length, 'row')}
              {afterTakeOn.length > 0 && ` + ${afterTakeOn.length} post-take-on excluded`}
            </dd>
          </dl>
          {preScan.length > 0 && (
            <p>
              {plural(preScan.length, 'sheet')} excluded before the scan (your selection or Ledvik's suggestion): {preScan.join(', ')}.
            </p>
          )}
        </details>
      </section>

      {warned.length > 0 && (
        <details aria-label="Sheet mapping warnings">
          <summary>Sheet mapping warnings ({plural(warned.length, 'sheet')})</summary>
          {warned.map((s) => (
            <div key={s.sheetName}>
              <strong>{s.sheetName}</strong>
              <ul>
                {s.warnings.map((w) => (
                  <li key={w}>{w}</li>
                ))}
              </ul>
            </div>
          ))}
        </details>
      )}
      <details aria-label="Sheet list">
        <summary>Which of these sheets do not need to be included?</summary>
        <p>
          {buckets.included.length} included · {buckets.excluded.length} excluded — open to change a sheet's include/exclude.
        </p>
        <table>
          <thead>
            <tr>
              <th>Sheet</th>
              <th>Rows</th>
              <th>Ledvik detected sheet type</th>
              <th>Detected class</th>
              <th>Suggested action</th>
              <th>User action</th>
            </tr>
          </thead>
          <tbody>
            {review.sheetReviews.map((s) => (
              <tr key={s.sheetName}>
                <td>{s.sheetName}</td>
                <td>{s.rowCount}</td>
                <td>{buckets.excludedBeforeScan.includes(s.sheetName) ? 'excluded before scan' : underscoreOnce(s.sheetType)}</td>
                <td>{s.detectedClass ?? '-'}</td>
                <td>{s.defaultAction}</td>
                <td>
                  <select aria-label={`User action for ${s.sheetName}`} value={s.action === 'exclude' ? 'exclude' : 'include'} onChange={(e) => decide({ type: 'set_sheet_included', sheetName: s.sheetName, included: e.target.value === 'include' })}>
                    <option value="include">Include</option>
                    <option value="exclude">Exclude</option>
                  </select>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>

      {remembered && (
        <section aria-label="Decision memory" className="memory-notice">
          {remembered.heading.split('\n').map((line) => (
            <p key={line}>{line}</p>
          ))}
          <ul>
            {remembered.lines.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
        </section>
      )}

      <ClassDecisions review={review} views={views} decide={decide} reviewLabel={reviewLabel} />

      <MappingReview review={review} />

      {noneStaged ? (
        <section aria-label="No assets were staged" className="empty-result">
          <h3>No assets were staged</h3>
          <p>{noAssetsSentence(rowsScanned(review.sheetReviews))}</p>
          <ul>
            {noAssetsReasons(review.sheetReviews).map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
        </section>
      ) : (
        nothing && (
          <section aria-label="No review items found">
            <h3>No review items found</h3>
            <p>Ledvik did not flag any rows for review. You can still check the row table below before downloading the clean template.</p>
          </section>
        )
      )}

      {!nothing && (
        <section aria-label="Grouped review items" className="review-bands">
          <h3>Grouped review items — review before download</h3>
          <p>Start with the red rows that cannot reach the template. Yellow checks import exactly as stated unless the card says one acknowledgement is required.</p>
          {views.decisions.total > 0 && (
            <p>
              {views.decisions.resolved} of {plural(views.decisions.total, 'decision')} resolved
            </p>
          )}
          {blockersLine(views).length > 0 && (
            <p>
              Between you and the template:{' '}
              {blockersLine(views).map((text, i) => (
                <span key={text}>
                  {i > 0 && ' · '}
                  <button type="button" className="link" onClick={() => mustFixRef.current?.scrollIntoView()}>
                    {text}
                  </button>
                </span>
              ))}
              {review.columnOverrides.length > 0 && ` · ${plural(review.columnOverrides.length, 'sheet override')} applied`}
            </p>
          )}
          <div role="radiogroup" aria-label="Review mode">
            <button type="button" role="radio" aria-checked={mode === 'focused'} onClick={() => setMode('focused')}>
              Focused Review
            </button>
            <button type="button" role="radio" aria-checked={mode === 'comprehensive'} onClick={() => setMode('comprehensive')}>
              Comprehensive Review{hidden > 0 ? ` (${hidden})` : ''}
            </button>
          </div>
          {rateSheets.length >= 2 && (
            <p>
              Ledvik found depreciation-rate columns on {rateSheets.length} sheets. It will convert rates to useful life using 100 ÷ rate. Example: 20% becomes 5 years. No source data will be changed.{' '}
              <button type="button" onClick={() => decide({ type: 'convert_all_rates', issues: views.issues })}>
                Convert all dep rates to useful life
              </button>
            </p>
          )}
          {views.autoIgnorable.length > 0 && (
            <p>
              {plural(views.autoIgnorable.length, 'low/info review group')} can be ignored in bulk. This only marks the groups as reviewed and records the decision — it never changes source rows.{' '}
              <button type="button" onClick={() => decide({ type: 'ignore_all', issues: views.autoIgnorable })}>
                Ignore all
              </button>
            </p>
          )}
          {message && <p role="status">{message}</p>}
          {mode === 'focused' && hidden > 0 && (
            <p>
              {plural(hidden, 'optional review item')} {hidden === 1 ? 'is' : 'are'} hidden. Switch to Comprehensive Review to inspect split-asset suggestions and informational warnings.
            </p>
          )}
          <section aria-label="Must fix" ref={mustFixRef} className="band must-fix">
            <h4>
              Must fix — these rows will NOT be imported ({mustFixCount}){views.unresolvedBlockingDecisions > 0 ? ' Start here' : ''}
            </h4>
            <p>Every row currently held out of the clean template is named here with the exact reason.</p>
            {mustFix.map((i) => (
              <IssueCard key={i.id} issue={i} review={review} views={views} decide={decide} openIssue={openIssue} />
            ))}
            {views.bands.mustFixRows
              .filter((g) => g.kind !== 'structural')
              .map((g) => (
                <HeldRows key={`${g.kind}:${g.name}`} rows={g.rowIds.flatMap((id) => rowById.get(id) ?? [])} reason={g.kind === 'row' ? (reasons.get(g.rowIds[0]!) ?? '') : g.name} decide={decide} />
              ))}
            {views.bands.mustFixRows
              .filter((g) => g.kind === 'structural')
              .map((g) => (
                <details key={`structural:${g.name}`} className="structural">
                  <summary>
                    {g.name}: {countOf(g.rowIds.length, 'structural row')} excluded (blanks, headings, metadata) — view list
                  </summary>
                  <ul>
                    {g.rowIds.map((id) => (
                      <li key={id}>row {rowById.get(id)?.sourceRow}</li>
                    ))}
                  </ul>
                </details>
              ))}
          </section>
          <section aria-label="Check" className="band check">
            <h4>Check — these rows will import as shown ({check.length})</h4>
            <p>Warnings do not change source figures. Duplicate groups need the one acknowledgement shown on their card.</p>
            {check.length === 0 && <p>No additional checks in this review mode.</p>}
            {acceptable.length > 0 && (
              <p>
                <button type="button" onClick={() => decide({ type: 'accept_all_warnings', issues: acceptable })}>
                  Accept all {plural(acceptable.length, 'warning')} — keep as the register states
                </button>{' '}
                Nothing here blocks by itself; each acknowledgement is recorded individually.
              </p>
            )}
            {check.map((i) => (
              <IssueCard key={i.id} issue={i} review={review} views={views} decide={decide} openIssue={openIssue} />
            ))}
          </section>
          {review.unsupportedTaxInformationDetected && <p>Source tax columns were detected and left out of the Smart Import's accounting mapping. This notice does not affect readiness or export.</p>}
          {review.importSafety && review.importSafety.message !== '' && (
            <p>
              {review.importSafety.title}: {review.importSafety.message}
            </p>
          )}
        </section>
      )}
    </>
  );
}

const mappingColumns: readonly (readonly [string, string])[] = [
  ['Reference / code', 'assetId'],
  ['Description', 'description'],
  ['Original purchase date', 'purchaseDate'],
  ['Cost at import date', 'cost'],
  ['Acc dep at import date', 'accumulatedDepreciation'],
  ['Carrying amount / NBV', 'carryingAmount'],
  ['Residual value', 'residualValue'],
];

/** The detection source most frequent among the rows not excluded, the first met winning a tie. */
function primaryStructure(rows: readonly GateRow[]): string {
  const counts = new Map<string, number>();
  for (const r of rows) if (r.status !== 'excluded') counts.set(r.detectionSource, (counts.get(r.detectionSource) ?? 0) + 1);
  let best = 'unknown';
  let most = 0;
  for (const [source, n] of counts) if (n > most) (best = source), (most = n);
  return best;
}

/** "Between you and the template": the counts above 0. */
function blockersLine(views: ReviewViews): string[] {
  const classes = views.sourceClassGroups.filter((g) => !g.decided).length + views.sheetsAwaitingClassDecision.length;
  const blockers = views.bands.mustFix.filter((i) => i.issueType !== 'sheet_class_decision' && i.issueType !== 'unclassified_rows' && !i.acknowledged).length;
  const duplicates = views.issues.filter((i) => i.issueType === 'duplicate_asset' && !i.acknowledged).length;
  const out: string[] = [];
  if (classes > 0) out.push(plural(classes, 'class decision'));
  if (blockers > 0) out.push(plural(blockers, 'unanswered blocker'));
  if (duplicates > 0) out.push(plural(duplicates, 'unacknowledged duplicate group'));
  return out;
}

/** The custom classes the sheet and source decisions create, with the asset rows that carry them. */
function CustomClasses({ views, decide }: { views: ReviewViews; decide: (a: ReviewAction) => void }) {
  const classes = [...views.plan.prepared.customClasses]
    .map((name) => ({ name, rows: views.plan.prepared.rows.filter((r) => r.rowType === 'asset' && r.status !== 'excluded' && (r.suggestedClass || r.detectedClass || '').trim() === name) }))
    .filter((c) => c.rows.length > 0)
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  if (classes.length === 0) return null;
  return (
    <section aria-label="Custom classes to be created">
      <h3>Custom classes to be created</h3>
      <p>Normal Import will retain these approved source classifications as custom asset classes. No accounting or tax defaults are assigned automatically.</p>
      {classes.map(({ name, rows }) => {
        const labels = [...new Set(rows.map((r) => r.sourceClassLabel || r.sourceSheet))].slice(0, 3);
        const examples = rows.slice(0, 3).map((r) => `${r.sourceSheet} row ${r.sourceRow}`);
        return (
          <div key={name} className="class-card" role="group" aria-label={name}>
            <h5>{name}</h5>
            <p>{plural(rows.length, 'asset')} · differs from a standard Ledvik class</p>
            <p>
              Source value{labels.length === 1 ? '' : 's'}: {labels.join(', ')}
            </p>
            <p>
              Example row{examples.length === 1 ? '' : 's'}: {examples.join(', ')}
            </p>
            <p>Normal Import will retain this approved class name and create one consistent custom class definition.</p>
            <p>Review the class's accounting and tax treatment after import; Ledvik does not invent either treatment.</p>
            <label>
              Remap to a standard class
              <select value="" onChange={(e) => e.target.value && decide({ type: 'remap_custom_class', customClass: name, targetClass: e.target.value })}>
                <option value="">Keep custom class</option>
                {classDisplayOrder.map((c) => (
                  <option key={c}>{c}</option>
                ))}
              </select>
            </label>
          </div>
        );
      })}
    </section>
  );
}

function SummaryDetails({ views, mode }: { views: ReviewViews; mode: ReviewMode }) {
  const acknowledgedRows = new Set(views.issues.filter((i) => i.acknowledged).flatMap((i) => i.affectedRowIds));
  const written = [...views.plan.written.keys()];
  const plain = written.filter((id) => !acknowledgedRows.has(id)).length;
  const open = new Set(views.issues.filter((i) => !i.acknowledged && (i.issueLevel === 'blocking' || i.issueType === 'duplicate_asset')).flatMap((i) => i.affectedRowIds));
  const s = views.summary;
  const hidden = hiddenOptionalCount(views.issues);
  const tiles: [string, string][] = [
    ['Ready without warnings', `${plain} active rows`],
    ['Ready with accepted warnings', `${written.length - plain} active rows`],
    ['Decisions required', `${open.size} affected rows`],
    ['Excluded disposals', `${s.disposalRows} source rows`],
    ['Anomalies', `${s.anomalyRows} source rows`],
    ['Excluded controls', `${s.categories.totalControlReconciliationIgnored} source rows`],
    ['Normal Import predicted accepted', `${s.rowsReadyForNormalImport} active rows`],
    ['Normal Import predicted rejected', `${s.rowsBlockedByNormalImport} candidate rows`],
  ];
  return (
    <div className="summary-details">
      <dl className="tiles">
        {tiles.map(([label, value]) => (
          <div key={label} className="tile" role="group" aria-label={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p>
        Fully sold or scrapped assets are excluded from the clean opening register. Partial disposals keep their remaining current balances. Totals, headings and accounting-control rows are ignored and do not appear in Needs Review.
      </p>
      {s.anomalyRows > 0 && (
        <p>
          Anomaly List: {plural(s.anomalyRows, 'row')} (transfers, reclassifications, unresolved movements, or accountant-moved rows) will export to the Smart Import Anomalies sheet — not imported as active assets, nothing deleted.
        </p>
      )}
      <p>Possible duplicate/split warnings: {s.duplicateOrSplitWarnings}. Some may be hidden in Focused Review — Ledvik never merges or deletes rows automatically.</p>
      <p>
        Financial integrity warnings: {s.financialIntegrityWarnings} · Depreciation-term warnings: {s.depreciationWarnings} · High/medium warnings: {s.highSeverityItems + s.mediumSeverityItems} · Info-only items: {s.infoItems}.
      </p>
      {s.fullyDepreciatedBlankLifeRows > 0 && <p>Fully depreciated blank useful-life rows: {s.fullyDepreciatedBlankLifeRows} treated as acceptable.</p>}
      {mode === 'focused' && hidden > 0 && (
        <p>
          {plural(hidden, 'optional review item')} {hidden === 1 ? 'is' : 'are'} hidden in Focused Review. Switch to Comprehensive Review to inspect them.
        </p>
      )}
    </div>
  );
}

function MappingReview({ review }: { review: ReviewState }) {
  const included = new Set(review.sheetReviews.filter((s) => s.action !== 'exclude').map((s) => s.sheetName));
  const mappings = correctedMappings(review.sheetMappings, review.columnOverrides).filter((m) => included.has(m.sheetName));
  const at = (n: number | undefined): string => (n === undefined ? '-' : columnLabel(n));
  return (
    <section aria-label="Year-end take-on mapping review">
      <h3>Year-end take-on mapping review</h3>
      <p>Smart Import uses year-end take-on values only. Movements such as additions, disposals, transfers, and depreciation charge are not imported as movements in V1.</p>
      <details>
        <summary>View the column mapping per sheet</summary>
        <table>
          <thead>
            <tr>
              <th>Sheet</th>
              {mappingColumns.map(([label]) => (
                <th key={label}>{label}</th>
              ))}
              <th>Depreciation terms</th>
            </tr>
          </thead>
          <tbody>
            {mappings.map((m) => {
              const columns = m.columns as Partial<Record<string, number>>;
              return (
                <tr key={m.sheetName}>
                  <td>{m.sheetName}</td>
                  {mappingColumns.map(([label, field]) => (
                    <td key={label}>{at(columns[field])}</td>
                  ))}
                  <td>
                    {columns.usefulLifeYears !== undefined
                      ? columnLabel(columns.usefulLifeYears)
                      : columns.depreciationRate !== undefined
                        ? 'Dep rate detected; useful life left blank unless reviewed'
                        : '-'}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </details>
    </section>
  );
}

function IssueCard({ issue, review, views, decide, openIssue }: { issue: IssueGroup; review: ReviewState; views: ReviewViews; decide: (a: ReviewAction) => void; openIssue: (id: string) => void }) {
  const card = reviewCard(review, views, issue);
  return (
    <article className={`issue-card ${issue.severity}`} aria-label={card.title}>
      <p className="card-level">
        {card.levelLabel} · {card.badge}
        {card.reviewOnlyNote && ` · ${card.reviewOnlyNote}`}
      </p>
      {card.acceptedLabel && <p className="accepted">{card.acceptedLabel}</p>}
      <h5>{card.title}</h5>
      <p>{card.countLine}</p>
      <p>{card.description}</p>
      <p className="source">{card.source}</p>
      {card.narrative.map((line) => (
        <p key={line} className="narrative">
          {line}
        </p>
      ))}
      {card.recommended && <p>{card.recommended}</p>}
      <p>{card.action}</p>
      {card.ifUnchanged && <p>{card.ifUnchanged}</p>}
      <div className="fixes">
        {card.fixes.map((f) => (
          <button key={f.fix.id} type="button" title={f.hover} onClick={() => decide({ type: 'apply_fix', issue, fix: f.fix })}>
            {f.fix.label}
          </button>
        ))}
        {card.reviewRows && (
          <button type="button" onClick={() => openIssue(issue.id)}>
            Review rows
          </button>
        )}
        {card.ignoreAll && (
          <button type="button" onClick={() => decide({ type: 'ignore_issue', issue })}>
            Ignore all
          </button>
        )}
      </div>
    </article>
  );
}

function HeldRows({ rows, reason, decide }: { rows: readonly GateRow[]; reason: string; decide: (a: ReviewAction) => void }) {
  const text = heldRowsText(rows, reason);
  const [term, setTerm] = useState('');
  const years = validLeaseTerm(term);
  const ids = rows.map((r) => r.id);
  return (
    <div className="reason-group" role="group" aria-label={text.heading}>
      <p>
        <strong>{text.heading}</strong>
      </p>
      <p>{text.reason}</p>
      {text.fold ? (
        <details>
          <summary>{text.fold}</summary>
          <ul>
            {text.lines.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
        </details>
      ) : null}
      {text.leaseTerm && (
        <span>
          <input aria-label={`Lease term in years for ${text.heading}`} value={term} onChange={(e) => setTerm(e.target.value)} />
          <button type="button" disabled={years === undefined} onClick={() => years !== undefined && decide({ type: 'set_lease_term', rowIds: ids, years })}>
            Apply lease term
          </button>
        </span>
      )}
      {text.markReviewed && (
        <button type="button" onClick={() => decide({ type: 'mark_rows_reviewed', rowIds: ids })}>
          Mark reviewed
        </button>
      )}
    </div>
  );
}
