// The two correction dialogs: "Correct loan details" (with the
// counterparty's name, relationship and registration number) and "Restate
// the trusted balance".

import { useId, useState } from 'react';
import {
  amountSignMessage, classifications, correctCounterparty, correctLoanDetails, formatCentsPlain, parseNonNegativeAmount, relationshipLabel,
  restateTrustedBalance, textLimits, type Classification, type Counterparty, type Loan, type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { MoneyInput } from '../dialogs/MoneyInput';
import { Dialog } from '../dialogs/ModalLayer';
import { correctionNotSaved, eventContext } from '../book/commit';
import { messageOf, type Book } from '../book/book';

export interface DetailsForm {
  name: string;
  inceptionDate: string;
  originalAmount: string;
  secured: boolean;
  securityDetails: string;
  counterpartyName: string;
  classification: Classification;
  registrationNumber: string;
}

export function detailsFormOf(loan: Loan, counterparty: Counterparty): DetailsForm {
  return {
    name: loan.name, inceptionDate: loan.inceptionDate ?? '', originalAmount: loan.originalAmountCents === null ? '' : formatCentsPlain(loan.originalAmountCents),
    secured: loan.secured, securityDetails: loan.securityDetails ?? '', counterpartyName: counterparty.name,
    classification: counterparty.classification, registrationNumber: counterparty.registrationNumber ?? '',
  };
}

/** The details corrected, then the counterparty when its name, relationship or registration number changed. */
export function correctedDetails(store: LoanStore, loan: Loan, counterparty: Counterparty, form: DetailsForm): LoanStore {
  const parse = (text: string) => parseNonNegativeAmount(text, amountSignMessage(loan.direction, 'original amount'));
  let next = correctLoanDetails(store, loan.id, form, parse, eventContext(store, 'event-correction'));
  const registration = form.registrationNumber.trim() === '' ? null : form.registrationNumber.trim();
  if (form.counterpartyName.trim() !== counterparty.name || form.classification !== counterparty.classification || registration !== counterparty.registrationNumber) {
    next = correctCounterparty(next, { ...counterparty, name: form.counterpartyName, classification: form.classification, registrationNumber: registration },
      eventContext(store, 'event-counterparty'));
  }
  return next;
}

function useCorrection(book: Book, onClose: () => void) {
  const [error, setError] = useState<string | null>(null);
  const save = async (build: () => LoanStore) => {
    let next;
    try {
      next = build();
    } catch (e) {
      setError(messageOf(e));
      return;
    }
    if (await book.commitStore(next)) onClose();
    else setError(book.message ?? correctionNotSaved);
  };
  return { error, save };
}

export function CorrectDetailsDialog({ book, loan, counterparty, onClose }: { book: Book; loan: Loan; counterparty: Counterparty; onClose: () => void }) {
  const id = useId();
  const [form, setForm] = useState(() => detailsFormOf(loan, counterparty));
  const { error, save } = useCorrection(book, onClose);
  // An inception date the box refused holds the save: the loan keeps the date it had.
  const refusals = useDateRefusals();
  const text = (key: keyof DetailsForm, limit: number) => (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value.slice(0, limit) });
  return (
    <Dialog title="Correct loan details" intro="Change what was recorded in error. Terms, movements and the trusted balance are not here — each of those is a dated fact with its own record." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); if (refusals.hold === null) void save(() => correctedDetails(book.store, loan, counterparty, form)); }}>
        <label htmlFor={`${id}-name`}>Loan name or reference</label>
        <input id={`${id}-name`} data-initial-focus value={form.name} onChange={text('name', textLimits.counterpartyName)} />
        <DateField id={`${id}-inception`} label="Inception date" value={form.inceptionDate} liveEntry onChange={(inceptionDate) => setForm((f) => ({ ...f, inceptionDate }))} onProblemChange={refusals.report('Inception date')} />
        <label htmlFor={`${id}-original`}>Original amount</label>
        <MoneyInput id={`${id}-original`} value={form.originalAmount} onCommit={(originalAmount) => setForm((f) => ({ ...f, originalAmount }))} />
        <label className="choice"><input type="checkbox" checked={form.secured} onChange={(e) => setForm({ ...form, secured: e.target.checked })} /> Secured</label>
        {form.secured && (
          <>
            <label htmlFor={`${id}-security`}>Security description</label>
            <input id={`${id}-security`} value={form.securityDetails} onChange={text('securityDetails', textLimits.note)} />
          </>
        )}
        <label htmlFor={`${id}-party`}>Counterparty name</label>
        <input id={`${id}-party`} value={form.counterpartyName} onChange={text('counterpartyName', textLimits.counterpartyName)} />
        <label htmlFor={`${id}-class`}>Relationship</label>
        <select id={`${id}-class`} value={form.classification} onChange={(e) => setForm({ ...form, classification: e.target.value as Classification })}>
          {classifications.map((c) => <option key={c} value={c}>{relationshipLabel(c)}</option>)}
        </select>
        <label htmlFor={`${id}-reg`}>Registration number</label>
        <input id={`${id}-reg`} value={form.registrationNumber} onChange={text('registrationNumber', textLimits.registrationNumber)} />
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Cancel</button>
          <button type="submit" className="primary" disabled={book.saving || refusals.hold !== null}>Save correction</button>
        </div>
      </form>
    </Dialog>
  );
}

export function RestateDialog({ book, loan, onClose }: { book: Book; loan: Loan; onClose: () => void }) {
  const id = useId();
  const [form, setForm] = useState({ amount: formatCentsPlain(loan.verifiedBalance.amountCents), asAtDate: loan.verifiedBalance.asAtDate, evidence: loan.verifiedBalance.evidence ?? '', reason: '' });
  const { error, save } = useCorrection(book, onClose);
  // A verified date the box refused holds the restatement.
  const refusals = useDateRefusals();
  const text = (key: keyof typeof form, limit: number) => (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value.slice(0, limit) });
  const parse = (t: string) => parseNonNegativeAmount(t, amountSignMessage(loan.direction, 'verified balance'));
  return (
    <Dialog title="Restate the trusted balance" intro="Every interest segment, classification and report on this loan is built forward from this figure. Restating it makes any recorded calculation and external comparison stale, and Ledvik will say so until they are redone." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); if (refusals.hold === null) void save(() => restateTrustedBalance(book.store, loan.id, form, parse, eventContext(book.store, 'event-correction'))); }}>
        <label htmlFor={`${id}-amount`}>Corrected balance</label>
        <MoneyInput id={`${id}-amount`} data-initial-focus value={form.amount} onCommit={(amount) => setForm((f) => ({ ...f, amount }))} />
        <DateField id={`${id}-date`} label="Verified as at" value={form.asAtDate} liveEntry onChange={(asAtDate) => setForm((f) => ({ ...f, asAtDate }))} onProblemChange={refusals.report('Verified as at')} />
        <label htmlFor={`${id}-evidence`}>Supporting evidence</label>
        <input id={`${id}-evidence`} value={form.evidence} onChange={text('evidence', textLimits.evidence)} />
        <label htmlFor={`${id}-reason`}>Why is it being restated?</label>
        <textarea id={`${id}-reason`} placeholder="For example: 1 200 000 misread as 1 020 000" value={form.reason} onChange={text('reason', textLimits.note)} />
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Cancel</button>
          <button type="submit" className="primary" disabled={book.saving || refusals.hold !== null}>Restate balance</button>
        </div>
      </form>
    </Dialog>
  );
}
