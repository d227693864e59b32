// The tank register: each tank with its opening dip and status, the form
// that adds the next tank with its current dip as opening stock, and
// deactivation that keeps the tank's history.

import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../../rules/ledger/ledger';
import { litresText } from '../../rules/ledger/units';
import { ErrorList } from '../../pieces/forms/ErrorList';
import { NewTankForm, TankFields, useNewTank } from '../../pieces/tanks/NewTankForm';
import { TankReconView } from './TankReconView';
import { editTank, openingDipMl, sortTanks, type Tank } from '../../rules/tanks/tanks';

export interface TanksPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  now?: () => Date;
}

/** The document with the tank and its account active or not, together. */
export function setTankActive(doc: DieselDocument, tankId: string, active: boolean, now: Date): DieselDocument {
  const tank = (doc.tanks as Tank[]).find((t) => t.id === tankId);
  if (!tank) return doc;
  return {
    ...doc,
    tanks: doc.tanks.map((t) => (t.id === tankId ? { ...t, active } : t)),
    accounts: doc.accounts.map((a) => (a.id === tank.accountId ? { ...a, active } : a)),
    updatedAt: now.toISOString(),
  };
}

/** Whether the tank has posted movements other than its opening dip. */
export const tankUsed = (tank: Pick<Tank, 'accountId'>, movements: readonly LitreMovement[]): boolean =>
  movements.some((m) => m.status === 'posted' && m.type !== 'opening' && (m.sourceAccountId === tank.accountId || m.destinationAccountId === tank.accountId));

function TankEditForm({ doc, updateDoc, tank, now, onDone }: { doc: DieselDocument; updateDoc: TanksPageProps['updateDoc']; tank: Tank; now: () => Date; onDone: (message: string) => void }) {
  const [entry, setEntry] = useState({ name: tank.name, location: tank.location, capacity: String(tank.capacityLitres ?? '') });
  const [errors, setErrors] = useState<string[]>([]);
  return (
    <form
      className="tank-form tank-edit"
      onSubmit={(event) => {
        event.preventDefault();
        const edit = { name: entry.name, location: entry.location, capacityLitres: entry.capacity.trim() === '' ? 0 : Number(entry.capacity) };
        const at = now();
        const result = editTank(doc, tank.id, edit, at);
        if (!result.ok) return setErrors(result.errors);
        updateDoc((d) => {
          const again = editTank(d, tank.id, edit, at);
          return again.ok ? again.doc : d;
        });
        onDone(`${tank.code} updated.`);
      }}
    >
      <h2>{`Edit ${tank.code}`}</h2>
      <TankFields value={entry} onChange={(fields) => setEntry({ ...entry, ...fields })} />
      <p className="wizard-hint">Opening dip is fixed from setup and is not edited here. Short codes stay assigned once the tank has been used.</p>
      <ErrorList errors={errors} className="wizard-errors" />
      <button type="submit">Save changes</button>
      <button type="button" onClick={() => onDone('')}>
        Cancel
      </button>
    </form>
  );
}

export function TanksPage({ doc, updateDoc, now = () => new Date() }: TanksPageProps) {
  const tank = useNewTank();
  const [editing, setEditing] = useState<string | null>(null);
  const [viewing, setViewing] = useState<string | null>(null);
  const [message, setMessage] = useState('');
  const tanks = sortTanks(doc.tanks as Tank[]);
  const movements = doc.movements as LitreMovement[];
  if (viewing) return <TankReconView doc={doc} tankId={viewing} onBack={() => setViewing(null)} />;
  const edited = tanks.find((t) => t.id === editing);
  return (
    <section className="tanks-page">
      <p>Each tank is a diesel bank account with a short code (TA1, TA2, …). Weekly issue sheets are generated per tank and reconciled to the weekly dip. Add tanks here before printing sheets.</p>
      {message && <p role="status">{message}</p>}
      {edited ? (
        <TankEditForm
          key={edited.id}
          doc={doc}
          updateDoc={updateDoc}
          tank={edited}
          now={now}
          onDone={(text) => {
            setEditing(null);
            setMessage(text);
          }}
        />
      ) : (
        <NewTankForm doc={doc} updateDoc={updateDoc} now={now} state={tank} className="tank-form" heading="h2">
          <button type="submit">Save tank</button>
        </NewTankForm>
      )}
      {tanks.length === 0 ? (
        <p>No tanks yet. Add the first storage tank above.</p>
      ) : (
        <table className="tank-register">
          <thead>
            <tr>
              <th>Code</th>
              <th>Name</th>
              <th>Location</th>
              <th>Capacity</th>
              <th>Opening dip</th>
              <th>Status</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {tanks.map((t) => (
              <tr key={t.id} data-tank={t.code}>
                <td>{t.code}</td>
                <td>{t.name}</td>
                <td>{t.location || 'n/a'}</td>
                <td>{typeof t.capacityLitres === 'number' ? litresText(t.capacityLitres * 1000, 3) : 'n/a'}</td>
                <td>{litresText(openingDipMl(t, movements), 3)}</td>
                <td>{t.active ? 'Active' : 'Inactive'}</td>
                <td>
                  <button type="button" onClick={() => setViewing(t.id)}>
                    Tank recon
                  </button>
                  <button type="button" onClick={() => setEditing(t.id)}>
                    Edit
                  </button>
                  <button
                    type="button"
                    title={t.active ? (tankUsed(t, movements) ? 'Deactivate (tank stays in history)' : 'Deactivate tank') : undefined}
                    onClick={() => updateDoc((d) => setTankActive(d, t.id, !t.active, now()))}
                  >
                    {t.active ? 'Deactivate' : 'Reactivate'}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
