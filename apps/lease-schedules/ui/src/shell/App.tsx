// The application root: the loading screen, the four pages, the header, the
// compliance note, the lease view and the guide centre over the pages.

import { lazy, Suspense, useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { Loader, loaderVariantFor } from '@ledvik/ui-shared/loader';
import { useAppConfig } from '../stores/AppConfigProvider';
import { useCompany } from '../stores/CompanyProvider';
import { useLeaseRegister } from '../stores/LeaseRegisterProvider';
import { EntityPicker } from '../entities/EntityPicker';
import { ComplianceDialog } from './ComplianceDialog';
import { readGuideProgress, storeGuideProgress } from './guideState';
import { focusAfterGuide, guideMayOpen, initialNavigation, navigate, type GuideProgress, type Navigation } from '../model/navigation';
import { AuditLogScreen, AuditTrailPanel } from '../audit/AuditViews';
import type { LeaseCommands } from '../commands';
import { DetailPage, RegisterPage } from './Pages';
import { EntityPrimePanel } from '../entityPrime/EntityPrimePanel';
import { followerSpans } from '../entityPrime/panel';
import { effectiveLeaseView, leaseViewTooltip, readViewPreference, storeViewPreference, type LeaseView } from './view';

export const loaderStorageKey = 'ledvik-lease-schedules-loader-variant';

const GuideCentre = lazy(() => import('../guide/GuideCentre'));

function useWindowWidth(): number | null {
  const [width, setWidth] = useState<number | null>(() => (typeof window === 'undefined' ? null : window.innerWidth));
  useEffect(() => {
    const resized = () => setWidth(window.innerWidth);
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, []);
  return width;
}

export function AppRoot({ commands }: { commands: LeaseCommands }) {
  const settings = useAppConfig();
  const company = useCompany();
  const register = useLeaseRegister();
  const [nav, dispatch] = useReducer(navigate, initialNavigation);
  const [preference, setPreference] = useState<LeaseView>(() => readViewPreference());
  const [complianceOpen, setComplianceOpen] = useState(false);
  const [trailOpen, setTrailOpen] = useState(false);
  const [primeOpen, setPrimeOpen] = useState(false);
  const [loaderVariant] = useState(() => loaderVariantFor(loaderStorageKey));
  const width = useWindowWidth();
  const remembered = useRef<Element | null>(null);
  const guideButton = useRef<HTMLButtonElement>(null);
  const [refocus, setRefocus] = useState(0);

  const openGuide = useCallback(() => {
    remembered.current = document.activeElement;
    dispatch({ kind: 'openGuide', company: company.store?.activeCompanyId || null, slide: readGuideProgress().slide });
  }, [company.store]);
  const guideProgress = useCallback((progress: GuideProgress) => {
    storeGuideProgress(progress);
    dispatch({ kind: 'guideProgress', progress });
  }, []);
  const closeGuide = useCallback(() => {
    dispatch({ kind: 'closeGuide' });
    setRefocus((n) => n + 1);
  }, []);
  useEffect(() => {
    if (refocus === 0) return;
    const target = focusAfterGuide(remembered.current, (e) => document.contains(e), guideButton.current);
    (target as HTMLElement | null)?.focus();
    remembered.current = null;
  }, [refocus]);

  if (settings.isLoading || company.isLoading || register.isLoading) {
    return <div className="lease-loading">Loading…</div>;
  }
  const view = effectiveLeaseView(width, preference);
  const guideOpen = nav.guide?.status === 'open';
  const origin = nav.guide?.origin;

  return (
    <>
      <div className="lease-app" hidden={guideOpen} aria-hidden={guideOpen || undefined}>
        {nav.page !== 'entities' ? (
          <Header
            nav={nav}
            view={view}
            preference={preference}
            loaderVariant={loaderVariant}
            registerUnreadable={register.loadError !== null}
            guideButton={guideButton}
            onGuide={openGuide}
            onSwitchEntity={() => dispatch({ kind: 'switchEntity' })}
            onAuditLog={() => dispatch({ kind: 'auditLog' })}
            onBack={() => dispatch({ kind: 'backToRegister' })}
            onCompliance={() => setComplianceOpen(true)}
            onAuditTrail={() => setTrailOpen(true)}
            onPreference={(next) => {
              setPreference(next);
              storeViewPreference(next);
            }}
          />
        ) : null}
        {nav.guide?.status === 'parked' ? (
          <div className="lease-guide-parked" role="status">
            Guide parked — continue on this page, then return to the walkthrough.
            <button type="button" onClick={() => dispatch({ kind: 'resumeGuide' })}>
              Back to guide
            </button>
          </div>
        ) : null}
        {nav.page === 'entities' ? <EntityPicker onEnterRegister={() => dispatch({ kind: 'enterRegister' })} /> : null}
        {nav.page === 'dashboard' ? (
          <RegisterPage
            commands={commands}
            tab={nav.tab}
            onTab={(tab) => dispatch({ kind: 'setTab', tab })}
            onAddLease={() => dispatch({ kind: 'addLease' })}
            onOpenLease={(id) => dispatch({ kind: 'openLease', id })}
            onOpenPrime={() => setPrimeOpen(true)}
          />
        ) : null}
        {nav.page === 'detail' ? (
          <DetailPage
            key={nav.generation}
            leaseId={nav.lease}
            view={view}
            commands={commands}
            onDone={() => dispatch({ kind: 'backToRegister' })}
            onOpenGuide={openGuide}
            onLeaseIdChange={(id) => dispatch({ kind: 'leaseIdentity', id })}
            onOpenEntityPrime={() => setPrimeOpen(true)}
          />
        ) : null}
        {nav.page === 'audit' ? <AuditLogScreen commands={commands} /> : null}
      </div>
      {guideOpen && nav.guide ? (
        <Suspense fallback={<div className="lease-loading">Loading Guide Centre…</div>}>
          <GuideCentre
            originPage={nav.guide.origin.page}
            initialProgress={nav.guide.progress}
            onProgressChange={guideProgress}
            onClose={closeGuide}
            canOpenPage={(slide) => guideMayOpen(origin!, slide.page)}
            onOpenPage={(slide) =>
              dispatch({
                kind: 'openFromGuide',
                page: slide.page,
                lease: slide.leaseId ?? null,
                tab: slide.tab ?? null,
                registered: (register.portfolio?.leases ?? []).map((lease) => lease.id),
              })
            }
          />
        </Suspense>
      ) : null}
      {complianceOpen ? <ComplianceDialog onClose={() => setComplianceOpen(false)} /> : null}
      {trailOpen ? <AuditTrailPanel onClose={() => setTrailOpen(false)} /> : null}
      {primeOpen && company.activeCompany ? (
        <EntityPrimePanel
          commands={commands}
          company={company.activeCompany}
          activeCompanyId={company.activeCompany.id}
          leaseSpans={followerSpans(register.portfolio?.leases ?? [], company.activeCompany.id)}
          onClose={() => setPrimeOpen(false)}
          onApplied={async () => {
            await Promise.all([company.refreshCompanies().catch(() => undefined), register.refreshLeases().catch(() => undefined)]);
          }}
        />
      ) : null}
    </>
  );
}

interface HeaderProps {
  nav: Navigation;
  view: LeaseView;
  preference: LeaseView;
  loaderVariant: ReturnType<typeof loaderVariantFor>;
  registerUnreadable?: boolean;
  guideButton: React.RefObject<HTMLButtonElement | null>;
  onGuide: () => void;
  onSwitchEntity: () => void;
  onAuditLog: () => void;
  onBack: () => void;
  onCompliance: () => void;
  onAuditTrail: () => void;
  onPreference: (view: LeaseView) => void;
}

export function Header(props: HeaderProps) {
  const { nav } = props;
  const guide = (
    <button type="button" ref={props.guideButton} data-guide-target="header-guide" onClick={props.onGuide}>
      Guide
    </button>
  );
  return (
    <header className="lease-header">
      <div className="lease-header__left">
        <button type="button" className="lease-brand" title="Ledvik Lease Schedules" onClick={props.onGuide}>
          <span className="lease-brand__name">Ledvik</span>
          <span className="lease-brand__tool">Lease Schedules</span>
        </button>
        {nav.page === 'detail' || nav.page === 'audit' ? (
          <>
            <button type="button" onClick={props.onBack}>
              Back to register
            </button>
            {nav.page === 'detail' ? (
              <h1 className="lease-header__title">{nav.lease ? 'Edit lease' : 'New lease'}</h1>
            ) : (
              <div>
                <h1 className="lease-header__title">System Audit Log</h1>
                <p className="lease-header__subtitle">Immutable system event history</p>
              </div>
            )}
          </>
        ) : null}
      </div>
      <div className="lease-header__right">
        {nav.page === 'dashboard' ? (
          <>
            {props.registerUnreadable ? (
              <span className="lease-header__unreadable">Lease register could not be read</span>
            ) : (
              <Loader variant={props.loaderVariant} size={11} speed={1.1} label="Lease register ready" accent />
            )}
            <button type="button" onClick={props.onSwitchEntity}>
              Switch entity
            </button>
            {guide}
            <button type="button" onClick={props.onAuditTrail}>
              Audit Trail
            </button>
            <button type="button" onClick={props.onCompliance}>
              Compliance
            </button>
            <button type="button" data-guide-target="header-system-audit" onClick={props.onAuditLog}>
              System Audit Log
            </button>
          </>
        ) : null}
        {nav.page === 'detail' ? (
          <>
            <span>View</span>
            <div role="group" aria-label="Lease workspace view" className="lease-header__views" title={leaseViewTooltip(props.view, props.preference)}>
              {(
                [
                  ['split', 'Split form & results'],
                  ['full', 'Full form'],
                ] as const
              ).map(([value, label]) => (
                <button key={value} type="button" aria-pressed={props.preference === value} onClick={() => props.onPreference(value)}>
                  {label}
                </button>
              ))}
            </div>
            {guide}
          </>
        ) : null}
        {nav.page === 'audit' ? guide : null}
      </div>
    </header>
  );
}
