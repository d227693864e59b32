// The register and lease detail pages' places: the register screen with its
// tabs, and the lease detail until its own screen arrives.

import { useEffect, useMemo, useRef, useState } from 'react';
import { useCompany } from '../stores/CompanyProvider';
import { useLeaseRegister } from '../stores/LeaseRegisterProvider';
import type { LeaseView } from './view';
import type { RegisterTab } from '../model/navigation';
import type { LeaseCommands } from '../commands';
import { useProgramText } from './StartUpNotice';
import { RegisterScreen, type RegisterLease } from '../reporting/RegisterScreen';
import { LeaseScreen } from '../lease/LeaseScreen';
import { defaultLeaseInput } from '../model/form';
import type { LeaseRegisterListing } from '../records';
import { failureText } from '../failure';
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
function VisualiseButton({ lease, onOpen }: { lease: LeaseRegisterListing; onOpen: () => void }) {
  const summary = lease.resultSummary;
  if (!summary || summary.treatment !== 'capitalize' || summary.scheduleRowCount === 0) return null;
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

/**
 * The lease whole (with its result's rows) once fetched: `pending` while the
 * fetch runs, `error` in words when it was refused. Nothing is fetched for no lease.
 */
function useWholeLease(leaseId: string | null, activeCompanyId: string | null, attempt = 0) {
  const register = useLeaseRegister();
  const whole = leaseId ? register.getLease(leaseId) : undefined;
  const listed = leaseId ? register.getListedLease(leaseId) : undefined;
  // A refusal stands for the lease and the attempt it answered: asking again fetches again.
  const [error, setError] = useState<{ id: string; attempt: number; text: string } | null>(null);
  const { loadLease } = register;
  const wanted = leaseId !== null && listed !== undefined && whole === undefined && activeCompanyId !== null;
  useEffect(() => {
    if (!wanted || !leaseId || !activeCompanyId) return;
    let live = true;
    setError(null);
    loadLease(leaseId, activeCompanyId).catch((failure: unknown) => {
      if (live) setError({ id: leaseId, attempt, text: failureText(failure) });
    });
    return () => {
      live = false;
    };
  }, [wanted, leaseId, activeCompanyId, loadLease, attempt]);
  const refused = error && error.id === leaseId && error.attempt === attempt ? error.text : null;
  return { whole, pending: wanted && refused === null, error: refused };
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
  const [visualisedId, setVisualisedId] = useState<string | null>(null);
  const [visualiseAttempt, setVisualiseAttempt] = useState(0);
  const visualised = useWholeLease(visualisedId, activeCompany?.id ?? null, visualiseAttempt);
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
          return entry ? <VisualiseButton lease={entry} onOpen={() => {
                setVisualisedId(entry.id);
                setVisualiseAttempt((n) => n + 1);
              }} /> : null;
        }}
      />
      {visualised.error ? <p role="alert">{visualised.error}</p> : null}
      <PaymentVisualisationDialog
        open={visualisedId !== null && visualised.whole !== undefined}
        input={visualised.whole?.input ?? defaultLeaseInput()}
        rows={visualised.whole?.result?.amortization ?? []}
        currency={defaultCurrency}
        onClose={() => setVisualisedId(null)}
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
  // A saved lease opens once it is fetched whole: the screen starts from its saved result.
  const { activeCompany } = useCompany();
  // Fetched again whenever the listing moves on from the revision held (another
  // window saved it); the screen, once open, stays with its draft meanwhile.
  const lease = useWholeLease(leaseId, activeCompany?.id ?? null);
  const opened = useRef(false);
  if (!lease.pending && !lease.error) opened.current = true;
  if (!opened.current) {
    return (
      <section className="lease-page" data-lease-view={view} aria-label="Edit lease">
        {lease.error ? <p role="alert">{lease.error}</p> : <p role="status">Opening the lease…</p>}
        {lease.error ? (
          <button type="button" onClick={onDone}>
            Back to register
          </button>
        ) : null}
      </section>
    );
  }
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
