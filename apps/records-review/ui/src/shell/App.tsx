// The records-review window's controller: it holds the open client, the
// engagement, the materiality draft and the paper, leads the preparer through
// the seven stages, serialises the paper's saves, opens papers, hands an
// unreadable one to recovery, runs Start over, follows the Engagement
// Setup's client and guards closing the window.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ClientSwitchBanner } from '@ledvik/ui-shared/client';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { useEscapeCloses } from '@ledvik/ui-shared/modal/escape';
import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import { createCommandClient, type CloseRequest, type CommandClient, type PickerHandoff } from '../commands/commands';
import type { CurrentClient, Engagement, Paper, PapersRootStatus, PaperRecoveryStatus, Preparer } from '../records';
import { formatDisplayDate } from '../fields/fields';
import { PreparerStage } from '../preparer/PreparerStage';
import { RecoveryScreen } from '../recovery/RecoveryScreen';
import { LostWorkPanel } from '../recovery/LostWorkPanel';
import { queuedSave, SaveTracker, type SaveStatus } from '../app/saveTracker';
import {
  adoptionNote,
  backupDocument,
  backupFileName,
  blankClient,
  changeGuardRefusal,
  hasJournals,
  lockedReasons,
  navigableStages,
  stageIds,
  type Adoption,
  type ClientDraft,
  type MaterialityDraft,
  type StageId,
} from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { paperFromHandoff } from '../app/handoff';
import { exportDisabled, exportPaper } from '../app/exportPaper';
import { paperWorkbookFileName } from '../workbook/paperWorkbook';
import { pagePaperClient } from '../workbook/paperClient';
import { paperProgressText } from '../workbook/paperJob';
import { StageRail } from '../app/StageRail';
import { newPaper } from '../stages/paper';
import { ClientStage } from '../stages/ClientStage';
import { MaterialityStage } from '../stages/MaterialityStage';
import { SystemStage } from '../stages/SystemStage';
import { JournalsStage } from '../stages/JournalsStage';
import { TicksStage } from '../stages/TicksStage';
import { ConclusionStage } from '../stages/ConclusionStage';
import { materialityDraftFromEngagement, materialityDraftFromHandoff } from '../stages/materiality';

const pollInterval = 6000;

export const fallbackStatus: PapersRootStatus = {
  configured: true,
  root: null,
  suggestedDefault: '',
  legacyRoot: '',
  legacyHasPapers: false,
  migrationNotice: null,
  launchClient: null,
  launchYearEnd: null,
};

export const texts = {
  openFailed: 'That paper could not be opened.',
  waitForSave: 'Please wait for this paper to finish saving before starting over.',
  browserStartOver: 'This page is running in a browser, so nothing can be saved. Open the desktop app to save this paper.',
  newerEdits:
    'The backup was saved, but newer edits are still in this paper. Save them or use Start over again to back them up.',
  wiped: 'This paper was wiped. A copy is in the file you just saved. The preparer is unchanged.',
  backupFailed: 'The backup could not be written. This paper was not wiped.',
  cannotSaveYet: 'This paper cannot be saved yet, so it stays open.',
  couldNotSave: 'This paper could not be saved, so it stays open.',
  saveBeforeJournals: 'Save this paper on the Materiality stage before continuing to Journals.',
  lookingForFolder: 'Looking for the Ledvik papers folder…',
};

const statusText: Record<SaveStatus, string> = {
  saving: 'Saving…',
  failed: 'Save failed — your edits are kept',
  unsaved: 'Unsaved changes',
  saved: '',
};

interface Recovery {
  clientName: string;
  yearEnd: string;
  status: PaperRecoveryStatus;
  retry: () => Promise<void>;
}

interface Props {
  api?: CommandClient;
  now?: () => Date;
  reload?: () => void;
}

const systemClock = () => new Date();

export function App({ api: given, now = systemClock, reload = () => window.location.reload() }: Props) {
  const api = useMemo(() => given ?? createCommandClient(), [given]);
  const [stage, setStage] = useState<StageId>('preparer');
  const [preparer, setPreparer] = useState<Preparer | null>(null);
  const [returnStage, setReturnStage] = useState<StageId>('client');
  const [client, setClient] = useState<ClientDraft>(blankClient);
  const [engagement, setEngagement] = useState<Engagement | null>(null);
  const [materialityDraft, setMaterialityDraft] = useState<MaterialityDraft | null>(null);
  const [paper, setPaper] = useState<Paper | null>(null);
  const [saveStatus, setSaveStatus] = useState<SaveStatus>('saved');
  const [tracker, setTracker] = useState(() => new SaveTracker());
  const [recovery, setRecovery] = useState<Recovery | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [adoption, setAdoption] = useState<Adoption | null>(null);
  const [papersRoot, setPapersRoot] = useState<PapersRootStatus | null>(api.available ? null : fallbackStatus);
  const [launcherMoved, setLauncherMoved] = useState<CurrentClient | null>(null);
  const [switching, setSwitching] = useState(false);
  const [closePromptOpen, setClosePromptOpen] = useState(false);
  const [backingUp, setBackingUp] = useState(false);
  const [backHop, setBackHop] = useState(0);
  const [exporting, setExporting] = useState(false);
  const [exportNotice, setExportNotice] = useState<string | null>(null);
  const [exportProgress, setExportProgress] = useState<string | null>(null);

  // What async steps read when they finish: the values as they now stand.
  const current = useRef(tracker);
  const latest = useRef({ client, materialityDraft, engagement, paper, preparer });
  latest.current = { client, materialityDraft, engagement, paper, preparer };
  const promptOpen = useRef(false);
  const allowClose = useRef(false);

  const isCurrent = useCallback((t: SaveTracker) => current.current === t, []);

  const reset = useCallback((): SaveTracker => {
    const fresh = new SaveTracker();
    current.current = fresh;
    setTracker(fresh);
    setRecovery(null);
    setSaveStatus('saved');
    setPaper(null);
    setEngagement(null);
    setMaterialityDraft(null);
    setAdoption(null);
    setProblem(null);
    return fresh;
  }, []);

  const queued = useMemo<CommandClient>(
    () => ({
      ...api,
      savePaper: queuedSave(tracker, api.savePaper, {
        isCurrent,
        setStatus: setSaveStatus,
        setRevision: (revision) => setPaper((p) => (p ? { ...p, revision } : p)),
      }),
    }),
    [api, tracker, isCurrent],
  );

  const adopt = useCallback((e: Engagement) => {
    setEngagement(e);
    setPreparer(e.preparer);
    setProblem(null);
  }, []);

  const guardAllows = useCallback((): boolean => {
    const refusal = changeGuardRefusal(current.current);
    if (refusal === null) return true;
    setProblem(refusal);
    return false;
  }, []);

  // ---- Opening papers ------------------------------------------------------

  const offerRecovery = useCallback(
    async (failure: unknown, clientName: string, yearEnd: string, t: SaveTracker, retry: () => Promise<void>) => {
      try {
        const status = await api.paperRecoveryStatus(clientName, yearEnd);
        if (!isCurrent(t)) return;
        setProblem(null);
        setStage('client');
        setRecovery({ clientName, yearEnd, status, retry });
      } catch (statusFailure) {
        if (!isCurrent(t)) return;
        setProblem(messageOf(statusFailure, messageOf(failure, texts.openFailed)));
        setStage('client');
      }
    },
    [api, isCurrent],
  );

  const openExisting = useCallback(
    async (e: Engagement): Promise<void> => {
      const t = reset();
      setClient({ clientName: e.clientName, yearEnd: e.yearEnd, framework: e.framework, accountingSystem: e.accountingSystem });
      try {
        const loaded = await api.loadPaper(e.clientName, e.yearEnd);
        if (!isCurrent(t)) return;
        setPaper(loaded);
        adopt(e);
        setMaterialityDraft(materialityDraftFromEngagement(e));
        setStage('materiality');
      } catch (failure) {
        if (!isCurrent(t)) return;
        if (codeOf(failure) === 'PAPER_UNREADABLE') {
          await offerRecovery(failure, e.clientName, e.yearEnd, t, () => openExisting(e));
          return;
        }
        setProblem(messageOf(failure, texts.openFailed));
      }
    },
    [api, adopt, isCurrent, offerRecovery, reset],
  );

  const takeHandoff = useCallback(
    async (h: PickerHandoff): Promise<void> => {
      const t = reset();
      setPapersRoot(h.papersRoot);
      setClient((c) => ({ ...c, clientName: h.clientName, yearEnd: h.yearEnd }));
      setProblem(null);
      setNotice(null);
      try {
        const loaded = await api.loadPaper(h.clientName, h.yearEnd);
        if (!isCurrent(t)) return;
        if (h.existingEngagement) {
          adopt(h.existingEngagement);
          setMaterialityDraft(materialityDraftFromEngagement(h.existingEngagement));
        } else {
          setMaterialityDraft(materialityDraftFromHandoff(h.performanceMateriality));
        }
        const taken = paperFromHandoff(loaded ?? newPaper(now()), h);
        setAdoption(taken.adoption);
        setPaper(taken.paper);
        t.edits += 1;
        t.dirty = true;
        setSaveStatus('unsaved');
        setStage('materiality');
      } catch (failure) {
        if (!isCurrent(t)) return;
        if (codeOf(failure) === 'PAPER_UNREADABLE') {
          await offerRecovery(failure, h.clientName, h.yearEnd, t, () => takeHandoff(h));
          return;
        }
        reset();
        setStage('client');
        setProblem(messageOf(failure, texts.openFailed));
      }
    },
    [api, adopt, isCurrent, now, offerRecovery, reset],
  );

  const launchClient = papersRoot?.launchClient?.trim() ?? '';
  const launchYearEnd = papersRoot?.launchYearEnd?.trim() ?? '';
  useEffect(() => {
    if (!api.available || launchClient === '' || launchYearEnd === '') return undefined;
    let cancelled = false;
    const t = reset();
    setClient((c) => ({ ...c, clientName: launchClient, yearEnd: launchYearEnd }));
    void (async () => {
      try {
        const e = await api.openEngagementByClient(launchClient, launchYearEnd);
        if (cancelled || !isCurrent(t)) return;
        let loaded: Paper | null;
        try {
          loaded = await api.loadPaper(e.clientName, e.yearEnd);
        } catch (failure) {
          if (cancelled || !isCurrent(t)) return;
          if (codeOf(failure) === 'PAPER_UNREADABLE') {
            await offerRecovery(failure, e.clientName, e.yearEnd, t, () => openExisting(e));
            return;
          }
          throw failure;
        }
        if (cancelled || !isCurrent(t)) return;
        setClient({ clientName: e.clientName, yearEnd: e.yearEnd, framework: e.framework, accountingSystem: e.accountingSystem });
        adopt(e);
        setMaterialityDraft(materialityDraftFromEngagement(e));
        setPaper(loaded);
        setStage('materiality');
      } catch (failure) {
        if (cancelled || !isCurrent(t)) return;
        setProblem(messageOf(failure, texts.openFailed));
        setStage('client');
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [api, launchClient, launchYearEnd, adopt, isCurrent, offerRecovery, openExisting, reset]);

  // ---- Start-up --------------------------------------------------------------

  useEffect(() => {
    let live = true;
    api.loadPreparer().then(
      (stored) => {
        if (!live || !stored) return;
        setPreparer(stored);
        setStage((s) => (s === 'preparer' ? 'client' : s));
      },
      () => {},
    );
    if (!api.available) return () => void (live = false);
    api.papersRootStatus().then(
      (status) => live && setPapersRoot(status),
      () => live && setPapersRoot(fallbackStatus),
    );
    const poll = () =>
      api.launcherClientChanged().then(
        (moved) => {
          if (live && moved) setLauncherMoved(moved);
        },
        () => {},
      );
    void poll();
    const timer = window.setInterval(poll, pollInterval);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [api]);

  // ---- Close guard -------------------------------------------------------------

  useEffect(() => {
    let gone = false;
    let remove: (() => void) | null = null;
    const handler = (request: CloseRequest) => {
      if (allowClose.current) return;
      if (!current.current.holdsWork()) return;
      request.preventDefault();
      if (!promptOpen.current) {
        promptOpen.current = true;
        setClosePromptOpen(true);
      }
    };
    void api.onCloseRequested(handler).then((off) => {
      if (gone) off();
      else remove = off;
    });
    return () => {
      gone = true;
      remove?.();
    };
  }, [api]);

  // Outside the shell the browser's own leave-page question stands in.
  useEffect(() => {
    if (api.available || saveStatus === 'saved') return undefined;
    const ask = (event: BeforeUnloadEvent) => event.preventDefault();
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [api, saveStatus]);

  const keepOpen = () => {
    promptOpen.current = false;
    setClosePromptOpen(false);
  };
  useEscapeCloses(closePromptOpen, keepOpen);
  const closeNow = async () => {
    allowClose.current = true;
    promptOpen.current = false;
    setClosePromptOpen(false);
    try {
      await api.closeWindow();
    } finally {
      allowClose.current = false;
    }
  };

  const saveAndClose = async () => {
    const { paper: latestPaper, client: draft } = latest.current;
    const name = draft.clientName.trim();
    if (!latestPaper || name === '' || draft.yearEnd === '') {
      setProblem(texts.cannotSaveYet);
      return;
    }
    const t = current.current;
    try {
      await queued.savePaper(name, draft.yearEnd, latestPaper);
      while (t.pending > 0) await t.chain;
    } catch {
      setProblem(texts.couldNotSave);
      return;
    }
    if (t.holdsWork()) {
      setProblem(texts.couldNotSave);
      return;
    }
    await closeNow();
  };

  // ---- Edits and stage callbacks -------------------------------------------

  const shownPaper = paper ?? newPaper(now());
  const insideShell = api.available;
  const clientNamed = client.clientName.trim() !== '' && client.yearEnd !== '';
  const engagementOnDisk = preparer !== null && (engagement !== null || (!insideShell && clientNamed));
  const listingObtained = shownPaper.system.listingStatus === 'obtained';
  const paperHasJournals = hasJournals(shownPaper.journals);
  const facts = {
    insideShell,
    preparerSet: preparer !== null,
    engagementSet: engagement !== null,
    clientNamed,
    engagementOnDisk,
    listingObtained,
    hasJournals: paperHasJournals,
  };
  const navigable = navigableStages(facts);
  const reasons = lockedReasons(facts);

  const onPaper = (t: SaveTracker) => (next: Paper) => {
    if (!isCurrent(t)) return;
    setExportNotice(null);
    t.edits += 1;
    t.dirty = true;
    setSaveStatus(t.pending > 0 ? 'saving' : 'unsaved');
    setPaper(next);
  };

  const onPaperSaved = (t: SaveTracker) => (result: Paper) => {
    if (!isCurrent(t)) return;
    setPaper((p) => (p ? { ...p, revision: result.revision } : p));
  };

  // The engagement a client edit left, kept while the client and year end
  // are being typed: typed back to its own, it is the engagement again (its
  // paper, saves and draft), so the next save is not taken for a new one.
  const left = useRef<{
    engagement: Engagement;
    paper: Paper | null;
    tracker: SaveTracker;
    materialityDraft: MaterialityDraft | null;
    saveStatus: SaveStatus;
  } | null>(null);
  const onClientChange = (next: ClientDraft) => {
    const was = latest.current.client;
    if (next.clientName !== was.clientName || next.yearEnd !== was.yearEnd) {
      if (!guardAllows()) return;
      const { engagement: held, paper: heldPaper, materialityDraft: heldDraft } = latest.current;
      if (held !== null) {
        left.current = { engagement: held, paper: heldPaper, tracker: current.current, materialityDraft: heldDraft, saveStatus };
      }
      reset();
      const back = left.current;
      if (back !== null && next.clientName.trim() === back.engagement.clientName && next.yearEnd === back.engagement.yearEnd) {
        left.current = null;
        current.current = back.tracker;
        setTracker(back.tracker);
        setSaveStatus(back.saveStatus);
        setEngagement(back.engagement);
        setPaper(back.paper);
        setMaterialityDraft(back.materialityDraft);
      }
    }
    setClient(next);
  };

  const goTo = (target: StageId) => {
    setProblem(null);
    setNotice(null);
    if (target === 'preparer') setReturnStage(stage === 'preparer' ? 'client' : stage);
    setStage(target);
  };

  const backTarget = [...stageIds.slice(0, stageIds.indexOf(stage))].reverse().find((s) => navigable.includes(s));

  const goBack = () => {
    if (!backTarget) return;
    setBackHop((n) => n + 1);
    goTo(backTarget);
  };

  // ---- Excel export ----------------------------------------------------------

  const exportExcel = () =>
    exportPaper(
      { engagement, paper, status: saveStatus, tracker: current.current },
      {
        api,
        build: (forEngagement, stored, revision) =>
          pagePaperClient.build(
            forEngagement,
            stored,
            revision,
            () => api.loadPaperText(forEngagement.clientName, forEngagement.yearEnd),
            (step) => setExportProgress(paperProgressText(step)),
          ),
        fileName: paperWorkbookFileName,
        isCurrent,
        setProblem,
        setExporting: (flag) => {
          setExporting(flag);
          if (!flag) setExportProgress(null);
        },
        setNotice: setExportNotice,
      },
    );

  // ---- Start over --------------------------------------------------------------

  const startOver = async () => {
    const t = current.current;
    if (t.pending > 0) {
      setProblem(texts.waitForSave);
      return;
    }
    if (!api.available) {
      setNotice(null);
      setProblem(texts.browserStartOver);
      return;
    }
    setProblem(null);
    const backedUp = latest.current;
    setBackingUp(true);
    try {
      const path = await api.backupWorkingPaper(
        backupDocument(
          { client: backedUp.client, materiality: backedUp.materialityDraft, engagement: backedUp.engagement, paper: backedUp.paper },
          now(),
        ),
        backupFileName(backedUp.client),
      );
      if (path === null || !isCurrent(t)) return;
      const still = latest.current;
      if (
        still.client !== backedUp.client ||
        still.materialityDraft !== backedUp.materialityDraft ||
        still.paper !== backedUp.paper ||
        t.pending > 0
      ) {
        setProblem(texts.newerEdits);
        return;
      }
      reset();
      setClient(blankClient);
      setStage(latest.current.preparer ? 'client' : 'preparer');
      setNotice(texts.wiped);
    } catch (failure) {
      if (!isCurrent(t)) return;
      setNotice(null);
      setProblem(messageOf(failure, texts.backupFailed));
    } finally {
      setBackingUp(false);
    }
  };

  // ---- Launcher banner -----------------------------------------------------------

  const switchWindow = async (moved: CurrentClient) => {
    if (!guardAllows()) return;
    setSwitching(true);
    try {
      await api.adoptLauncherClient(moved);
      setLauncherMoved(null);
      reload();
    } catch {
      // The banner stays; nothing is shown.
    } finally {
      setSwitching(false);
    }
  };

  // ---- Display ---------------------------------------------------------------------

  const mark = (
    <span className="rr-mark" key={backHop} data-hop={backHop > 0 || undefined}>
      <BrandMark />
    </span>
  );
  const startOverLink = (
    <button type="button" className="rr-link" disabled={!api.available || backingUp} onClick={() => void startOver()}>
      Start over
    </button>
  );

  if (papersRoot === null) {
    return (
      <div className="window rr-window">
        <header className="app-header rr-header">
          <div className="brand">
            {mark}
            <span className="product-name">Ledvik Audit Tools · Records Review</span>
          </div>
          <div className="header-side">{startOverLink}</div>
        </header>
        <main className="main" id="rr-main">
          <p className="message">{texts.lookingForFolder}</p>
        </main>
      </div>
    );
  }

  const note = adoptionNote(adoption);
  const clientLabel =
    client.clientName.trim() === ''
      ? ''
      : `${client.clientName.trim()}${client.yearEnd ? ` · ${formatDisplayDate(client.yearEnd)}` : ''}`;

  const stageScreen = () => {
    const t = tracker;
    switch (stage) {
      case 'preparer':
        return (
          <PreparerStage
            insideShell={api.available}
            savePreparer={api.savePreparer}
            now={now}
            current={preparer}
            onSaved={(p) => {
              setPreparer(p);
              setStage(returnStage);
            }}
            onProblem={setProblem}
          />
        );
      case 'client':
        return (
          <ClientStage
            api={api}
            value={client}
            onChange={onClientChange}
            onContinue={() => setStage('materiality')}
            onOpened={(e) => {
              if (guardAllows()) void openExisting(e);
            }}
            onPickerHandoff={(h) => {
              if (guardAllows()) void takeHandoff(h);
            }}
            onProblem={setProblem}
          />
        );
      case 'materiality':
        if (!preparer) return null;
        return (
          <MaterialityStage
            api={api}
            client={client}
            preparer={preparer}
            existing={engagement}
            draft={materialityDraft ?? materialityDraftFromEngagement(engagement)}
            onDraft={setMaterialityDraft}
            now={now}
            onSaved={(e) => {
              if (!isCurrent(t)) return;
              adopt(e);
              setStage('system');
            }}
            onContinue={() => setStage('system')}
            onProblem={setProblem}
          />
        );
      default: {
        const shown =
          stage === 'system'
            ? preparer !== null && (engagement !== null || !insideShell || clientNamed)
            : stage === 'conclusion'
              ? engagementOnDisk && listingObtained && paperHasJournals
              : engagementOnDisk && listingObtained;
        if (!shown) {
          if (stage !== 'journals') return null;
          const target = engagementOnDisk ? 'system' : 'materiality';
          return (
            <section className="screen" aria-labelledby="rr-blocked-heading">
              <p className="eyebrow">Stage five</p>
              <h1 id="rr-blocked-heading">Journals sample</h1>
              <ProblemLine
                text={
                  engagementOnDisk
                    ? 'Mark the journal listing as obtained on the System stage before Journals can open.'
                    : texts.saveBeforeJournals
                }
              />
              <button
                type="button"
                className="primary"
                onClick={() => {
                  setProblem(null);
                  setStage(target);
                }}
              >
                {engagementOnDisk ? 'Go to System' : 'Go to Materiality'}
              </button>
            </section>
          );
        }
        if (stage === 'system')
          return (
            <SystemStage
              api={queued}
              client={client}
              paper={shownPaper}
              onPaper={onPaper(t)}
              onSaved={onPaperSaved(t)}
              engagementOnDisk={engagementOnDisk}
              onContinue={() => {
                if (!engagementOnDisk) {
                  setProblem(texts.saveBeforeJournals);
                  return;
                }
                setProblem(null);
                setStage('journals');
              }}
            />
          );
        const common = { api: queued, client, paper: shownPaper, onPaper: onPaper(t), onSaved: onPaperSaved(t) };
        if (stage === 'journals')
          return <JournalsStage {...common} onContinue={() => setStage('ticks')} onPickWorkbook={api.pickWorkbook} />;
        if (stage === 'ticks')
          return <TicksStage {...common} onContinue={() => paperHasJournals && setStage('conclusion')} />;
        return (
          <ConclusionStage
            {...common}
            onExport={() => void exportExcel()}
            exportDisabled={exportDisabled(engagement, paper, saveStatus, t)}
            exporting={exporting}
            exportNotice={exportNotice}
            exportProgress={exportProgress}
          />
        );
      }
    }
  };

  return (
    <div className="window rr-window">
      <a className="skip-link" href="#rr-main">
        Skip to the form
      </a>
      {launcherMoved && (
        <div role="status">
          <ClientSwitchBanner
            client={launcherMoved}
            switching={switching}
            busy={false}
            onStay={() => setLauncherMoved(null)}
            onSwitch={() => void switchWindow(launcherMoved)}
          />
        </div>
      )}
      <header className="app-header rr-header">
        <div className="brand">
          {backTarget ? (
            <button type="button" className="rr-back" aria-label="Go back a stage" onClick={goBack}>
              {mark}
            </button>
          ) : (
            mark
          )}
          <span className="product-name">Ledvik Audit Tools · Records Review</span>
          {clientLabel && <span className="launch-client">{clientLabel}</span>}
          <span className="rr-save-status" role="status">
            {statusText[saveStatus]}
          </span>
        </div>
        <div className="header-side">
          {preparer && (
            <span className="rr-preparer-chip">
              <span className="rr-mono">{preparer.initials}</span>{' '}
              <button type="button" className="rr-link" onClick={() => goTo('preparer')}>
                change
              </button>
            </span>
          )}
          {startOverLink}
          <LostWorkPanel
            checkFolder={api.paperRecoveryStatus}
            client={engagement ? { clientName: engagement.clientName, yearEnd: engagement.yearEnd } : null}
          />
        </div>
      </header>
      <div className="window-body">
        <StageRail current={stage} navigable={navigable} lockedReasons={reasons} onNavigate={goTo} />
        <main className="main" id="rr-main" tabIndex={-1}>
          {closePromptOpen && (
            <div className="rr-close-prompt" role="dialog" aria-labelledby="rr-close-heading">
              <h2 id="rr-close-heading">Save this paper before closing?</h2>
              <p>Changes you have not saved are not on disk. Closing now keeps only the last successful save.</p>
              <div className="rr-actions">
                <button type="button" className="primary" onClick={() => void saveAndClose()}>
                  Save and close
                </button>
                <button type="button" className="quiet" onClick={() => void closeNow()}>
                  Discard unsaved changes
                </button>
                <button type="button" className="quiet" onClick={keepOpen}>
                  Keep this paper open
                </button>
              </div>
            </div>
          )}
          {problem !== null ? <ProblemLine text={problem} /> : notice !== null && <p className="message">{notice}</p>}
          {note && (
            <p className="rr-note" role="note">
              {note}
            </p>
          )}
          {recovery ? (
            <RecoveryScreen
              clientName={recovery.clientName}
              yearEnd={recovery.yearEnd}
              status={recovery.status}
              onRestore={async () => {
                await api.restorePaperFromBackup(recovery.clientName, recovery.yearEnd);
                setRecovery(null);
                await recovery.retry();
              }}
              onStartNew={async () => {
                await api.startNewPaperAfterDamage(recovery.clientName, recovery.yearEnd);
                setRecovery(null);
                await recovery.retry();
              }}
              onCancel={() => setRecovery(null)}
            />
          ) : (
            stageScreen()
          )}
        </main>
      </div>
    </div>
  );
}
