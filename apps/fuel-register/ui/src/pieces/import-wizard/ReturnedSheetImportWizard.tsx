// The four-step dialog through which a returned weekly sheet enters the
// capture screen: read the returned files locally and resolve them to their
// sheet, check the rows and each recognised field, reconcile to the paper
// total and accept with a named reviewer. Every asynchronous step re-checks
// the company, the sheet and the document it began from before it writes.

import { useEffect, useMemo, useRef, useState } from 'react';
import type { CaptureRow } from '../../rules/capture/captureRows';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import type { DieselDocument } from '../../document/claimDocument';
import { ModalLayer } from '../help/ModalLayer';
import { activeRunOf, type ImportPlan } from '../../rules/review/applyImport';
import { acceptConfidentReadings, acknowledgementStatement, confirmField, correctField, draftFingerprint, PAPER_TOTAL_TEXT, PAPER_TOTAL_UNREADABLE, paperTotalCheck } from '../../rules/review/fieldReview';
import { importRunsOf, isPending, pendingCount, type CloseField, type ImportRun, type ReviewValue } from '../../rules/review/importRun';
import { reviewStateText, suggestionText } from '../../rules/review/reviewWords';
import { nullRecognizer } from '../../services/recognition/client';
import type { WeeklySheet } from '../../rules/sheets/weeklySheet';
import { readReturnedSheetPdf, readReturnedSheetPhoto, storeReturnedSheetPdf, storeReturnedSheetPhoto, type EvidenceCommandCaller } from '../../services/intake/files';
import { checkPageSet, type SheetIdentityOfSet } from '../../rules/intake/pages';
import { acceptFlagged, acceptLine, acceptReadings, flaggedReadings, savePaperTotal, withRun } from '../../services/intake/wizard/acceptSteps';
import { chooseReturnedFiles, cropSourceOf, matchSheet, prepareReviewDraft, whatWasRead, readReturnedFiles, routeCollectedPages, type CollectedPage, type LiveState, type OperationContext, type PageReading, type ReadingServices, type Routing } from '../../services/intake/wizard/importSession';
import { WIZARD_STEPS } from '../../services/intake/wizard/importSummary';
import { pageReadingServices, recognisePageImage } from '../../services/intake/wizard/pageReading';
import { flaggedRowsLine, rowFlags, type FlaggedCell } from '../../services/intake/wizard/rowFlags';
import { alternativesOf, closeCorrection, failureMessage, wholeReadingFailure, closePlaceholder, progressText, reviewableFields, type ReviewableField } from '../../services/intake/wizard/wizardTexts';
import { RowDateCell } from './RowDateCell';
import { litresText } from '../../rules/ledger/units';
import './importWizard.css';

/** What the wizard reaches of the desktop program: its commands and the open dialog. */
export interface ImportEnvironment {
  call: EvidenceCommandCaller;
  /** The chosen paths, an empty list when none was usable, or null when the dialog was cancelled. */
  chooseFiles(title: string): Promise<string[] | null>;
  /** The one PDF chosen to correct a filed scan, in the same form. */
  choosePdf(): Promise<string[] | null>;
}

export interface CreateSheetOffer {
  printedSheetId: string;
  tankId: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  totalPages: number;
}

export interface ReturnedSheetImportWizardProps {
  open: boolean;
  onClose: () => void;
  doc: DieselDocument;
  entityId: string;
  sheet: WeeklySheet;
  rows: readonly CaptureRow[];
  readOnly: boolean;
  isNative: boolean;
  environment: ImportEnvironment | null;
  commitDocIfCurrent: (entityId: string, expected: DieselDocument, next: DieselDocument) => boolean;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  onRowsImported: (rows: CaptureRow[]) => void;
  onNavigateSheet: (sheetId: string, resumePaths: string[] | null) => void;
  onProcessing: (busy: boolean) => void;
  onUpdateRow: (id: string, fields: Partial<CaptureRow>) => void;
  onChangeAsset: (row: CaptureRow, code: string) => void;
  onCreateSheet: (offer: CreateSheetOffer, resumePaths: string[]) => void;
  resumePaths?: string[] | null;
  /** The reading services; the page's own by default. */
  readingServices?: (call: EvidenceCommandCaller) => ReadingServices;
  now?: () => Date;
}

const s = (n: number) => (n === 1 ? '' : 's');
const defaultReviewerOf = (business: DieselDocument['business']): string => {
  const b = business as { reviewerInitials?: unknown; contactName?: unknown } | undefined;
  const initials = typeof b?.reviewerInitials === 'string' ? b.reviewerInitials.trim() : '';
  if (initials !== '') return initials;
  return typeof b?.contactName === 'string' ? b.contactName.trim() : '';
};
const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;
const isPhoto = (path: string) => /\.(jpe?g|png)$/i.test(path);
const shownValue = (v: ReviewValue | undefined) => (v === null || v === undefined ? '' : typeof v === 'boolean' ? (v ? 'Yes' : 'No') : String(v));

interface Pending {
  pages: CollectedPage[];
  readings: Map<number, PageReading>;
  notes: string[];
  recognitionDurationMs: number;
  plan: ImportPlan;
  sheetId: string;
  summary: string;
  statusLine: string;
}

interface Crop {
  aligned: string;
  isolated: string;
}

/** The dialog, keyed by the capture screen on company, sheet and default reviewer so that a change clears it. */
export function ReturnedSheetImportWizard(props: ReturnedSheetImportWizardProps) {
  const defaultReviewer = defaultReviewerOf(props.doc.business);
  return <WizardBody key={`${props.entityId}\u0000${props.sheet.id}\u0000${defaultReviewer}`} {...props} defaultReviewer={defaultReviewer} />;
}

function WizardBody(props: ReturnedSheetImportWizardProps & { defaultReviewer: string }) {
  const { doc, sheet, rows, readOnly, environment, now = () => new Date() } = props;
  const run = activeRunOf(importRunsOf(doc), sheet.id);
  const [step, setStep] = useState<1 | 2 | 3 | 4>(run ? 2 : 1);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [hint, setHint] = useState<string | null>(null);
  const [collected, setCollected] = useState<CollectedPage[]>([]);
  const [readings, setReadings] = useState<Map<number, PageReading>>(new Map());
  const [notes, setNotes] = useState<string[]>([]);
  const [duration, setDuration] = useState(0);
  const [routing, setRouting] = useState<Routing | null>(null);
  const [elsewhere, setElsewhere] = useState<{ sheetId: string; notice: string; paths: string[] } | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const [tick, setTick] = useState<string | null>(null);
  const [reviewer, setReviewer] = useState(props.defaultReviewer);
  const [lineByLine, setLineByLine] = useState(false);
  const [current, setCurrent] = useState(0);
  const [bulkOpen, setBulkOpen] = useState(false);
  const [ackTick, setAckTick] = useState(false);
  const [flagTick, setFlagTick] = useState(false);
  const [paperEntry, setPaperEntry] = useState('');
  const [correction, setCorrection] = useState('');
  const [crops, setCrops] = useState<Map<string, Crop>>(new Map());
  // A row date the grid refused holds the step on: the row keeps the date it had.
  const dateRefusals = useDateRefusals();

  // The live state the asynchronous steps check: raised on every change of company or sheet and at teardown.
  const generation = useRef(0);
  const live = useRef({ doc, entityId: props.entityId, sheet });
  live.current = { doc, entityId: props.entityId, sheet };
  const abort = useRef<AbortController | null>(null);
  useEffect(
    () => () => {
      generation.current += 1;
      abort.current?.abort();
    },
    [],
  );
  const context = (): OperationContext => ({
    companyId: live.current.entityId,
    sheetId: live.current.sheet.id,
    printedSheetId: live.current.sheet.identity.sheetId,
    formVersion: live.current.sheet.identity.formVersion,
    tankId: live.current.sheet.tankEntityId,
    generation: generation.current,
  });
  const liveState: LiveState = { context, doc: () => live.current.doc };

  const fingerprint = draftFingerprint(rows, run, sheet.closeBlock);
  const ticked = tick !== null && tick === fingerprint;
  const flags = useMemo(() => rowFlags(doc, run, rows), [doc, run, rows]);
  const fields = useMemo(() => (run ? reviewableFields(run) : []), [run]);
  const needing = fields.filter((f) => isPending(f.review));
  const stepping = needing.length > 0 ? needing : fields;
  const field: ReviewableField | undefined = stepping[Math.min(current, stepping.length - 1)];

  const working = async (task: () => Promise<void>) => {
    setBusy(true);
    props.onProcessing(true);
    try {
      await task();
    } finally {
      setBusy(false);
      props.onProcessing(false);
    }
  };

  const services = () => (props.readingServices ?? pageReadingServices)(environment!.call);

  const read = (paths: string[]) =>
    working(async () => {
      setHint(null);
      setElsewhere(null);
      const controller = new AbortController();
      abort.current = controller;
      const outcome = await readReturnedFiles(
        { paths, collected, readings, notes, signal: controller.signal, onStatus: setStatus, onProgress: (e) => setStatus(progressText(e)) },
        liveState,
        services(),
      );
      abort.current = null;
      if (outcome.kind !== 'read') {
        setStatus(outcome.message);
        setHint(outcome.kind === 'stopped' ? (outcome.hint ?? null) : null);
        return;
      }
      setCollected(outcome.pages);
      setReadings(outcome.readings);
      setNotes(outcome.notes);
      setDuration((d) => d + outcome.recognitionDurationMs);
      const route = routeCollectedPages(live.current.doc, outcome.pages, sheet.id);
      setRouting(route);
      if (route.kind === 'open_other') {
        setStatus(route.message);
        props.onNavigateSheet(route.sheetId, [...new Set(outcome.pages.map((p) => p.sourcePath))]);
        return;
      }
      if (route.kind !== 'complete') {
        setStatus(route.message);
        return;
      }
      let pageSet: SheetIdentityOfSet;
      try {
        pageSet = checkPageSet(outcome.pages.map((p) => p.decodedIdentity));
      } catch (error) {
        setStatus(wholeReadingFailure(error).message);
        setHint(wholeReadingFailure(error).hint);
        return;
      }
      const match = matchSheet(live.current.doc, pageSet, sheet.id);
      if (match.kind === 'refused') {
        setStatus(match.message);
        return;
      }
      if (match.kind === 'other_sheet') {
        setStatus(match.status);
        setElsewhere({ sheetId: match.sheetId, notice: match.notice, paths: [...new Set(outcome.pages.map((p) => p.sourcePath))] });
        return;
      }
      const read = whatWasRead(live.current.doc, sheet.id, outcome);
      setPending({
        pages: outcome.pages,
        readings: outcome.readings,
        notes: outcome.notes,
        recognitionDurationMs: duration + outcome.recognitionDurationMs,
        plan: read.plan,
        sheetId: sheet.id,
        summary: read.summary.join('\n'),
        statusLine: read.statusLine,
      });
      setStatus(read.duplicate);
    });

  // Resuming after the capture screen routed the import to this sheet.
  const resumed = useRef(false);
  useEffect(() => {
    if (resumed.current || !props.resumePaths || props.resumePaths.length === 0 || !environment) return;
    resumed.current = true;
    void read(props.resumePaths);
  });

  const choose = async () => {
    if (!environment) return;
    const chosen = await chooseReturnedFiles(environment.chooseFiles, collected.length > 0);
    if (chosen.kind === 'stopped') {
      setStatus(chosen.message);
      setHint(chosen.hint);
      return;
    }
    await read(chosen.paths);
  };

  const startOver = () => {
    setCollected([]);
    setReadings(new Map());
    setNotes([]);
    setDuration(0);
    setRouting(null);
    setElsewhere(null);
    setPending(null);
    setTick(null);
    setStatus(null);
    setHint(null);
  };

  const cancel = () => {
    if (abort.current) {
      setStatus('Cancelling local recognition… The current draft and evidence remain unchanged.');
      abort.current.abort();
      return;
    }
    props.onClose();
  };

  const prepare = () =>
    working(async () => {
      if (!pending || !environment) return;
      if (pending.sheetId !== live.current.sheet.id) {
        setStatus('Import stopped because the active company or weekly sheet changed. Select the PDF again.');
        return;
      }
      setStatus('Preparing the reviewable draft…');
      const call = environment.call;
      const result = await prepareReviewDraft(
        { pages: pending.pages, readings: pending.readings, notes: pending.notes, recognitionDurationMs: pending.recognitionDurationMs, replacementConfirmed: ticked },
        liveState,
        {
          store: (path, sha256, entityId) => {
            setStatus('Creating the append-only managed evidence copy…');
            return (isPhoto(path) ? storeReturnedSheetPhoto : storeReturnedSheetPdf)({ sourcePath: path, entityId, expectedSha256: sha256 }, call);
          },
          commitDocIfCurrent: props.commitDocIfCurrent,
          now,
        },
      );
      setStatus(result.message);
      if (!result.ok) return;
      props.onRowsImported((result.doc.captureRows as unknown as CaptureRow[]).filter((r) => r.sheetId === sheet.id));
      setPending(null);
      setCollected([]);
      setRouting(null);
      setStep(2);
    });

  // ---- Review ----
  const writeRun = (next: ImportRun) => props.updateDoc((latest) => withRun(latest, next));
  const at = () => now().toISOString();

  const confirm = () => {
    if (!run || !field) return;
    if (reviewer.trim() === '') return setStatus('Enter the reviewer name or initials before confirming a field.');
    const result = confirmField(run, field.target, reviewer, at());
    if (!result.ok) return setStatus(result.message);
    if (!result.changed) return setStatus(`${field.label} was already reviewed.`);
    writeRun(result.run);
    setStatus(`${field.label} confirmed. This did not validate or post the sheet.`);
  };

  const correct = (value: ReviewValue, alternative: boolean) => {
    if (!run || !field) return;
    if (reviewer.trim() === '') return setStatus('Enter the reviewer name or initials before saving a correction.');
    const result = correctField(run, field.target, reviewer, at(), value);
    if (!result.ok) return setStatus(result.message);
    if (result.changed) writeRun(result.run);
    setStatus(
      alternative
        ? `${field.label} set to ${shownValue(value)} as a human correction. It remains evidence-only and did not change the tank ledger.`
        : `${field.label} saved as a human correction. It remains evidence-only and did not change the tank ledger.`,
    );
  };

  const bulkScope = run ? acceptConfidentReadings(run, 'scope', at()).confirmed : 0;
  const confirmScope = () => {
    if (!run) return;
    if (reviewer.trim() === '') return setStatus('Enter the reviewer name or initials before confirming fields.');
    const result = acceptConfidentReadings(run, reviewer, at());
    if (result.confirmed > 0) writeRun(result.run);
    setBulkOpen(false);
    setStatus(`Confirmed ${result.confirmed} warning-free high-confidence suggestion${s(result.confirmed)}. Safety-sensitive and uncertain fields remain for individual review; nothing was posted.`);
  };

  const inspectCrop = () =>
    working(async () => {
      if (!run || !field || !environment) return;
      const page = field.review.source.pageNumber;
      const source = cropSourceOf(doc.evidence, run, page);
      const record = source?.record;
      if (!source || !record?.localPath) return setStatus('The managed source PDF is unavailable, so this crop cannot be reconstructed.');
      setStatus(`Reconstructing the source crop for ${field.label}…`);
      const controller = new AbortController();
      abort.current = controller;
      try {
        const photo = record.kind === 'weekly_sheet_photo' || isPhoto(record.localPath);
        const bytes = await (photo ? readReturnedSheetPhoto : readReturnedSheetPdf)(record.localPath, environment.call);
        const reading = services() as ReadingServices & { rendered?: Map<string, { image: import('../../services/intake/raster').Raster; qrAnchor: never; filePageNumber: number }> };
        const result = photo
          ? await reading.inspectPhoto(bytes, { signal: controller.signal }, nullRecognizer)
          : await reading.inspectPdf(bytes, { signal: controller.signal });
        const found = result.pages.find((p) => p.decodedIdentity.pageNumber === page);
        if (result.sha256 !== source.expectedSha256 || !found || found.decodedIdentity.sheetId !== run.printedSheetId) {
          return setStatus('The managed PDF no longer matches this import run, so the crop was not shown.');
        }
        const kept = reading.rendered?.get(`${result.sha256}:${found.filePageNumber}`);
        if (!kept) return setStatus('No added-ink crop could be reconstructed for this field. Open the managed PDF for manual comparison.');
        const collectedPage: CollectedPage = { ...found, sourcePath: record.localPath, originalFilename: fileName(record.localPath), sha256: result.sha256, sizeBytes: result.sizeBytes };
        const recognised = await recognisePageImage(kept.image, collectedPage, kept.qrAnchor, sheet, doc, nullRecognizer, controller.signal, [
          { ...(field.review.source.rowNumber !== undefined ? { rowNumber: field.review.source.rowNumber } : {}), region: field.review.source.region },
        ]);
        const preview = recognised.previews[0];
        if (!preview) return setStatus('No added-ink crop could be reconstructed for this field. Open the managed PDF for manual comparison.');
        setCrops((m) => new Map(m).set(field.key, { aligned: preview.originalDataUrl, isolated: preview.processedDataUrl }));
        setStatus(`Source crop ready for ${field.label}.`);
      } catch (error) {
        if (controller.signal.aborted) return setStatus('Crop reconstruction cancelled.');
        const message = failureMessage(error);
        setStatus(message ? `Could not reconstruct this crop: ${message}` : 'Could not reconstruct this crop from the managed PDF.');
      } finally {
        abort.current = null;
      }
    });

  // ---- Reconcile and accept ----
  const check = paperTotalCheck(run, rows);
  const paperRead = run?.close?.fields.paperIssuedLitres;
  const savePaper = () => {
    if (!run) return;
    const result = savePaperTotal(run, reviewer, paperEntry, at());
    setStatus(result.message);
    if (result.ok) writeRun(result.run);
  };
  const accept = () => {
    if (!run) return;
    const result = acceptReadings(run, rows, sheet.closeBlock ?? null, reviewer, ackTick, at());
    setStatus(result.message);
    if (result.ok) writeRun(result.run);
  };
  const flaggedCount = run ? flaggedReadings(run) : 0;
  const acceptAllFlagged = () => {
    if (!run) return;
    const result = acceptFlagged(run, reviewer, flagTick, at());
    setStatus(result.message);
    if (result.ok) writeRun(result.run);
  };

  if (!props.open) return null;
  const cellDisabled = (row: CaptureRow) => readOnly || row.voided || busy;
  const flagOf = (row: CaptureRow, cell: FlaggedCell) => {
    const text = flags.get(row.id)?.[cell];
    return text ? <span className="import-row-flag">{text}</span> : null;
  };
  const voidedNeedingReplacement = rows.filter((r) => r.voided && !rows.some((o) => o.replacesRowId === r.id));
  const replacementCandidates = rows.filter((r) => !r.voided && !r.replacesRowId && (r.assetCode.trim() !== '' || r.litres > 0));
  const chooseLabel = busy ? 'Reading locally…' : routing?.kind === 'waiting' ? 'Add another page' : run || pending ? 'Choose different PDFs' : 'Choose returned PDFs';
  const crop = field ? crops.get(field.key) : undefined;
  const alternatives = field ? alternativesOf(field.review) : [];
  const readingUnavailable = pending?.notes.find((n) => n.includes('Local handwriting reading is unavailable'));

  return (
    <ModalLayer onClose={props.onClose} label="Weekly sheet import" className="import-wizard">
      <div className="help-dialog-header">
        <h2 className="help-dialog-title">Weekly sheet import</h2>
        <button type="button" onClick={props.onClose}>
          Close
        </button>
      </div>
      <ol className="import-steps">
        {WIZARD_STEPS.map((label, i) => (
          <li key={label} aria-current={step === i + 1 ? 'step' : undefined}>{`${i + 1} ${label}`}</li>
        ))}
      </ol>
      {status && (
        <p className="import-status" role="status">
          {status}
        </p>
      )}
      {hint && <p className="import-hint">{hint}</p>}

      {step === 1 && (
        <section aria-label="Choose the sheet">
          <p>
            Choose the returned pages. A scanner that saves each page as its own PDF is fine — pick them all at once, or add them one by one. A phone photo of a page (JPEG or PNG) works the same way; use the phone's document-scan mode and keep the whole sheet in the frame. Pages do not need to be in order, and the scanner does not need to be set to A4 landscape. The app reads which sheet they are and turns each page the right way up. Nothing validates or posts by itself.
          </p>
          <button type="button" disabled={busy || !props.isNative || !environment} onClick={() => void choose()}>
            {chooseLabel}
          </button>
          <button type="button" disabled={busy} onClick={startOver}>
            Start over
          </button>
          <button type="button" onClick={cancel}>
            Cancel
          </button>
          {routing?.kind === 'not_open' && (
            <button type="button" onClick={() => props.onNavigateSheet(routing.sheetId, null)}>
              View the sheet
            </button>
          )}
          {elsewhere && (
            <div className="import-offer">
              <p>{elsewhere.notice}</p>
              <button type="button" disabled={busy} onClick={() => props.onNavigateSheet(elsewhere.sheetId, elsewhere.paths)}>
                Open matching sheet
              </button>
            </div>
          )}
          {routing?.kind === 'create_offer' && (
            <div className="import-offer">
              <p>{routing.offer}</p>
              <button
                type="button"
                disabled={busy}
                onClick={() =>
                  props.onCreateSheet(
                    { printedSheetId: routing.printedSheetId, tankId: routing.tankId, businessCode: routing.businessCode, tankCode: routing.tankCode, isoWeek: routing.isoWeek, totalPages: routing.totalPages },
                    [...new Set(collected.map((p) => p.sourcePath))],
                  )
                }
              >
                Create the sheet and import
              </button>
              <button type="button" onClick={() => setRouting(null)}>
                Cancel
              </button>
            </div>
          )}
          {pending && (
            <div className="import-pending">
              <p>{pending.statusLine}</p>
              <h3>What was read</h3>
              {pending.summary.split('\n').map((line) => (
                <p key={line}>{line}</p>
              ))}
              {readingUnavailable ? (
                <p>{readingUnavailable}</p>
              ) : (
                pending.notes.length > 0 && (
                  <details>
                    <summary>{`${pending.notes.length} reading note${s(pending.notes.length)}`}</summary>
                    <ul>
                      {pending.notes.map((n) => (
                        <li key={n}>{n}</li>
                      ))}
                    </ul>
                  </details>
                )
              )}
              {pending.plan.kind === 'duplicate' && <p>This exact PDF is already imported. Nothing will be duplicated.</p>}
              {pending.plan.kind === 'confirmation_required' && (
                <label>
                  <input type="checkbox" checked={ticked} onChange={(e) => setTick(e.target.checked ? fingerprint : null)} />
                  {`Replace the current unposted draft after preserving the prior evidence and import history.${
                    pending.plan.reasons.includes('meaningful_draft')
                      ? ` ${pending.plan.count} meaningful draft row${s(pending.plan.count)} will be merged conservatively and never erased by unreadable values.`
                      : ''
                  }${pending.plan.reasons.includes('different_pdf') ? ' This is a different PDF from the active import.' : ''}`}
                </label>
              )}
              <button
                type="button"
                disabled={busy || pending.plan.kind === 'duplicate'}
                onClick={() => {
                  if (pending.plan.kind === 'confirmation_required' && !ticked) return setStatus('Confirm the draft replacement before continuing.');
                  void prepare();
                }}
              >
                Continue — prepare the review draft
              </button>
            </div>
          )}
        </section>
      )}

      {step === 2 && (
        <section aria-label="Check the rows">
          <h3>Check the rows</h3>
          <p>{`Every cell is editable and writes to the same capture grid. ${flaggedRowsLine(flags.size)}`}</p>
          <table className="import-rows">
            <thead>
              <tr>
                <th>Row</th>
                <th>Date</th>
                <th>Asset</th>
                <th>Litres</th>
                <th>Activity</th>
                <th>Operator</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.id} data-import-row={row.rowNumber}>
                  <td>
                    {row.rowNumber}
                    {row.voided && ' VOID'}
                  </td>
                  <td>
                    <RowDateCell
                      label={`Row ${row.rowNumber} date`}
                      value={row.date}
                      disabled={cellDisabled(row)}
                      onDate={(date) => props.onUpdateRow(row.id, { date })}
                      onProblemChange={dateRefusals.report(`Row ${row.rowNumber} date`)}
                    />
                    {flagOf(row, 'date')}
                  </td>
                  <td>
                    <input aria-label={`Row ${row.rowNumber} asset`} value={row.assetCode} disabled={cellDisabled(row)} onChange={(e) => props.onChangeAsset(row, e.target.value)} />
                    {flagOf(row, 'asset')}
                  </td>
                  <td>
                    <input
                      aria-label={`Row ${row.rowNumber} litres`}
                      inputMode="decimal"
                      defaultValue={row.litres > 0 ? String(row.litres) : ''}
                      disabled={cellDisabled(row)}
                      onBlur={(e) => {
                        const t = e.target.value.trim();
                        const n = t === '' ? 0 : Number(t);
                        if (Number.isFinite(n) && n >= 0 && n !== row.litres) props.onUpdateRow(row.id, { litres: n });
                      }}
                    />
                    {flagOf(row, 'litres')}
                  </td>
                  <td>
                    <input aria-label={`Row ${row.rowNumber} activity`} value={row.activityCode} disabled={cellDisabled(row)} onChange={(e) => props.onUpdateRow(row.id, { activityCode: e.target.value })} />
                    {flagOf(row, 'activity')}
                  </td>
                  <td>
                    <input aria-label={`Row ${row.rowNumber} operator`} value={row.operatorCode} disabled={cellDisabled(row)} onChange={(e) => props.onUpdateRow(row.id, { operatorCode: e.target.value })} />
                    {flagOf(row, 'operator')}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {voidedNeedingReplacement.length > 0 && (
            <div className="import-voids">
              <h4>{voidedNeedingReplacement.length === 1 ? 'A voided row needs its correction named' : 'Voided rows need their corrections named'}</h4>
              <p>
                The sheet says to void the row and re-enter the issue below. Handwriting does not tell us reliably which row that was, and guessing would put a correction in the audit trail that nobody wrote — so please point at it.
              </p>
              {voidedNeedingReplacement.map((v) => (
                <label key={v.id}>
                  {`Row ${String(v.rowNumber).padStart(2, '0')} is voided. Replaced by`}
                  <select value="" disabled={readOnly || busy} onChange={(e) => e.target.value && props.onUpdateRow(e.target.value, { replacesRowId: v.id })}>
                    <option value="">Choose a row…</option>
                    {replacementCandidates.map((c) => (
                      <option key={c.id} value={c.id}>{`Row ${String(c.rowNumber).padStart(2, '0')}`}</option>
                    ))}
                  </select>
                </label>
              ))}
              <p>If the issue was never re-entered, leave this alone — a void does not have to have a replacement.</p>
            </div>
          )}
          {run && (
            <div className="import-field-review">
              <h4>Handwriting field review</h4>
              <p>{`${pendingCount(run)} accepted suggestion${s(pendingCount(run))} still need field review. Grid edits count as human corrections and make the acknowledgement stale.`}</p>
              <button type="button" onClick={() => setLineByLine((v) => !v)}>
                {lineByLine ? 'Hide line-by-line review' : 'Review line by line'}
              </button>
              {bulkScope > 0 && (
                <button type="button" disabled={busy || readOnly} onClick={() => setBulkOpen(true)}>
                  Review safe bulk scope
                </button>
              )}
              {bulkOpen && (
                <div role="dialog" aria-label="Review safe bulk scope">
                  <p>{`Confirm exactly ${bulkScope} warning-free high-confidence suggestions? Meter, void, replacement, ambiguous rows, and reconciliation-sensitive close fields are excluded.`}</p>
                  <button type="button" onClick={confirmScope}>
                    Confirm this scope
                  </button>
                  <button type="button" onClick={() => setBulkOpen(false)}>
                    Cancel
                  </button>
                </div>
              )}
              {lineByLine && field && (
                <div className="import-field" data-field-key={field.key}>
                  <h5>{field.label}</h5>
                  <p>{`${suggestionText(field.review)} · ${reviewStateText(field.review.reviewState)} · page ${field.review.source.pageNumber}${field.review.source.rowNumber !== undefined ? ` row ${field.review.source.rowNumber}` : ''}`}</p>
                  <p>{`Value: ${shownValue(field.review.acceptedValue)}`}</p>
                  <button type="button" disabled={busy} onClick={() => setCurrent((c) => Math.max(0, c - 1))}>
                    Previous
                  </button>
                  <button type="button" disabled={busy} onClick={() => setCurrent((c) => Math.min(stepping.length - 1, c + 1))}>
                    Next
                  </button>
                  <button type="button" disabled={busy} onClick={() => void inspectCrop()}>
                    Inspect source crop
                  </button>
                  <button
                    type="button"
                    disabled={busy || readOnly || shownValue(field.review.acceptedValue) === '' || field.review.reviewState === 'confirmed' || field.review.reviewState === 'corrected'}
                    onClick={confirm}
                  >
                    Confirm value shown
                  </button>
                  {field.review.rawSuggestion !== '' && field.review.rawSuggestion !== shownValue(field.review.acceptedValue) && <p>{`Read as: ${field.review.rawSuggestion}`}</p>}
                  {alternatives.length > 0 && (
                    <div>
                      <p>Alternatives — click one to use it:</p>
                      {alternatives.map((a) => (
                        <button key={a.value} type="button" disabled={a.shown || busy || readOnly} onClick={() => correct(field.field.endsWith('Litres') || field.field === 'litres' ? Number(a.value) : a.value, true)}>
                          {`${a.value} ${a.percent}%${a.shown ? ' · shown' : ''}`}
                        </button>
                      ))}
                    </div>
                  )}
                  {(field.review.validationWarnings ?? []).map((w) => (
                    <p key={w} className="import-warning">
                      {w}
                    </p>
                  ))}
                  {field.target.kind === 'close' && (
                    <label>
                      Human-corrected close-page value
                      <input placeholder={closePlaceholder(field.target.field)} value={correction} onChange={(e) => setCorrection(e.target.value)} />
                      <button
                        type="button"
                        disabled={busy || readOnly}
                        onClick={() => {
                          const parsed = closeCorrection(field.field as CloseField, correction);
                          if (!parsed.ok) return setStatus(parsed.message);
                          correct(parsed.value, false);
                        }}
                      >
                        Save correction
                      </button>
                    </label>
                  )}
                  {crop && (
                    <figure className="import-crop">
                      <img src={crop.aligned} alt="Aligned source" />
                      <img src={crop.isolated} alt="Isolated handwriting" />
                    </figure>
                  )}
                </div>
              )}
            </div>
          )}
          <button type="button" onClick={() => setStep(1)}>
            Back
          </button>
          <button type="button" disabled={!run || dateRefusals.hold !== null} onClick={() => setStep(3)}>
            Continue — reconcile to the paper
          </button>
          {dateRefusals.hold !== null && (
            <p className="import-row-problem" role="alert">
              {dateRefusals.hold}
            </p>
          )}
        </section>
      )}

      {step === 3 && run && (
        <section aria-label="Reconcile to the paper">
          <h3>Reconcile to the paper</h3>
          <p>Compare the handwritten close-block total to the captured rows before accepting. This comparison is evidence-only and never changes the ledger or tank reconciliation.</p>
          <dl className="import-figures">
            <dt>Paper sheet total</dt>
            <dd>{check.kind === 'unavailable' ? 'Not available' : litresText(check.paperLitres * 1000, 3)}</dd>
            <dd>Total litres issued from the paper close block. The office preparer must complete and check this separate control before bulk acceptance.</dd>
            <dt>Captured total</dt>
            <dd>{litresText(check.capturedLitres * 1000, 3)}</dd>
            <dd>Active draft rows for this sheet</dd>
            <dt>Difference</dt>
            <dd>{check.kind === 'match' ? '0 L' : check.kind === 'mismatch' ? litresText(check.differenceLitres * 1000, 3) : '—'}</dd>
          </dl>
          <p>{PAPER_TOTAL_TEXT[check.kind]}</p>
          {check.kind === 'unavailable' && (
            <p>The paper “total litres issued” could not be read. Enter it exactly as written in the sheet’s close block — it is recorded as a human entry and stays evidence-only.</p>
          )}
          {check.kind === 'mismatch' && paperRead?.reviewState !== 'corrected' && (
            <p>{`The paper “total litres issued” was read as ${check.paperLitres} L, which does not match the ${check.capturedLitres} L captured here. Check the sheet’s close block and enter what it actually says — it is recorded as a human entry and stays evidence-only.`}</p>
          )}
          <label>
            Reviewer name or initials
            <input value={reviewer} onChange={(e) => setReviewer(e.target.value)} />
          </label>
          <label>
            Paper total litres issued
            <input inputMode="decimal" value={paperEntry} onChange={(e) => setPaperEntry(e.target.value)} />
          </label>
          <button type="button" disabled={busy || readOnly} onClick={savePaper}>
            Save from close block
          </button>
          <h4>Close-page values read from the sheet</h4>
          <ul>
            {fields
              .filter((f) => f.target.kind === 'close' && shownValue(f.review.acceptedValue) !== '')
              .map((f) => (
                <li key={f.key}>{`${f.label}: ${shownValue(f.review.acceptedValue)}`}</li>
              ))}
          </ul>
          <button type="button" onClick={() => setStep(2)}>
            Back
          </button>
          <button type="button" onClick={() => setStep(4)}>
            Continue — accept
          </button>
        </section>
      )}

      {step === 4 && run && (
        <section aria-label="Accept">
          <h3>Accept</h3>
          <p>
            {acceptLine(run, rows)}
            {flags.size > 0 && ` ${flags.size} row${flags.size === 1 ? ' is' : 's are'} flagged.`}
          </p>
          {run.acknowledgement ? (
            <>
              <p>{`Accepted by ${run.acknowledgement.reviewer}. The draft may proceed to the normal Validate → Post gate; nothing was posted.`}</p>
              <button type="button" onClick={props.onClose}>
                Done — back to the sheet
              </button>
            </>
          ) : (
            <>
              {check.kind === 'unavailable' && (
                <>
                  <p>{PAPER_TOTAL_UNREADABLE}</p>
                  <button type="button" onClick={() => setStep(3)}>
                    Go to Reconcile
                  </button>
                </>
              )}
              <label>
                <input type="checkbox" checked={ackTick} onChange={(e) => setAckTick(e.target.checked)} />
                {acknowledgementStatement(run)}
              </label>
              <label>
                Reviewer name or initials
                <input value={reviewer} onChange={(e) => setReviewer(e.target.value)} />
              </label>
              <button type="button" disabled={busy || readOnly} onClick={accept}>
                Accept the confident readings
              </button>
              <button
                type="button"
                onClick={() => {
                  setLineByLine(true);
                  setStep(2);
                }}
              >
                Review flagged rows / go line by line
              </button>
              {flaggedCount > 0 && (
                <div className="import-flagged">
                  <p>Already checked them on the paper?</p>
                  <p>
                    {`${flaggedCount === 1 ? 'One reading is flagged.' : `${flaggedCount} readings across row details and the close page are flagged.`} You can accept them together instead of one at a time. Cells the reader left blank are not included — those have no value to accept and still need typing.`}
                  </p>
                  <label>
                    <input type="checkbox" checked={flagTick} onChange={(e) => setFlagTick(e.target.checked)} />
                    I checked every flagged cell against the signed paper sheet.
                  </label>
                  <button type="button" disabled={busy || readOnly} onClick={acceptAllFlagged}>
                    {flaggedCount === 1 ? 'Accept the flagged reading' : `Accept all ${flaggedCount} flagged readings`}
                  </button>
                </div>
              )}
            </>
          )}
        </section>
      )}
    </ModalLayer>
  );
}
