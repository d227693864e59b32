// "Import GL movements": one loan account's ledger export chosen, read,
// mapped and reviewed; the rows kept or left out; the batch applied with
// the confirmations it needs; and earlier batches listed and reversed.

import { useId, useMemo, useRef, useState } from 'react';
import {
  applyDispositions, dispositionOf, earlierImports, formatDateLong, proposeMappings, todayLocal,
  type ImportRow, type LedgerGrid, type Loan, type MappingProposal,
} from '@ledvik/ui-shared/loan-model';
import { Dialog } from '../dialogs/ModalLayer';
import type { ChosenLedger, LedgerFiles } from '../records';
import { messageOf, type Book } from '../book/book';
import {
  canApply, centsLabel, clampedStart, importChange, importNotSaved, importPeriodDefaults, mappingConfirmationShown, noConfirmations,
  overlapConfirmationShown, periodStartHint, readFailed, reversalChange, reversalNotSaved, reviewOf, runningBalanceLabel, warningText,
  type Confirmations,
} from './importLogic';
import { displayDate } from '@ledvik/ui-shared/display';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

interface ReadFile {
  file: ChosenLedger;
  sheetNames: string[];
  sheetName: string;
  grid: LedgerGrid;
  sourceFingerprint: string;
  proposal: MappingProposal;
}

export interface ImportMovementsDialogProps {
  book: Book;
  loan: Loan;
  reportingDate: string;
  files: LedgerFiles;
  onClose: () => void;
}

export function ImportMovementsDialog({ book, loan, reportingDate, files, onClose }: ImportMovementsDialogProps) {
  const id = useId();
  const [period, setPeriod] = useState(() => importPeriodDefaults(loan, reportingDate, todayLocal()));
  // A period date the box refused holds the movements: they would apply to the period held before.
  const refusals = useDateRefusals();
  const [read, setRead] = useState<ReadFile | null>(null);
  const [reading, setReading] = useState(false);
  const [readError, setReadError] = useState<string | null>(null);
  const [mappingIndex, setMappingIndex] = useState<number | null>(null);
  const [ticked, setTicked] = useState<Confirmations>(noConfirmations);
  const [explicit, setExplicit] = useState<{ key: string; choices: Map<number, 'include' | 'exclude'> }>({ key: '', choices: new Map() });
  const [error, setError] = useState<string | null>(null);
  const [reversing, setReversing] = useState<string | null>(null);
  const latestRead = useRef(0);

  const load = async (file: ChosenLedger, sheetName: string | null) => {
    const ticket = ++latestRead.current;
    setReading(true);
    setReadError(null);
    setError(null);
    try {
      const workbook = await files.read(file, sheetName);
      if (ticket !== latestRead.current) return;
      const proposal = proposeMappings(workbook.grid, loan.direction);
      setRead({ file, sheetNames: workbook.sheetNames, sheetName: workbook.grid.sheetName, grid: workbook.grid, sourceFingerprint: workbook.sourceFingerprint, proposal });
      setMappingIndex(proposal.mappings.length === 0 ? null : proposal.recommendedIndex ?? 0);
      setTicked(noConfirmations);
    } catch (e) {
      if (ticket !== latestRead.current) return;
      setRead(null);
      setMappingIndex(null);
      setReadError(messageOf(e) || readFailed);
    } finally {
      if (ticket === latestRead.current) setReading(false);
    }
  };
  const choose = async () => {
    setReadError(null);
    let picked;
    try {
      picked = await files.pick();
    } catch (e) {
      setReadError(messageOf(e) || readFailed);
      return;
    }
    if (picked !== null) await load(picked, null);
  };

  const outcome = useMemo(
    () => reviewOf(book.store, loan, read && { grid: read.grid, fileName: read.file.name, sourceFingerprint: read.sourceFingerprint }, read?.proposal ?? null, mappingIndex, period),
    [book.store, loan, read, mappingIndex, period],
  );
  const review = outcome?.ok ? outcome.review : null;
  // Explicit choices belong to one review: a recomputed review starts from the defaults again.
  const reviewKey = review === null ? '' : `${read?.sourceFingerprint}|${read?.sheetName}|${mappingIndex}|${period.start}|${period.end}|${review.loanSnapshot}|${book.store.auditEvents.length}`;
  const dispositions = explicit.key === reviewKey ? explicit.choices : new Map<number, 'include' | 'exclude'>();
  const setDisposition = (row: ImportRow, choice: 'include' | 'exclude') => {
    const next = new Map(dispositions);
    next.set(row.sourceRowIndex, choice);
    setExplicit({ key: reviewKey, choices: next });
    setTicked((t) => ({ ...t, interest: false }));
  };
  const split = review === null ? null : applyDispositions(review, dispositions);
  const proposal = read?.proposal ?? null;
  const showMappingBox = proposal !== null && mappingIndex !== null && mappingConfirmationShown(proposal, mappingIndex, review);
  const showOverlapBox = overlapConfirmationShown(review);
  const applyEnabled = proposal !== null && mappingIndex !== null && !book.saving && refusals.hold === null && canApply(proposal, mappingIndex, review, dispositions, ticked);
  const history = earlierImports(book.store.auditEvents, loan.id);

  const apply = async () => {
    if (!applyEnabled || review === null || proposal === null || mappingIndex === null) return;
    setError(null);
    let change;
    try {
      change = importChange(book.store, loan, review, proposal, mappingIndex, dispositions, ticked);
    } catch (e) {
      setError(messageOf(e));
      return;
    }
    if (await book.commitLoanChange(change)) onClose();
    else setError(importNotSaved);
  };
  const reverse = async (batchId: string) => {
    setError(null);
    let change;
    try {
      change = reversalChange(book.store, loan, batchId);
    } catch (e) {
      setError(messageOf(e));
      return;
    }
    if (await book.commitLoanChange(change)) setReversing(null);
    else setError(reversalNotSaved);
  };

  return (
    <Dialog
      title="Import GL movements"
      eyebrow="One loan account"
      intro="Upload the ledger for this loan only. Nothing changes until you review the mapping and choose Apply movements."
      onCancel={onClose}
      className="import-dialog"
    >
      <div className="actions">
        <button type="button" className="secondary" data-initial-focus disabled={reading} onClick={() => void choose()}>Choose ledger file</button>
        {read !== null && <span>{read.file.name}</span>}
      </div>
      {read !== null && read.sheetNames.length > 1 && (
        <>
          <label htmlFor={`${id}-sheet`}>Worksheet</label>
          <select id={`${id}-sheet`} value={read.sheetName} disabled={reading} onChange={(e) => void load(read.file, e.target.value)}>
            {read.sheetNames.map((name) => <option key={name} value={name}>{name}</option>)}
          </select>
        </>
      )}
      {reading && <p role="status">Reading the workbook…</p>}
      {readError !== null && <p className="field-error" role="alert">{readError}</p>}

      <DateField id={`${id}-start`} label="Period start" value={period.start}
        onChange={(start) => setPeriod((p) => ({ ...p, start: clampedStart(loan, start) }))} onProblemChange={refusals.report('Period start')} />
      <p className="hint">{periodStartHint(loan)}</p>
      <DateField id={`${id}-end`} label="Period end" value={period.end} onChange={(end) => setPeriod((p) => ({ ...p, end }))} onProblemChange={refusals.report('Period end')} />

      {proposal !== null && (
        <section>
          <h3>{proposal.ambiguous ? 'Confirm the monetary columns' : 'Detected mapping'}</h3>
          <p>{proposal.message}</p>
          {proposal.mappings.length > 0 && (
            <fieldset>
              <legend>Columns to use</legend>
              {proposal.mappings.map((m, i) => (
                <label className="choice" key={`${m.label}-${i}`}>
                  <input type="radio" name={`${id}-mapping`} checked={mappingIndex === i}
                    onChange={() => { setMappingIndex(i); setTicked((t) => ({ ...t, mapping: false })); }} />
                  {' '}{m.label} · {m.currency ?? 'currency not stated'} · {m.confidence}
                </label>
              ))}
            </fieldset>
          )}
        </section>
      )}

      {outcome !== null && !outcome.ok && <p className="field-error" role="alert">{outcome.message}</p>}
      {review !== null && split !== null && (
        <section className="import-review">
          <dl>
            <dt>Opening capital in Ledvik</dt><dd>{centsLabel(review.expectedOpeningBalanceCents)}</dd>
            <dt>Opening balance from source</dt><dd>{review.openingBalanceCents === null ? 'Not supplied' : centsLabel(review.openingBalanceCents)}</dd>
            <dt>Total debits</dt><dd>{centsLabel(review.totalDebitsCents)}</dd>
            <dt>Total credits</dt><dd>{centsLabel(review.totalCreditsCents)}</dd>
            <dt>Balance increases</dt><dd>{centsLabel(review.totalIncreasesCents)}</dd>
            <dt>Repayments / reductions</dt><dd>{centsLabel(review.totalReductionsCents)}</dd>
            <dt>Closing capital if all source rows are included</dt><dd>{centsLabel(review.calculatedClosingBalanceCents)}</dd>
            <dt>Running balance</dt><dd>{runningBalanceLabel(review)}</dd>
          </dl>
          <p data-testid="import-status"><strong>{review.canApply ? 'Ready after confirmations' : 'Blocked'}</strong></p>
          <p data-testid="import-counts">
            {split.included.length} included · {split.excluded.length} excluded · capital after the selected movements {centsLabel(split.closingBalanceCents)}
          </p>
          {review.warnings.length > 0 && <ul className="import-warnings">{review.warnings.map((w, i) => <li key={`${w.code}-${i}`}>{warningText(w)}</li>)}</ul>}
          <table className="import-rows">
            <thead><tr><th>Row</th><th>Date</th><th>Description</th><th>Reference</th><th>Debit</th><th>Credit</th><th>Change</th><th>Apply</th></tr></thead>
            <tbody>
              {review.rows.map((row) => (
                <tr key={row.sourceRowIndex}>
                  <td>{row.sourceRowIndex}</td><td>{displayDate(row.date)}</td>
                  <td>{row.description ?? '—'}{row.possibleInterestReasons.map((r) => <span key={r} className="hint"> {r}</span>)}</td>
                  <td>{row.sourceReference ?? '—'}</td><td>{centsLabel(row.debitCents)}</td><td>{centsLabel(row.creditCents)}</td><td>{centsLabel(row.deltaCents)}</td>
                  <td>
                    <select aria-label={`Row ${row.sourceRowIndex}`} value={dispositionOf(row, dispositions)}
                      onChange={(e) => setDisposition(row, e.target.value as 'include' | 'exclude')}>
                      <option value="include">Include</option>
                      <option value="exclude">Exclude from apply</option>
                    </select>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {review.skippedRows.length > 0 && <ul className="skipped-rows">{review.skippedRows.map((s) => <li key={s.sourceRowIndex}>Row {s.sourceRowIndex}: {s.reason}</li>)}</ul>}

          {showMappingBox && (
            <label className="choice"><input type="checkbox" checked={ticked.mapping} onChange={(e) => setTicked({ ...ticked, mapping: e.target.checked })} /> I confirm that the selected monetary columns are the ZAR debit and credit movement fields for this loan.</label>
          )}
          <label className="choice"><input type="checkbox" checked={ticked.interest} onChange={(e) => setTicked({ ...ticked, interest: e.target.checked })} /> Ledvik will calculate interest separately. I confirm this selection of included rows does not contain interest that would be counted twice.</label>
          {showOverlapBox && (
            <label className="choice"><input type="checkbox" checked={ticked.overlap} onChange={(e) => setTicked({ ...ticked, overlap: e.target.checked })} /> I reviewed the overlapping period and confirm it is intentional.</label>
          )}
        </section>
      )}
      {error !== null && <p className="field-error" role="alert">{error}</p>}
      {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
      <div className="actions">
        <button type="button" className="secondary" onClick={onClose}>Cancel</button>
        <button type="button" className="primary" disabled={!applyEnabled} onClick={() => void apply()}>Apply movements</button>
      </div>

      <section>
        <h3>Applied batches</h3>
        {history.length === 0 ? <p>No GL batches have been applied.</p> : (
          <ul className="import-history">
            {history.map((h) => (
              <li key={h.batchId}>
                {h.fileName} · {formatDateLong(h.period.start)} to {formatDateLong(h.period.end)} · {h.reversed ? 'Reversed — history retained' : h.batchId}
                {!h.reversed && reversing !== h.batchId && (
                  <button type="button" className="secondary" disabled={book.saving} onClick={() => setReversing(h.batchId)}>Reverse batch</button>
                )}
                {reversing === h.batchId && (
                  <span className="confirm">
                    {' '}This adds counter-movements; it does not erase history.{' '}
                    <button type="button" className="danger" disabled={book.saving} onClick={() => void reverse(h.batchId)}>Confirm reversal</button>
                    <button type="button" className="secondary" onClick={() => setReversing(null)}>Keep import</button>
                  </span>
                )}
              </li>
            ))}
          </ul>
        )}
      </section>
    </Dialog>
  );
}
