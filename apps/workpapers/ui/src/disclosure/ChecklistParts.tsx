// The parts of the disclosure checklist screen around the requirements: the
// basis form, the screener table, the section picker, the borrowings facts
// card, the sign-off fields and the firm checklist card. Each gets data and
// callbacks only.

import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { displayDate } from '@ledvik/ui-shared/display';
import { ListTable } from '@ledvik/ui-shared/tables';
import {
  basisArguments,
  basisEntryOf,
  basisFields,
  basisReady,
  borrowingsCountsLine,
  editionChoices,
  loanCells,
  presentationChoices,
  relatedPartyLine,
  securityLine,
  signButtonLabel,
  writtenRepresentationLines,
  type BasisArguments,
  type BasisEntry,
  type BorrowingsHandoff,
  type ChecklistView,
  type SignRole,
} from './checklistView';

// ---- Basis form ----------------------------------------------------------------------

export function BasisForm({ view, busy, onApply }: { view: ChecklistView; busy: boolean; onApply: (basis: BasisArguments) => void }) {
  // The questions asked when the form appeared stay while it is open.
  const [askedFirst] = useState(() => view.questions.map((q) => q.id));
  const [entry, setEntry] = useState<BasisEntry>(() => basisEntryOf(view, displayDate));
  const fields = basisFields(askedFirst, view.questions.map((q) => q.id));
  return (
    <section className="card dc-basis" aria-labelledby="dc-basis-heading">
      <h2 id="dc-basis-heading">Before the rows can be chosen</h2>
      {view.questions.map((q) => (
        <p key={q.id}>{q.words}</p>
      ))}
      {fields.includes('periodStart') && (
        <label className="dc-field">
          Period starts
          <input
            value={entry.periodStart}
            placeholder="dd/mm/yyyy"
            onChange={(event) => setEntry({ ...entry, periodStart: event.target.value })}
            onKeyDown={(event) => {
              if (event.key === 'Enter') event.preventDefault();
            }}
          />
          <span className="dc-hint">Type the first day of this period. A short period is allowed, so the calendar is not guessed.</span>
        </label>
      )}
      {fields.includes('smeEdition') && (
        <fieldset>
          <legend>Edition</legend>
          {editionChoices.map((choice) => (
            <label key={choice.label}>
              <input
                type="radio"
                name="dc-edition"
                checked={entry.edition?.edition === choice.value.edition && entry.edition.early === choice.value.early}
                onChange={() => setEntry({ ...entry, edition: choice.value })}
              />
              {choice.label}
            </label>
          ))}
        </fieldset>
      )}
      {fields.includes('presentation') && (
        <fieldset>
          <legend>Presentation</legend>
          {presentationChoices.map((choice) => (
            <label key={choice.label}>
              <input
                type="radio"
                name="dc-presentation"
                checked={
                  entry.presentation?.presentation === choice.value.presentation && entry.presentation.early === choice.value.early
                }
                onChange={() => setEntry({ ...entry, presentation: choice.value })}
              />
              {choice.label}
            </label>
          ))}
        </fieldset>
      )}
      <button type="button" disabled={!basisReady(fields, entry, busy)} onClick={() => onApply(basisArguments(entry))}>
        Use these answers
      </button>
    </section>
  );
}

// ---- Screeners -------------------------------------------------------------------------

export function ScreenerTable({ view, onAnswer }: { view: ChecklistView; onAnswer: (id: string, answer: boolean) => void }) {
  return (
    <section className="card dc-screeners" aria-labelledby="dc-screeners-heading">
      <h2 id="dc-screeners-heading">Does this entity have it?</h2>
      <p>Yes adds that section. No hides it. The Excel file still lists every hidden section and the answer that hid it.</p>
      <ListTable
        caption="Screening questions"
        columns={[
          { id: 'question', label: 'Question' },
          { id: 'answer', label: 'Answer', width: '28%' },
        ]}
        rows={view.screeners.map((s) => ({
          key: s.id,
          cells: {
            question: (
              <>
                {s.question}
                {s.answer !== null && (
                  <span className="dc-status">{s.answer ? `+ ${s.section} added` : `− ${s.section} hidden`}</span>
                )}
              </>
            ),
            answer: (
              <span className="dc-choices" role="group" aria-label={s.question}>
                <button type="button" aria-pressed={s.answer === true} onClick={() => onAnswer(s.id, true)}>
                  Yes
                </button>
                <button type="button" aria-pressed={s.answer === false} onClick={() => onAnswer(s.id, false)}>
                  No
                </button>
              </span>
            ),
          },
        }))}
      />
    </section>
  );
}

// ---- Section picker ------------------------------------------------------------------------

export function SectionPicker({ names, shown, onChoose }: { names: readonly string[]; shown: string; onChoose: (name: string) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);
  return (
    <div className="dc-picker" ref={box}>
      <span className="dc-picker-label" id="dc-section-label">
        Section
      </span>
      <button type="button" aria-labelledby="dc-section-label" aria-haspopup="listbox" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="dc-picker-value">{shown || 'Choose a section'}</span>
      </button>
      {open && (
        <ul role="listbox" aria-label="Sections">
          {names.map((name) => (
            <li
              key={name}
              role="option"
              aria-selected={name === shown}
              tabIndex={0}
              onClick={() => {
                onChoose(name);
                setOpen(false);
              }}
              onKeyDown={(event) => {
                if (event.key !== 'Enter' && event.key !== ' ') return;
                event.preventDefault();
                onChoose(name);
                setOpen(false);
              }}
            >
              {name}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

// ---- Borrowings facts --------------------------------------------------------------------

export function BorrowingsCard({ facts }: { facts: BorrowingsHandoff }) {
  const loans = facts.loans ?? [];
  const related = facts.relatedPartyLoans ?? [];
  const security = facts.securityRegister ?? [];
  return (
    <section className="card dc-borrowings" aria-labelledby="dc-borrowings-heading">
      <h2 id="dc-borrowings-heading">Borrowings and loans facts</h2>
      {facts.frameworkLabel && <p>{facts.frameworkLabel}</p>}
      <p>{borrowingsCountsLine(facts)}</p>
      <h3>Loans</h3>
      {loans.length > 0 ? (
        <ListTable
          caption="Loans"
          columns={['Loan', 'Amount owed', 'Current', 'Non-current', 'Rate', 'Maturity'].map((label, index) => ({ id: String(index), label }))}
          rows={loans.map((loan, at) => ({ key: `${loan.id}-${at}`, cells: Object.fromEntries(loanCells(loan).map((cell, index) => [String(index), cell])) }))}
        />
      ) : (
        <p>No loans on the handoff.</p>
      )}
      <h3>Related-party loans</h3>
      {related.length > 0 ? related.map((loan, at) => <p key={`${loan.id}-${at}`}>{relatedPartyLine(loan)}</p>) : <p>No related-party loans on the handoff.</p>}
      <h3>Security to disclosure</h3>
      {security.length > 0 ? (
        security.map((fact, at) => <p key={`${fact.loanId}-${at}`}>{securityLine(fact)}</p>)
      ) : (
        <p>No security facts on the handoff.</p>
      )}
      <h3>Written-representation facts</h3>
      {writtenRepresentationLines(facts).map((line) => (
        <p key={line}>{line}</p>
      ))}
    </section>
  );
}

// ---- Sign-off ------------------------------------------------------------------------------

export function SignOff({ view, onSign }: { view: ChecklistView; onSign: (role: SignRole, name: string) => void }) {
  const [names, setNames] = useState({ preparer: view.preparerName, reviewer: view.reviewerName });
  const draft = view.conclusion.draft;
  const block = (role: SignRole, label: string, stored: string, signedAt: string | null) => (
    <div className="dc-sign" key={role}>
      <label className="dc-field">
        {label}
        <input value={names[role]} onChange={(event) => setNames({ ...names, [role]: event.target.value })} />
      </label>
      <p>{`${stored.trim() === '' ? 'Name not yet entered' : stored}${signedAt ? ` · signed ${displayDate(signedAt)}` : ' · not yet signed'}`}</p>
      {role === 'preparer' && draft && <p className="dc-warning">Items are still open. Signing now is a draft sign-off.</p>}
      <button type="button" onClick={() => onSign(role, names[role])}>
        {signButtonLabel(role, draft)}
      </button>
    </div>
  );
  return (
    <div className="dc-signoff">
      {block('preparer', 'Preparer', view.preparerName, view.preparerSignedAt)}
      {block('reviewer', 'Reviewer', view.reviewerName, view.reviewerSignedAt)}
    </div>
  );
}

// ---- Firm checklist ---------------------------------------------------------------------------

interface FirmProps {
  status: string;
  canInstall: boolean;
  onFile: (bytes: Uint8Array) => void;
  onInstall: () => void;
  onRollBack: () => void;
}

export function FirmChecklistCard({ status, canInstall, onFile, onInstall, onRollBack }: FirmProps) {
  const choose = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    void file.arrayBuffer().then((buffer) => onFile(new Uint8Array(buffer)));
  };
  return (
    <details className="card dc-firm">
      <summary>Firm checklist</summary>
      <p>A file from the firm is labelled unverified until you install it. The built-in wording can be put back.</p>
      <label className="dc-field">
        Checklist file
        <input type="file" accept=".json,application/json" onChange={choose} />
      </label>
      {status && (
        <p className="dc-library-status" role="status">
          {status}
        </p>
      )}
      <div className="dc-choices">
        <button type="button" disabled={!canInstall} onClick={onInstall}>
          Install this checklist
        </button>
        <button type="button" onClick={onRollBack}>
          Put the built-in checklist back
        </button>
      </div>
    </details>
  );
}
