// The plain import page: a filled template, a CSV export or a cleaned
// workbook is read by the native readers, staged and checked with progress,
// fixed, excluded or accepted row by row, and committed into the open
// register in one save. Nothing reaches the register before the commit.

import { useEffect, useMemo, useRef, useState, type DragEvent, type ReactNode } from 'react';
import { LeaseholdAttestationDialog } from '../inputs';
import type { SaveTarget } from '../exports/saveTarget';
import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { failureText, type LedgerCall } from '../ledgerCall';
import { droppedFileBytes } from './droppedFile';
import { classDisplayOrder, defaultTaxPeriod, defaultTreatmentForClass, section12cLabel, taxOptionsForClass, taxTreatmentLabels } from '../model/assetClasses';
import { cutLongText, lengthyTextNotice, readDateOrNothing, residualAdvice, usefulLifeAdvice } from './values';
import { registerFyEndMonth } from '../model';
import { formatAmount } from '../model/money';
import { useReportingYear } from '../settings/ReportingYearProvider';
import { useAssetActions, useAssetState } from '../store/providers';
import { commitImport, commitPlan, needsLeaseholdAttestation, type CommitResult } from './commit';
import { useImportActions, useImportState } from './importState';
import {
  importIssueGroups,
  isImportableFileName,
  possibleBalanceColumns,
  readImportCsvInPieces,
  readImportWorkbookInBatches,
  unreadableWorkbook,
  unsupportedFileMessage,
  type ImportIssueGroup,
  type ImportProgress,
  type ImportReadResult,
  type WorkbookBatches,
} from './reading';
import type { CsvOutline, WorkbookOutline } from '../records';
import { takeOnFirstDayWarning, type ParsedAsset, type StagedImportRow, type ValidationContext } from './rows';
import { saveAccountingTemplate, saveCompleteTemplate, saveTaxTemplate, taxTemplateHasWork } from './templates';
import { rowPageSize, useRowPager } from '../components/rowPager';
import { RowPagerBar } from '../components/RowPagerBar';

const grouped = (n: number) => new Intl.NumberFormat('en-ZA', { useGrouping: true, maximumFractionDigits: 0 }).format(n);
const plural = (n: number, word: string, many = `${word}s`) => `${n} ${n === 1 ? word : many}`;

interface Props {
  call: LedgerCall;
  saveTarget: SaveTarget;
  onOpenSmartImport: () => void;
  onReturnToRegister: () => void;
}

type Reading = { name: string; progress: ImportProgress | null } | null;

/**
 * About how many cells of a file the page asks for at a time: the program
 * holds the file open and answers its sheets in order, a large sheet in
 * pieces of whole rows; the page asks for the next piece as soon as one has
 * come, so the program reads it while the page stages the one it has.
 */
const pieceCells = 100_000;

async function readFile(
  call: LedgerCall,
  name: string,
  bytes: Uint8Array,
  readWorkbook: (workbook: WorkbookBatches) => Promise<ImportReadResult | undefined>,
  readCsv: (csv: WorkbookBatches & { refusal: CsvOutline['refusal'] }) => Promise<ImportReadResult | undefined>,
) {
  const piecesOf = (reading: number) => async () => (await call('read_import_workbook_sheets', { reading, cells: pieceCells })).sheets;
  // A reading abandoned before its last sheet is let go; one read to its end already was.
  const close = (reading: number) => void call('close_import_workbook', { reading }).catch(() => undefined);
  if (!/\.xlsx$/i.test(name)) {
    const opened = await call('open_import_csv', bytesArguments('bytes', bytes));
    try {
      return await readCsv({ outline: opened.sheets, refusal: opened.refusal, next: piecesOf(opened.reading) });
    } finally {
      close(opened.reading);
    }
  }
  let opened: WorkbookOutline;
  try {
    opened = await call('open_import_workbook', bytesArguments('bytes', bytes));
  } catch (failure) {
    return unreadableWorkbook(failureText(failure));
  }
  try {
    return await readWorkbook({ outline: opened.sheets, next: piecesOf(opened.reading) });
  } catch (failure) {
    return unreadableWorkbook(failureText(failure));
  } finally {
    close(opened.reading);
  }
}

export default function ImportScreen({ call, saveTarget, onOpenSmartImport, onReturnToRegister }: Props) {
  const { register, isSaving } = useAssetState();
  const assetActions = useAssetActions();
  const { currentFyYear } = useReportingYear();
  const state = useImportState();
  const actions = useImportActions();
  const [reading, setReading] = useState<Reading>(null);
  const [result, setResult] = useState<CommitResult | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [attesting, setAttesting] = useState(false);
  const [saving, setSaving] = useState(false);
  const [commitError, setCommitError] = useState<string | null>(null);
  const [editing, setEditing] = useState<StagedImportRow | null>(null);
  const abort = useRef<AbortController | null>(null);
  const assets = useMemo(() => register?.assets ?? [], [register]);

  // Leaving the page abandons a read in progress.
  useEffect(() => () => abort.current?.abort(), []);

  const context = (): ValidationContext | undefined => {
    if (!register || register.fyEndMonth === null || register.fyEndMonth === undefined) return undefined;
    return {
      fyEndMonth: registerFyEndMonth(register),
      currentReportingYear: currentFyYear ?? new Date().getFullYear(),
      depreciationMethod: register.registerSettings.defaultDepreciationMethod,
    };
  };

  const chooseFile = async (name: string, bytes: () => Promise<Uint8Array>) => {
    setResult(null);
    setConfirming(false);
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    const ctx = context();
    if (!isImportableFileName(name)) {
      actions.setStagingRows([], name, [], [unsupportedFileMessage(name)], ctx);
      return;
    }
    setReading({ name, progress: null });
    try {
      const options = { signal: controller.signal, onProgress: (progress: ImportProgress) => setReading({ name, progress }) };
      const data = await bytes();
      const read = await readFile(
        call,
        name,
        data,
        (workbook) => readImportWorkbookInBatches(workbook, assets, ctx, state.importMode, options),
        (csvFile) => readImportCsvInPieces(csvFile, assets, ctx, state.importMode, options),
      );
      if (controller.signal.aborted || read === undefined) return;
      actions.setStagingRows(read.rows, name, read.unmappedHeaders, read.parseErrors, ctx, read.customClasses);
    } catch (failure) {
      if (!controller.signal.aborted) actions.setStagingRows([], name, [], [failureText(failure)], ctx);
    } finally {
      if (abort.current === controller) {
        abort.current = null;
        setReading(null);
      }
    }
  };

  const pick = async () => {
    let picked;
    try {
      picked = await call('pick_import_file', { kind: 'assets' });
    } catch (failure) {
      actions.setStagingRows([], '', [], [failureText(failure)], context());
      return;
    }
    if (picked) await chooseFile(picked.name, async () => picked.bytes);
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) void chooseFile(file.name, () => droppedFileBytes(file));
  };

  const rows = state.pendingImports;
  // A staged file may hold 300,000 rows: what is counted of them is counted once, not at every drawing.
  const plan = useMemo(() => commitPlan(rows), [rows]);
  const committable = plan.newRows.length + plan.updateRows.length;
  const reviewCount = useMemo(() => countWhere(rows, (r) => r.status === 'review'), [rows]);
  const validCount = useMemo(() => countWhere(rows, (r) => r.status === 'valid'), [rows]);
  const groups = useMemo(() => importIssueGroups(rows, state.importMode), [rows, state.importMode]);
  const staged = rows.length > 0 || state.parseErrors.length > 0;

  const commit = async (attested: boolean) => {
    if (!attested && needsLeaseholdAttestation(plan.newRows, plan.updateRows, assets)) {
      setAttesting(true);
      return;
    }
    setSaving(true);
    setCommitError(null);
    try {
      const done = await commitImport(plan, assets, assetActions);
      if (done.remaining.length === 0) actions.clear();
      else actions.removeRows([...plan.newRows, ...plan.updateRows].map((r) => r.id));
      setConfirming(false);
      setAttesting(false);
      setResult(done.result);
    } catch (failure) {
      setCommitError(failureText(failure));
    } finally {
      setSaving(false);
    }
  };

  const runAction = (group: ImportIssueGroup, id: string) => {
    if (id === 'enable-legacy-mode') actions.setImportMode('legacy');
    else if (id === 'accept-duplicate-rows') actions.acceptDuplicateRows(group.rowIds);
    else if (id === 'exclude-rows') actions.removeRows(group.rowIds);
    else if (id === 'clear-import') actions.clear();
  };

  return (
    <div className="import-screen">
      <h1>Historical Import</h1>
      <p>
        Import historical assets from a multi-tab Excel workbook or CSV export. Each row is validated in a quarantine zone before touching the main ledger.
        {rows.length > 0 && (
          <button type="button" onClick={() => actions.clear()}>
            Clear &amp; start over
          </button>
        )}
      </p>
      <section className="import-card" aria-label="Smart Import Assistant">
        <h2>Smart Import Assistant</h2>
        <p>Convert an Excel register into a clean Ledvik import template.</p>
        <button type="button" onClick={onOpenSmartImport}>
          Open Smart Import Assistant
        </button>
      </section>

      {result && <ResultPanel result={result} onReturn={onReturnToRegister} onAnother={() => (actions.clear(), setResult(null))} />}

      {reading && (
        <p role="status" className="import-progress">
          {reading.progress === null || reading.progress.total === 0
            ? `Reading ${reading.name}…`
            : `Checking ${grouped(reading.progress.checked)} of ${grouped(reading.progress.total)} rows…`}
        </p>
      )}

      {!staged && !reading && (
        <>
          <div className="import-drop" role="region" aria-label="Upload area" onDragOver={(e) => e.preventDefault()} onDrop={drop}>
            <p>Drop your completed workbook here</p>
            <p>.xlsx (multi-tab), .csv or .txt · each worksheet tab becomes the asset class</p>
            <button type="button" onClick={() => void pick()}>
              Choose a file
            </button>
          </div>
          <TemplatesTable
            onOpenSmartImport={onOpenSmartImport}
            saveTarget={saveTarget}
            assets={assets}
            deferralElectionDate={register?.registerSettings.takeOnTaxDeferralElectedOn ?? null}
          />
        </>
      )}

      {staged && (
        <>
          <div className="import-file-bar">
            <strong>{state.filename}</strong> <span>{`${rows.length} rows parsed`}</span>
            <button type="button" disabled={reading !== null} onClick={() => void pick()}>
              Upload different file
            </button>
          </div>
          <Notices filename={state.filename} parseErrors={state.parseErrors} unmapped={state.unmappedHeaders} />
          <section className="import-summary" aria-label="Staging summary">
            <h2>Staging summary</h2>
            <span>{`${validCount} valid`}</span>
            {reviewCount > 0 && <span>{`${reviewCount} flagged for review`}</span>}
            <span>{plural(plan.errorRows.length, 'error')}</span>
            {plan.updateRows.length > 0 && <span>{plural(plan.updateRows.length, 'update')}</span>}
            <span>{`${rows.length} total rows`}</span>
          </section>
          {groups.length > 0 && (
            <section className="import-issues" aria-label="Issue summary">
              <h2>Issue summary</h2>
              {groups.map((g) => (
                <article key={g.id} className={`issue-card ${g.severity}`} aria-label={g.title}>
                  <h3>{`${g.title} — ${plural(g.count, 'row')}`}</h3>
                  <span className="badge">{g.severity === 'attention' ? 'Attention Required' : 'Review Recommended'}</span>
                  <p>{g.explanation}</p>
                  <p>
                    <strong>Recommended:</strong> {g.recommendedAction}
                  </p>
                  {g.actions.map((a) => (
                    <button key={a.id} type="button" onClick={() => runAction(g, a.id)}>
                      {a.label}
                    </button>
                  ))}
                </article>
              ))}
            </section>
          )}
          <div className="import-actions">
            {plan.errorRows.length > 0 && (
              <button type="button" onClick={() => actions.discardErrors()}>
                {`Discard All ${plan.errorRows.length} Error Row${plan.errorRows.length === 1 ? '' : 's'}`}
              </button>
            )}
            {committable > 0 && !confirming && (
              <button type="button" disabled={saving || isSaving} onClick={() => setConfirming(true)}>
                {'Commit Valid Assets' +
                  (reviewCount > 0 ? ` (+ ${reviewCount} flagged for review)` : '') +
                  (plan.updateRows.length > 0 ? ` (+ ${plan.updateRows.length} Update${plan.updateRows.length === 1 ? '' : 's'})` : '')}
              </button>
            )}
            {committable === 0 && plan.errorRows.length > 0 && <p>Fix or discard all errors before committing.</p>}
          </div>
          {confirming && (
            <ConfirmPanel
              newRows={plan.newRows}
              updateCount={plan.updateRows.length}
              errorCount={plan.errorRows.length}
              reviewCount={reviewCount}
              saving={saving}
              error={commitError}
              onBack={() => setConfirming(false)}
              onConfirm={() => void commit(false)}
            />
          )}
          <StagedTable rows={rows} onOpen={setEditing} onDiscard={(id) => actions.discardRow(id)} />
        </>
      )}
      {editing && (
        <RowEditor
          row={editing}
          register={assets}
          isFarmingEntity={register?.registerSettings.isFarmingEntity ?? false}
          fyEndMonth={state.validationContext?.fyEndMonth}
          onCancel={() => setEditing(null)}
          onDiscard={() => (actions.discardRow(editing.id), setEditing(null))}
          onSave={(row) => (actions.updateRow(row), setEditing(null))}
        />
      )}
      <LeaseholdAttestationDialog open={attesting} saving={saving} onCancel={() => setAttesting(false)} onConfirm={() => void commit(true)} />
    </div>
  );
}

function ResultPanel({ result, onReturn, onAnother }: { result: CommitResult; onReturn: () => void; onAnother: () => void }) {
  const s = (n: number) => (n === 1 ? '' : 's');
  return (
    <section className="import-result" role="status" aria-label="Import result">
      <p>Import complete.</p>
      {result.newCount > 0 && <p>{`${result.newCount} new asset${s(result.newCount)} added to the register.`}</p>}
      {result.taxUpdateCount > 0 && <p>{`${result.taxUpdateCount} existing asset${s(result.taxUpdateCount)} updated with tax data.`}</p>}
      {result.flaggedCount > 0 && (
        <p>{`${result.flaggedCount} asset${result.flaggedCount === 1 ? ' was' : 's were'} imported with unresolved issues and flagged for review. These remain visible in Register Health until resolved.`}</p>
      )}
      {result.remainingErrorCount > 0 && (
        <p>{`${result.remainingErrorCount} row${s(result.remainingErrorCount)} could not be imported and ${result.remainingErrorCount === 1 ? 'remains' : 'remain'} in the staging area below — fix or discard them, or start another import.`}</p>
      )}
      <button type="button" onClick={onReturn}>
        Return to register
      </button>
      <button type="button" onClick={onAnother}>
        Start another import
      </button>
    </section>
  );
}

/**
 * The warnings' heading names the kind of file they came from: a workbook,
 * a CSV or text file, or, for a file refused before it was read (too large,
 * of another kind, or none chosen), the import's own.
 */
export function parseWarningsHeading(filename: string | null): string {
  const name = filename ?? '';
  if (/\.xlsx$/i.test(name)) return 'Excel workbook (.xlsx) warnings:';
  if (/\.(csv|txt)$/i.test(name)) return 'CSV parse warnings:';
  return 'The file could not be imported:';
}

function Notices({ filename, parseErrors, unmapped }: { filename: string | null; parseErrors: string[]; unmapped: string[] }) {
  const balance = possibleBalanceColumns(unmapped);
  return (
    <>
      {parseErrors.length > 0 && (
        <p className="notice warning" role="alert">
          <strong>{parseWarningsHeading(filename)}</strong> {parseErrors.join('; ')}
        </p>
      )}
      {unmapped.length > 0 && (
        <p className="notice">
          <strong>Unrecognised columns (data ignored):</strong> {unmapped.map((h) => `"${h}"`).join(', ')}
        </p>
      )}
      {balance.length > 0 && (
        <p className="notice warning">
          {[
            '⚠',
            balance.map((h) => `"${h}"`).join(', '),
            balance.length === 1 ? 'is possibly a balance or term column' : 'are possibly balance or term columns',
            '— check your mapping. Data in ignored columns does not reach the register, and depreciation would be reconstructed without it.',
          ].join(' ')}
        </p>
      )}
    </>
  );
}

function ConfirmPanel(props: {
  newRows: StagedImportRow[];
  updateCount: number;
  errorCount: number;
  reviewCount: number;
  saving: boolean;
  error: string | null;
  onBack: () => void;
  onConfirm: () => void;
}) {
  const { newRows, updateCount, errorCount, reviewCount, saving } = props;
  const s = (n: number) => (n === 1 ? '' : 's');
  const resolved = newRows.filter((r) => r.userEdited).length;
  const imported = newRows.length - resolved;
  const parts = [imported > 0 ? `${imported} imported` : '', resolved > 0 ? `${resolved} resolved` : ''].filter(Boolean);
  const legacy = reviewCount > 0;
  return (
    <section className="import-confirm" role="region" aria-label="Confirm import">
      <h2>{legacy ? 'Confirm Legacy Take-on Import' : 'Confirm Import'}</h2>
      {legacy && (
        <p>
          You are importing a legacy register with unresolved issues. Ledvik will preserve the imported values, but some depreciation, tax, deferred tax, and PPE note
          calculations may be incomplete or require review. These issues will appear in Register Health.
        </p>
      )}
      <ul>
        {newRows.length > 0 && <li>{`${newRows.length} new asset${s(newRows.length)} will be added${parts.length > 0 ? ` (${parts.join(', ')})` : ''}.`}</li>}
        {reviewCount > 0 && <li>{`${reviewCount} legacy asset${s(reviewCount)} will be imported with unresolved issues and flagged for review in Register Health.`}</li>}
        {updateCount > 0 && <li>{`${updateCount} existing asset${s(updateCount)} will have tax fields merged (no other data is overwritten).`}</li>}
        {errorCount > 0 && (
          <li>
            {`${errorCount} error row${s(errorCount)} will be `}
            <em>skipped</em>
            {' and remain in the staging area.'}
          </li>
        )}
      </ul>
      {props.error && <p role="alert">{props.error}</p>}
      <button type="button" onClick={props.onBack}>
        Go back and fix
      </button>
      <button type="button" disabled={saving} onClick={props.onConfirm}>
        {saving ? 'Saving…' : legacy ? 'Import as legacy register and flag issues' : 'Confirm & Commit to Ledger'}
      </button>
    </section>
  );
}

type Filter = 'all' | 'attention' | 'valid' | 'updates';
const filters: ReadonlyArray<[Filter, string, (r: StagedImportRow) => boolean]> = [
  ['all', 'All rows', () => true],
  ['attention', 'Need attention', (r) => r.status === 'error' || r.status === 'review'],
  ['valid', 'Valid', (r) => r.status === 'valid' && !r.isUpdate],
  ['updates', 'Updates', (r) => r.status === 'tax_update'],
];

const displayDate = (iso: string | undefined) => (iso && /^\d{4}-\d{2}-\d{2}$/.test(iso) ? `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}` : '');

function countWhere(rows: readonly StagedImportRow[], test: (row: StagedImportRow) => boolean): number {
  let n = 0;
  for (let i = 0; i < rows.length; i++) if (test(rows[i]!)) n++;
  return n;
}

function StagedTable({ rows, onOpen, onDiscard }: { rows: StagedImportRow[]; onOpen: (row: StagedImportRow) => void; onDiscard: (id: string) => void }) {
  const [filter, setFilter] = useState<Filter>('all');
  const shown = useMemo(() => rows.filter(filters.find(([f]) => f === filter)![2]), [rows, filter]);
  const counts = useMemo(() => filters.map(([, , test]) => countWhere(rows, test)), [rows]);
  const pager = useRowPager(shown, filter);
  return (
    <section className="staged-rows">
      {rows.length > rowPageSize && (
        <div role="group" aria-label="Row filter">
          {filters.map(([f, label], k) => (
            <button key={f} type="button" aria-pressed={filter === f} onClick={() => setFilter(f)}>
              {`${label} (${counts[k]})`}
            </button>
          ))}
        </div>
      )}
      <table aria-label="Staged rows">
        <thead>
          <tr>
            {['#', 'Status', 'Name', 'Category', 'Date', 'Cost', 'Useful Life', 'Residual', 'Tax Treatment', 'Issues', ''].map((h, i) => (
              <th key={i}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {pager.visible.map((r) => (
            <StagedRow key={r.id} row={r} onOpen={onOpen} onDiscard={onDiscard} />
          ))}
        </tbody>
      </table>
      <RowPagerBar pager={pager} noun="rows" />
    </section>
  );
}

// The row's fields as the row editor names them; any other field is split at its capitals.
const fieldNames: Record<string, string> = {
  name: 'Asset Name',
  code: 'Reference / Code',
  assetClass: 'Asset Category',
  purchaseDate: 'Purchase Date',
  availableForUseDate: 'Available for Use Date',
  takeOnDate: 'Take-on Date',
  cost: 'Purchase Cost',
  residualValue: 'Residual Value',
  usefulLife: 'Useful Life',
  takeOnAccDepreciation: 'Take-on Accumulated Depreciation',
  takeOnCarryingAmount: 'Take-on Carrying Amount',
  takeOnAccTaxAllowances: 'Take-on Accumulated Tax Allowances',
  taxTreatment: 'Tax Treatment',
  taxPeriod: 'S11(e) Write-off Period',
  s12cNewOrUnused: 'Section 12C condition',
  leaseTermYears: 'Lease Term',
  leaseContractNumber: 'Lease Contract Number',
  depreciationCompleteAtTakeOn: 'Depreciation Complete at Take-on',
  numberPlate: 'Registration / Number Plate',
  vin: 'VIN',
  serial: 'Serial / Asset Tag',
  engineNumber: 'Engine Number',
};

export function fieldName(field: string): string {
  const known = fieldNames[field];
  if (known !== undefined) return known;
  const words = field.replace(/([a-z0-9])([A-Z])/g, '$1 $2').toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

const fieldLine = (f: { field: string; message: string }) => `${fieldName(f.field)}: ${f.message}`;

/** A value of the staged-rows table with its field warnings beside it, each after the warning mark. */
function Warned({ row, field, children }: { row: StagedImportRow; field: string; children: ReactNode }) {
  const warnings = row.fieldWarnings.filter((w) => w.field === field);
  return (
    <td>
      {children}
      {warnings.map((w, i) => (
        <span key={i} className="field-warning-mark">
          <span aria-hidden="true">⚠</span> {w.message}
        </span>
      ))}
    </td>
  );
}

const statusBadge = (r: StagedImportRow): [string, string] =>
  r.status === 'error'
    ? ['Error', r.errors.map(fieldLine).join('; ')]
    : r.status === 'review'
      ? ['Review', r.warnings.join('; ')]
      : r.status === 'tax_update'
        ? ['Update', '']
        : ['New', ''];

function StagedRow({ row, onOpen, onDiscard }: { row: StagedImportRow; onOpen: (row: StagedImportRow) => void; onDiscard: (id: string) => void }) {
  const [open, setOpen] = useState(false);
  const p = row.parsed;
  const [badge, tip] = statusBadge(row);
  const fixable = row.status === 'error' || row.status === 'review';
  const warningCount = row.warnings.length + row.fieldWarnings.length;
  return (
    <>
      <tr
        className={`staged ${row.status}`}
        title={fixable ? (row.status === 'error' ? 'Click to fix this row' : 'Click to review this row') : undefined}
        onClick={fixable ? () => onOpen(row) : undefined}
      >
        <td>{row.rowNumber}</td>
        <td>
          <span className={`badge ${row.status}`} title={tip}>
            {badge}
          </span>
        </td>
        <Warned row={row} field="name">
          {p.name ?? <em>missing</em>}
          <small>{row.isUpdate ? ` → merging into ${row.existingCode}` : p.code ? ` ${p.code}` : ''}</small>
        </Warned>
        <Warned row={row} field="assetClass">
          {p.assetClass ?? ''}
        </Warned>
        <Warned row={row} field="purchaseDate">
          {displayDate(p.purchaseDate)}
        </Warned>
        <Warned row={row} field="cost">
          {p.cost === undefined ? '' : formatAmount(p.cost)}
        </Warned>
        <Warned row={row} field="usefulLife">
          {p.usefulLife === undefined ? '' : `${p.usefulLife} yrs`}
        </Warned>
        <Warned row={row} field="residualValue">
          {p.residualValue === undefined ? '' : formatAmount(p.residualValue)}
        </Warned>
        <Warned row={row} field="taxTreatment">
          {p.taxTreatment || 'None'}
        </Warned>
        <td>
          {row.errors.length > 0 || warningCount > 0 ? (
            <button
              type="button"
              onClick={(e) => {
                e.stopPropagation();
                setOpen(!open);
              }}
            >
              {row.errors.length > 0 ? plural(row.errors.length, 'error') : plural(warningCount, 'warning')}
            </button>
          ) : (
            '✓ OK'
          )}
        </td>
        <td className="row-actions">
          {fixable && (
            <button type="button" onClick={(e) => (e.stopPropagation(), onOpen(row))}>
              Edit row
            </button>
          )}
          <button type="button" onClick={(e) => (e.stopPropagation(), onDiscard(row.id))}>
            Discard row
          </button>
        </td>
      </tr>
      {open && (
        <tr className="staged-issues">
          <td colSpan={11}>
            {row.errors.map((e, i) => (
              <div key={`e${i}`}>{fieldLine(e)}</div>
            ))}
            {row.fieldWarnings.map((w, i) => (
              <div key={`f${i}`}>{fieldLine(w)}</div>
            ))}
            {row.warnings.map((w, i) => (
              <div key={`w${i}`}>{`⚠ ${w}`}</div>
            ))}
          </td>
        </tr>
      )}
    </>
  );
}

export type Form = Record<string, string>;

export const formOf = (p: ParsedAsset): Form => ({
  name: p.name ?? '',
  assetClass: p.assetClass ?? '',
  purchaseDate: p.purchaseDate ?? '',
  cost: p.cost === undefined ? '' : String(p.cost),
  residualValue: p.residualValue === undefined ? '' : String(p.residualValue),
  usefulLife: p.usefulLife === undefined ? '' : String(p.usefulLife),
  takeOnDate: p.takeOnDate ?? '',
  takeOnAccDepreciation: p.takeOnAccDepreciation === undefined ? '' : String(p.takeOnAccDepreciation),
  takeOnCarryingAmount: p.takeOnCarryingAmount === undefined ? '' : String(p.takeOnCarryingAmount),
  takeOnAccTaxAllowances: p.takeOnAccTaxAllowances === undefined ? '' : String(p.takeOnAccTaxAllowances),
  taxTreatment: p.taxTreatment ?? '',
  leaseTermYears: p.leaseTermYears === undefined ? '' : String(p.leaseTermYears),
  noAllowanceDeclared: p.noAllowanceDeclared ? 'yes' : '',
  serial: p.serial ?? '',
  numberPlate: p.numberPlate ?? '',
  vin: p.vin ?? '',
  engineNumber: p.engineNumber ?? '',
  availableForUseDate: p.availableForUseDate ?? '',
  wipNotInUse: p.wipNotInUse ? 'yes' : '',
  s12cNewOrUnused: p.s12cNewOrUnused === undefined ? '' : p.s12cNewOrUnused ? 'new' : 'used',
  taxPeriod: p.taxPeriod === undefined ? '' : String(p.taxPeriod),
  taxUnconfirmed: p.taxUnconfirmed ? 'yes' : '',
  isLeased: p.isLeased ? 'yes' : '',
  leaseContractNumber: p.leaseContractNumber ?? '',
});

const identifierFields = ['serial', 'numberPlate', 'vin', 'engineNumber'] as const;
const flag = (text: string | undefined) => text === 'yes';

const decimalOf = (text: string): number | undefined => (text.trim() === '' || !Number.isFinite(Number(text)) ? undefined : Number(text));
const wholeOf = (text: string): number | undefined => {
  const n = decimalOf(text);
  return n !== undefined && Number.isInteger(n) && n > 0 ? n : undefined;
};

/** The form's fields as parsed fields, merged over the row's own. */
export function parsedFromForm(row: StagedImportRow, form: Form, customClasses: readonly string[]): ParsedAsset {
  const next: ParsedAsset = { ...row.parsed };
  const set = <K extends keyof ParsedAsset>(key: K, value: ParsedAsset[K] | undefined) => {
    if (value === undefined || value === '') delete next[key];
    else next[key] = value;
  };
  if (!row.isUpdate) {
    set('name', form.name!.trim());
    set('assetClass', form.assetClass!.trim());
    // A custom class belongs to the class it was read with: another class chosen leaves it behind.
    if (next.assetClass !== row.parsed.assetClass) {
      delete next.customAssetClass;
      if (next.assetClass !== undefined && customClasses.includes(next.assetClass)) next.customAssetClass = next.assetClass;
    }
    set('purchaseDate', form.purchaseDate!.trim());
    set('cost', decimalOf(form.cost!));
    set('residualValue', decimalOf(form.residualValue!));
    set('usefulLife', wholeOf(form.usefulLife!));
    set('takeOnDate', form.takeOnDate!.trim());
    set('takeOnAccDepreciation', decimalOf(form.takeOnAccDepreciation!));
    set('takeOnCarryingAmount', decimalOf(form.takeOnCarryingAmount!));
    set('leaseTermYears', wholeOf(form.leaseTermYears!));
    for (const f of identifierFields) set(f, form[f]!.trim());
    set('availableForUseDate', form.availableForUseDate!.trim());
    if (flag(form.wipNotInUse)) {
      next.wipNotInUse = true;
      next.status = 'WIP';
    } else {
      delete next.wipNotInUse;
      delete next.status;
    }
    next.isLeased = flag(form.isLeased);
    set('leaseContractNumber', form.leaseContractNumber!.trim());
  }
  // An update supplies a take-on date only for an asset that has none yet.
  if (row.isUpdate && !row.parsed.takeOnDate) set('takeOnDate', form.takeOnDate!.trim());
  set('taxPeriod', wholeOf(form.taxPeriod!));
  if (flag(form.taxUnconfirmed)) next.taxUnconfirmed = true;
  else delete next.taxUnconfirmed;
  set('takeOnAccTaxAllowances', decimalOf(form.takeOnAccTaxAllowances!));
  if (form.noAllowanceDeclared) {
    next.noAllowanceDeclared = true;
    delete next.taxTreatment;
    delete next.taxPeriod;
    delete next.taxUnconfirmed;
    delete next.s12cNewOrUnused;
    delete next.takeOnAccTaxAllowances;
  } else {
    delete next.noAllowanceDeclared;
    set('taxTreatment', (form.taxTreatment || undefined) as ParsedAsset['taxTreatment']);
    if (next.taxTreatment === section12cLabel && form.s12cNewOrUnused) next.s12cNewOrUnused = form.s12cNewOrUnused === 'new';
    else delete next.s12cNewOrUnused;
  }
  return next;
}

/** The register's own classes (custom classes its assets carry, and the row's own), after the standard ones, each once. */
export function registerOwnClasses(register: readonly { assetClass: string; customAssetClass?: true }[], rowCustomClass: string | undefined): string[] {
  const standard = new Set<string>(classDisplayOrder);
  const own = new Set<string>();
  for (const a of register) if (a.customAssetClass === true && typeof a.assetClass === 'string' && a.assetClass.trim() !== '' && !standard.has(a.assetClass)) own.add(a.assetClass);
  if (rowCustomClass && !standard.has(rowCustomClass)) own.add(rowCustomClass);
  return [...own].sort((a, b) => a.localeCompare(b));
}

export function RowEditor({
  row,
  register,
  isFarmingEntity,
  fyEndMonth,
  onCancel,
  onDiscard,
  onSave,
}: {
  row: StagedImportRow;
  register: readonly { code: string; name: string; assetClass: string; customAssetClass?: true; cost?: number; taxTreatment?: string; takeOnDate?: string }[];
  isFarmingEntity: boolean;
  /** The register's year-end month, which dates the first day of each financial year; unknown without a register. */
  fyEndMonth: number | undefined;
  onCancel: () => void;
  onDiscard: () => void;
  onSave: (row: StagedImportRow) => void;
}) {
  useNoPageScroll();
  const [form, setForm] = useState<Form>(() => formOf(row.parsed));
  const field = (key: string) => ({
    value: form[key] ?? '',
    onChange: (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value }),
    'aria-invalid': row.errors.some((er) => er.field === key) || undefined,
  });
  const className = form.assetClass ?? '';
  const treatments = className ? taxOptionsForClass(className, isFarmingEntity).map((o) => o.label) : [];
  const existing = row.isUpdate ? register.find((a) => a.code.toLowerCase() === (row.existingCode ?? '').toLowerCase()) : undefined;
  const existingTakeOn = existing?.takeOnDate ?? '';
  const title = row.isUpdate ? 'Review Tax Update' : `Edit Row ${row.rowNumber}`;
  const ownClasses = useMemo(() => registerOwnClasses(register, row.parsed.customAssetClass), [register, row.parsed.customAssetClass]);
  const save = () => onSave({ ...row, parsed: parsedFromForm(row, form, ownClasses), userEdited: true });
  const label = (text: string, key: string, type = 'text', helper?: string) => (
    <>
      <label>
        {text}
        <input
          type={type}
          {...field(key)}
          aria-describedby={helper ? `${key}-helper` : undefined}
          onChange={(e) => setForm({ ...form, [key]: (identifierFields as readonly string[]).includes(key) ? cutLongText(e.target.value) : e.target.value })}
        />
      </label>
      {helper && (
        <small id={`${key}-helper`} className="field-helper">
          {helper}
        </small>
      )}
    </>
  );
  const advice = (text: string | undefined) => (text ? <small className="field-advice">{text}</small> : null);
  const tick = (text: string, key: string) => (
    <label>
      <input type="checkbox" checked={flag(form[key])} onChange={(e) => setForm({ ...form, [key]: e.target.checked ? 'yes' : '' })} />
      {text}
    </label>
  );
  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onCancel()}>
      <aside className="modal import-row-editor" role="dialog" aria-modal="true" aria-label={title}>
        <h2>{title}</h2>
        {row.errors.length > 0 && (
          <ul className="editor-errors">
            {row.errors.map((e, i) => (
              <li key={i}>{`${e.message} — fix below then save`}</li>
            ))}
          </ul>
        )}
        {row.isUpdate ? (
          <>
            <p>{`Merging tax fields into existing asset ${row.existingCode}`}</p>
            {existing && (
              <section aria-label="Existing Asset in Register">
                <h3>Existing Asset in Register</h3>
                <p>{`Name: ${existing.name} · Class: ${existing.assetClass} · Cost: ${formatAmount(existing.cost)} · Current Tax: ${existing.taxTreatment || 'None'}`}</p>
              </section>
            )}
            <p>Only the tax fields below will be written to the ledger. All other asset data is preserved.</p>
            <h3>Tax Fields to Merge</h3>
            {existingTakeOn ? (
              <label>
                Take-on Date
                <input value={existingTakeOn} readOnly />
                <small>{`Fixed at registration (${displayDate(existingTakeOn)}). Dates cannot be modified after registration.`}</small>
              </label>
            ) : (
              <>
                {label('Take-on Date', 'takeOnDate', 'text', 'Supplied here because this asset has no take-on date yet; it is fixed once saved.')}
              </>
            )}
          </>
        ) : (
          <>
            <h3>Identity</h3>
            {label('Asset Name', 'name')}
            {advice(lengthyTextNotice(form.name ?? ''))}
            <label>
              Asset Category
              <select
                {...field('assetClass')}
                onChange={(e) => {
                  const next = e.target.value;
                  const first = next ? (defaultTreatmentForClass(next, isFarmingEntity) ?? '') : '';
                  setForm({
                    ...form,
                    assetClass: next,
                    taxTreatment: first,
                    taxPeriod: first === taxTreatmentLabels[0] ? String(defaultTaxPeriod(next)) : '',
                    leaseTermYears: next === 'Leasehold Improvements' ? (form.leaseTermYears ?? '') : '',
                  });
                }}
              >
                <option value="">Choose a class</option>
                {[...classDisplayOrder, ...ownClasses].map((c) => (
                  <option key={c} value={c}>
                    {c}
                  </option>
                ))}
              </select>
            </label>
            {label('Serial / Asset Tag', 'serial')}
            {label('Registration / Number Plate', 'numberPlate')}
            {label('VIN', 'vin')}
            {label('Engine Number', 'engineNumber')}
            <h3>Dates</h3>
            {label('Purchase Date', 'purchaseDate')}
            {label('Available for Use Date', 'availableForUseDate')}
            {tick('Work in progress — not yet in use', 'wipNotInUse')}
            <h3>Financials</h3>
            {label('Purchase Cost', 'cost')}
            {label('Residual Value (enter 0 if none)', 'residualValue')}
            {className &&
              advice(residualAdvice(className, decimalOf(form.residualValue ?? '') ?? 0, decimalOf(form.cost ?? '') ?? 0, (form.residualValue ?? '') !== '', form.residualValue ?? ''))}
            {label('Useful Life (years)', 'usefulLife')}
            {className && advice(usefulLifeAdvice(className, decimalOf(form.usefulLife ?? '') ?? 0, (form.usefulLife ?? '') !== ''))}
            <h3>Historical Take-on Balances</h3>
            {label('Take-on Date', 'takeOnDate', 'text', 'The date at which the historical balances below were recorded (typically year-end of the migration period).')}
            {advice(takeOnFirstDayWarning(readDateOrNothing(form.takeOnDate ?? ''), fyEndMonth))}
            {label('Take-on Accumulated Depreciation', 'takeOnAccDepreciation')}
            {label('Take-on Carrying Amount / NBV', 'takeOnCarryingAmount')}
            <h3>Tax &amp; Compliance</h3>
            {label('Lease Term (years)', 'leaseTermYears')}
            <small>Required for Section 11(g). Book dep: shorter of useful life or lease term. Tax allowance: min(lease term, 25 years).</small>
          </>
        )}
        <label>
          Tax Treatment
          <select
            {...field('taxTreatment')}
            disabled={form.noAllowanceDeclared === 'yes'}
            onChange={(e) => {
              const t = e.target.value;
              setForm({
                ...form,
                taxTreatment: t,
                taxPeriod: t === taxTreatmentLabels[0] && className ? String(defaultTaxPeriod(className)) : '',
                s12cNewOrUnused: t === section12cLabel ? (form.s12cNewOrUnused ?? '') : '',
              });
            }}
          >
            <option value="">None</option>
            {(treatments.length > 0 ? treatments : taxOptionsForClass('', isFarmingEntity).map((o) => o.label)).map((t) => (
              <option key={t} value={t}>
                {t}
              </option>
            ))}
          </select>
        </label>
        {className && treatments.length === 0 && (
          <small>{`No automatic tax allowance is available for ${className}. Leave the tax position unconfirmed and resolve it on the register, or declare that no allowance applies.`}</small>
        )}
        <label>
          <input
            type="checkbox"
            checked={form.noAllowanceDeclared === 'yes'}
            onChange={(e) =>
              setForm(
                e.target.checked
                  ? { ...form, noAllowanceDeclared: 'yes', taxTreatment: '', taxPeriod: '', taxUnconfirmed: '', s12cNewOrUnused: '', takeOnAccTaxAllowances: '' }
                  : { ...form, noAllowanceDeclared: '' },
              )
            }
          />
          No tax allowance applies
        </label>
        <small>A deliberate declaration, not a blank.</small>
        {form.taxTreatment === section12cLabel && (
          <label>
            Section 12C condition
            <select {...field('s12cNewOrUnused')}>
              <option value="">Not answered</option>
              <option value="new">New or unused (40/20/20/20)</option>
              <option value="used">Used (20% over 5 years)</option>
            </select>
          </label>
        )}
        {form.taxTreatment === taxTreatmentLabels[0] && (
          <>
            {label('S11(e) Write-off Period (years)', 'taxPeriod')}
            {className && <small>{`Default for ${className}: ${defaultTaxPeriod(className)} years.`}</small>}
          </>
        )}
        {label('Take-on Accumulated Tax Allowances', 'takeOnAccTaxAllowances')}
        {tick(row.isUpdate ? 'Tax treatment unconfirmed' : 'Treatment entered but not yet confirmed', 'taxUnconfirmed')}
        {!row.isUpdate && (
          <>
            <h3>Leasing</h3>
            {tick('Asset is held under a lease', 'isLeased')}
            {label('Lease Contract Number', 'leaseContractNumber')}
          </>
        )}
        <div className="modal-actions">
          {!row.isUpdate && (
            <button type="button" onClick={onDiscard}>
              Discard Row
            </button>
          )}
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" onClick={save}>
            {row.isUpdate ? 'Save Tax Update to Staging' : 'Save & Re-validate'}
          </button>
        </div>
      </aside>
    </div>
  );
}

/** Why the tax template cannot be made yet, or null when it can. */
export function taxTemplateNote(assets: Parameters<typeof taxTemplateHasWork>[0], includeResolved: boolean): string | null {
  if (assets.length === 0) return 'Available once this register has assets.';
  if (!taxTemplateHasWork(assets, { includeResolved })) return 'Every asset already has a tax position. Tick the box below to export them anyway.';
  return null;
}

export function TemplatesTable({
  saveTarget,
  assets,
  deferralElectionDate,
  onOpenSmartImport,
}: {
  saveTarget: SaveTarget;
  assets: Parameters<typeof taxTemplateHasWork>[0];
  deferralElectionDate: string | null;
  onOpenSmartImport: () => void;
}) {
  const [guide, setGuide] = useState(false);
  const [saving, setSaving] = useState<string | null>(null);
  const [includeResolved, setIncludeResolved] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const taxNote = taxTemplateNote(assets, includeResolved);
  const run = async (which: string, save: () => Promise<boolean>) => {
    setSaving(which);
    setFailure(null);
    try {
      await save();
    } catch (e) {
      setFailure(failureText(e));
    } finally {
      setSaving(null);
    }
  };
  const rows: [string, string, string, string, string, boolean, () => Promise<boolean>][] = [
    [
      'Step 1',
      'Sample template',
      'A blank workbook with one tab per asset class and the exact headers Ledvik reads.',
      'Start here — asset details only. Paste your assets in, then upload it above.',
      'Download sample template',
      false,
      () => saveAccountingTemplate(saveTarget),
    ],
    [
      'Step 2',
      'Tax template',
      'Built from the assets already in this register, with the tax columns left open.',
      'Fill in the tax positions and upload it back. Legacy assets can be left as they are.',
      'Generate tax template',
      taxNote !== null,
      () => saveTaxTemplate(saveTarget, assets, { includeResolved }, deferralElectionDate),
    ],
    [
      'Alternative',
      'Complete template',
      'Every column in one workbook — asset details and tax positions together.',
      'Use it to capture everything in a single pass instead of importing twice.',
      'Download complete template',
      false,
      () => saveCompleteTemplate(saveTarget),
    ],
  ];
  return (
    <section className="import-templates" aria-label="Import templates">
      <h2>Import templates</h2>
      <p>Download a workbook, fill it in, then upload it above.</p>
      <table>
        <thead>
          <tr>
            <th>Stage</th>
            <th>Template</th>
            <th>What</th>
            <th>Why</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map(([stage, name, what, why, button, disabled, save]) => (
            <tr key={name}>
              <td>{stage}</td>
              <td>{name}</td>
              <td>{what}</td>
              <td>{why}</td>
              <td>
                <button type="button" disabled={saving !== null || disabled} onClick={() => void run(name, save)}>
                  {saving === name ? 'Saving…' : button}
                </button>
                {name === 'Tax template' && taxNote && <small>{taxNote}</small>}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <label>
        <input type="checkbox" checked={includeResolved} onChange={(e) => setIncludeResolved(e.target.checked)} />
        Include assets that already have tax data
      </label>
      {failure && <p role="alert">{failure}</p>}
      <p>
        <strong>Filling one in:</strong> save as .xlsx · keep the column headers exactly as they are · one worksheet tab per asset class · plain numbers, no R or $ · a
        unique Reference / Code per asset.
      </p>
      <p>
        <button type="button" className="link" onClick={() => setGuide(true)}>
          Full import guide
        </button>
      </p>
      <p>
        Register too large to retype?{' '}
        <button type="button" className="link" onClick={onOpenSmartImport}>
          The Smart Import Assistant converts an existing Excel register for you.
        </button>
      </p>
      {guide && <ImportGuide onClose={() => setGuide(false)} />}
    </section>
  );
}

/** The page behind an open panel does not scroll. */
function useNoPageScroll(): void {
  useEffect(() => {
    const before = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => void (document.body.style.overflow = before);
  }, []);
}

function ImportGuide({ onClose }: { onClose: () => void }) {
  useNoPageScroll();
  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal import-guide" role="dialog" aria-modal="true" aria-label="How to import assets">
        <p className="eyebrow">Import guide</p>
        <h2>How to import assets</h2>
        <button type="button" className="modal-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
        <p>Templates, migrations, tax updates, and troubleshooting.</p>
        <h3>Migrating an old register</h3>
        <p>
          Use the Accounting Template and copy your assets into the matching class tabs. Give every asset a unique Reference / Code so rows can be identified on
          re-import. Purchase and take-on dates are optional.
        </p>
        <h3>The tax update engine</h3>
        <p>
          Export the pre-filled Tax Template, complete the tax fields and re-upload it. Matching codes merge tax data into existing assets instead of creating
          duplicates: matched rows show the blue "Update" badge and only tax fields are written.
        </p>
        <h3>Why errors show up</h3>
        <p>
          Missing mandatory fields, bad formatting such as currency symbols in numbers, or stray spaces in otherwise empty rows. Hover over the "Error" badge to see
          the failing column.
        </p>
        <div className="modal-actions">
          <button type="button" onClick={onClose}>
            Got it
          </button>
        </div>
      </div>
    </div>
  );
}
