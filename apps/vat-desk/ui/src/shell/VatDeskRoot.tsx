// The VAT desk's window: it holds the VAT workbook in memory, loads it when
// the window opens, saves it 800 ms after the last change and on request,
// and shows the start screen, the guided set-up or the active client's
// workspace. Clients are removed only after their working paper is
// exported. After a load that failed nothing is saved in this window, so
// the file the load could not read stays as the message says.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Loader, loaderVariantFor } from '@ledvik/ui-shared/loader';
import {
  exportVatWorkbook,
  isStaleSave,
  loadWorkbook,
  nativePdfReader,
  pickStatementPdf,
  pickVat201Pdfs,
  rejectionError,
  saveWorkbook,
  setAsideWorkbook,
  vatDeskBridge,
  type VatDeskBridge,
} from '../commands/bridge';
import { SetupScreen } from '../setup/SetupScreen';
import { createClientFromSetup, defaultSetupForm, type SetupForm } from '../setup/setupForm';
import { MonthlyWorkingPaperScreen } from '../screens/monthly/MonthlyWorkingPaperScreen';
import { reconcilePeriod } from '../reconciliation/period';
import { SarsAccountScreen } from '../screens/sars_account/SarsAccountScreen';
import { AnnualWorkingPaperScreen } from '../screens/annual/AnnualWorkingPaperScreen';
import { evaluateAnnualReconciliation } from '../reconciliation/annual';
import { useVat201Import } from '../screens/vat201_import/useVat201Import';
import { readWorkbook } from '../document/read';
import { createEmptyWorkbook, nowStamp, type VatClient, type VatWorkbook } from '../document/document';
import { Overview } from './Overview';
import { DamagedFileScreen, RemoveDialog, StartScreen } from './StartScreen';
import {
  autosaveDelayMs,
  exportMessages,
  exportOutcomeMessage,
  loadFailureMessage,
  messageAfterChange,
  messageFor,
  noClientMessage,
  removeClientAfterExport,
  resolveRoute,
  savedLocallyText,
  withAnnualChanged,
  withEvidence,
  withPeriodChanged,
  withReviewItemAccepted,
  withWorkingMode,
  routeAfter,
  saveFailureMessage,
  saveMessages,
  type ClientMessage,
  type Route,
  type RouteAction,
  type RouteView,
} from '../workspace/shellRules';
import './shell.css';

type Screen = 'landing' | 'setup' | 'workspace';

export const loaderStorageKey = 'ledvik-vat-desk-loader-variant';

export function VatDeskRoot({ bridge: given }: { bridge?: VatDeskBridge } = {}) {
  const bridge = useMemo(() => given ?? vatDeskBridge(), [given]);
  const [loaderVariant] = useState(() => loaderVariantFor(loaderStorageKey));
  const [workbook, setWorkbook] = useState<VatWorkbook>(createEmptyWorkbook);
  const [screen, setScreen] = useState<Screen>('landing');
  const [route, setRoute] = useState<Route | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [loadFailure, setLoadFailure] = useState<string | null>(null);
  const loadFailed = loadFailure !== null;
  const [saveMessage, setSaveMessage] = useState('');
  const [exportMessage, setExportMessage] = useState<ClientMessage>(noClientMessage);
  const [importMessage, setImportMessage] = useState<ClientMessage>(noClientMessage);
  const [lastSaved, setLastSaved] = useState<Date | null>(null);
  const [setupForm, setSetupForm] = useState<SetupForm>(() => defaultSetupForm());
  const [toRemove, setToRemove] = useState<VatClient | null>(null);
  const [removalBusy, setRemovalBusy] = useState(false);
  const [removalMessage, setRemovalMessage] = useState('');
  const [customPeriodText, setCustomPeriodText] = useState('');
  const [settingAside, setSettingAside] = useState(false);
  const [setAsideFailure, setSetAsideFailure] = useState('');

  // Each change of the workbook counts up, so a save knows whether it saved the latest.
  const changes = useRef(0);
  const autosaveWarned = useRef(false);
  const latestWorkbook = useRef(workbook);
  latestWorkbook.current = workbook;
  // The revision of the file this window read or last saved; every save names it.
  const revision = useRef('');
  // The workbook as loaded: it is what the file holds, so opening saves nothing.
  const loadedWorkbook = useRef<VatWorkbook | null>(null);
  const saveStore = useCallback(async (store: VatWorkbook) => {
    revision.current = await saveWorkbook(bridge, store, revision.current);
  }, [bridge]);

  // ---- Start-up ----
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      try {
        const answer = await loadWorkbook(bridge, readWorkbook);
        revision.current = answer.revision;
        if (answer.store !== null) {
          const stored = answer.store;
          loadedWorkbook.current = stored;
          changes.current += 1;
          setWorkbook(stored);
          if (stored.activeClientId !== null && stored.clients.some((c) => c.id === stored.activeClientId)) {
            setScreen('workspace');
            setRoute({ kind: 'overview', clientId: stored.activeClientId });
          }
        }
        if (answer.recoveryNotice !== null) setSaveMessage(answer.recoveryNotice);
      } catch (reason) {
        const message = loadFailureMessage(rejectionError(reason).message);
        setLoadFailure(message);
        setSaveMessage(message);
      }
      setLoaded(true);
    })();
  }, [bridge]);

  // ---- Autosave ----
  useEffect(() => {
    if (!loaded || loadFailed || workbook.clients.length === 0 || workbook === loadedWorkbook.current) return undefined;
    const scheduledAt = changes.current;
    const snapshot = workbook;
    const timer = setTimeout(() => {
      saveStore(snapshot).then(
        () => {
          setLastSaved(new Date());
          if (changes.current === scheduledAt) setSaveMessage((m) => (m === saveMessages.pending ? '' : m));
        },
        (reason: unknown) => {
          const message = rejectionError(reason).message;
          if (isStaleSave(message)) return setSaveMessage(message);
          if (autosaveWarned.current) return;
          autosaveWarned.current = true;
          setSaveMessage(saveMessages.autosaveUnavailable);
        },
      );
    }, autosaveDelayMs);
    return () => clearTimeout(timer);
  }, [workbook, loaded, loadFailed, saveStore]);

  // ---- Changes ----
  const changeWorkbook = useCallback((change: (w: VatWorkbook) => VatWorkbook) => {
    changes.current += 1;
    setWorkbook((w) => ({ ...change(w), updatedAt: nowStamp() }));
    setSaveMessage(messageAfterChange);
  }, []);

  const activeClientId = screen === 'workspace' ? workbook.activeClientId : null;
  const activeClient = workbook.clients.find((c) => c.id === activeClientId) ?? null;

  const changeClient = useCallback(
    (clientId: string, change: (c: VatClient) => VatClient) => {
      changeWorkbook((w) => ({ ...w, clients: w.clients.map((c) => (c.id === clientId ? { ...change(c), updatedAt: nowStamp() } : c)) }));
    },
    [changeWorkbook],
  );

  const act = (action: RouteAction) => setRoute((r) => routeAfter(r, action));

  // ---- Saving ----
  const save = async (): Promise<boolean> => {
    // After a failed load the message about the unreadable file stands and nothing is written over it.
    if (loadFailed) return false;
    const at = changes.current;
    setSaveMessage(saveMessages.saving);
    try {
      await saveStore(latestWorkbook.current);
      setLastSaved(new Date());
      setSaveMessage(changes.current === at ? saveMessages.saved : saveMessages.pending);
      return true;
    } catch (reason) {
      setSaveMessage(saveFailureMessage(rejectionError(reason).message));
      return false;
    }
  };

  const exportActive = async () => {
    if (activeClient === null) return;
    const clientId = activeClient.id;
    setExportMessage({ clientId, text: exportMessages.exporting });
    try {
      const path = await exportVatWorkbook(bridge, activeClient);
      setExportMessage({ clientId, text: exportOutcomeMessage(path) });
    } catch (reason) {
      setExportMessage({ clientId, text: exportMessages.failed(rejectionError(reason).message) });
    }
  };

  // ---- Opening and leaving clients ----
  const openClient = (clientId: string) => {
    changeWorkbook((w) => ({ ...w, activeClientId: clientId }));
    setScreen('workspace');
    setRoute({ kind: 'overview', clientId });
    setCustomPeriodText('');
  };

  const switchClient = () => {
    changeWorkbook((w) => ({ ...w, activeClientId: null }));
    setScreen('landing');
    setRoute(null);
  };

  const createFromSetup = (form: SetupForm) => {
    const { workbook: next, client } = createClientFromSetup(latestWorkbook.current, form);
    changeWorkbook(() => next);
    setScreen('workspace');
    setRoute({ kind: 'overview', clientId: client.id });
    setCustomPeriodText('');
  };

  const removeChosen = async () => {
    if (toRemove === null) return;
    setRemovalBusy(true);
    const outcome = await removeClientAfterExport(
      latestWorkbook.current,
      toRemove,
      (client) => exportVatWorkbook(bridge, client),
      async (next) => {
        if (loadFailure !== null) throw new Error(loadFailure);
        await saveStore(next);
      },
    );
    setRemovalBusy(false);
    setRemovalMessage(outcome.message);
    if (outcome.kind === 'removed') {
      changes.current += 1;
      setWorkbook(outcome.workbook);
      setLastSaved(new Date());
      setToRemove(null);
    }
  };

  // The one way on from a file that could not be read and has no readable
  // backup: it is kept under another name, then the window starts afresh.
  const setAside = async () => {
    setSettingAside(true);
    setSetAsideFailure('');
    try {
      const kept = await setAsideWorkbook(bridge);
      const answer = await loadWorkbook(bridge, readWorkbook);
      revision.current = answer.revision;
      changes.current += 1;
      setWorkbook(answer.store ?? createEmptyWorkbook());
      setLoadFailure(null);
      setSaveMessage(kept);
    } catch (reason) {
      setSetAsideFailure(rejectionError(reason).message);
    }
    setSettingAside(false);
  };

  // ---- What the window shows ----
  const view: RouteView | null = activeClient === null ? null : resolveRoute(workbook, activeClientId, route);
  const shownExport = messageFor(exportMessage, activeClientId);
  const shownImport = messageFor(importMessage, activeClientId);
  const inWorkspace = screen === 'workspace' && activeClient !== null;

  return (
    <main className="vat-desk" aria-labelledby="vat-desk-title">
      <header className="vat-header">
        <div>
          <p className="eyebrow">Ledvik Tools</p>
          <h1 id="vat-desk-title">
            VAT Desk
            {inWorkspace ? (
              <span className="vat-loader">
                <Loader variant={loaderVariant} size={11} speed={1.1} label="VAT Desk ready" accent />
              </span>
            ) : null}
          </h1>
          <p className="lead">Keep VAT201 submissions, books figures, reconciling items and supporting evidence together throughout the year.</p>
        </div>
        {inWorkspace ? (
          <div className="vat-header-side">
            <div className="vat-actions">
              <button type="button" className="secondary" onClick={switchClient}>
                Switch client
              </button>
              <button type="button" onClick={() => void save()}>
                Save
              </button>
              <button type="button" onClick={() => void exportActive()}>
                Export Excel
              </button>
            </div>
            <div className="vat-lines" aria-live="polite">
              {lastSaved !== null && saveMessage === '' ? <p className="vat-line">{savedLocallyText(lastSaved)}</p> : null}
              {saveMessage !== '' ? <p className="vat-line vat-save-message">{saveMessage}</p> : null}
              {shownExport !== '' ? <p className="vat-line vat-export-message">{shownExport}</p> : null}
              {shownImport !== '' ? <p className="vat-line vat-import-message">{shownImport}</p> : null}
            </div>
          </div>
        ) : null}
      </header>
      {!inWorkspace && !loadFailed && (saveMessage !== '' || shownExport !== '' || shownImport !== '') ? (
        <div className="vat-lines" aria-live="polite">
          {[saveMessage, shownExport, shownImport]
            .filter((t) => t !== '')
            .map((t) => (
              <p key={t} className="vat-line vat-save-message">
                {t}
              </p>
            ))}
        </div>
      ) : null}

      {inWorkspace && view !== null ? (
        <ClientWorkspace
          key={activeClient.id}
          client={activeClient}
          view={view}
          bridge={bridge}
          customPeriodText={customPeriodText}
          exportMessage={shownExport}
          saveMessage={saveMessage}
          onSave={save}
          onChangeClient={(change) => changeClient(activeClient.id, change)}
          onCustomPeriodText={setCustomPeriodText}
          onClientChange={(client) => changeClient(activeClient.id, () => client)}
          onImportMessage={(text) => setImportMessage({ clientId: activeClient.id, text })}
          onAct={act}
          onExport={() => void exportActive()}
        />
      ) : loadFailure !== null ? (
        <DamagedFileScreen message={loadFailure} busy={settingAside} failure={setAsideFailure} onSetAside={() => void setAside()} />
      ) : screen === 'setup' ? (
        <SetupScreen form={setupForm} onChange={setSetupForm} onBack={() => setScreen('landing')} onCreate={createFromSetup} />
      ) : (
        <StartScreen
          clients={workbook.clients}
          removalMessage={removalMessage}
          onStart={() => {
            setSetupForm(defaultSetupForm());
            setScreen('setup');
          }}
          onOpen={openClient}
          onRemove={(client) => {
            setRemovalMessage('');
            setToRemove(client);
          }}
        />
      )}
      {toRemove !== null ? (
        <RemoveDialog
          client={toRemove}
          busy={removalBusy}
          message={removalMessage}
          onCancel={() => {
            setToRemove(null);
            setRemovalMessage('');
          }}
          onConfirm={() => void removeChosen()}
        />
      ) : null}
    </main>
  );
}

interface ClientWorkspaceProps {
  client: VatClient;
  view: RouteView;
  bridge: VatDeskBridge;
  customPeriodText: string;
  exportMessage: string;
  saveMessage: string;
  onSave: () => Promise<boolean>;
  onChangeClient: (change: (client: VatClient) => VatClient) => void;
  onCustomPeriodText: (text: string) => void;
  onClientChange: (client: VatClient) => void;
  onImportMessage: (text: string) => void;
  onAct: (action: RouteAction) => void;
  onExport: () => void;
}

/** One client's workspace: its import state lives as long as the client stays active, across its routes. */
function ClientWorkspace(props: ClientWorkspaceProps) {
  const { client, view, bridge, onAct } = props;
  const readPdf = useMemo(() => nativePdfReader(bridge), [bridge]);
  const readReturnPdf = useMemo(() => nativePdfReader(bridge, 'content'), [bridge]);
  const flow = useVat201Import({
    client,
    pick: (multiple) => pickVat201Pdfs(bridge, multiple),
    readPdf: readReturnPdf,
    storeClient: props.onClientChange,
    openMonthly: (periodId) => onAct({ type: 'open-monthly', clientId: client.id, periodId }),
    message: props.onImportMessage,
  });
  const overview = () => onAct({ type: 'open-overview', clientId: client.id });

  if (view.kind === 'unavailable') {
    return (
      <section className="vat-card vat-unavailable" aria-labelledby="vat-unavailable-title">
        <p className="eyebrow">Working paper unavailable</p>
        <h2 id="vat-unavailable-title">This saved workspace link is no longer available</h2>
        <p>The client or period may have changed since this working paper was opened. Return to the overview and choose a current period.</p>
        <button type="button" onClick={overview}>
          Back to VAT Desk overview
        </button>
      </section>
    );
  }
  const back = () => onAct({ type: 'back' });
  if (view.kind === 'monthly') {
    const period = client.periods.find((p) => p.id === view.periodId)!;
    return (
      <MonthlyWorkingPaperScreen
        key={period.id}
        client={client}
        period={period}
        computed={reconcilePeriod(period, client.vatNumber)}
        saveMessage={props.saveMessage}
        onBack={back}
        onSave={props.onSave}
        onUpdatePeriod={(periodId, change) => props.onChangeClient((c) => withPeriodChanged(c, periodId, change))}
      />
    );
  }
  if (view.kind === 'sars-account') {
    return (
      <SarsAccountScreen
        client={client}
        saveMessage={props.saveMessage}
        onBack={back}
        onSave={props.onSave}
        onUpdateEvidence={(evidence) => props.onChangeClient((c) => withEvidence(c, evidence))}
        pickPdf={() => pickStatementPdf(bridge)}
        readPdf={readPdf}
      />
    );
  }
  if (view.kind === 'annual') {
    return (
      <AnnualWorkingPaperScreen
        client={client}
        evaluation={evaluateAnnualReconciliation(client)}
        onBack={back}
        onSave={props.onSave}
        onOpenMonthly={(periodId) => onAct({ type: 'open-monthly', clientId: client.id, periodId })}
        onUpdateAnnual={(change) => props.onChangeClient((c) => withAnnualChanged(c, change))}
        onSetWorkingMode={(mode) => props.onChangeClient((c) => withWorkingMode(c, mode))}
        onAcceptReviewItem={(periodId, item) => props.onChangeClient((c) => withReviewItemAccepted(c, periodId, item))}
      />
    );
  }
  return (
    <Overview
      client={client}
      flow={flow}
      customPeriodText={props.customPeriodText}
      exportMessage={props.exportMessage}
      onCustomPeriodText={props.onCustomPeriodText}
      onClientChange={props.onClientChange}
      onImportMessage={props.onImportMessage}
      onOpenMonthly={(periodId) => onAct({ type: 'open-monthly', clientId: client.id, periodId })}
      onOpenAnnual={() => onAct({ type: 'open-annual', clientId: client.id })}
      onOpenSarsAccount={() => {
        window.scrollTo(0, 0);
        onAct({ type: 'open-sars-account', clientId: client.id });
      }}
      onExport={props.onExport}
    />
  );
}
