// What the machine and activity registers share: the scope switch of their
// figures, the sort and order of their lists, and the edit of one entry, which says
// a refusal at once and asks first before a change that reviewed issues
// depend on.

import { useState } from 'react';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { commitChecked, ConfirmOnPage } from '../forms/ConfirmOnPage';
import { ErrorList } from '../forms/ErrorList';
import type { RegisterChange } from '../../rules/registers/registerEdits';
import type { UsageScope } from '../../rules/registers/usage';

export function ScopeSwitch({ doc, scope, onScope }: { doc: DieselDocument; scope: UsageScope; onScope: (s: UsageScope) => void }) {
  return (
    <div className="usage-scope" role="group" aria-label="Scope">
      <button type="button" aria-pressed={scope === 'selected_period'} disabled={!selectedPeriod(doc)} onClick={() => onScope('selected_period')}>
        Selected period
      </button>
      <button type="button" aria-pressed={scope === 'all_history'} onClick={() => onScope('all_history')}>
        All history
      </button>
    </div>
  );
}

/** What a register list is sorted by; any other value keeps the code order. */
export type RegisterSort = 'code' | 'name' | 'litres' | 'last' | 'count';

/** What a register row is ordered on: its entry's code and name, and its usage in scope. */
export interface RegisterSortKeys {
  code: string;
  name: string;
  totalMl: number;
  count: number;
  lastDate: string | null;
}

/** The list's sort; `lastUse` names the latest use the way the register does. */
export function RegisterSortField({ value, onChange, lastUse }: { value: string; onChange: (sort: RegisterSort) => void; lastUse: string }) {
  return (
    <label>
      Sort
      <select value={value} onChange={(e) => onChange(e.target.value as RegisterSort)}>
        <option value="code">Code</option>
        <option value="name">Name</option>
        <option value="litres">Litres</option>
        <option value="last">{lastUse}</option>
        <option value="count">Issue count</option>
      </select>
    </label>
  );
}

/** The order of two register rows: most litres, most issues and latest use first; then by code. */
export function registerOrder(sort: string, a: RegisterSortKeys, b: RegisterSortKeys): number {
  const diff =
    sort === 'name' ? a.name.localeCompare(b.name) : sort === 'litres' ? b.totalMl - a.totalMl : sort === 'count' ? b.count - a.count : sort === 'last' ? String(b.lastDate ?? '').localeCompare(String(a.lastDate ?? '')) : 0;
  return diff !== 0 ? diff : a.code < b.code ? -1 : a.code > b.code ? 1 : 0;
}

/** One register entry's edits: their errors, their message and the question asked before one goes ahead. */
export interface RegisterEdit {
  /** Makes the change, first asking the question (when there is one) while reviewed issues depend on the entry. */
  attempt: (question: string | null, change: (d: DieselDocument) => RegisterChange) => void;
  errors: string[];
  message: string;
  asking: { question: string; run: () => void } | null;
  setAsking: (asking: { question: string; run: () => void } | null) => void;
}

/** The edits of one entry that `reviewed` reviewed issues depend on. */
export function useRegisterEdit(doc: DieselDocument, updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void, reviewed: number): RegisterEdit {
  const [errors, setErrors] = useState<string[]>([]);
  const [message, setMessage] = useState('');
  const [asking, setAsking] = useState<{ question: string; run: () => void } | null>(null);
  const apply = (change: (d: DieselDocument) => RegisterChange) => {
    const result = commitChecked(doc, updateDoc, change, (r) => (r.ok ? r.value.doc : undefined));
    setErrors(result.ok ? [] : result.errors);
    setMessage(result.ok ? result.value.message : '');
  };
  // A change that would be refused says so at once; one that can go ahead asks first while reviewed issues depend on it.
  const attempt = (question: string | null, change: (d: DieselDocument) => RegisterChange) => {
    const trial = change(doc);
    if (trial.ok && question && reviewed > 0) setAsking({ question, run: () => apply(change) });
    else apply(change);
  };
  return { attempt, errors, message, asking, setAsking };
}

/** "Deactivate" or "Reactivate", by the entry's status: the edit that turns it, asking `question` first. */
export function StatusToggle({ edit, active, question, now, toggle }: { edit: RegisterEdit; active: boolean; question: string; now: () => Date; toggle: (d: DieselDocument, at: Date) => RegisterChange }) {
  return (
    <button
      type="button"
      onClick={() => {
        const at = now();
        edit.attempt(question, (d) => toggle(d, at));
      }}
    >
      {active ? 'Deactivate' : 'Reactivate'}
    </button>
  );
}

/** The question an edit asks, its errors and its message. */
export function RegisterEditOutcome({ edit }: { edit: RegisterEdit }) {
  const { asking, setAsking } = edit;
  return (
    <>
      {asking && (
        <ConfirmOnPage
          question={asking.question}
          confirmLabel="Continue"
          onCancel={() => setAsking(null)}
          onConfirm={() => {
            setAsking(null);
            asking.run();
          }}
        />
      )}
      <ErrorList errors={edit.errors} />
      {edit.message && <p role="status">{edit.message}</p>}
    </>
  );
}
