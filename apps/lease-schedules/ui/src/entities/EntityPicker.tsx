// The first page: choose the reporting entity to work in, create one, or
// remove one with its history. Choosing or creating makes it active and
// enters the register.

import { useEffect, useRef, useState } from 'react';
import { ArchiveDeleteModal } from '../deletion/ArchiveDeleteModal';
import { failureText } from '../failure';
import type { AccountingFramework, CompanyProfile, WorkspaceState } from '../records';
import { companyLimit, useCompany } from '../stores/CompanyProvider';
import {
  canSubmitEntity,
  companyNameLimit,
  entityLine,
  monthNames,
  pickerRows,
  removalFailureText,
  untilNextMinute,
  welcomeHeadline,
  welcomeLines,
  welcomeRotation,
  welcomeStorageKey,
} from './picker';

export interface EntityRowsProps {
  store: WorkspaceState | null;
  openingId: string | null;
  removing: boolean;
  isDesktop: boolean;
  onOpen: (company: CompanyProfile) => void;
  onRemove: (company: CompanyProfile) => void;
}

export function EntityRows({ store, openingId, removing, isDesktop, onOpen, onRemove }: EntityRowsProps) {
  const rows = pickerRows(store?.companies ?? []);
  const busy = openingId !== null;
  return (
    <ol className="lease-entity-rows">
      {rows.map((row) =>
        row.kind === 'empty' ? (
          <li key={row.number} className="lease-entity-row lease-entity-row--empty">
            <span className="lease-entity-row__number">{row.number}</span>
            <span>Empty entity slot</span>
          </li>
        ) : (
          <li key={row.company.id} className="lease-entity-row">
            <button
              type="button"
              className="lease-entity-row__open"
              disabled={busy || !isDesktop}
              onClick={() => onOpen(row.company)}
            >
              <span className="lease-entity-row__number">{row.number}</span>
              <span className="lease-entity-row__name">{row.company.name}</span>
              <span className="lease-entity-row__line">{entityLine(row.company, store?.activeCompanyId ?? '')}</span>
              {openingId === row.company.id ? <span className="lease-entity-row__opening">Opening…</span> : null}
            </button>
            <button
              type="button"
              className="lease-entity-row__remove"
              title="Remove entity"
              aria-label={`Remove ${row.company.name}`}
              disabled={busy || removing}
              onClick={() => onRemove(row.company)}
            >
              Remove
            </button>
          </li>
        ),
      )}
    </ol>
  );
}

export interface CreateEntityFormProps {
  name: string;
  framework: AccountingFramework;
  month: number;
  creating: boolean;
  isDesktop: boolean;
  error: string | null;
  onName: (name: string) => void;
  onFramework: (framework: AccountingFramework) => void;
  onMonth: (month: number) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

export function CreateEntityForm(props: CreateEntityFormProps) {
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => nameField.current?.focus(), []);
  return (
    <form
      className="lease-entity-form"
      data-guide-target="company-create"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSubmitEntity(props.name, props.creating, props.isDesktop)) props.onSubmit();
      }}
    >
      <h2>Create entity profile</h2>
      <p className="lease-hint">The accounting framework cannot be changed after creation.</p>
      <label>
        Entity name
        <input
          ref={nameField}
          value={props.name}
          placeholder="Acme Holdings (Pty) Ltd"
          onChange={(event) => props.onName([...event.target.value].slice(0, companyNameLimit).join(''))}
        />
      </label>
      <label>
        Financial year-end
        <select value={props.month} onChange={(event) => props.onMonth(Number(event.target.value))}>
          {monthNames.map((month, i) => (
            <option key={month} value={i + 1}>
              {month}
            </option>
          ))}
        </select>
      </label>
      <label data-guide-target="company-framework">
        Accounting framework
        <select value={props.framework} onChange={(event) => props.onFramework(event.target.value as AccountingFramework)}>
          <option value="fullIfrs">Full IFRS (IFRS 16)</option>
          <option value="ifrsSme">IFRS for SMEs</option>
        </select>
      </label>
      {props.error ? (
        <p role="alert" className="lease-error">
          {props.error}
        </p>
      ) : null}
      <div className="lease-actions">
        <button type="button" onClick={props.onCancel}>
          Cancel
        </button>
        <button type="submit" disabled={!canSubmitEntity(props.name, props.creating, props.isDesktop)}>
          {props.creating ? 'Creating…' : 'Create entity'}
        </button>
      </div>
    </form>
  );
}

function useClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      const current = new Date();
      setNow(current);
      timer = setTimeout(tick, untilNextMinute(current));
    };
    timer = setTimeout(tick, untilNextMinute(new Date()));
    const refresh = () => setNow(new Date());
    window.addEventListener('focus', refresh);
    document.addEventListener('visibilitychange', refresh);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('focus', refresh);
      document.removeEventListener('visibilitychange', refresh);
    };
  }, []);
  return now;
}

export function EntityPicker({ onEnterRegister }: { onEnterRegister: () => void }) {
  const company = useCompany();
  const [welcome] = useState(() => welcomeRotation(welcomeStorageKey));
  const now = useClock();
  const [openingId, setOpeningId] = useState<string | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);
  const [formShown, setFormShown] = useState(false);
  const [name, setName] = useState('');
  const [framework, setFramework] = useState<AccountingFramework>('fullIfrs');
  const [month, setMonth] = useState(12);
  const [creating, setCreating] = useState(false);
  const [createError, setCreateError] = useState<string | null>(null);
  const [removal, setRemoval] = useState<CompanyProfile | null>(null);
  const [removing, setRemoving] = useState(false);
  const [removalError, setRemovalError] = useState<string | null>(null);

  const companies = company.store?.companies ?? [];
  const open = async (chosen: CompanyProfile) => {
    if (openingId !== null) return;
    setOpenError(null);
    setOpeningId(chosen.id);
    try {
      await company.setActiveCompany(chosen.id);
      onEnterRegister();
    } catch (failure) {
      setOpenError(failureText(failure));
    } finally {
      setOpeningId(null);
    }
  };
  const create = async () => {
    setCreating(true);
    setCreateError(null);
    try {
      await company.createCompany(name, framework, month);
      setName('');
      setFramework('fullIfrs');
      setMonth(12);
      setFormShown(false);
      onEnterRegister();
    } catch (failure) {
      setCreateError(failureText(failure));
    } finally {
      setCreating(false);
    }
  };
  const remove = async () => {
    if (!removal || removing) return;
    setRemoving(true);
    try {
      await company.deleteCompanyWithArchive(removal.id);
      setRemoval(null);
    } catch (failure) {
      setRemovalError(removalFailureText(failureText(failure)));
    } finally {
      setRemoving(false);
    }
  };
  const shownError = openError ?? (company.isDesktop ? company.error : null);
  const line = welcomeLines[welcome]!;

  return (
    <div className="lease-picker" data-guide-target="entity-picker">
      <header className="lease-picker__header">
        <span className="lease-picker__brand">Ledvik Tools</span>
        <span className="lease-picker__tool">Lease Schedules</span>
      </header>
      <main className="lease-picker__main">
        <h1>{welcomeHeadline(welcome, now)}</h1>
        <p className="lease-picker__subtitle">{line.subtitle}</p>
        {!company.isDesktop ? (
          <div className="lease-notice" role="note">
            <strong>Desktop app required</strong>
            <p>Open the desktop Lease Schedules to manage reporting entities.</p>
          </div>
        ) : null}
        {shownError ? (
          <div role="alert" className="lease-alert">
            <strong>Could not continue</strong>
            <p>{shownError}</p>
          </div>
        ) : null}
        {companies.length === 0 ? (
          <div className="lease-picker__empty">
            <h2>No entities found</h2>
            <p>
              Create your first reporting entity to get started. All data stays on this device — nothing is pre-loaded or
              synced from the cloud.
            </p>
          </div>
        ) : null}
        <EntityRows
          store={company.store}
          openingId={openingId}
          removing={removing}
          isDesktop={company.isDesktop}
          onOpen={(c) => void open(c)}
          onRemove={(c) => {
            setRemovalError(null);
            setRemoval(c);
          }}
        />
        {companies.length < companyLimit ? (
          <button
            type="button"
            data-guide-target="entity-picker-create"
            disabled={!company.isDesktop}
            onClick={() => {
              setFormShown(true);
              setCreateError(null);
            }}
          >
            {companies.length === 0 ? 'Create your first entity' : 'Create new entity'}
          </button>
        ) : (
          <p className="lease-picker__count">
            {companies.length}/{companyLimit} entities
          </p>
        )}
        {formShown ? (
          <CreateEntityForm
            name={name}
            framework={framework}
            month={month}
            creating={creating}
            isDesktop={company.isDesktop}
            error={createError}
            onName={setName}
            onFramework={setFramework}
            onMonth={setMonth}
            onSubmit={() => void create()}
            onCancel={() => {
              setFormShown(false);
              setCreateError(null);
            }}
          />
        ) : null}
        {removal ? (
          <ArchiveDeleteModal
            detail={removal.name}
            error={removalError}
            running={removing}
            onCancel={() => setRemoval(null)}
            onConfirm={() => void remove()}
          />
        ) : null}
      </main>
      <footer className="lease-picker__footer">Your data stays on your device.</footer>
    </div>
  );
}
