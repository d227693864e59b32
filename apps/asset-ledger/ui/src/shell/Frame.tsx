// The application frame of an open register: the sidebar, the header, the
// page area and the footer, with the settings dialogs and the health panel.

import { lazy, Suspense, useEffect, useMemo, useRef, useState } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { HealthBadge, HealthPanel, useRegisterHealth } from '../components';
import type { SaveTarget } from '../exports/saveTarget';
import type { LedgerCommands } from '../ledgerCall';
import {
  isOpenWip,
  registerFyEndMonth,
  registerHealthContext,
  unconfirmedClassChanges,
  unconfirmedPresentationNotice,
  workingYear,
  type RegisterDocument,
} from '../model';
import type { ReportTab } from '../reports/reportsView';
import { todayIso } from '../reports/schedule';
import { AppSettingsDialog } from '../settings/AppSettingsDialog';
import { MemorySection } from '../smart-import/memory/MemorySection';
import { nativeMemoryFiles } from '../smart-import/memory/memoryFiles';
import { RegisterSettingsDialog } from '../settings/RegisterSettingsDialog';
import { ReportingYearProvider } from '../settings/ReportingYearProvider';
import { useAssetActions, useAssetState } from '../store/providers';
import { guardStep, heldGuard, readSidebarCollapsed, sidebarCollapsedKey, switchRegisterAttribute, type GuardInput, type SwitchGuard } from './frameState';

const DashboardScreen = lazy(() => import('../dashboard/DashboardScreen'));
const DepreciationScreen = lazy(() => import('../screens/DepreciationScreen'));
const AssetListScreen = lazy(() => import('../assets/AssetListScreen'));
const WipScreen = lazy(() => import('../screens/WipScreen'));
const ReportsScreen = lazy(() => import('../screens/ReportsScreen'));
const ImportScreen = lazy(() => import('../import/ImportScreen'));
const SmartImportScreen = lazy(() => import('../smart-import/screen/SmartImportScreen'));

export type PageId = 'dashboard' | 'assets' | 'wip' | 'depreciation' | 'reports' | 'import' | 'smartImport';

export const pageTitles: Record<PageId, string> = {
  dashboard: 'Dashboard',
  assets: 'Asset Register',
  wip: 'Work in Progress',
  depreciation: 'Depreciation Schedule',
  reports: 'Reports',
  import: 'Historical Import',
  smartImport: 'Smart Import Assistant',
};

const navigation: ReadonlyArray<[PageId, string]> = [
  ['dashboard', 'Dashboard'],
  ['assets', 'Assets'],
  ['depreciation', 'Depreciation'],
  ['reports', 'Reports'],
  ['import', 'Import'],
];

export const programVersion = '1.1.1';

function stored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}
function store(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The flag is simply not kept.
  }
}

const spinner = (
  <div className="spinner" role="status">
    Loading…
  </div>
);

const hoursMinutes = (d: Date) => `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;

export function Frame({ commands, saveTarget }: { commands: LedgerCommands; saveTarget: SaveTarget }) {
  const { register, lastBackupAt } = useAssetState();
  if (register === null) return null;
  return (
    <ReportingYearProvider fyEndMonth={register.fyEndMonth} assets={register.assets} workingFyYear={register.workingFyYear}>
      <OpenFrame register={register} lastBackupAt={lastBackupAt} commands={commands} saveTarget={saveTarget} />
    </ReportingYearProvider>
  );
}

function OpenFrame({
  register,
  lastBackupAt,
  commands,
  saveTarget,
}: {
  register: RegisterDocument;
  lastBackupAt: Date | null;
  commands: LedgerCommands;
  saveTarget: SaveTarget;
}) {
  const { closeRegister } = useAssetActions();
  const [page, setPage] = useState<PageId>('dashboard');
  const [reportsTab, setReportsTab] = useState<ReportTab | null>(null);
  const [dialog, setDialog] = useState<'register' | 'app' | 'health' | null>(null);
  const [collapsed, setCollapsed] = useState(() => readSidebarCollapsed(stored(sidebarCollapsedKey)));
  const [guard, setGuard] = useState<SwitchGuard>(heldGuard);
  const guardRef = useRef(guard);
  guardRef.current = guard;

  // Every window press or key passes the guard first (capture phase).
  useEffect(() => {
    const onButton = (target: EventTarget | null) => target instanceof Element && target.closest(`[${switchRegisterAttribute}]`) !== null;
    const step = (event: Event, input: GuardInput) => {
      const next = guardStep(guardRef.current, input);
      if (next.swallow) {
        event.preventDefault();
        event.stopPropagation();
      }
      if (next.guard !== guardRef.current) setGuard((guardRef.current = next.guard));
    };
    const press = (event: Event) => {
      const mouse = event as MouseEvent;
      step(event, { kind: 'press', onButton: onButton(event.target), mainButton: mouse.button === 0 });
    };
    const key = (event: KeyboardEvent) => step(event, { kind: 'key', onButton: onButton(event.target), key: event.key });
    window.addEventListener('pointerdown', press, true);
    window.addEventListener('mousedown', press, true);
    window.addEventListener('keydown', key, true);
    return () => {
      window.removeEventListener('pointerdown', press, true);
      window.removeEventListener('mousedown', press, true);
      window.removeEventListener('keydown', key, true);
    };
  }, []);

  const toggleSidebar = () => {
    const next = !collapsed;
    setCollapsed(next);
    store(sidebarCollapsedKey, next ? '1' : '0');
    if (!next) setGuard((guardRef.current = heldGuard));
  };
  const clickSwitch = () => {
    const next = guardStep(guardRef.current, { kind: 'click' });
    setGuard((guardRef.current = next.guard));
    if (next.close) closeRegister('sidebar Switch register');
  };

  const today = todayIso();
  const month = registerFyEndMonth(register);
  const year = workingYear(register, month, today);
  const context = useMemo(() => registerHealthContext(register, today), [register, today]);
  const health = useRegisterHealth(register.assets, context);
  const wipCount = register.assets.filter(isOpenWip).length;
  const unconfirmed = register.assets.some((a) => unconfirmedClassChanges(a).length > 0);
  const go = (to: PageId, tab: ReportTab | null = null) => {
    setPage(to);
    setReportsTab(tab);
  };

  return (
    <div className={`frame${collapsed ? ' sidebar-collapsed' : ''}`}>
      {!collapsed && (
        <nav className="sidebar" aria-label="Register">
          <div className="brand">
            <BrandMark />
            <span className="brand-name">Ledvik</span>
            <span className="tool-label">Asset Ledger</span>
          </div>
          <ul className="nav">
            {navigation.map(([id, label]) => (
              <li key={id}>
                <button type="button" className={page === id ? 'current' : undefined} aria-current={page === id ? 'page' : undefined} onClick={() => go(id)}>
                  {label}
                </button>
              </li>
            ))}
          </ul>
          <div className="sidebar-foot">
            <button
              type="button"
              data-switch-register=""
              className={`switch-register${guard.armed ? ' armed' : ''}${guard.held ? ' held' : ''}`}
              aria-disabled={guard.held}
              title={
                guard.held
                  ? 'Switch register unlocks after you click elsewhere in the register'
                  : guard.armed
                    ? 'Click again to close this register and return to the register list'
                    : undefined
              }
              onClick={clickSwitch}
            >
              {guard.armed ? 'Confirm switch?' : 'Switch register'}
            </button>
            <button type="button" onClick={() => setDialog('register')}>
              Register settings
            </button>
            <button type="button" onClick={() => setDialog('app')}>
              App settings
            </button>
            <p className="version">v{programVersion}</p>
          </div>
        </nav>
      )}
      <div className="frame-main">
        <header className="frame-header">
          <button type="button" className="menu" aria-label={`Menu, ${collapsed ? 'show side menu' : 'hide side menu'}`} onClick={toggleSidebar}>
            Menu
          </button>
          <h1>{pageTitles[page]}</h1>
          <span className="company">{register.registerSettings.companyName}</span>
          <button type="button" className="working-year" title="Change the working year in Register settings" onClick={() => setDialog('register')}>
            Working year FY{year}
          </button>
          <HealthBadge result={health} onOpen={() => setDialog('health')} />
          <button type="button" className={`wip${wipCount > 0 ? ' emphasised' : ''}`} onClick={() => go('wip')}>
            WIP {wipCount}
          </button>
        </header>
        {unconfirmed && (
          <p className="status-notice" role="status">
            {unconfirmedPresentationNotice}
          </p>
        )}
        <main className="page-area" aria-label={pageTitles[page]}>
          <Suspense fallback={spinner}>
            {page === 'dashboard' ? (
              <DashboardScreen />
            ) : page === 'depreciation' ? (
              <DepreciationScreen saveTarget={saveTarget} />
            ) : page === 'assets' ? (
              <AssetListScreen onShowDisposed={() => go('reports', 'disposed')} />
            ) : page === 'wip' ? (
              <WipScreen />
            ) : page === 'reports' ? (
              <ReportsScreen initialTab={reportsTab ?? 'ppe'} saveTarget={saveTarget} />
            ) : page === 'import' ? (
              <ImportScreen call={commands.call} saveTarget={saveTarget} onOpenSmartImport={() => go('smartImport')} onReturnToRegister={() => go('assets')} />
            ) : page === 'smartImport' ? (
              <SmartImportScreen call={commands.call} saveTarget={saveTarget} onBackToHistoricalImport={() => go('import')} />
            ) : (
              spinner
            )}
          </Suspense>
        </main>
        <footer className="frame-footer">
          Last backup: <span className="last-backup">{lastBackupAt ? hoursMinutes(lastBackupAt) : '—'}</span>
        </footer>
      </div>
      {dialog === 'register' && <RegisterSettingsDialog onClose={() => setDialog(null)} />}
      {dialog === 'app' && <AppSettingsDialog dialogs={commands.dialogs} onClose={() => setDialog(null)} memorySection={<MemorySection files={nativeMemoryFiles(commands)} />} />}
      {dialog === 'health' && (
        <HealthPanel result={health} electionRecorded={Boolean(register.registerSettings.takeOnTaxDeferralElectedOn)} onClose={() => setDialog(null)} />
      )}
    </div>
  );
}
