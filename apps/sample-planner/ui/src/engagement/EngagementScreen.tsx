// The engagement screen: the engagement's details, entered once, its general
// ledger and its sections. It holds form state only; every change goes
// through a command and the engagement is saved with it.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { plannerMaterialityNote } from '@ledvik/ui-shared/engagement';
import { LedgerPanel } from '../ledger/LedgerPanel';
import type { Engagement, EngagementAccount, EngagementDetails } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { AmountField } from './AmountField';
import {
  amountProblems,
  detailsChanged,
  engagementReady,
  followEngagement,
  formFromDetails,
  needsYearEndCheck,
  newEngagementId,
  normaliseDetails,
  type DetailField,
  type DetailsForm,
  type FormBasis,
} from '../model/engagement/engagementForm';
import { SectionsBlock } from './SectionsBlock';
import { updatedNotice } from '../model/engagement/sections';
import { YearEndCheckDialog } from './YearEndCheckDialog';
import '../components/engagement.css';

const trivialHint =
  "The engagement's clearly-trivial threshold. Used only to decide whether a small reconciliation difference may be documented and accepted; without it, sampling needs exact agreement.";

const accountsOf = (engagement: Engagement | null): EngagementAccount[] =>
  engagement && Array.isArray(engagement.accounts) ? (engagement.accounts as EngagementAccount[]) : [];

/** Engagement-level work that first saves changed details; shared by the details form and the sections list. */
export interface DetailsFirst {
  /** Updates and saves changed details (or saves an unsaved engagement); gives the engagement to act on. */
  (): Promise<Engagement>;
  /** The engagement to act on at once when nothing needs saving first; else null. */
  ready(): Engagement | null;
}

export function EngagementScreen() {
  const planner = usePlanner();
  const { api, desktop, busy, run, engagement, engagementPath, setNotice } = planner;
  const details = engagement ? (engagement.details as EngagementDetails | undefined) ?? null : null;
  const engagementId = engagement ? String(engagement.engagementId ?? '') : null;

  const [form, setForm] = useState<DetailsForm>(() => formFromDetails(details));
  const basis = useRef<FormBasis>({ engagementId, path: engagementPath, form: formFromDetails(details) });
  const [confirmedYearEnd, setConfirmedYearEnd] = useState<string | null>(null);
  const [checking, setChecking] = useState<string | null>(null);
  const yearEndBox = useRef<HTMLDivElement>(null);
  const materialityBox = useRef<HTMLFieldSetElement>(null);
  // Set once a submit was refused for an amount, so every amount field shows its problem.
  const [amountsChecked, setAmountsChecked] = useState(false);

  // The form follows the open engagement: reset for another one, else only untouched fields move.
  const detailsKey = JSON.stringify([engagementId, engagementPath, details]);
  useEffect(() => {
    setForm((current) => {
      const followed = followEngagement(current, basis.current, { engagementId, path: engagementPath, details });
      basis.current = followed.basis;
      return followed.form;
    });
    // The key stands for the engagement id, path and details.
  }, [detailsKey]);

  const locked = busy || !desktop;
  const set = (field: DetailField) => (value: string) => setForm((f) => ({ ...f, [field]: value }));

  const ready = () => engagementReady(planner.currentEngagement(), form, engagementPath);
  const detailsFirst: DetailsFirst = Object.assign(
    async () => {
      const current = planner.currentEngagement();
      if (!current) throw new Error('Open an engagement before continuing.');
      if (ready()) return current;
      const problems = amountProblems(form);
      if (problems.length > 0) {
        setAmountsChecked(true);
        throw new Error(problems.map((p) => p.problem).join(' '));
      }
      const stored = (current.details as EngagementDetails | undefined) ?? null;
      if (detailsChanged(form, stored)) {
        const updated = (await api.updateEngagementDetails(current, normaliseDetails(form))) as Engagement;
        await planner.saveEngagement(updated);
        return updated;
      }
      await planner.saveEngagement(current);
      return planner.currentEngagement() ?? current;
    },
    { ready },
  );

  const submit = (confirmed: string | null) => {
    // An amount that does not read is refused here, at its field, before any command.
    if (amountProblems(form).length > 0) {
      setAmountsChecked(true);
      window.requestAnimationFrame(() => materialityBox.current?.querySelector<HTMLInputElement>('input[aria-invalid="true"]')?.focus());
      return;
    }
    const sent = normaliseDetails(form);
    const storedYearEnd = details ? String(details.financialYearEnd ?? '') : null;
    if (needsYearEndCheck(String(sent.financialYearEnd ?? ''), storedYearEnd, confirmed)) {
      setChecking(String(sent.financialYearEnd));
      return;
    }
    if (engagement) {
      void run('Saving the engagement…', async () => {
        const current = planner.currentEngagement()!;
        const changed = detailsChanged(form, details);
        const next = changed ? ((await api.updateEngagementDetails(current, sent)) as Engagement) : current;
        await planner.saveEngagement(next);
        setNotice(updatedNotice(accountsOf(next)));
      });
    } else {
      void run('Creating the engagement…', async () => {
        const created = (await api.createEngagement(newEngagementId(sent), sent)) as Engagement;
        await planner.saveEngagement(created);
        setNotice('Engagement created. Add the accounts you intend to test.');
      });
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    submit(confirmedYearEnd);
  };

  const openButtonReason = busy
    ? 'The planner is still working. Open an engagement when it finishes.'
    : 'Opening a saved engagement needs the desktop app. Open Sample Planner from the engagement setup on this computer.';

  return (
    <section className="planner-engagement" aria-labelledby="planner-engagement-title">
      <p className="planner-eyebrow">Engagement</p>
      <h1 id="planner-engagement-title">{details ? (details.entityName as string) : 'Start a new engagement'}</h1>
      <p className="planner-lede">Entered once. Every account below inherits these, so a client fact is never typed twice.</p>
      {!engagement && (
        <div className="planner-actions">
          <button type="button" className="planner-button" disabled={locked} onClick={() => void planner.openEngagementFile()}>
            Open an existing engagement
          </button>
          {locked && <p className="planner-hint">{openButtonReason}</p>}
        </div>
      )}

      <form className="planner-form" aria-label="Engagement details" onSubmit={onSubmit} noValidate>
        <label className="planner-field">
          Entity name
          <input type="text" required disabled={locked} value={form.entityName} onChange={(e) => set('entityName')(e.target.value)} />
        </label>
        <label className="planner-field">
          Engagement reference
          <input
            type="text"
            required
            disabled={locked}
            value={form.engagementReference}
            onChange={(e) => set('engagementReference')(e.target.value)}
          />
        </label>
        <label className="planner-field">
          Preparer
          <input
            type="text"
            required
            disabled={locked}
            placeholder="Name of the person preparing this engagement"
            value={form.preparer}
            onChange={(e) => set('preparer')(e.target.value)}
          />
          {engagement && form.preparer.trim() === '' && (
            <span className="planner-hint">
              No preparer is recorded yet. Enter the name that should appear on the working papers and as the actor on finalised runs.
            </span>
          )}
        </label>
        <label className="planner-field">
          Reviewer
          <input type="text" disabled={locked} value={form.reviewer} onChange={(e) => set('reviewer')(e.target.value)} />
        </label>
        <div ref={yearEndBox}>
          <DateField label="Financial year end" value={form.financialYearEnd} onChange={set('financialYearEnd')} disabled={locked} />
        </div>
        <fieldset ref={materialityBox}>
          <legend>Engagement materiality</legend>
          <p className="planner-hint">{plannerMaterialityNote}</p>
          <AmountField label="Overall materiality" required value={form.overallMateriality} onChange={set('overallMateriality')} disabled={locked} checked={amountsChecked} />
          <AmountField
            label="Performance materiality"
            required
            value={form.performanceMateriality}
            onChange={set('performanceMateriality')}
            disabled={locked}
            checked={amountsChecked}
          />
          <AmountField
            label="Clearly trivial (optional)"
            value={form.clearlyTrivial}
            onChange={set('clearlyTrivial')}
            disabled={locked}
            checked={amountsChecked}
            hint={trivialHint}
          />
        </fieldset>
        <div className="planner-actions">
          <button type="submit" className="planner-button planner-button--primary" disabled={locked}>
            {engagement ? 'Update engagement details' : 'Create engagement'}
          </button>
        </div>
      </form>

      {checking !== null && (
        <YearEndCheckDialog
          yearEnd={checking}
          onChangeDate={() => {
            setChecking(null);
            window.requestAnimationFrame(() => yearEndBox.current?.querySelector('input')?.focus());
          }}
          onConfirm={() => {
            const date = checking;
            setChecking(null);
            setConfirmedYearEnd(date);
            submit(date);
          }}
        />
      )}

      {engagement && <LedgerPanel />}
      {engagement && <SectionsBlock detailsFirst={detailsFirst} preparerMissing={form.preparer.trim() === ''} />}
    </section>
  );
}
