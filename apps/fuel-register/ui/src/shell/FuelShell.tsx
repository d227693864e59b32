// The frame of the fuel register: the first-run set-up while the open
// company is not set up, else the working layout of side menu, header,
// page and footer, with the guide session over it.

import { lazy, Suspense, useEffect, useMemo, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { selectedPeriod, type DieselDocument } from '../document/claimDocument';
import type { GuideCentreProps, GuideSlideDestination } from '../pages/guide/GuideCentre';
import { useDocument, type DocumentContextValue } from '../services/store/DocumentProvider';
import { CompanySwitcher } from '../pieces/header/CompanySwitcher';
import { guideMoved, openGuide, parkGuide, resumeGuide, type GuideSession } from './guideSession';
import { Header } from '../pieces/header/Header';
import { footerText } from '../pieces/header/headerText';
import { noInsight, type ClaimInsight } from './insight';
import { initialNavigation, navigate, pageEntry, pageSelection, pageWidth, START_PAGE, type NavigateOptions, type NavigationState, type PageId, type SelectionKey } from '../pieces/navigation/pages';
import { ClaimPeriodsPage } from '../pages/periods/ClaimPeriodsPage';
import { TanksPage } from '../pages/tanks/TanksPage';
import { SheetsPage } from '../pages/sheets/SheetsPage';
import { CapturePage } from '../pages/capture/CapturePage';
import { EligibilityPage } from '../pages/eligibility/EligibilityPage';
import { pagePrintEnvironment } from './printEnvironment';
import { pageImportEnvironment } from './importEnvironment';
import type { ImportEnvironment } from '../pieces/import-wizard/ReturnedSheetImportWizard';
import { PagePlaceholder } from './PagePlaceholder';
import { pageStorage, readGuideState, readSidebarHidden, writeGuideState, writeSidebarHidden, type PreferenceStorage } from '../services/preferences/preferences';
import { FirstRunWizard, type SetupWizardProps } from '../pages/onboarding/FirstRunWizard';
import { setupScreen } from './setupScreens';
import { noLdgLink, type LdgLink } from '../rules/registers/ldgImport';
import { SideMenu } from './SideMenu';
import { WelcomePage } from '../pages/welcome/WelcomePage';
import { DashboardPage } from '../pages/dashboard/DashboardPage';
import { gettingStarted } from '../pages/dashboard/gettingStarted';
import { navigationStatus } from '../rules/workflow/periodWorkflow';
import './shell.css';

export type ShellStore = Pick<
  DocumentContextValue,
  | 'doc'
  | 'updateDoc'
  | 'entities'
  | 'activeEntityId'
  | 'switchCompany'
  | 'isSampleDemo'
  | 'returnToClientData'
  | 'setupComplete'
  | 'recoveryNotice'
  | 'dismissRecoveryNotice'
  | 'isNative'
  | 'openSampleDemo'
  | 'resetSampleDemo'
  | 'createCompany'
  | 'deleteCompany'
  | 'maxEntities'
  | 'canAddCompany'
> &
  Partial<Pick<DocumentContextValue, 'commitDocIfCurrent'>>;

export interface PageProps {
  page: PageId;
  doc: DieselDocument;
  selections: NavigationState['selections'];
  onNavigate: (page: PageId, options?: NavigateOptions) => void;
  onSelect: (key: SelectionKey, id: string) => void;
  onGuide: () => void;
}

type GuideModule = { default: ComponentType<GuideCentreProps> };
const loadGuideCentre = (): Promise<GuideModule> => import('../pages/guide/GuideCentre');

export interface FuelShellProps {
  store: ShellStore;
  /** The returned-sheet import's commands and open dialog; none outside the desktop program. */
  importEnvironment?: ImportEnvironment | null;
  insight?: ClaimInsight;
  SetupWizard?: ComponentType<SetupWizardProps>;
  loadGuide?: () => Promise<GuideModule>;
  storage?: PreferenceStorage;
  initialPage?: PageId;
  initialOptions?: NavigateOptions;
  /** A page's own screen; null leaves the page to the frame's title-only stand-in. */
  renderPage?: (props: PageProps) => ReactNode;
  /** The asset ledger's registers, for the machine import. */
  ldg?: LdgLink;
}

/** The guide buttons the focus falls back on after the guide closes, in order. */
const guideButtons = ['[data-guide-button="header"]', '[data-guide-button="side-menu"]', '[data-guide-button="welcome"]'];

function RecoveryBanner({ notice, dismiss }: { notice: string | null; dismiss: () => void }) {
  if (!notice) return null;
  return (
    <div className="fuel-recovery-notice" role="status">
      <p>{notice}</p>
      <button type="button" onClick={dismiss}>
        Dismiss
      </button>
    </div>
  );
}

export function FuelShell({
  store,
  insight = noInsight,
  SetupWizard = FirstRunWizard,
  loadGuide = loadGuideCentre,
  storage = pageStorage(),
  initialPage = START_PAGE,
  initialOptions,
  renderPage,
  ldg = noLdgLink,
  importEnvironment = null,
}: FuelShellProps) {
  const { doc } = store;
  const [nav, setNav] = useState<NavigationState>(() => initialNavigation(doc, initialPage, initialOptions));
  const [menuHidden, setMenuHidden] = useState(() => readSidebarHidden(storage));
  const [session, setSession] = useState<GuideSession | null>(null);
  const GuideCentre = useMemo(() => lazy(loadGuide), [loadGuide]);
  const remembered = useRef<HTMLElement | null>(null);
  const [restoreFocus, setRestoreFocus] = useState(0);

  useEffect(() => {
    if (restoreFocus === 0) return;
    const before = remembered.current;
    remembered.current = null;
    if (before && before.isConnected) {
      before.focus();
      if (document.activeElement === before) return;
    }
    for (const selector of guideButtons) {
      const button = document.querySelector<HTMLElement>(selector);
      if (button) {
        button.focus();
        return;
      }
    }
  }, [restoreFocus]);

  const goTo = (page: PageId, options?: NavigateOptions) => setNav((state) => navigate(state, doc, page, options));

  if (!store.setupComplete) {
    return (
      <div className="fuel-setup-gate">
        <RecoveryBanner notice={store.recoveryNotice} dismiss={store.dismissRecoveryNotice} />
        {store.entities.length > 1 && (
          <div className="fuel-setup-bar">
            <span>Setting up a new company. Switch back to another company any time.</span>
            <CompanySwitcher entities={store.entities} activeEntityId={store.activeEntityId} switchCompany={(id) => void store.switchCompany(id)} />
          </div>
        )}
        <SetupWizard doc={doc} updateDoc={store.updateDoc} openSampleDemo={store.openSampleDemo} ldg={ldg} onFinished={() => setNav(initialNavigation(doc, 'dashboard'))} />
      </div>
    );
  }

  const workflow = insight.workflow ? insight.workflow(doc) : null;
  const marks = workflow ? navigationStatus(doc, workflow) : null;
  const guideOpen = session?.status === 'open';

  const startGuide = () => {
    remembered.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setSession((s) => openGuide(s, nav, readGuideState(storage)));
  };
  const onProgress = (progress: GuideSession['progress']) => {
    writeGuideState(storage, progress);
    setSession((s) => (s ? guideMoved(s, progress) : s));
  };
  const onOpenPage = (slide: GuideSlideDestination) => {
    setSession((s) => (s ? parkGuide(s) : s));
    goTo(slide.page, slide.navigateOptions ?? {});
  };
  const onCloseGuide = () => {
    if (session) setNav(session.origin);
    setSession(null);
    setRestoreFocus((n) => n + 1);
  };
  const toggleMenu = () => {
    const hidden = !menuHidden;
    writeSidebarHidden(storage, hidden);
    setMenuHidden(hidden);
  };

  const pageProps: PageProps = {
    page: nav.page,
    doc,
    selections: nav.selections,
    onNavigate: goTo,
    onSelect: (key, id) => setNav((state) => ({ ...state, selections: { ...state.selections, [key]: id } })),
    onGuide: startGuide,
  };
  const custom = renderPage?.(pageProps);
  const selectionKey = pageSelection[nav.page];
  const body =
    custom ??
    (nav.page === 'welcome' ? (
      <WelcomePage period={selectedPeriod(doc)} steps={workflow ? gettingStarted(doc, workflow) : null} onNavigate={goTo} onGuide={startGuide} />
    ) : nav.page === 'dashboard' && workflow ? (
      <DashboardPage doc={doc} workflow={workflow} isSampleDemo={store.isSampleDemo} onNavigate={goTo} />
    ) : nav.page === 'client' ? (
      <ClaimPeriodsPage doc={doc} updateDoc={store.updateDoc} onNavigate={goTo} />
    ) : nav.page === 'tanks' ? (
      <TanksPage doc={doc} updateDoc={store.updateDoc} />
    ) : nav.page === 'sheets' ? (
      <SheetsPage doc={doc} updateDoc={store.updateDoc} printEnvironment={pagePrintEnvironment()} onOpenSheet={(sheetId) => goTo('capture', { sheetId })} />
    ) : nav.page === 'eligibility' ? (
      <EligibilityPage doc={doc} updateDoc={store.updateDoc} movementId={nav.selections.movementId} onNavigate={goTo} />
    ) : nav.page === 'capture' ? (
      <CapturePage
        doc={doc}
        updateDoc={store.updateDoc}
        sheetId={nav.selections.sheetId}
        onSheet={(sheetId) => setNav((state) => ({ ...state, selections: { ...state.selections, sheetId } }))}
        onNavigate={goTo}
        isNative={store.isNative}
        importEnvironment={importEnvironment}
        entityId={store.activeEntityId ?? ''}
        commitDocIfCurrent={store.commitDocIfCurrent}
      />
    ) : (
      setupScreen({ page: nav.page, store, selections: nav.selections, ldg, onNavigate: goTo, onSelect: (key, id) => setNav((state) => ({ ...state, selections: { ...state.selections, [key]: id } })) }) ?? <PagePlaceholder page={nav.page} doc={doc} selection={selectionKey ? nav.selections[selectionKey] : null} onSelect={pageProps.onSelect} />
    ));

  return (
    <div className="fuel-app">
      <div className="fuel-working" aria-hidden={guideOpen || undefined} inert={guideOpen || undefined}>
        {!menuHidden && (
          <SideMenu
            current={nav.page}
            marks={marks}
            openFindings={insight.openFindings(doc)}
            onPage={(page) => goTo(page, marks && marks.nextPage === page ? marks.nextOptions : undefined)}
            onGuide={startGuide}
          />
        )}
        <div className="fuel-column">
          <RecoveryBanner notice={store.recoveryNotice} dismiss={store.dismissRecoveryNotice} />
          <Header
            title={pageEntry(nav.page).title}
            doc={doc}
            entities={store.entities}
            activeEntityId={store.activeEntityId}
            isSampleDemo={store.isSampleDemo}
            menuHidden={menuHidden}
            readiness={insight.readiness(doc)}
            onToggleMenu={toggleMenu}
            onSelectPeriod={(id) => store.updateDoc((d) => ({ ...d, selectedPeriodId: id }))}
            switchCompany={(id) => void store.switchCompany(id)}
            returnToClientData={store.returnToClientData}
            onReturned={() => goTo('dashboard')}
            onManagePeriods={() => goTo('client')}
            onGuide={startGuide}
          />
          {session?.status === 'parked' && (
            <div className="guide-paused" role="status">
              <span>Guide paused while you inspect this working page.</span>
              <button type="button" onClick={() => setSession((s) => (s ? resumeGuide(s) : s))}>
                Back to guide
              </button>
            </div>
          )}
          <main className={`fuel-page fuel-page-${pageWidth(nav.page)}${nav.page === 'capture' ? ' fuel-page-narrow-padding' : ''}`}>{body}</main>
          <footer className="fuel-footer">
            <span>{footerText(store.isNative)}</span>
            <span>Ledvik Fuel Refund Register</span>
          </footer>
        </div>
      </div>
      {guideOpen && session && (
        <div className="guide-layer">
          <Suspense fallback={<p className="guide-loading">Loading Guide Centre…</p>}>
            <GuideCentre
              originPage={session.origin.page}
              initialProgress={session.progress}
              onProgress={onProgress}
              onClose={onCloseGuide}
              onOpenPage={onOpenPage}
            />
          </Suspense>
        </div>
      )}
    </div>
  );
}

/** The frame over the document store of the page. */
export function FuelRegisterShell(props: Omit<FuelShellProps, 'store'>) {
  const importEnvironment = useMemo(() => props.importEnvironment ?? pageImportEnvironment(), [props.importEnvironment]);
  return <FuelShell store={useDocument()} {...props} importEnvironment={importEnvironment} />;
}
