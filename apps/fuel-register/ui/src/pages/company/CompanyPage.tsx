// The company page: the companies of the workspace (switch, open, add) or,
// inside the sample demo, its banner; and the profile of the company open
// now.

import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import type { WorkspaceEntityMeta } from '../../records';
import { COMPANIES_SECTION_DESCRIPTION, DESKTOP_REQUIRED_NOTE, type DeleteCompanyResult } from '../../services/removal/companyRemoval';
import { CompanyRemovalButton, type RemovalStatus } from './CompanyRemovalButton';
import { ErrorList } from '../../pieces/forms/ErrorList';
import { switcherName } from '../../pieces/header/headerText';
import { initialsEntry, PROFILE_SECTORS, profileFrom, saveProfile, type ProfileEntry } from '../../rules/companies/profile';
import { vatDigits } from '../../rules/onboarding/wizard';

type Result = { ok: true } | { ok: false; error: string };

export interface CompanyStore {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  entities: WorkspaceEntityMeta[];
  activeEntityId: string;
  maxEntities: number;
  canAddCompany: boolean;
  isNative: boolean;
  isSampleDemo: boolean;
  switchCompany: (entityId: string) => Promise<void>;
  createCompany: (name: string) => Promise<Result>;
  returnToClientData: () => Promise<Result>;
  deleteCompany: (
    entityId: string,
    notice: (text: string) => void,
    confirm?: (text: string) => Promise<boolean>,
    progress?: (text: string) => void,
  ) => Promise<DeleteCompanyResult>;
}

export interface CompanyPageProps {
  store: CompanyStore;
  now?: () => Date;
  onReturned?: () => void;
}

function CompaniesSection({ store }: { store: CompanyStore }) {
  const [busy, setBusy] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [message, setMessage] = useState('');
  const [removal, setRemoval] = useState<RemovalStatus | null>(null);
  const run = async (progress: string, action: () => Promise<Result | void>, done?: () => void) => {
    setBusy(progress);
    setMessage('');
    setRemoval(null);
    try {
      const result = await action();
      if (result && !result.ok) setMessage(result.error);
      else done?.();
    } finally {
      setBusy(null);
    }
  };
  const disabled = busy !== null || removal?.running === true;
  const removalStatus = (status: RemovalStatus | null) => {
    if (status) setMessage('');
    setRemoval(status);
  };
  const atLimit = !store.canAddCompany;
  return (
    <section className="companies-section">
      <h2>Your companies</h2>
      <p>{COMPANIES_SECTION_DESCRIPTION}</p>
      {!store.isNative && <p>{DESKTOP_REQUIRED_NOTE}</p>}
      <div className="companies-switcher">
        <span>Active company</span>{' '}
        {store.entities.length <= 1 ? (
          <span>{switcherName(store.entities[0]?.name)}</span>
        ) : (
          <select
            aria-label="Switch company"
            value={store.activeEntityId}
            disabled={disabled}
            onChange={(e) => {
              const id = e.target.value;
              void run('Switching company…', () => store.switchCompany(id));
            }}
          >
            {store.entities.map((e) => (
              <option key={e.id} value={e.id}>
                {switcherName(e.name)}
              </option>
            ))}
          </select>
        )}{' '}
        <span>{`${store.entities.length} of ${store.maxEntities} used`}</span>
      </div>
      {busy && <p role="status">{busy}</p>}
      {removal && (
        <p role={removal.failed ? 'alert' : 'status'} className={removal.failed ? 'fuel-removal-error' : 'fuel-removal-status'}>
          {removal.text}
          {removal.stage && <span className="fuel-removal-stage">{removal.stage}</span>}
        </p>
      )}
      <ul className="companies-list">
        {store.entities.map((e) => (
          <li key={e.id} data-company={e.id}>
            <span>{switcherName(e.name)}</span>
            {e.id === store.activeEntityId ? (
              <span> (open now)</span>
            ) : (
              <button type="button" disabled={disabled} onClick={() => void run('Switching company…', () => store.switchCompany(e.id))}>
                Open
              </button>
            )}
            <CompanyRemovalButton
              companyId={e.id}
              isNative={store.isNative}
              deleteCompany={store.deleteCompany}
              disabled={disabled}
              onStatus={removalStatus}
            />
          </li>
        ))}
      </ul>
      <label>
        Name for a new company (optional)
        <input value={name} disabled={disabled || atLimit} onChange={(e) => setName(e.target.value)} />
      </label>
      <button
        type="button"
        disabled={disabled || atLimit}
        onClick={() =>
          void run('Adding company…', () => store.createCompany(name), () => {
            setName('');
            setMessage('New company opened. Finish the short setup for this company when you are ready.');
          })
        }
      >
        Add company
      </button>
      {atLimit && <p>{`You already have ${store.entities.length} companies. Remove one before adding another.`}</p>}
      {message && <p role="status">{message}</p>}
    </section>
  );
}

function DemoBanner({ store, onReturned }: { store: CompanyStore; onReturned?: () => void }) {
  const [progress, setProgress] = useState('');
  return (
    <section className="demo-banner">
      <h2>Sample farm demo</h2>
      <p>Changes here stay in the separate demo and do not alter a client company.</p>
      <button
        type="button"
        disabled={progress !== ''}
        onClick={async () => {
          setProgress('Returning to your client data. Stay on this page.');
          const result = await store.returnToClientData();
          setProgress(result.ok ? '' : result.error);
          if (result.ok) onReturned?.();
        }}
      >
        Return to client data
      </button>
      {progress && <p role="status">{progress}</p>}
    </section>
  );
}

function ProfileForm({ store, now }: { store: CompanyStore; now: () => Date }) {
  const { doc } = store;
  const [entry, setEntry] = useState<ProfileEntry>(() => profileFrom(doc.business));
  const [errors, setErrors] = useState<string[]>([]);
  const [saved, setSaved] = useState('');
  const set = (change: Partial<ProfileEntry>) => setEntry((e) => ({ ...e, ...change }));
  return (
    <form
      className="company-profile"
      onSubmit={(event) => {
        event.preventDefault();
        const at = now();
        const result = saveProfile(doc, entry, at);
        if (!result.ok) {
          setErrors(result.errors);
          setSaved('');
          return;
        }
        setErrors([]);
        store.updateDoc((d) => {
          const again = saveProfile(d, entry, at);
          return again.ok ? again.doc : d;
        });
        setEntry(profileFrom(result.doc.business));
        setSaved(`Saved at ${at.toLocaleTimeString()}`);
      }}
    >
      <h2>{`${doc.business.name.trim() || 'Unnamed business'} · profile`}</h2>
      <p>
        Edits the company that is open now. The claimant must be a VAT vendor registered for diesel refunds; this feeds weekly sheets and the SARS support pack. Add a company above to open its own setup instead.
      </p>
      <label>
        Contact name
        <input value={entry.contactName} onChange={(e) => set({ contactName: e.target.value })} />
      </label>
      <label>
        Your initials
        <input value={entry.reviewerInitials} onChange={(e) => set({ reviewerInitials: initialsEntry(e.target.value) })} />
      </label>
      <p className="fuel-hint">Used when you explain a dip difference or lock a period.</p>
      <label>
        Company name
        <input value={entry.name} onChange={(e) => set({ name: e.target.value })} />
      </label>
      <label>
        VAT number
        <input value={entry.vatNumber} inputMode="numeric" onChange={(e) => set({ vatNumber: vatDigits(e.target.value) })} />
      </label>
      <label>
        Sector
        <select value={entry.sector} onChange={(e) => set({ sector: e.target.value })}>
          {PROFILE_SECTORS.map((s) => (
            <option key={s}>{s}</option>
          ))}
        </select>
      </label>
      <label>
        <input type="checkbox" checked={entry.dieselRefundRegistered} onChange={(e) => set({ dieselRefundRegistered: e.target.checked })} />
        Registered for diesel refunds with SARS
      </label>
      <label>
        Notes
        <textarea value={entry.notes} onChange={(e) => set({ notes: e.target.value })} />
      </label>
      <ErrorList errors={errors} />
      <button type="submit">Save company</button>
      {saved && <p role="status">{saved}</p>}
    </form>
  );
}

export function CompanyPage({ store, now = () => new Date(), onReturned }: CompanyPageProps) {
  return (
    <section className="company-page">
      {store.isSampleDemo ? <DemoBanner store={store} onReturned={onReturned} /> : <CompaniesSection store={store} />}
      <ProfileForm key={store.activeEntityId} store={store} now={now} />
    </section>
  );
}
