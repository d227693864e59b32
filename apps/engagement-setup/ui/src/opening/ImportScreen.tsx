// The import overlay's screen: choosing a prior-year workbook, confirming or
// correcting its reading, reviewing the classified rows (each decision kept
// as a correction), and handing a review draft or an accepted source to the
// page. The accepted source of the side stays in force until a new one is
// accepted. Picks and reviews are counted so that a result overtaken by a
// newer request is dropped and its workbook token discarded.

import { SignedAmountField } from '../fields/SignedAmountField';
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import {
  buildClientCandidate,
  buildPriorCandidate,
  candidateFromDraft,
  chooseClientSheet,
  choosePriorSheet,
  decideRow,
  headingDatesOtherThan,
  isWaiting,
  listAmount,
  pageCount,
  profitControls,
  reportingDates,
  rowPage,
  rowStatusLabel,
  summariseRows,
  trialBalanceControls,
  undoRowDecision,
  type Candidate,
  type CandidateChoices,
  type CandidateRow,
  type ImportSelection,
  type OpeningWorkbook,
  type PickedWorkbook,
  type ReviewDraft,
  type SourceRole,
  type SourceSheet,
} from '@ledvik/ui-shared/opening-balance';
import type { OpeningWorkbookService } from '../serviceTypes';
import type { ImportScreenProps } from './OpeningBalanceScreen';
import { pageDate, type StoredDraft, type StoredSource } from '../paper/paperParts';
import type { ReplacementNotice } from '../explanations/replacement';
import { WorkbookRequests } from './workbookRequests';

export const LEAVE_QUESTION = 'Leave this candidate? The accepted source stays saved.';

const CHOICES: Omit<CandidateChoices, 'basename'> = { scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' };

const COLUMNS: [keyof ImportSelection, string][] = [
  ['codeColumn', 'Account code column'],
  ['descriptionColumn', 'Description column'],
  ['combinedColumn', 'Code and name column'],
  ['signedBalanceColumn', 'Balance column'],
  ['debitColumn', 'Debit column'],
  ['creditColumn', 'Credit column'],
];

/** The header row's headings by column number: what each column number of the reading stands for. */
export function columnHeadings(sheet: SourceSheet | undefined, headerRow: number | null): Map<number, string> {
  const headings = new Map<number, string>();
  if (!sheet || headerRow === null) return headings;
  for (const cell of sheet.cells) {
    const text = cell.formatted.trim();
    if (cell.rowNumber === headerRow && text !== '') headings.set(cell.columnNumber, text);
  }
  return headings;
}

const AMOUNT_COLUMNS = new Set<keyof ImportSelection>(['signedBalanceColumn', 'debitColumn', 'creditColumn']);

/** Why an amount column's heading does not fit the comparison: the date it carries and the one needed; null when it fits. */
export function columnDateMismatch(heading: string | undefined, requiredDate: string): string | null {
  const carried = heading === undefined ? [] : headingDatesOtherThan(heading, requiredDate);
  if (carried.length === 0) return null;
  return `This column carries balances at ${carried.map(pageDate).join(' and ')}; the comparison needs balances at ${pageDate(requiredDate)}. Choose the column for ${pageDate(requiredDate)}.`;
}

/** The chosen amount columns whose headings carry another date, as one sentence per column. */
function periodMismatchTexts(selection: ImportSelection | null, headings: Map<number, string>, requiredDate: string): string[] {
  if (!selection) return [];
  return COLUMNS.flatMap(([key, label]) => {
    const column = selection[key] as number | null;
    if (!AMOUNT_COLUMNS.has(key) || column === null) return [];
    const carried = headingDatesOtherThan(headings.get(column) ?? '', requiredDate);
    return carried.length === 0
      ? []
      : [`${label} ${column} ("${headings.get(column)}") carries balances at ${carried.map(pageDate).join(' and ')}, not at ${pageDate(requiredDate)}, the date the comparison needs.`];
  });
}

/** A candidate issue as the screen words it. */
function issueText(issue: string, side: string): string {
  if (issue === 'UNRESOLVED_NUMERIC_ROWS') return 'Some rows need a decision';
  if (issue === 'NO_ACCEPTED_ACCOUNTS') return 'No ledger accounts are ready';
  if (issue === 'ONE_SIDED_DEBIT_CREDIT_AMOUNTS') {
    return `Every accepted ${side} amount falls on one side and the headings do not say debit and credit. The accepted source has not changed.`;
  }
  return `${issue.toLowerCase().replace(/_/g, ' ')}. The accepted source has not changed.`;
}

const sameSource = (a: StoredSource | null, b: { byteFingerprint: string; selectionFingerprint: string; scope: string; profitRepresentation: string; closingBasis: string }) => {
  const x = a as (StoredSource & Record<string, unknown>) | null;
  return (
    x !== null &&
    x.byteFingerprint === b.byteFingerprint &&
    x.selectionFingerprint === b.selectionFingerprint &&
    x.scope === b.scope &&
    x.profitRepresentation === b.profitRepresentation &&
    x.closingBasis === b.closingBasis
  );
};

/** The candidate, with the source kept back when it is the one already accepted. */
function offered(candidate: Candidate, accepted: StoredSource | null): Candidate {
  if (!candidate.source || !sameSource(accepted, candidate.source)) return candidate;
  return { ...candidate, source: null, issues: [...candidate.issues, 'SOURCE_ALREADY_ACCEPTED'] };
}

/** The note on hidden rows, columns or sheet of the selected worksheet ('' for none). */
export function hiddenLayoutNote(v: SourceSheet['visibility']): string {
  if (v.hiddenRows.length === 0 && v.hiddenColumnRanges.length === 0 && !v.hiddenSheet) return '';
  const sheetHidden = v.hiddenSheet ? '; the worksheet itself is hidden' : '';
  return `This worksheet contains hidden layout: ${v.hiddenRows.length} hidden rows and ${v.hiddenColumnRanges.length} hidden column ranges${sheetHidden}. Hidden cells are included in the reading and follow the same review rules.`;
}

type RowTab = 'accounts' | 'review' | 'waiting' | 'other' | 'zero';

const TABS: { id: RowTab; label: string; optional: boolean; holds(row: CandidateRow): boolean }[] = [
  { id: 'accounts', label: 'Accounts', optional: false, holds: (r) => r.disposition === 'accepted' },
  { id: 'review', label: 'Needs review', optional: false, holds: (r) => r.disposition === 'unresolved' && !isWaiting(r) },
  { id: 'waiting', label: 'Totals awaiting recheck', optional: false, holds: isWaiting },
  { id: 'other', label: 'Report totals and other rows', optional: true, holds: (r) => r.disposition === 'excluded' },
  { id: 'zero', label: 'Unclassified zero rows', optional: true, holds: (r) => r.disposition === 'retainedZero' },
];

/** A row's cells as the workbook holds them and its review history. */
function SourceDetails({ row }: { row: CandidateRow }) {
  return (
    <details>
      <summary>Source details</summary>
      <ul>
        {row.cells.map((cell) => (
          <li key={cell.address}>
            {cell.address}: {cell.formatted}
            {cell.raw !== undefined && String(cell.raw) !== cell.formatted ? ` (raw ${String(cell.raw)})` : ''}
            {cell.formula ? ` =${cell.formula} (${cell.hasCachedValue ? 'cached' : 'no cache'})` : ''}
          </li>
        ))}
      </ul>
      {(row.corrections ?? []).length > 0 ? (
        <ol>
          {(row.corrections ?? []).map((c) => (
            <li key={c.revision}>
              Revision {c.revision}: {c.reason} ({c.before.disposition} to {c.after.disposition})
            </li>
          ))}
        </ol>
      ) : null}
    </details>
  );
}

interface Editor {
  row: CandidateRow;
  disposition: 'accepted' | 'excluded';
  accountCode: string;
  description: string;
  amount: string;
  reason: string;
  message: string;
}

export function ImportScreen(props: ImportScreenProps & { service: OpeningWorkbookService }) {
  const { role, context, priorClosingDate, acceptedSource, savedDraft, service } = props;
  const prior = role === 'priorAuditedClosing';
  const side = prior ? 'audited' : 'client';
  const fieldIds = useId();
  const nextRevision = acceptedSource ? Number((acceptedSource as unknown as { sourceRevision: number }).sourceRevision) + 1 : 1;
  const fromDraft = () => (savedDraft ? offered(candidateFromDraft(savedDraft as unknown as ReviewDraft, nextRevision), acceptedSource) : null);

  const [picked, setPicked] = useState<PickedWorkbook | null>(null);
  const [book, setBook] = useState<OpeningWorkbook | null>(null);
  const [selection, setSelection] = useState<ImportSelection | null>(null);
  const [reasons, setReasons] = useState<string[]>([]);
  const [recognised, setRecognised] = useState(false);
  const [candidate, setCandidate] = useState<Candidate | null>(fromDraft);
  const [dirty, setDirty] = useState(false);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [page, setPage] = useState(0);
  const [editor, setEditor] = useState<Editor | null>(null);
  // Where the overlay goes once the auditor agrees to leave the candidate.
  const [leaving, setLeaving] = useState<'close' | 'checkSetup' | null>(null);
  // What accepting this source in place of the accepted one would drop and keep, while the user decides.
  const [replacing, setReplacing] = useState<ReplacementNotice | null>(null);
  const replacingHeading = useRef<HTMLHeadingElement | null>(null);
  useEffect(() => {
    if (replacing) replacingHeading.current?.focus();
  }, [replacing]);
  // Tabs of the row list: when the reading was recognised or a saved draft is shown.
  const [tabbed, setTabbed] = useState(savedDraft !== null);
  // Whether the tabs come only from the saved draft, which the overlay alone shows so.
  const [draftTabs, setDraftTabs] = useState(savedDraft !== null);
  const full = props.fullScreen;
  const [tab, setTab] = useState<RowTab | null>(null);

  const requests = useRef<WorkbookRequests | null>(null);
  if (!requests.current) requests.current = new WorkbookRequests(service);
  const gate = requests.current;
  const held = useRef<PickedWorkbook | null>(null);

  const args = { root: context.root, clientName: context.clientName, yearEnd: context.yearEnd };

  const discardHeld = () => {
    if (held.current) void service.discard(held.current);
    held.current = null;
  };

  // Leaving the screen cancels the read and lets the held bytes go.
  useEffect(
    () => () => {
      gate.leave();
      discardHeld();
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // Another papers root, client, year end, side or required date starts the screen over from the saved draft.
  const scope = [context.root, context.clientName, context.yearEnd, role, priorClosingDate].join('\u0000');
  const shownScope = useRef(scope);
  useEffect(() => {
    if (shownScope.current === scope) return;
    shownScope.current = scope;
    gate.leave();
    discardHeld();
    setPicked(null);
    setBook(null);
    setSelection(null);
    setReasons([]);
    setRecognised(false);
    setCandidate(fromDraft());
    setDirty(false);
    setBusy(false);
    setMessage('');
    setEditor(null);
    setLeaving(null);
    setPage(0);
    setTabbed(savedDraft !== null);
    setDraftTabs(savedDraft !== null);
    setTab(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scope]);

  async function review(forBook: OpeningWorkbook, forSelection: ImportSelection, basename: string) {
    const ticket = gate.startReview();
    const choices = { ...CHOICES, basename };
    try {
      const build = prior ? buildPriorCandidate : buildClientCandidate;
      const built = await build(forBook, forSelection, priorClosingDate, choices, nextRevision);
      if (!gate.isLatestReview(ticket)) return;
      setCandidate(offered(built, acceptedSource));
      setDirty(built.draft !== null);
      setPage(0);
    } catch {
      if (gate.isLatestReview(ticket)) setMessage('This selection could not be reviewed. The accepted source has not changed.');
    }
  }

  async function pick() {
    setBusy(true);
    setMessage('');
    setReplacing(null);
    let ticket = 0;
    try {
      const reading = gate.pickAndRead(args, role as SourceRole);
      ticket = gate.pickTicket;
      const read = await reading;
      if (!read) return;
      const { picked: chosen, book: workbook } = read;
      discardHeld();
      held.current = chosen;
      setPicked(chosen);
      setBook(workbook);
      const choice = prior
        ? (() => {
            const found = choosePriorSheet(workbook.sheets, priorClosingDate);
            return found ? { ...found, confirmed: found.recognition.status === 'recognized' } : null;
          })()
        : chooseClientSheet(workbook.sheets, priorClosingDate, workbook.byteFingerprint);
      if (!choice) throw new Error('The workbook has no sheets to review.');
      const chosenSelection = { ...choice.recognition.selection, confirmed: choice.confirmed || choice.recognition.selection.confirmed };
      setSelection(chosenSelection);
      setReasons(choice.recognition.reasons);
      setRecognised(choice.recognition.status === 'recognized');
      setCandidate(null);
      setDirty(false);
      setTabbed(chosenSelection.confirmed);
      setDraftTabs(false);
      setTab(null);
      if (chosenSelection.confirmed) await review(workbook, chosenSelection, chosen.basename);
      else setSettingsOpen(true);
    } catch (reason) {
      if (gate.isLatestPick(ticket)) setMessage(reason instanceof Error && reason.message ? reason.message : 'The workbook could not be opened.');
    } finally {
      if (gate.isLatestPick(ticket)) setBusy(false);
    }
  }

  /** A change to the reading drops the candidate and its recognition; it is built again on review. */
  function changeSelection(patch: Partial<ImportSelection>) {
    if (!selection) return;
    setReplacing(null);
    gate.startReview();
    setSelection({ ...selection, confirmed: false, ...patch });
    setCandidate(null);
    setDirty(false);
  }

  const draft = candidate?.draft ?? null;
  // Codes generated for accounts the source lists by name only, by row.
  const nameCodes = new Map((draft?.selection.nameOnlyIdentity?.rows ?? []).map((r) => [r.sourceRowNumber, r.generatedCode]));

  function applyDraft(next: ReviewDraft) {
    setCandidate(offered(candidateFromDraft(next, nextRevision), acceptedSource));
    setDirty(true);
  }

  function quick(row: CandidateRow, normal: boolean) {
    if (!draft) {
      setMessage('Confirm the date and column choices before deciding rows.');
      return;
    }
    const split = row.issues.some((i) => i.startsWith('COMBINED_SPLIT_'));
    if (normal && (!row.accountCode || row.description === '' || row.amount === null || split)) {
      const suggested = row.splitCandidates?.[0];
      setEditor({
        row,
        disposition: 'accepted',
        accountCode: row.accountCode ?? suggested?.accountCode ?? '',
        description: row.description || suggested?.description || '',
        amount: row.amount ?? '',
        reason: 'User confirmed this row is an account',
        message: 'Enter the account details from the source. Nothing is accepted until these details are complete.',
      });
      return;
    }
    const result = decideRow(draft, row.id, normal ? { disposition: 'accepted', reason: 'User confirmed this row is an account' } : { disposition: 'excluded', reason: 'User excluded this row from the trial balance' });
    if (result.draft) applyDraft(result.draft);
    else setMessage('Check the account, amount and reason before applying this decision.');
  }

  function applyEditor() {
    if (!editor || !draft) return;
    if (editor.reason.trim() === '') {
      setEditor({ ...editor, message: 'Explain this decision before applying it.' });
      return;
    }
    const result = decideRow(draft, editor.row.id, {
      disposition: editor.disposition,
      accountCode: editor.accountCode,
      description: editor.description,
      amount: editor.amount,
      reason: editor.reason,
    });
    if (!result.draft) {
      setEditor({ ...editor, message: editor.disposition === 'accepted' ? 'Enter the account code, name and a valid signed amount before saving.' : 'Check the account, amount and reason before applying this decision.' });
      return;
    }
    applyDraft(result.draft);
    setEditor(null);
  }

  async function saveDraft() {
    if (!draft) return;
    setMessage('');
    if (await props.saveReviewDraft(draft as unknown as StoredDraft)) {
      setDirty(false);
      setMessage('Review draft saved. Unresolved rows remain open for review.');
    } else setMessage('The review draft could not be saved. Your decisions remain here for another try.');
  }

  async function accept(agreed = false) {
    if (!candidate?.source) return;
    if (!agreed) {
      const notice = props.replacementNotice(candidate.source as unknown as StoredSource);
      if (notice.kept.length + notice.dropped.length > 0) {
        setReplacing(notice);
        return;
      }
    }
    setReplacing(null);
    setMessage('');
    if (await props.acceptSource(candidate.source as unknown as StoredSource)) {
      discardHeld();
      return;
    }
    const failure = `The ${side} balances could not be saved. Your selection remains here for another try.`;
    setMessage(props.alert ? `${props.alert} ${failure}` : failure);
  }

  function leave(to: 'close' | 'checkSetup' = 'close') {
    if (picked || dirty) setLeaving(to);
    else props[to]();
  }

  const sheet = book && selection ? book.sheets.find((s) => s.sheetName === selection.sheetName) : undefined;
  const hiddenNote = sheet ? hiddenLayoutNote(sheet.visibility) : '';
  const headings = columnHeadings(sheet, selection?.headerRow ?? null);
  // Dates the sheet reports, none of them the date the comparison needs.
  const namedDates = sheet && selection && !draft && !recognised ? reportingDates(sheet, selection.headerRow, selection.reportDate) : [];
  const datesAlert = namedDates.length > 0 && !namedDates.includes(priorClosingDate);
  const rows = candidate?.rows ?? [];
  const summary = useMemo(() => summariseRows(rows), [rows]);
  const controls = candidate && (draft || rows.length > 0) ? trialBalanceControls(rows, draft?.selection ?? selection ?? { confirmed: false }, candidate.issues) : null;
  const profit = controls && draft?.casewarePrecisionContext ? profitControls(rows, draft.selection, candidate?.issues ?? []) : null;
  const tabs = TABS.filter((t) => !t.optional || rows.some(t.holds));
  const currentTab = tabbed && !(full && draftTabs) ? (tab ?? (rows.some(TABS[1].holds) ? 'review' : 'accounts')) : null;
  const listed = currentTab ? rows.filter((TABS.find((t) => t.id === currentTab) ?? TABS[0]).holds) : rows;
  const pages = pageCount(listed);
  const shown = rowPage(listed, Math.min(page, pages - 1));

  // Escape leaves the full screen for the overlay, keeping everything on it.
  const { setFullScreen } = props;
  useEffect(() => {
    if (!full) return undefined;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !leaving) setFullScreen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [full, leaving, setFullScreen]);

  return (
    <div className="opening-import__screen">
      <p className="opening-import__kicker">Opening Balance Test · {prior ? 'prior' : 'client'} source</p>
      {full ? <h2>{prior ? 'Prior audited trial balance' : 'Client opening / comparative trial balance'}</h2> : null}
      <div className="form-buttons">
        <button type="button" onClick={() => setFullScreen(!full)}>
          {full ? 'Exit full screen' : 'Open full screen'}
        </button>
        <button type="button" disabled={!service.available} onClick={() => void pick()}>
          Choose workbook
        </button>
        {selection && !full ? (
          <button type="button" onClick={() => setSettingsOpen((open) => !open)}>
            {settingsOpen ? 'Hide settings' : 'Show settings'}
          </button>
        ) : null}
      </div>
      {busy ? <p role="status">Reading the workbook…</p> : null}
      {picked ? <p>Workbook: {picked.basename}</p> : null}
      {reasons.map((r) => (
        <p key={r}>{r}</p>
      ))}
      {hiddenNote ? <p>{hiddenNote}</p> : null}
      {datesAlert ? (
        <div role="alert" aria-label="Check the reporting dates">
          <h3>Check the reporting dates</h3>
          <p>
            This worksheet reports balances at {namedDates.map(pageDate).join(', ')}. The client&apos;s year end is {pageDate(context.yearEnd)}, so the comparison
            needs balances at {pageDate(priorClosingDate)}.
          </p>
          <button type="button" onClick={() => leave('checkSetup')}>
            Check the client setup
          </button>
        </div>
      ) : null}
      {book && book.sheets.length > 1 ? <p>Only the selected worksheet is included; sheets are never combined automatically.</p> : null}

      {selection && (settingsOpen || full) ? (
        <fieldset className="opening-import__settings">
          <legend>Reading</legend>
          <label>
            Header row
            <input
              type="number"
              value={selection.headerRow ?? ''}
              onChange={(e) => changeSelection({ headerRow: e.target.value === '' ? null : Number(e.target.value) })}
            />
          </label>
          <label>
            First data row
            <input type="number" value={selection.firstDataRow} onChange={(e) => changeSelection({ firstDataRow: Number(e.target.value) })} />
          </label>
          {headings.size > 0 ? (
            <p className="opening-import__headings">
              Columns in row {selection.headerRow}:{' '}
              {[...headings]
                .sort((a, b) => a[0] - b[0])
                .map(([column, heading]) => `${column} ${heading}`)
                .join(' · ')}
            </p>
          ) : null}
          {COLUMNS.map(([key, label]) => {
            const column = selection[key] as number | null;
            const heading = column === null ? undefined : headings.get(column);
            const mismatch = AMOUNT_COLUMNS.has(key) ? columnDateMismatch(heading, priorClosingDate) : null;
            const mismatchId = `${fieldIds}-${key}-date`;
            return (
              <span key={key} className="opening-import__column">
                <label>
                  {label}
                  <input
                    type="number"
                    value={column ?? ''}
                    aria-invalid={mismatch !== null ? true : undefined}
                    aria-describedby={mismatch !== null ? mismatchId : undefined}
                    onChange={(e) => changeSelection({ [key]: e.target.value === '' ? null : Number(e.target.value) } as Partial<ImportSelection>)}
                  />
                </label>
                {heading !== undefined ? <small>{heading}</small> : null}
                {mismatch !== null ? (
                  <small role="alert" id={mismatchId} className="opening-import__column-date">
                    {mismatch}
                  </small>
                ) : null}
              </span>
            );
          })}
          <label>
            <input type="checkbox" checked={selection.confirmed} onChange={(e) => changeSelection({ confirmed: e.target.checked })} />
            The date and columns are confirmed
          </label>
          <div className="form-buttons">
            <button type="button" disabled={!book || !picked} onClick={() => book && picked && void review(book, selection, picked.basename)}>
              Review selected source
            </button>
          </div>
        </fieldset>
      ) : null}

      {selection && !candidate && !busy ? <p>The reading changed. Review the selected source again to see its rows.</p> : null}

      {candidate ? (
        <section aria-label="Candidate rows">
          <ul className="opening-import__issues">
            {candidate.issues.map((issue) =>
              issue === 'SELECTED_COLUMN_PERIOD_MISMATCH' && periodMismatchTexts(selection, headings, priorClosingDate).length > 0 ? (
                periodMismatchTexts(selection, headings, priorClosingDate).map((text) => <li key={text}>{`${text} The accepted source has not changed.`}</li>)
              ) : (
                <li key={issue}>{issueText(issue, side)}</li>
              ),
            )}
          </ul>
          {controls ? <p>{controls.text}</p> : null}
          {profit?.reportedProfit ? <p>Reported profit / loss R {listAmount(profit.reportedProfit)} is kept out of the ledger sum.</p> : null}
          {profit ? <p>{profit.text}</p> : null}
          <p>
            {summary.rows} rows: {summary.accepted} accounts, {summary.excluded} excluded, {summary.retainedZero} unclassified zero, {summary.unresolved} still needing
            review.
          </p>
          {summary.duplicateCodes > 0 ? <p>{summary.duplicateCodes} duplicate account codes remain separate source rows.</p> : null}
          {currentTab ? (
            <div role="tablist" aria-label="Candidate rows">
              {tabs.map((t) => (
                <button
                  key={t.id}
                  type="button"
                  role="tab"
                  aria-selected={t.id === currentTab}
                  onClick={() => {
                    setTab(t.id);
                    setPage(0);
                  }}
                >
                  {t.label}
                </button>
              ))}
            </div>
          ) : null}
          <table className="opening-import__rows">
            <thead>
              <tr>
                <th>Row</th>
                <th>Code</th>
                <th>Description</th>
                <th>Amount</th>
                <th>Status</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {shown.map((row) => (
                <tr key={row.id} data-row={row.sourceRowNumber}>
                  <td>{row.sourceRowNumber}</td>
                  <td>
                    {row.accountCode ?? ''}
                    {row.accountCode !== null && nameCodes.get(row.sourceRowNumber) === row.accountCode ? ' derived from name (source code blank)' : ''}
                  </td>
                  <td>{row.description}</td>
                  <td>{listAmount(row.amount)}</td>
                  <td>{rowStatusLabel(row)}</td>
                  <td>
                    {draft && row.disposition !== 'accepted' ? (
                      <button type="button" onClick={() => quick(row, true)}>
                        Normal account
                      </button>
                    ) : null}
                    {draft && row.disposition !== 'excluded' ? (
                      <button type="button" onClick={() => quick(row, false)}>
                        Exclude
                      </button>
                    ) : null}
                    {draft ? (
                      <button
                        type="button"
                        onClick={() =>
                          setEditor({ row, disposition: 'accepted', accountCode: row.accountCode ?? '', description: row.description, amount: row.amount ?? '', reason: '', message: '' })
                        }
                      >
                        Correct / decide
                      </button>
                    ) : null}
                    {draft && (row.corrections?.length ?? 0) > 0 ? (
                      <button
                        type="button"
                        onClick={() => {
                          const result = undoRowDecision(draft, row.id);
                          if (result.draft) applyDraft(result.draft);
                        }}
                      >
                        Undo decision
                      </button>
                    ) : null}
                    <SourceDetails row={row} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <p>
            Showing rows {listed.length === 0 ? 0 : Math.min(page, pages - 1) * 50 + 1} to {Math.min(page, pages - 1) * 50 + shown.length} of {rows.length} numeric rows.
          </p>
          <div className="form-buttons">
            <button type="button" disabled={page === 0} onClick={() => setPage((p) => p - 1)}>
              Previous rows
            </button>
            <button type="button" disabled={page >= pages - 1} onClick={() => setPage((p) => p + 1)}>
              Next rows
            </button>
          </div>
        </section>
      ) : null}

      {editor ? (
        <fieldset className="opening-import__editor" aria-label="Row decision">
          <legend>Row {editor.row.sourceRowNumber}</legend>
          <label>
            Decision
            <select value={editor.disposition} onChange={(e) => setEditor({ ...editor, disposition: e.target.value as Editor['disposition'] })}>
              <option value="accepted">Account</option>
              <option value="excluded">Exclude</option>
            </select>
          </label>
          <label>
            Account code
            <input value={editor.accountCode} onChange={(e) => setEditor({ ...editor, accountCode: e.target.value })} />
          </label>
          <label>
            Description
            <input value={editor.description} onChange={(e) => setEditor({ ...editor, description: e.target.value })} />
          </label>
          <SignedAmountField label="Signed amount" value={editor.amount} onChange={(amount) => setEditor((now) => (now ? { ...now, amount } : now))} />
          <label>
            Reason
            <input value={editor.reason} onChange={(e) => setEditor({ ...editor, reason: e.target.value })} />
          </label>
          {editor.message ? <p role="alert">{editor.message}</p> : null}
          <div className="form-buttons">
            <button type="button" onClick={applyEditor}>
              Apply decision
            </button>
            <button type="button" onClick={() => setEditor(null)}>
              Cancel
            </button>
          </div>
        </fieldset>
      ) : null}

      {message ? <p role="status">{message}</p> : null}
      {props.alert ? <p role="alert">{props.alert}</p> : null}
      <div className="form-buttons">
        <button type="button" disabled={!draft} onClick={() => void saveDraft()}>
          Save review draft
        </button>
        <button type="button" disabled={!candidate?.source || replacing !== null} onClick={() => void accept()}>
          Accept source
        </button>
        <button type="button" onClick={props.checkSetup}>
          Check setup
        </button>
        <button type="button" onClick={() => leave()}>
          Close
        </button>
      </div>

      {replacing ? (
        <section className="opening-import__replacing" role="alertdialog" aria-label="Replace the accepted source">
          <h3 tabIndex={-1} ref={replacingHeading}>
            Replace the accepted {side} trial balance?
          </h3>
          <p>
            {acceptedSource?.basename ? `${acceptedSource.basename} is the ${side} trial balance the work so far was done on. ` : ''}Accepting this file in its place
            changes that work as follows.
          </p>
          {replacing.dropped.length > 0 ? (
            <>
              <h4>Set aside, to do again</h4>
              <ul aria-label="Work set aside">
                {replacing.dropped.map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
            </>
          ) : null}
          {replacing.kept.length > 0 ? (
            <>
              <h4>Kept for the new file</h4>
              <ul aria-label="Work kept">
                {replacing.kept.map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
            </>
          ) : null}
          <p>What is set aside stays in the paper&apos;s history.</p>
          <div className="form-buttons">
            <button type="button" onClick={() => void accept(true)}>
              Replace and accept this file
            </button>
            <button type="button" onClick={() => setReplacing(null)}>
              Cancel
            </button>
          </div>
        </section>
      ) : null}

      {leaving ? (
        <div className="dialog" role="alertdialog" aria-label="Leave this candidate">
          <p>{LEAVE_QUESTION}</p>
          <div className="form-buttons">
            <button
              type="button"
              onClick={() => {
                setLeaving(null);
                props[leaving]();
              }}
            >
              Discard candidate and return
            </button>
            <button type="button" onClick={() => setLeaving(null)}>
              Continue reviewing
            </button>
          </div>
        </div>
      ) : null}
    </div>
  );
}
