// The first-run set-up the shell shows while the open company is not set
// up: the company's name and VAT number and its first tank. The full
// set-up wizard takes this place; its contract is the same: it changes the
// document through the store and calls back when finished.

import { useState } from 'react';
import type { DieselDocument } from '../document/claimDocument';
import { newRecordId } from '../document/ids';

export interface SetupWizardProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  onFinished: () => void;
}

export type SetupWizardComponent = (props: SetupWizardProps) => React.ReactNode;

/** The document with the company named and registered, one active tank, and its set-up done. */
export function finishFirstRun(doc: DieselDocument, entry: { name: string; vatNumber: string; tankName: string }): DieselDocument {
  const hasTank = doc.tanks.some((t) => t.active === true);
  const tanks = hasTank
    ? doc.tanks
    : [...doc.tanks, { id: newRecordId('tank'), code: 'T1', name: entry.tankName.trim(), active: true, location: '' }];
  return {
    ...doc,
    business: { ...doc.business, name: entry.name.trim(), vatNumber: entry.vatNumber.trim() },
    tanks,
    onboardingComplete: true,
  };
}

export function SetupWizard({ doc, updateDoc, onFinished }: SetupWizardProps) {
  const [name, setName] = useState(doc.business?.name ?? '');
  const [vatNumber, setVatNumber] = useState(doc.business?.vatNumber ?? '');
  const [tankName, setTankName] = useState('Main tank');
  const ready = name.trim() !== '' && vatNumber.trim() !== '' && (tankName.trim() !== '' || doc.tanks.some((t) => t.active === true));
  return (
    <section className="setup-wizard" aria-labelledby="setup-wizard-title">
      <h1>Ledvik Fuel Register</h1>
      <h2 id="setup-wizard-title">Set up your company</h2>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (!ready) return;
          updateDoc((d) => finishFirstRun(d, { name, vatNumber, tankName }));
          onFinished();
        }}
      >
        <label>
          Company name
          <input value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label>
          VAT number
          <input value={vatNumber} onChange={(e) => setVatNumber(e.target.value)} />
        </label>
        <label>
          First tank
          <input value={tankName} onChange={(e) => setTankName(e.target.value)} />
        </label>
        <button type="submit" disabled={!ready}>
          Finish set-up
        </button>
      </form>
    </section>
  );
}
