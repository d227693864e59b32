// The register and lease detail pages' places: the register screen with its
// tabs, and the lease detail until its own screen arrives.

import { useMemo, useState } from 'react';
import { useCompany } from './providers/CompanyProvider';
import { useLeaseRegister } from './providers/LeaseRegisterProvider';
import type { LeaseView } from './view';
import type { LeaseCommands } from '../commands';
import { LeaseDraft } from '../lease/LeaseDraft';
import { RegisterScreen, type RegisterLease } from '../reporting/RegisterScreen';

/** The portfolio's prime button: the saved entity prime, or "Set prime". */
export function primeButtonText(percent: number | undefined): string {
  return percent === undefined ? 'Set prime' : `Prime ${percent.toFixed(2)}%`;
}

export function RegisterPage({
  commands,
  onAddLease,
  onOpenLease,
  onOpenPrime,
  today = () => new Date(),
}: {
  commands: LeaseCommands;
  onAddLease: () => void;
  onOpenLease: (id: string) => void;
  onOpenPrime: () => void;
  today?: () => Date;
}) {
  const { activeCompany, store, isDesktop, setActiveCompany, deleteCompanyWithArchive } = useCompany();
  const { portfolio, refreshLeases } = useLeaseRegister();
  // One list per loaded register: the tabs ask for a snapshot again only when it changes.
  const leases = useMemo(() => (portfolio?.leases ?? []) as RegisterLease[], [portfolio]);
  return (
    <>
      <p className="lease-page__entity">{activeCompany ? activeCompany.name : 'No reporting entity exists yet — create one to continue.'}</p>
      <button type="button" disabled={!activeCompany} onClick={onOpenPrime}>
        {primeButtonText(activeCompany?.entityPrimePercent)}
      </button>
      <RegisterScreen
        commands={commands}
        companies={store?.companies ?? []}
        activeCompany={activeCompany}
        isDesktop={isDesktop}
        leases={leases}
        today={today}
        onSelectCompany={setActiveCompany}
        onDeleteEntity={deleteCompanyWithArchive}
        onLeasesChanged={refreshLeases}
        onOpenLease={onOpenLease}
        onAddLease={onAddLease}
      />
    </>
  );
}

export function DetailPage({
  leaseId,
  view,
  commands,
  onDone,
}: {
  leaseId: string | null;
  view: LeaseView;
  commands: LeaseCommands;
  onDone: () => void;
}) {
  const { activeCompany } = useCompany();
  // The draft lives as long as the page: the guide opened over it leaves it be.
  const [draft, setDraft] = useState('');
  return (
    <section className="lease-page" data-lease-view={view} aria-label={leaseId ? 'Edit lease' : 'New lease'}>
      <label>
        Lease notes
        <textarea value={draft} onChange={(event) => setDraft(event.target.value)} />
      </label>
      <LeaseDraft commands={commands} company={activeCompany ?? null} />
      <button type="button" onClick={onDone}>
        Cancel
      </button>
    </section>
  );
}
