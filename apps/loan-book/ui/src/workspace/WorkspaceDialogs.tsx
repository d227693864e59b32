// The workspace's dialogs built so far: "Add a capital movement" and
// "Verify external balance" (the one verification dialog, on the model's
// `recordVerification`).

import { useId, useState } from 'react';
import {
  addManualMovement, effectLabels, formatCents, makeId, parseRandAmount, recordVerification, todayLocal,
  type Loan, type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import { MoneyInput } from '../dialogs/MoneyInput';
import { Dialog } from '../dialogs/ModalLayer';
import { eventContext } from '../book/commit';
import { messageOf, type Book } from '../book/book';
import { calculateThrough, verifySubmitWithoutCalculation, verifyWithoutCalculation } from './workspaceLogic';
import type { Entity } from '@ledvik/ui-shared/loan-model';
import { displayDate } from '@ledvik/ui-shared/display';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

export function movementChange(store: LoanStore, loan: Loan, form: Parameters<typeof addManualMovement>[1]) {
  const context = eventContext(store, 'event-movement');
  const made = addManualMovement(loan, form, parseRandAmount, { ...context, movementId: makeId('movement') });
  return { loan: made.loan, events: [made.event] };
}

export function AddMovementDialog({ book, loan, onClose }: { book: Book; loan: Loan; onClose: () => void }) {
  const id = useId();
  const labels = effectLabels(loan.direction);
  const [form, setForm] = useState({ date: todayLocal(), effect: 'increase' as 'increase' | 'reduce', amount: '', description: '', reference: '' });
  const [error, setError] = useState<string | null>(null);
  // A date the box refused holds the movement.
  const refusals = useDateRefusals();
  const save = async () => {
    if (refusals.hold !== null) return;
    let change;
    try {
      change = movementChange(book.store, loan, form);
    } catch (e) {
      setError(messageOf(e));
      return;
    }
    if (await book.commitLoanChange(change)) onClose();
    else setError(book.message);
  };
  const set = (key: keyof typeof form, limit = 300) => (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value.slice(0, limit) });
  return (
    <Dialog title="Add a capital movement" intro="For a movement you are recording by hand rather than importing. Interest is not a capital movement — Ledvik works that out from the loan's own terms." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <DateField id={`${id}-date`} label="Date" value={form.date} liveEntry onChange={(date) => setForm((f) => ({ ...f, date }))} onProblemChange={refusals.report('Date')} />
        <label htmlFor={`${id}-amount`}>Amount</label>
        <MoneyInput id={`${id}-amount`} value={form.amount} onCommit={(amount) => setForm((f) => ({ ...f, amount }))} />
        <fieldset>
          <legend>What does it do to the balance?</legend>
          <label className="choice"><input type="radio" name={`${id}-effect`} checked={form.effect === 'increase'} onChange={() => setForm({ ...form, effect: 'increase' })} /> {labels.increase} <span className="hint">The balance goes up.</span></label>
          <label className="choice"><input type="radio" name={`${id}-effect`} checked={form.effect === 'reduce'} onChange={() => setForm({ ...form, effect: 'reduce' })} /> {labels.reduce} <span className="hint">The balance comes down.</span></label>
        </fieldset>
        <label htmlFor={`${id}-description`}>Description</label>
        <input id={`${id}-description`} value={form.description} onChange={set('description')} />
        <label htmlFor={`${id}-reference`}>Reference</label>
        <input id={`${id}-reference`} placeholder="Journal or cashbook reference" value={form.reference} onChange={set('reference')} />
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Cancel</button>
          <button type="submit" className="primary" disabled={book.saving || refusals.hold !== null}>Add movement</button>
        </div>
      </form>
    </Dialog>
  );
}

/** The verification's change: the model's comparison event for the calculation at `date`. */
export function verificationChange(store: LoanStore, loan: Loan, entity: Entity, reportingDate: string, externalText: string, date: string) {
  const calculated = calculateThrough(store, loan, entity, reportingDate);
  if (!calculated.ok) throw new Error(calculated.message || verifySubmitWithoutCalculation);
  const counterpartyName = store.counterparties.find((c) => c.id === loan.counterpartyId)?.name ?? null;
  const made = recordVerification(loan, calculated.calculation, externalText, date, { ...eventContext(store, 'event-verification'), counterpartyName });
  return { loan, events: [made.event], comparison: made.comparison };
}

export function VerifyBalanceDialog({ book, loan, entity, reportingDate, onClose }: { book: Book; loan: Loan; entity: Entity; reportingDate: string; onClose: () => void }) {
  const id = useId();
  const calculated = calculateThrough(book.store, loan, entity, reportingDate);
  const [external, setExternal] = useState('');
  // What the box holds as it is typed: "Record verification" waits for it.
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<string | null>(null);
  const save = async () => {
    if (external.trim() === '') {
      setError('Enter the external balance.');
      return;
    }
    let change;
    try {
      change = verificationChange(book.store, loan, entity, reportingDate, external, reportingDate);
    } catch (e) {
      setError(messageOf(e));
      return;
    }
    if (await book.commitLoanChange({ loan: change.loan, events: change.events })) {
      setError(null);
      setResult(change.comparison.statement);
    } else setError(book.message);
  };
  return (
    <Dialog title="Verify external balance" intro="Compare a counterparty confirmation or statement with Ledvik on exactly the same date. Ledvik reports the difference and does not guess the cause." onCancel={onClose}>
      {calculated.ok ? (
        <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
          <p>Ledvik balance at {displayDate(calculated.calculation.periodEnd)}: <strong data-testid="ledvik-balance">R {formatCents(calculated.calculation.calculatedBalanceCents)}</strong></p>
          <label htmlFor={`${id}-external`}>External balance</label>
          <MoneyInput
            id={`${id}-external`}
            data-initial-focus
            aria-required="true"
            placeholder="R 0.00"
            value={external}
            onDraft={setTyped}
            onCommit={(text) => {
              setExternal(text);
              setTyped(text);
            }}
          />
          {error !== null && <p className="field-error" role="alert">{error}</p>}
          {result !== null && <p role="status" className="status">{result}</p>}
          <div className="actions">
            <button type="button" className="secondary" onClick={onClose}>{result === null ? 'Cancel' : 'Close'}</button>
            <button type="submit" className="primary" disabled={book.saving || typed.trim() === ''}>{book.saving ? 'Saving…' : 'Record verification'}</button>
          </div>
        </form>
      ) : (
        <>
          <p className="hint">{verifyWithoutCalculation}</p>
          {/* The only way out for a pointer: the page behind the dialog is inert. */}
          <div className="actions">
            <button type="button" className="secondary" data-initial-focus onClick={onClose}>Close</button>
          </div>
        </>
      )}
    </Dialog>
  );
}
