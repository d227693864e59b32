// The register and lease detail pages' places: the register screen with its
// tabs, and the lease detail until its own screen arrives.

import { useMemo, useState } from 'react';
import { useCompany } from '../stores/CompanyProvider';
import { useLeaseRegister } from '../stores/LeaseRegisterProvider';
import type { LeaseView } from './view';
import type { RegisterTab } from '../model/navigation';
import type { LeaseCommands } from '../commands';
import { useProgramText } from './StartUpNotice';
import { RegisterScreen, type RegisterLease } from '../reporting/RegisterScreen';
import { LeaseScreen } from '../lease/LeaseScreen';
import { defaultLeaseInput } from '../model/form';
import type { LeaseRegisterEntry } from '../records';
import { PaymentVisualisationDialog } from '../results/PaymentVisualisationDialog';
import { readinessPresentation } from '../results/readiness';
import { useAppConfig } from '../stores/AppConfigProvider';
import { pageStorage } from '../stores/storage';

/** The fictional companies the guide's pictures and practice use, marked on the register as sample data. */
export function isSampleEntity(name: string): boolean {
  return name.startsWith('Ledvik Demo ');
}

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
  commands,
  onAddLease,
  onOpenLease,
  onOpenPrime,
  tab,
  onTab,
  today = () => new Date(),
}: {
  commands: LeaseCommands;
  tab?: RegisterTab;
  onTab?: (tab: RegisterTab) => void;
  onAddLease: () => void;
  onOpenLease: (id: string) => void;
  onOpenPrime: () => void;
  today?: () => Date;
}) {
  const { activeCompany, store, isDesktop, setActiveCompany, deleteCompanyWithArchive } = useCompany();
  const { portfolio, loadError, deleteLeaseWithArchive } = useLeaseRegister();
  const [registerPath] = useProgramText(commands, 'get_lease_register_path', loadError !== null);
  const { defaultCurrency } = useAppConfig();
  const [visualised, setVisualised] = useState<LeaseRegisterEntry | null>(null);
  // One list per loaded register: the tabs ask for a snapshot again only when it changes.
  const leases = useMemo(() => (portfolio?.leases ?? []) as RegisterLease[], [portfolio]);
  const entries = useMemo(() => new Map((portfolio?.leases ?? []).map((lease) => [lease.id, lease])), [portfolio]);
  return (
    <>
      <RegisterScreen
        commands={commands}
        companies={store?.companies ?? []}
        activeCompany={activeCompany}
        isDesktop={isDesktop}
        leases={leases}
        today={today}
        onSelectCompany={setActiveCompany}
        onDeleteEntity={deleteCompanyWithArchive}
        onDeleteLease={(leaseId) => deleteLeaseWithArchive(leaseId, activeCompany?.id ?? null)}
        onOpenLease={onOpenLease}
        onAddLease={onAddLease}
        registerError={loadError}
        registerPath={registerPath}
        entityBar={
          <>
            <p className="lease-register__active" data-guide-target="company-active">
              {activeCompany ? activeCompany.name : 'No reporting entity exists yet — create one to continue.'}
              {activeCompany && isSampleEntity(activeCompany.name) ? (
                <span className="lease-badge" data-guide-target="sample-demo-indicator">
                  Sample guide data
                </span>
              ) : null}
            </p>
            <button type="button" disabled={!activeCompany} onClick={onOpenPrime}>
              {primeButtonText(activeCompany?.entityPrimePercent)}
            </button>
          </>
        }
        tab={tab === undefined ? undefined : tab === 'disclosures' ? 'disclosures' : 'overview'}
        onTab={onTab ? (next) => onTab(next === 'disclosures' ? 'disclosures' : 'portfolio') : undefined}
        rowActions={(lease) => {
          const entry = entries.get(lease.id);
          return entry ? <VisualiseButton lease={entry} onOpen={() => setVisualised(entry)} /> : null;
        }}
      />
      <PaymentVisualisationDialog
        open={visualised !== null}
        input={visualised?.input ?? defaultLeaseInput()}
        rows={visualised?.result?.amortization ?? []}
        currency={defaultCurrency}
        onClose={() => setVisualised(null)}
      />
    </>
  );
}

export function DetailPage({
  leaseId,
  view,
  commands,
  onDone,
  onOpenGuide,
  onLeaseIdChange,
  onOpenEntityPrime,
}: {
  leaseId: string | null;
  view: LeaseView;
  commands: LeaseCommands;
  onDone: () => void;
  onOpenGuide?: () => void;
  onLeaseIdChange?: (id: string | null) => void;
  onOpenEntityPrime?: () => void;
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
        onLeaseIdChange={onLeaseIdChange}
        onOpenEntityPrime={onOpenEntityPrime}
        introStorage={pageStorage() ?? null}
        onOpenGuide={onOpenGuide}
      />
    </section>
  );
}
