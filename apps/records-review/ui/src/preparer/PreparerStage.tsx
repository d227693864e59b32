// Stage 1: greets the user by the time of day and asks once for the
// preparer's initials and full name, kept on this machine by save_preparer.

import { useEffect, useState } from 'react';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { Preparer } from '../records';
import { greeting, refreshEachMinute } from '../app/texts';

interface Props {
  /** Whether the page runs inside the desktop shell; outside it nothing is stored. */
  insideShell: boolean;
  savePreparer: (preparer: Preparer) => Promise<void>;
  now: () => Date;
  current: Preparer | null;
  onSaved: (preparer: Preparer) => void;
  onProblem: (text: string | null) => void;
}

type FieldProblem = { field: 'initials' | 'fullName'; text: string } | null;

/** The stage's own copy of the time, refreshed at each minute boundary, on focus and on visibility changes. */
function useClock(now: () => Date): Date {
  const [time, setTime] = useState(now);
  useEffect(() => {
    const refresh = () => setTime(now());
    const stop = refreshEachMinute(now, refresh);
    window.addEventListener('focus', refresh);
    document.addEventListener('visibilitychange', refresh);
    return () => {
      stop();
      window.removeEventListener('focus', refresh);
      document.removeEventListener('visibilitychange', refresh);
    };
  }, [now]);
  return time;
}

export function PreparerStage({ insideShell, savePreparer, now, current, onSaved, onProblem }: Props) {
  const time = useClock(now);
  const [initials, setInitials] = useState(current?.initials ?? '');
  const [fullName, setFullName] = useState(current?.fullName ?? '');
  const [problem, setProblem] = useState<FieldProblem>(null);
  const [saving, setSaving] = useState(false);

  const carryOn = async () => {
    const record = { initials: initials.trim().toUpperCase(), fullName: fullName.trim() };
    const length = [...record.initials].length;
    if (length < 2 || length > 4) {
      setProblem({ field: 'initials', text: 'Initials are between two and four characters.' });
      return;
    }
    if (record.fullName === '') {
      setProblem({ field: 'fullName', text: 'Please enter your full name.' });
      return;
    }
    setProblem(null);
    if (!insideShell) {
      onProblem(null);
      onSaved(record);
      return;
    }
    setSaving(true);
    try {
      await savePreparer(record);
      onProblem(null);
      onSaved(record);
    } catch (failure) {
      onProblem(messageOf(failure, 'Your initials could not be saved on this machine.'));
    } finally {
      setSaving(false);
    }
  };

  const field = (name: 'initials' | 'fullName', label: string, value: string, set: (v: string) => void, onBlur?: () => void) => {
    const own = problem?.field === name ? problem.text : null;
    const id = `rr-preparer-${name}`;
    return (
      <div className="rr-field">
        <label htmlFor={id}>{label}</label>
        <input
          id={id}
          value={value}
          autoComplete="off"
          className={name === 'initials' ? 'rr-mono' : undefined}
          aria-invalid={own !== null}
          aria-describedby={own !== null ? `${id}-problem` : undefined}
          onChange={(event) => set(event.target.value)}
          onBlur={onBlur}
        />
        {own !== null && (
          <p className="rr-field-problem" id={`${id}-problem`} role="alert">
            {own}
          </p>
        )}
      </div>
    );
  };

  return (
    <section className="screen rr-preparer" aria-labelledby="rr-preparer-heading">
      <p className="eyebrow">Ledvik Audit Tools · Records Review</p>
      <h1 id="rr-preparer-heading">{greeting(time)}. Who is working on this paper?</h1>
      <p className="lede">Saved on this machine, so this is the last time you will be asked.</p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void carryOn();
        }}
      >
        {field('initials', 'Initials', initials, setInitials, () => setInitials((v) => v.trim().toUpperCase()))}
        {field('fullName', 'Full name', fullName, setFullName)}
        {!insideShell && (
          <p className="message warning">
            This page is running in a browser, so nothing can be saved. Open the desktop app to save this paper.
          </p>
        )}
        <button type="submit" className="primary" disabled={saving}>
          Continue
        </button>
      </form>
    </section>
  );
}
