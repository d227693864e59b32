// The add-client sheet: three steps (who, how they report, materiality), the
// check of a year end that is not a month end, and the form's own checks
// before the engagement is asked for.

import { useRef, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { AmountField } from '@ledvik/ui-shared/decimal/field';
import { isNotMonthEnd, longDate, materialityProblem } from './homeRules';

export interface YearEndConfirmation {
  yearEnd: string;
  note: string;
}

export interface EngagementDraft {
  clientName: string;
  yearEnd: string;
  /** The user preparing the paper, kept for every client in the folder's `preparer.json`. */
  preparerName: string;
  preparerInitials: string;
  confirmation: YearEndConfirmation | null;
  overall: string;
  performance: string;
  clearlyTrivial: string;
  framework: string;
  accountingSystem: string;
}

export const emptyDraft: EngagementDraft = {
  clientName: '',
  yearEnd: '',
  preparerName: '',
  preparerInitials: '',
  confirmation: null,
  overall: '',
  performance: '',
  clearlyTrivial: '',
  framework: 'ifrsForSmes',
  accountingSystem: 'businessCentral',
};

const frameworks = [
  ['ifrsForSmes', 'IFRS for SMEs'],
  ['ifrs', 'IFRS'],
] as const;

const systems = [
  ['businessCentral', 'Business Central'],
  ['sage', 'Sage'],
  ['pastel', 'Pastel'],
  ['xero', 'Xero'],
  ['other', 'Other'],
] as const;

/** Why "Next" stays off for a missing preparer, or null once both are given. */
export function preparerMissingReason(draft: EngagementDraft): string | null {
  if (draft.preparerName.trim() !== '' && draft.preparerInitials.trim() !== '') return null;
  return 'Enter your full name and initials. The planner, the workpapers and the records review record them as the preparer of this client’s papers.';
}

interface Props {
  step: number;
  draft: EngagementDraft;
  busy: boolean;
  onChange: (draft: EngagementDraft) => void;
  onStep: (step: number) => void;
  onCancel: () => void;
  onSubmit: () => void;
}

export function EngagementForm({ step, draft, busy, onChange, onStep, onCancel, onSubmit }: Props) {
  const [checking, setChecking] = useState(false);
  const [note, setNote] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  // What the year-end box holds while it is typed in, before the field commits it.
  const [yearEndText, setYearEndText] = useState('');
  const yearEndId = 'engagement-year-end';
  const noteRef = useRef<HTMLTextAreaElement>(null);
  const set = <K extends keyof EngagementDraft>(key: K, value: EngagementDraft[K]) => onChange({ ...draft, [key]: value });
  const yearEnd = draft.yearEnd.trim();
  const preparerMissing = preparerMissingReason(draft);

  const next = () => {
    if (step === 1) {
      if (yearEnd === '') return; // a typed date that does not read: the field says why
      const confirmed = draft.confirmation?.yearEnd === yearEnd;
      if (isNotMonthEnd(yearEnd) && !confirmed) {
        setNote('');
        setChecking(true);
        return;
      }
    }
    onStep(step + 1);
  };

  const submit = () => {
    const found = materialityProblem(draft.overall, draft.performance, draft.clearlyTrivial);
    setProblem(found);
    if (found === null) onSubmit();
  };

  return (
    <section className="engagement-form" aria-label="Add a new client">
      <p className="eyebrow">{step} of 3</p>
      {step === 1 && (
        <>
          <h2>Who is this paper for?</h2>
          <p>Name the client and the year end. Every tool in this folder shares this paper.</p>
          <label htmlFor="engagement-client">Client name</label>
          <input
            id="engagement-client"
            type="text"
            placeholder="Client name"
            value={draft.clientName}
            onChange={(e) => set('clientName', e.target.value)}
          />
          <div onChange={(e) => setYearEndText((e.target as HTMLInputElement).value)}>
            <DateField id={yearEndId} label="Year end" value={draft.yearEnd} onChange={(iso) => set('yearEnd', iso)} />
          </div>
          <label htmlFor="engagement-preparer-name">Your full name (preparer)</label>
          <input
            id="engagement-preparer-name"
            type="text"
            autoComplete="name"
            value={draft.preparerName}
            onChange={(e) => set('preparerName', e.target.value)}
          />
          <label htmlFor="engagement-preparer-initials">Your initials</label>
          <input
            id="engagement-preparer-initials"
            type="text"
            maxLength={10}
            value={draft.preparerInitials}
            onChange={(e) => set('preparerInitials', e.target.value)}
          />
        </>
      )}
      {step === 2 && (
        <>
          <h2>How do they report?</h2>
          <p>These facts appear on the covers of the records-review and workpapers papers.</p>
          <fieldset>
            <legend>Framework</legend>
            {frameworks.map(([word, label]) => (
              <label key={word}>
                <input type="radio" name="framework" checked={draft.framework === word} onChange={() => set('framework', word)} />
                {label}
              </label>
            ))}
          </fieldset>
          <fieldset>
            <legend>Accounting system</legend>
            {systems.map(([word, label]) => (
              <label key={word}>
                <input
                  type="radio"
                  name="accounting-system"
                  checked={draft.accountingSystem === word}
                  onChange={() => set('accountingSystem', word)}
                />
                {label}
              </label>
            ))}
          </fieldset>
        </>
      )}
      {step === 3 && (
        <>
          <h2>Materiality</h2>
          <p>Materiality as rands, for example R 5,800,000.</p>
          <AmountField label="Overall materiality" placeholder="R 5,800,000" value={draft.overall} onChange={(v) => set('overall', v)} />
          <AmountField
            label="Performance materiality"
            placeholder="R 4,640,000"
            value={draft.performance}
            onChange={(v) => set('performance', v)}
          />
          <AmountField label="Clearly trivial" placeholder="R 174,000" value={draft.clearlyTrivial} onChange={(v) => set('clearlyTrivial', v)} />
          {problem !== null && <p role="alert">{problem}</p>}
        </>
      )}
      <div className="form-buttons">
        <button type="button" onClick={onCancel} disabled={busy}>
          Cancel
        </button>
        {step > 1 && (
          <button type="button" onClick={() => onStep(step - 1)} disabled={busy}>
            Back
          </button>
        )}
        {step < 3 && (
          <button
            type="button"
            onClick={next}
            disabled={
              step === 1 &&
              (draft.clientName.trim() === '' || (draft.yearEnd.trim() === '' && yearEndText.trim() === '') || preparerMissing !== null)
            }
            aria-describedby={step === 1 && preparerMissing !== null ? 'engagement-preparer-missing' : undefined}
          >
            Next
          </button>
        )}
        {step === 1 && preparerMissing !== null && (
          <p id="engagement-preparer-missing" className="form-reason">
            {preparerMissing}
          </p>
        )}
        {step === 3 && (
          <button type="button" onClick={submit} disabled={busy}>
            Add client
          </button>
        )}
      </div>
      {checking && (
        <div className="dialog-backdrop">
          <div className="dialog" role="dialog" aria-modal="true" aria-labelledby="year-end-check-title">
            <h2 id="year-end-check-title">Please check the financial year-end</h2>
            <p>
              {longDate(yearEnd)} is not a month-end date. This may be correct, but it is unusual. Confirm that it is the
              entity's actual financial year-end before continuing.
            </p>
            <label htmlFor="year-end-note">Why this year end (optional)</label>
            <textarea id="year-end-note" ref={noteRef} maxLength={500} value={note} onChange={(e) => setNote(e.target.value)} />
            <div className="form-buttons">
              <button
                type="button"
                onClick={() => {
                  setChecking(false);
                  setTimeout(() => document.getElementById(yearEndId)?.focus(), 0);
                }}
              >
                Change date
              </button>
              <button
                type="button"
                onClick={() => {
                  setChecking(false);
                  onChange({ ...draft, confirmation: { yearEnd, note: note.trim() } });
                  onStep(2);
                }}
              >
                Confirm this year-end
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
