// The register and lease detail pages' places: each arrives with its own
// screen; until then the shell shows what it gives them.

import { useCompany } from './providers/CompanyProvider';
import { useLeaseRegister } from './providers/LeaseRegisterProvider';
import type { LeaseView } from './view';
import type { LeaseCommands } from '../commands';
import { LeaseScreen } from '../lease/LeaseScreen';
import { pageStorage } from './providers/storage';

/** The portfolio's prime button: the saved entity prime, or "Set prime". */
export function primeButtonText(percent: number | undefined): string {
  return percent === undefined ? 'Set prime' : `Prime ${percent.toFixed(2)}%`;
}

export function RegisterPage({
  onAddLease,
  onOpenLease,
  onOpenPrime,
}: {
  onAddLease: () => void;
  onOpenLease: (id: string) => void;
  onOpenPrime: () => void;
}) {
  const { activeCompany } = useCompany();
  const { portfolio } = useLeaseRegister();
  return (
    <section className="lease-page" aria-labelledby="lease-register-title">
      <h1 id="lease-register-title">Lease register</h1>
      <p className="lease-page__entity">{activeCompany ? activeCompany.name : 'No reporting entity exists yet — create one to continue.'}</p>
      <button type="button" disabled={!activeCompany} onClick={onOpenPrime}>
        {primeButtonText(activeCompany?.entityPrimePercent)}
      </button>
      <ul className="lease-page__leases">
        {(portfolio?.leases ?? []).map((lease) => (
          <li key={lease.id}>
            <button type="button" onClick={() => onOpenLease(lease.id)}>
              {lease.id}
            </button>
          </li>
        ))}
      </ul>
      <button type="button" onClick={onAddLease}>
        Add lease
      </button>
    </section>
  );
}

export function DetailPage({
  leaseId,
  view,
  commands,
  onDone,
  onOpenGuide,
}: {
  leaseId: string | null;
  view: LeaseView;
  commands: LeaseCommands;
  onDone: () => void;
  onOpenGuide?: () => void;
}) {
  // The draft lives as long as the page: the guide opened over it leaves it be.
  return (
    <section className="lease-page" data-lease-view={view} aria-label={leaseId ? 'Edit lease' : 'New lease'}>
      <LeaseScreen
        commands={commands}
        leaseId={leaseId}
        viewMode={view}
        onBackToRegister={onDone}
        onCancel={onDone}
        introStorage={pageStorage() ?? null}
        onOpenGuide={onOpenGuide}
      />
    </section>
  );
}
