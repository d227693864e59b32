// The detailed bridge and AFS check: each source's basis review set by hand
// (scope, basis, representation, row-by-row selections, remaining portions,
// ownership, report-only evidence, the reviewer's evidence and
// confirmation), the independent AFS retained-earnings figure and an
// optional manual profit, the three retained-earnings checks and their
// confirmation. It edits a working copy of the closing paper and writes it
// only through the page's closing save.

import { useEffect, useMemo, useRef, useState } from 'react';
import { AmountField } from '@ledvik/ui-shared/decimal/field';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { defaultClosingPaper } from '../bridge/bridge';
import { shownAmount, snapshotsOf } from '../retained-earnings/bridgeScreen';
import { sourceBinding } from '../paper/mapping';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';
import type { StageScreenProps } from '../opening/OpeningBalanceScreen';
import { closingOf, mappingOf } from '../paper/paperParts';
import { closingIntoPaper } from '../paper/saveActions';
import { LeaveDialog } from '../dialogs/LeaveDialog';
import type { BasisReview, ClosingPaper } from '../sections/records';
import { afsCentsRefused, canonicalAfsAmount, closingBridgeOf, closingIssueMessage, closingState, type ClosingBridge, type ClosingState } from '../closing/closingBasis';
import {
  checksConfirmable,
  closingDirty,
  confirmationDateProblem,
  editConfirmation,
  editManualProfit,
  editOwnership,
  editPortion,
  editReportOnly,
  paperEdit,
  PAPER_CHANGED,
  REVIEW_KEY,
  rowPage,
  searchRows,
  selectSuggestedRows,
  SIDE_CHANGED,
  sideEdit,
  startNewReview,
  toggleOwnershipDetail,
  toggleRow,
  type ReviewSide,
  type RowColumn,
} from '../retained-earnings/closingEdits';
import { SignedAmountField } from '../fields/SignedAmountField';
import { SourceRowDetails } from './SourceRowDetails';
import { suggestReviewRows } from '../bridge/bridge';
import { isIsoDate } from '@ledvik/ui-shared/opening-balance';
import { refusalText } from '../dialogs/refusals';
import { movementGroupName } from '../movements/candidates';
import { displayDate } from '@ledvik/ui-shared/display';

const SCOPES: [string, string][] = [
  ['unknown', 'Not yet confirmed'],
  ['completeLedger', 'Complete ledger'],
  ['balanceSheetOnly', 'Balance sheet only'],
  ['subset', 'Subset'],
];
const BASES: [string, string][] = [
  ['uncertain', 'Uncertain'],
  ['unclosed', 'Unclosed'],
  ['partlyClosed', 'Partly closed'],
  ['closed', 'Closed'],
];
const REPRESENTATIONS: [string, string][] = [
  ['none', 'Already transferred / no remaining nominal'],
  ['detail', 'Detailed nominal balances'],
  ['ledgerControl', 'Genuine ledger profit control'],
  ['reportOnly', 'Report-only summary, limited evidence'],
];
const SCOPE_SHOWN: Record<string, string> = { completeLedger: 'Complete ledger', balanceSheetOnly: 'Balance sheet only', subset: 'Subset' };

const TITLES: Record<ReviewSide, string> = { prior: 'Prior audited closing', client: 'Client opening/comparative' };
const SAVED = 'Closing-basis review saved for this engagement.';
const SAVE_FAILED = 'Save failed. Your review remains on screen.';

const orUnresolved = (text: string | null) => text ?? 'unresolved';
const codeOf = (row: SourceRow) => row.accountCode || 'No code supplied';

function Choice({ label, value, options, onChange }: { label: string; value: string; options: [string, string][]; onChange(value: string): void }) {
  return (
    <label>
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, shown]) => (
          <option key={v} value={v}>
            {shown}
          </option>
        ))}
      </select>
    </label>
  );
}

function TextBox({ label, value, onChange }: { label: string; value: string; onChange(value: string): void }) {
  return (
    <label>
      {label} <input type="text" value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

interface PanelProps {
  side: ReviewSide;
  source: SourceSnapshot & { auditStatus?: string };
  review: BasisReview;
  preview: ClosingBridge | null;
  previewFailure: string;
  search: string;
  setSearch(text: string): void;
  page: number;
  setPage(page: number): void;
  details: string | null;
  showDetails(rowId: string): void;
  edit(change: (working: ClosingPaper) => ClosingPaper, status: string): void;
  /** Hears the review date's own refusal of what is typed in it. */
  reportDateProblem(problem: string | null): void;
}

function SourcePanel({ side, source, review, preview, previewFailure, search, setSearch, page, setPage, details, showDetails, edit, reportDateProblem }: PanelProps) {
  const title = TITLES[side];
  const accepted = useMemo(() => source.rows.filter((row) => row.disposition === 'accepted'), [source]);
  const suggestion = useMemo(() => suggestReviewRows(source, review), [source, review]);
  const found = useMemo(() => searchRows(accepted, search), [accepted, search]);
  const shown = rowPage(found, page);
  const retained = new Set(review.retainedRowIds);
  const profit = new Set(review.profitRowIds);
  const equity = new Set(review.equityRowIds);
  const side_ = (change: Partial<BasisReview>) => edit((w) => sideEdit(w, side, source, change), SIDE_CHANGED);
  const toggle = (rowId: string, column: RowColumn, ticked: boolean) => edit((w) => toggleRow(w, side, source, rowId, column, ticked), SIDE_CHANGED);
  const byId = new Map(accepted.map((row) => [row.id, row]));
  const rowLabel = (row: SourceRow) => `${row.accountCode ?? ''} ${row.description}`.trim();
  const ownership = review.profitOwnership ?? [];

  let statusLine = '';
  if (preview) {
    statusLine =
      `${preview.status} · R ${orUnresolved(preview.retainedRaw)} · remaining P&L ${orUnresolved(preview.remainingProfit)}` +
      `· direct equity ${orUnresolved(preview.remainingEquity)} · equivalent ${orUnresolved(preview.equivalent)}` +
      `· raw/derived control ${preview.rawTotal} / ${preview.derivedTotal ?? 'limited or unresolved'}`;
  }

  return (
    <section aria-label={title} className="closing-panel">
      <h4>{title}</h4>
      <p>
        {`${displayDate(source.selection.balanceDate)} · ${source.auditStatus ?? ''} · ledger total ${preview ? shownAmount(preview.rawTotal) : '—'} · imported scope ${SCOPE_SHOWN[source.scope] ?? 'Not yet confirmed'}`}
      </p>
      {review.sourceBinding !== sourceBinding(source) ? (
        <div role="alert">
          <p>This source changed. Earlier selections and notes remain visible but cannot be confirmed.</p>
          <button type="button" onClick={() => edit((w) => startNewReview(w, side, source), PAPER_CHANGED)}>
            Start a new review for this source
          </button>
        </div>
      ) : null}
      <Choice label="Scope " value={review.scope} options={SCOPES} onChange={(scope) => side_({ scope })} />
      <Choice label="Closing basis " value={review.basis} options={BASES} onChange={(basis) => side_({ basis })} />
      <Choice label="Profit representation " value={review.representation} options={REPRESENTATIONS} onChange={(representation) => side_({ representation })} />
      <p>
        Suggested RE: {suggestion.retained.length}; suggested nominal: {suggestion.profit.filter((id) => !suggestion.retained.includes(id)).length}. RE suggestions use
        descriptions; nominal suggestions use source classifications. Unclassified rows need manual review. Confirm the selections before relying on them.
      </p>
      <button type="button" onClick={() => edit((w) => selectSuggestedRows(w, side, source), SIDE_CHANGED)}>
        Select suggested RE and nominal rows for review
      </button>
      <label>
        Find source row <input type="search" value={search} onChange={(e) => setSearch(e.target.value)} />
      </label>
      <table>
        <caption>
          {title} source rows · {found.length} filtered
        </caption>
        <thead>
          <tr>
            <th scope="col">Account</th>
            <th scope="col">Description</th>
            <th scope="col">Balance</th>
            <th scope="col">RE</th>
            <th scope="col">Remaining P&amp;L</th>
            <th scope="col">Direct equity</th>
            <th scope="col">Evidence</th>
          </tr>
        </thead>
        <tbody>
          {shown.rows.map((row) => (
            <tr key={row.id}>
              <td>{row.accountCode || '—'}</td>
              <td>{row.description}</td>
              <td>{shownAmount(row.amount)}</td>
              {(
                [
                  ['retained', retained, 'RE'],
                  ['profit', profit, 'Remaining P&L'],
                  ['equity', equity, 'Direct equity'],
                ] as [RowColumn, Set<string>, string][]
              ).map(([column, set, name]) => (
                <td key={column}>
                  <input type="checkbox" aria-label={`${name} ${rowLabel(row)}`} checked={set.has(row.id)} onChange={(e) => toggle(row.id, column, e.target.checked)} />
                </td>
              ))}
              <td>
                <button type="button" aria-pressed={details === row.id} onClick={() => showDetails(row.id)}>
                  Source details
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {found.length > 50 ? (
        <p className="closing-paging">
          {`Rows ${shown.first}–${shown.last} of ${found.length}.`}{' '}
          <button type="button" disabled={shown.page === 0} onClick={() => setPage(shown.page - 1)}>
            Previous {side}
          </button>{' '}
          <button type="button" disabled={shown.page === shown.pages - 1} onClick={() => setPage(shown.page + 1)}>
            Next {side}
          </button>
        </p>
      ) : null}
      {review.equityRowIds.map((id) => {
        const row = byId.get(id);
        const name = row?.accountCode || id;
        return (
          <TextBox
            key={id}
            label={`Direct-equity evidence for ${name}`}
            value={review.equityEvidence[id] ?? ''}
            onChange={(text) => side_({ equityEvidence: { ...review.equityEvidence, [id]: text } })}
          />
        );
      })}
      {review.basis === 'partlyClosed' ? (
        <div className="closing-portions">
          <h5>Profit still outside recorded retained earnings</h5>
          <p>Use only the evidenced remaining portion of each selected ledger balance. Original balances stay unchanged.</p>
          {review.profitRowIds.map((id) => {
            const row = byId.get(id);
            if (!row) return null;
            const portion = review.profitPortions?.[id];
            return (
              <div key={id}>
                <p>{`${codeOf(row)} ${row.description} · original ${row.amount ?? ''}`}</p>
                <SignedAmountField
                  label="Signed remaining portion"
                  value={portion?.amount ?? row.amount ?? ''}
                  onChange={(text) => edit((w) => editPortion(w, side, source, row, 'amount', text), SIDE_CHANGED)}
                />
                <TextBox label="Portion evidence" value={portion?.evidence ?? ''} onChange={(text) => edit((w) => editPortion(w, side, source, row, 'evidence', text), SIDE_CHANGED)} />
              </div>
            );
          })}
        </div>
      ) : null}
      <details>
        <summary>Summary and detailed profit ownership</summary>
        <p>Identify an actual accepted summary row and its detailed constituents. Only one representation may contribute.</p>
        {ownership.map((entry, index) => (
          <div key={index} className="closing-ownership">
            <label>
              Summary account{' '}
              <select
                value={entry.summaryRowId}
                onChange={(e) => edit((w) => editOwnership(w, side, source, { index, entry: { summaryRowId: e.target.value } }), SIDE_CHANGED)}
              >
                <option value="">Choose source account</option>
                {accepted.map((row) => (
                  <option key={row.id} value={row.id}>
                    {`${codeOf(row)} ${row.description}`}
                  </option>
                ))}
              </select>
            </label>
            <fieldset>
              <legend>Detailed constituents</legend>
              {accepted
                .filter((row) => row.id !== entry.summaryRowId)
                .map((row) => (
                  <label key={row.id}>
                    <input
                      type="checkbox"
                      checked={entry.detailRowIds.includes(row.id)}
                      onChange={(e) => edit((w) => toggleOwnershipDetail(w, side, source, index, row.id, e.target.checked), SIDE_CHANGED)}
                    />{' '}
                    {`${codeOf(row)} ${row.description}`}
                  </label>
                ))}
            </fieldset>
            <TextBox
              label="Ownership evidence"
              value={entry.evidence}
              onChange={(text) => edit((w) => editOwnership(w, side, source, { index, entry: { evidence: text } }), SIDE_CHANGED)}
            />
            <button type="button" onClick={() => edit((w) => editOwnership(w, side, source, { index, remove: true }), SIDE_CHANGED)}>
              Remove ownership relationship
            </button>
          </div>
        ))}
        <button type="button" onClick={() => edit((w) => editOwnership(w, side, source, { add: true }), SIDE_CHANGED)}>
          Add summary ownership
        </button>
      </details>
      {review.representation === 'reportOnly' ? (
        <div className="closing-report-only">
          <p>Report-only profit is outside the ledger and cannot prove ledger conservation.</p>
          <SignedAmountField
            label="Signed report amount "
            value={review.reportOnly?.amount ?? ''}
            onChange={(amount) => edit((w) => editReportOnly(w, side, source, { amount }), SIDE_CHANGED)}
          />
          {(['reference', 'rationale', 'assuranceStatus'] as const).map((key) => (
            <TextBox key={key} label={key} value={review.reportOnly?.[key] ?? ''} onChange={(text) => edit((w) => editReportOnly(w, side, source, { [key]: text }), SIDE_CHANGED)} />
          ))}
          <label>
            <input
              type="checkbox"
              checked={review.reportOnly?.approved ?? false}
              onChange={(e) => edit((w) => editReportOnly(w, side, source, { approved: e.target.checked }), SIDE_CHANGED)}
            />{' '}
            Approve limited report-only use after checking double count
          </label>
        </div>
      ) : null}
      <label>
        Basis and period evidence <textarea value={review.evidence} onChange={(e) => side_({ evidence: e.target.value })} />
      </label>
      <label>
        <input type="checkbox" checked={review.coverageConfirmed} onChange={(e) => side_({ coverageConfirmed: e.target.checked })} /> I checked every accepted row&apos;s RE,
        remaining P&amp;L and direct-equity ownership for this source.
      </label>
      <TextBox label="Reviewed by" value={review.actor} onChange={(actor) => side_({ actor })} />
      <DateField
        label="Review date"
        value={review.reviewedOn}
        onChange={(reviewedOn) => reviewedOn !== review.reviewedOn && side_({ reviewedOn })}
        onProblemChange={reportDateProblem}
      />
      <div className="form-buttons">
        <button type="button" onClick={() => side_({ confirmed: true })}>
          Confirm {side} source basis
        </button>
        <button type="button" onClick={() => side_({ confirmed: false })}>
          Undo {side} source confirmation
        </button>
      </div>
      {previewFailure ? <p role="alert">{previewFailure}</p> : <p className="closing-status">{statusLine}</p>}
      {preview && preview.issues.length > 0 ? <p role="alert">{`Review needed: ${preview.issues.map(closingIssueMessage).join(' ')}`}</p> : null}
      {preview && preview.movements.length > 0 ? (
        <details>
          <summary>Reversible source movements · {preview.movements.length}</summary>
          {preview.movements.map((m) => (
            <p key={m.rowId}>{`${m.rowId}: offset ${m.offset}`}</p>
          ))}
          <p>{`Aggregate RE presentation: ${orUnresolved(preview.transferMovement)}. This is not a posted journal.`}</p>
        </details>
      ) : null}
    </section>
  );
}

/** The preview bridge of a side, or the code it failed with. */
function previewOf(source: SourceSnapshot, review: BasisReview): { bridge: ClosingBridge | null; failure: string } {
  try {
    return { bridge: closingBridgeOf(source, review, true), failure: '' };
  } catch (e) {
    return { bridge: null, failure: refusalText(e, 'The closing review could not be worked out. Review the closing answers.') };
  }
}

export function ClosingReviewScreen(props: StageScreenProps) {
  const { paper, actions, leaveRequest, onGoOn, onStay, navigate } = props;
  const { prior, client } = snapshotsOf(paper) as { prior: SourceSnapshot; client: SourceSnapshot };
  const mapping = mappingOf(paper);
  const stored = closingOf(paper);
  const fallback = useMemo(() => defaultClosingPaper(prior, client), [prior, client]);
  const [working, setWorking] = useState<ClosingPaper>(() => stored ?? fallback);
  const [search, setSearchText] = useState('');
  const [pages, setPages] = useState<Record<ReviewSide, number>>({ prior: 0, client: 0 });
  const [details, setDetails] = useState<string | null>(null);
  const refusals = useDateRefusals();
  const [status, setStatus] = useState('');
  const [saving, setSaving] = useState(false);
  const [dialog, setDialog] = useState(false);
  const savingRef = useRef(false);

  const dirty = closingDirty(working, stored ?? fallback);
  const computed = useMemo((): { state: ClosingState | null; failure: string } => {
    if (!mapping) return { state: null, failure: '' };
    try {
      return { state: closingState(prior, client, mapping, working), failure: '' };
    } catch (e) {
      return { state: null, failure: refusalText(e, 'The closing review could not be worked out. Review the closing answers.') };
    }
  }, [prior, client, mapping, working]);
  const state = computed.state;
  const previews = { prior: previewOf(prior, working.priorReview), client: previewOf(client, working.clientReview) };

  const edit = (change: (w: ClosingPaper) => ClosingPaper, line: string) => {
    setWorking((w) => change(w));
    setStatus(line);
  };

  const save = async (): Promise<boolean> => {
    if (savingRef.current) return false;
    // A date field showing a date it refused holds the save: the date it
    // still holds is not the one on screen.
    if (refusals.hold !== null) {
      setStatus(refusals.hold);
      return false;
    }
    // A date the file cannot hold is refused here, by its field, before anything is written.
    const dateProblem = confirmationDateProblem(working);
    if (dateProblem !== null) {
      setStatus(dateProblem);
      return false;
    }
    savingRef.current = true;
    setSaving(true);
    const offered = closingIntoPaper(paper, working).paper.closing as ClosingPaper;
    const ok = await actions.saveClosing(working);
    savingRef.current = false;
    setSaving(false);
    if (ok) {
      setWorking(offered);
      setStatus(SAVED);
      setDialog(false);
    } else setStatus(SAVE_FAILED);
    return ok;
  };

  // The page asks before it leaves: at once when nothing is unsaved, else through the dialog.
  const seen = useRef(leaveRequest);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  useEffect(() => {
    if (leaveRequest === seen.current) return;
    seen.current = leaveRequest;
    if (dirtyRef.current) setDialog(true);
    else onGoOn();
  }, [leaveRequest, onGoOn]);

  const comparison = state?.comparison ?? null;
  const check = (value: string | null | undefined) => (comparison === null || value === null || value === undefined ? 'unavailable' : value);
  const afs = working.afs;
  const afsAmount = canonicalAfsAmount(afs);
  const setAfs = (change: Partial<ClosingPaper['afs']>) => edit((w) => paperEdit(w, { afs: { ...w.afs, ...change } }), PAPER_CHANGED);
  const manual = working.manualProfit;
  const detailRow = details === null ? null : [...prior.rows, ...client.rows].find((row) => row.id === details && row.disposition === 'accepted') ?? null;
  const setSearch = (text: string) => {
    setSearchText(text);
    setPages({ prior: 0, client: 0 });
  };
  const panel = (side: ReviewSide, source: SourceSnapshot) => (
    <SourcePanel
      side={side}
      source={source}
      review={working[REVIEW_KEY[side]]}
      preview={previews[side].bridge}
      previewFailure={previews[side].failure}
      search={search}
      setSearch={setSearch}
      page={pages[side]}
      setPage={(page) => setPages((p) => ({ ...p, [side]: page }))}
      details={details}
      showDetails={(rowId) => setDetails((d) => (d === rowId ? null : rowId))}
      edit={edit}
      reportDateProblem={refusals.report(`Review date (${TITLES[side]})`)}
    />
  );

  return (
    <section aria-label="Detailed bridge and AFS check" className="closing-review">
      <fieldset disabled={saving} className="closing-review__form">
        <p className="kicker">Opening Balance Test · closing-basis review</p>
        <h3>Profit and retained earnings</h3>
        <p>Use the accepted source balances as evidence. A bridge is a reversible presentation, never a posting or adjustment.</p>
        {state !== null && !state.mappingCurrent ? <p role="alert">The account mapping is stale. Rebuild it before confirming these checks.</p> : null}
        {computed.failure ? <p role="alert">{computed.failure}</p> : null}
        {status ? (
          <p role="status" className="closing-review__status">
            {status}
          </p>
        ) : null}
        {panel('prior', prior)}
        {panel('client', client)}
        {detailRow ? <SourceRowDetails row={detailRow} /> : null}

        <section aria-label="Prior audited AFS retained earnings">
          <h4>Independent prior AFS retained earnings</h4>
          <AmountField label="Reported magnitude " value={afs.magnitude} onChange={(magnitude) => magnitude !== afs.magnitude && setAfs({ magnitude })} />
          {afsCentsRefused(afs) ? <p className="closing-review__hint">This amount shows cents: choose &quot;Reported precision: Cents shown&quot; to use it.</p> : null}
          <Choice label="Polarity " value={afs.polarity} options={[['credit', 'Credit / retained profit'], ['debit', 'Debit / accumulated loss']]} onChange={(polarity) => setAfs({ polarity })} />
          <Choice label="Units " value={afs.units} options={[['whole', 'Whole currency'], ['thousands', 'Thousands']]} onChange={(units) => setAfs({ units })} />
          <Choice label="Reported precision " value={afs.precision} options={[['whole', 'Whole units'], ['cents', 'Cents shown']]} onChange={(precision) => setAfs({ precision })} />
          {(['currency', 'period', 'version', 'reference'] as const).map((key) => (
            <TextBox key={key} label={key} value={afs[key]} onChange={(text) => setAfs({ [key]: text })} />
          ))}
          <label>
            <input type="checkbox" checked={afs.versionConfirmed} onChange={(e) => setAfs({ versionConfirmed: e.target.checked })} /> I checked the AFS period, version and
            reference against this source.
          </label>
          <p>{`Canonical signed AFS amount: ${afsAmount ?? 'unresolved'}. Rounding remains an exact visible difference; no tolerance is applied.`}</p>
        </section>

        <section aria-label="Optional manual profit corroboration">
          <h4>Optional manual profit corroboration</h4>
          <p>This corroborates evidence only. It is never added to remaining profit or used to fit AFS.</p>
          <SignedAmountField
            label="Signed amount "
            value={manual?.amount ?? ''}
            onChange={(amount) => edit((w) => editManualProfit(w, { amount }), PAPER_CHANGED)}
          />
          <TextBox label="Reference " value={manual?.reference ?? ''} onChange={(reference) => edit((w) => editManualProfit(w, { reference }), PAPER_CHANGED)} />
          <TextBox label="Period " value={manual?.period ?? ''} onChange={(period) => edit((w) => editManualProfit(w, { period }), PAPER_CHANGED)} />
        </section>

        <section aria-label="Retained earnings comparisons">
          <h4>Three independent RE checks</h4>
          <p>Prior equivalent less AFS: {check(comparison?.checks.priorVsAfs)}</p>
          <p>Client equivalent less AFS: {check(comparison?.checks.clientVsAfs)}</p>
          <p>Client equivalent less prior equivalent: {check(comparison?.checks.clientVsPrior)}</p>
          <p>{comparison ? comparison.nominalObservation : 'Raw nominal comparison unavailable while mapping is stale.'}</p>
          {comparison?.nominalLines.map((line) => (
            <p key={line.id}>{`Nominal ${movementGroupName(line.id)}: prior ${line.priorTotal}, client ${line.clientTotal}, difference ${line.difference}`}</p>
          ))}
          {comparison?.rawGroups
            .filter((g) => g.difference !== '0')
            .map((g) => (
              <p key={g.id}>{`Raw account group ${movementGroupName(g.id)}: client less prior ${g.difference}`}</p>
            ))}
          {comparison && (comparison.unmatchedPrior.length > 0 || comparison.unmatchedClient.length > 0) ? (
            <p role="alert">{`Unmatched source rows remain: ${comparison.unmatchedPrior.length} prior,${comparison.unmatchedClient.length} client, including zero balances.`}</p>
          ) : null}
          {state ? (
            <p>
              {`Source status: prior ${state.priorBridge.status}; client ${state.clientBridge.status}. Arithmetic ${comparison?.arithmeticStatus ?? 'unavailable'}; evidence sufficiency is not assessed here. Agreement does not clear other balance-sheet or evidence exceptions.`}
            </p>
          ) : null}
        </section>

        <section aria-label="Bridge confirmation">
          <label>
            Review note <textarea value={working.note} onChange={(e) => edit((w) => paperEdit(w, { note: e.target.value }), PAPER_CHANGED)} />
          </label>
          <TextBox label="Confirmed by" value={working.confirmedBy} onChange={(confirmedBy) => setWorking((w) => editConfirmation(w, { confirmedBy }))} />
          <DateField
            label="Confirmation date"
            value={isIsoDate(working.confirmedOn) ? working.confirmedOn : ''}
            validationProblem={confirmationDateProblem(working)}
            onChange={(confirmedOn) => setWorking((w) => editConfirmation(w, { confirmedOn }))}
            onProblemChange={refusals.report('Confirmation date')}
          />
          <div className="form-buttons">
            <button
              type="button"
              disabled={state === null || !checksConfirmable(working, state) || refusals.hold !== null}
              onClick={() => {
                if (!state) return;
                setWorking((w) => ({ ...w, confirmationKey: state.key }));
                setStatus('Bridge checks confirmed. Save this decision.');
              }}
            >
              Confirm bridge checks
            </button>
            <button type="button" onClick={() => edit((w) => paperEdit(w, { confirmationKey: null }), PAPER_CHANGED)}>
              Undo bridge confirmation
            </button>
          </div>
          <p>{state?.confirmed ? 'Confirmed for the current source pair and evidence.' : 'Provisional or stale; no confirmed like-for-like result.'}</p>
        </section>
        <div className="form-buttons">
          <button type="button" disabled={refusals.hold !== null} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save closing-basis review'}
          </button>
          <button type="button" onClick={() => (dirty ? setDialog(true) : navigate('reconciliation'))}>
            Back to reconciliation
          </button>
        </div>
        {refusals.hold !== null ? <p role="alert">{refusals.hold}</p> : null}
      </fieldset>
      {dialog ? (
        <LeaveDialog
          label="Unsaved closing-basis review"
          body={<p>Your closing-basis changes are not saved.</p>}
          saveLabel="Save and return"
          discardLabel="Discard and return"
          stayLabel="Continue review"
          busy={saving}
          onSave={async () => {
            if (await save()) onGoOn();
          }}
          onDiscard={() => {
            setDialog(false);
            onGoOn();
          }}
          onStay={() => {
            setDialog(false);
            onStay();
          }}
        />
      ) : null}
    </section>
  );
}
