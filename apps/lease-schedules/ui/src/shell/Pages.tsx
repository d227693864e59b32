// The register and lease detail pages' places: each arrives with its own
// screen; until then the shell shows what it gives them.

import { useCompany } from './providers/CompanyProvider';
import { useLeaseRegister } from './providers/LeaseRegisterProvider';
import type { LeaseView } from './view';
import type { LeaseCommands } from '../commands';
import { useState } from 'react';
import { LeaseScreen } from '../lease/LeaseScreen';
import { defaultLeaseInput } from '../lease/form';
import { registerLeaseDetail } from '../deletion/deletion';
import type { LeaseRegisterEntry } from '../records';
import { PaymentVisualisationDialog } from '../results/PaymentVisualisationDialog';
import { readinessPresentation } from '../results/readiness';
import { useAppConfig } from './providers/AppConfigProvider';
import { pageStorage } from './providers/storage';

/** The portfolio's prime button: the saved entity prime, or "Set prime". */
export function primeButtonText(percent: number | undefined): string {
  return percent === undefined ? 'Set prime' : `Prime ${percent.toFixed(2)}%`;
}

/** "Visualise payments" of a capitalised saved result with rows; it acts only while the result may be exported. */
function VisualiseButton({ lease, onOpen }: { lease: LeaseRegisterEntry; onOpen: () => void }) {
  const result = lease.result;
  if (!result || result.classification.treatment !== 'capitalize' || result.amortization.length === 0) return null;
  const shown = readinessPresentation(lease.resultReadiness);
  if (shown.exportable) {
    return (
      <button type="button" onClick={onOpen}>
        Visualise payments
      </button>
    );
  }
  const why = shown.correctiveAction ? `${shown.label} — ${shown.correctiveAction}` : shown.label;
  return (
    <button type="button" aria-disabled="true" title={why} aria-label={`Visualise payments — ${why}`}>
      Visualise payments
    </button>
  );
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
  const { defaultCurrency } = useAppConfig();
  const [visualised, setVisualised] = useState<LeaseRegisterEntry | null>(null);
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
            <span className="lease-page__lease-detail">{registerLeaseDetail(lease.input.contract.leaseNumber, lease.input.contract.provider)}</span>
            <VisualiseButton lease={lease} onOpen={() => setVisualised(lease)} />
          </li>
        ))}
      </ul>
      <PaymentVisualisationDialog
        open={visualised !== null}
        input={visualised?.input ?? defaultLeaseInput()}
        rows={visualised?.result?.amortization ?? []}
        currency={defaultCurrency}
        onClose={() => setVisualised(null)}
      />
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
