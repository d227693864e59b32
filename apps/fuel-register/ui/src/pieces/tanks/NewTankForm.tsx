// The form that adds the next tank with its current dip as opening stock,
// on the tank register and in the first-run set-up alike. Its draft and
// errors are the caller's (useNewTank), so a form that is closed and opened
// again shows what it showed before.

import { useState, type ReactNode } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { clampNumber, LITRE_BOUNDS } from '../../rules/ledger/units';
import { saveWizardTank } from '../../rules/onboarding/wizard';
import { ErrorList } from '../forms/ErrorList';
import { FuelDateField } from '../controls/FuelDateField';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { defaultDipDate, dipDateAfterClaimText, nextTankCode } from '../../rules/tanks/tanks';

/** The new tank's fields as typed. */
export interface NewTankDraft {
  name: string;
  location: string;
  capacity: string;
  dip: string;
  /** The day the dip was taken; empty until the user picks one, shown as the default. */
  dipDate: string;
}

/** The dip field's hint while there is no claim period to date the dip by. */
export const DIP_WAITS_FOR_FIRST_PERIOD = 'Left empty, the dip is dated the start of the first claim period you create, so that period’s first weekly sheet opens with this stock.';

const EMPTY_TANK_DRAFT: NewTankDraft = { name: '', location: '', capacity: '', dip: '', dipDate: '' };

/** The new tank form's draft and errors, held where the form is shown. */
export interface NewTankState {
  draft: NewTankDraft;
  setDraft: (draft: NewTankDraft) => void;
  errors: string[];
  setErrors: (errors: string[]) => void;
}

export function useNewTank(): NewTankState {
  const [draft, setDraft] = useState(EMPTY_TANK_DRAFT);
  const [errors, setErrors] = useState<string[]>([]);
  return { draft, setDraft, errors, setErrors };
}

export interface NewTankFormProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  now: () => Date;
  state: NewTankState;
  className: string;
  /** The heading's level where the form stands. */
  heading: 'h2' | 'h3';
  /** After the tank is in the document and the draft emptied. */
  onSaved?: () => void;
  /** The form's buttons, its submit among them, after its errors. */
  children: ReactNode;
}

type TankFieldValues = Pick<NewTankDraft, 'name' | 'location' | 'capacity'>;

/** A tank's name, location and capacity as typed, for a new tank and an edit. */
export function TankFields({ value, onChange }: { value: TankFieldValues; onChange: (change: Partial<TankFieldValues>) => void }) {
  return (
    <>
      <label>
        Tank name
        <input value={value.name} onChange={(e) => onChange({ name: e.target.value })} />
      </label>
      <label>
        Location
        <input value={value.location} onChange={(e) => onChange({ location: e.target.value })} />
      </label>
      <label>
        Capacity (L)
        <input value={value.capacity} inputMode="decimal" onChange={(e) => onChange({ capacity: e.target.value })} />
      </label>
    </>
  );
}

export function NewTankForm({ doc, updateDoc, now, state, className, heading: Heading, onSaved, children }: NewTankFormProps) {
  const { draft, setDraft, errors, setErrors } = state;
  // A dip date the field refused holds the save: the field keeps the date it had.
  const refusals = useDateRefusals();
  const dipDate = draft.dipDate !== '' ? draft.dipDate : defaultDipDate(doc);
  const afterClaim = dipDateAfterClaimText(doc, dipDate);
  const save = () => {
    if (refusals.hold !== null) return;
    const entry = {
      // Without a claim period an empty date waits for the first period's start.
      dipDate: dipDate === '' ? undefined : dipDate,
      dipDateFromFirstPeriod: dipDate === '',
      name: draft.name,
      location: draft.location,
      capacityLitres: draft.capacity.trim() === '' ? 0 : Number(draft.capacity),
      currentDipLitres: clampNumber(draft.dip, LITRE_BOUNDS.min, LITRE_BOUNDS.max),
    };
    const at = now();
    const checked = saveWizardTank(doc, entry, at);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors([]);
    updateDoc((d) => {
      const saved = saveWizardTank(d, entry, at);
      return saved.ok ? saved.doc : d;
    });
    setDraft(EMPTY_TANK_DRAFT);
    onSaved?.();
  };
  return (
    <form
      className={className}
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
    >
      <Heading>New tank</Heading>
      <p>Code {nextTankCode(doc.tanks)} (assigned on save)</p>
      <TankFields value={draft} onChange={(fields) => setDraft({ ...draft, ...fields })} />
      <label>
        Current dip (L)
        <input value={draft.dip} inputMode="decimal" onChange={(e) => setDraft({ ...draft, dip: e.target.value })} />
      </label>
      <FuelDateField label="Dip taken on" value={dipDate} onChange={(date) => setDraft({ ...draft, dipDate: date })} max={now().toISOString().slice(0, 10)} onProblemChange={refusals.report('Dip taken on')} />
      {dipDate === '' && <p className="wizard-hint">{DIP_WAITS_FOR_FIRST_PERIOD}</p>}
      {afterClaim && (
        <p className="tank-dip-after-claim" role="status">
          {afterClaim}
        </p>
      )}
      <p className="wizard-hint">This becomes opening stock for the first weekly sheet.</p>
      <ErrorList errors={errors} className="wizard-errors" />
      {refusals.hold !== null && (
        <p className="wizard-hint">
          {refusals.hold}
        </p>
      )}
      {children}
    </form>
  );
}
