// The ledger-tidy window: the four-stage wizard with its header, stage rail,
// message area, session saving, client switching and busy indicator.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { BusyIndicator } from '@ledvik/ui-shared/busy';
import { ClientSwitchBanner } from '@ledvik/ui-shared/client';
import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import { useRequests } from '@ledvik/ui-shared/requests/hook';
import { SaveQueue } from '@ledvik/ui-shared/saves';
import { createCommands, type LedgerTidyCommands } from '../commands';
import type { CleaningSession, FateOverride, LayoutMapping, LayoutReading, OpenedWorkbook } from '../records';
import { ExportScreen } from '../screens/ExportScreen';
import { LayoutStage } from '../screens/LayoutStage';
import { OpenScreen } from '../screens/OpenScreen';
import { ReviewScreen } from '../screens/ReviewScreen';
import { continuedWork, sameMapping, sessionBelongsToLaunch, sessionOf, withLaunchValues } from '../stages/session';
import { stageAccess, stages, type Stage } from '../stages/stages';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import { initialWindowState, windowBlockingLabels, type ScreenContext, type WindowState } from '../stages/windowState';
import { displayDate } from '@ledvik/ui-shared/display';

const pollEveryMs = 6000;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Props {
  commands?: LedgerTidyCommands;
}

export function LedgerTidyWindow({ commands: given }: Props) {
  const commands = useMemo(() => given ?? createCommands(), [given]);
  const [state, setState] = useState<WindowState>(initialWindowState);
  const ref = useRef(state);

  const update = useCallback((patch: Partial<WindowState> | ((s: WindowState) => Partial<WindowState>)) => {
    const next = { ...ref.current, ...(typeof patch === 'function' ? patch(ref.current) : patch) };
    ref.current = next;
    setState(next);
  }, []);

  const setBusy = useCallback((label: string | null) => update({ busyLabel: label }), [update]);
  const requests = useRequests(setBusy);
  const { guard } = requests;
  const startRequest = useCallback(() => guard.start(), [guard]);

  // The session is saved one save at a time; a newer session replaces one still waiting.
  // Every save names the revision of the stored session this window read or
  // last saved, so a save after another window's is refused, not written over it.
  const saveWith = useRef(commands);
  saveWith.current = commands;
  const revision = useRef<string | null>(null);
  const savedHere = useRef(false);
  const saves = useRef<SaveQueue<CleaningSession> | null>(null);
  if (saves.current === null) {
    saves.current = new SaveQueue<CleaningSession>(
      async (session) => {
        revision.current = await saveWith.current.saveSession(session, revision.current);
        savedHere.current = true;
      },
      (outcome) =>
        update({
          sessionProblem: outcome.ok
            ? null
            : messageOf(outcome.error, 'The cleaning session could not be saved. Your latest changes are only in this window.'),
        }),
    );
  }
  const sessionSaves = saves.current;

  const reportProblem = useCallback(
    (message: string | null, code?: string) => {
      if (code === 'SOURCE_CHANGED' || code === 'REVIEW_CHANGED') {
        startRequest();
        update({ busyLabel: null, populationConfirmed: false, fateOverrides: [], applied: null, stage: 'layout' });
      }
      update({ problem: message });
    },
    [startRequest, update],
  );

  // ---- Start of the page: launch target, then the stored session.
  useEffect(() => {
    let live = true;
    commands
      .launchTarget()
      .then((t) => live && update({ launchClientName: t.clientName ?? null, launchYearEnd: t.yearEnd ?? null }))
      .catch(() => undefined)
      .finally(() => live && update({ launchKnown: true }));
    return () => {
      live = false;
    };
  }, [commands, update]);

  const launchKnown = state.launchKnown;
  useEffect(() => {
    if (!launchKnown) return;
    let live = true;
    commands.loadSession().then(
      (stored) => {
        if (!live) return;
        // A save of this window since knows a newer revision.
        if (!savedHere.current) revision.current = stored.revision;
        if (stored.problem) update({ sessionProblem: stored.problem.message || 'The cleaning session could not be read.' });
        const { session } = stored;
        const s = ref.current;
        if (!session || s.openedHere) return;
        if (!sessionBelongsToLaunch(session, { clientName: s.launchClientName, yearEnd: s.launchYearEnd })) return;
        update({ lastSession: session });
      },
      (error) => live && update({ sessionProblem: messageOf(error, 'The cleaning session could not be read.') }),
    );
    return () => {
      live = false;
    };
  }, [commands, launchKnown, update]);

  // ---- Client polling.
  useEffect(() => {
    if (!commands.available) return;
    let live = true;
    const poll = () =>
      commands.launcherClientChanged().then(
        (client) => live && client && update({ pendingClient: client }),
        () => undefined,
      );
    void poll();
    const timer = window.setInterval(poll, pollEveryMs);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [commands, update]);

  // ---- Saving the session whenever the work changes.
  const { opened, mapping, fateOverrides, populationConfirmed, applied } = state;
  useEffect(() => {
    if (!opened || !mapping) return;
    sessionSaves.offer(sessionOf(opened, mapping, fateOverrides, populationConfirmed, applied));
  }, [sessionSaves, opened, mapping, fateOverrides, populationConfirmed, applied]);

  // ---- Callbacks for the screens.
  const changeMapping = useCallback(
    (next: LayoutMapping) => {
      if (sameMapping(ref.current.mapping, next)) return;
      startRequest();
      update({
        busyLabel: null,
        mapping: next,
        applied: null,
        populationConfirmed: false,
        fateOverrides: [],
        problem: null,
        notice: null,
        stage: 'layout',
      });
    },
    [startRequest, update],
  );

  const changeFateOverrides = useCallback(
    (list: FateOverride[]) => {
      update({ fateOverrides: list, populationConfirmed: false, problem: null });
      const { opened: o, mapping: m } = ref.current;
      if (!o || !m) {
        startRequest();
        return;
      }
      requests.run({
        busyLabel: 'Reading the postings.',
        call: () => commands.applyLayout(o.path, m, list, o.sourceDigest ?? null),
        onAnswer: (reading) => update({ applied: reading }),
        onProblem: (problem) => reportProblem(messageOf(problem, 'The layout could not be applied.'), codeOf(problem)),
      });
    },
    [commands, reportProblem, requests, startRequest, update],
  );

  const takeOpened = useCallback(
    (reply: OpenedWorkbook) => {
      const s = ref.current;
      update({
        busyLabel: null,
        openedHere: true,
        lastSession: null,
        opened: reply,
        mapping: withLaunchValues(reply.mapping, { clientName: s.launchClientName, yearEnd: s.launchYearEnd }),
        applied: null,
        fateOverrides: [],
        populationConfirmed: false,
        stage: 'layout',
      });
    },
    [update],
  );

  const continueWorkbook = useCallback(() => {
    const s = ref.current;
    if (s.opened) {
      update({ stage: 'layout' });
      return;
    }
    const session = s.lastSession;
    if (!session) return;
    requests.run({
      busyLabel: 'Reading the workbook.',
      call: () => sleep(80).then(() => commands.openSourceWorkbook(session.sourcePath)),
      onAnswer: (reply) => {
        const now = ref.current;
        const work = continuedWork(reply, session, { clientName: now.launchClientName, yearEnd: now.launchYearEnd });
        update({ openedHere: true, opened: reply, ...work, applied: null, stage: 'layout' });
        if (!work.reviewed) return;
        // The user had reviewed this very source: read it again with the same
        // layout and fates and go back to Review, where they were.
        requests.run({
          busyLabel: 'Reading the postings.',
          call: () => commands.applyLayout(reply.path, work.mapping, work.fateOverrides, reply.sourceDigest ?? null),
          onAnswer: (reading) => update({ applied: reading, stage: 'review' }),
          onProblem: (problem) => reportProblem(messageOf(problem, 'The layout could not be applied.'), codeOf(problem)),
        });
      },
      onProblem: (problem) => update({ problem: messageOf(problem, 'The workbook could not be opened.') }),
    });
  }, [commands, reportProblem, requests, update]);

  const takeApplied = useCallback((reading: LayoutReading) => update({ applied: reading, stage: 'review' }), [update]);

  const moveTo = useCallback((stage: Stage) => update({ problem: null, stage }), [update]);

  const context: ScreenContext = {
    commands,
    state,
    busy: state.busyLabel !== null,
    reportProblem,
    setBusy,
    run: requests.run,
    generation: () => guard.current(),
    changeMapping,
    changeFateOverrides,
    changeConfirmation: (confirmed) => update({ populationConfirmed: confirmed }),
    reportNotice: (text) => update({ notice: text }),
    moveTo,
    takeOpened,
    continueWorkbook,
    takeApplied,
  };

  // ---- Header actions.
  const clearLedger = () => {
    update({ confirmClear: false });
    startRequest();
    update({ busyLabel: 'Clearing the ledger.', problem: null });
    commands.clearWorkbook().then(
      () => {
        update({
          opened: null,
          mapping: null,
          applied: null,
          fateOverrides: [],
          populationConfirmed: false,
          notice: 'The ledger has been cleared. Open another workbook to continue.',
          stage: 'open',
          busyLabel: null,
        });
      },
      (error) => {
        update({ problem: messageOf(error, 'The ledger could not be cleared. Your work is still open.'), busyLabel: null });
      },
    );
  };

  const switchClient = async () => {
    const client = ref.current.pendingClient;
    if (!client) return;
    startRequest();
    update({ switching: true });
    await sessionSaves.settled();
    if (sessionSaves.lastFailed) {
      update({ switching: false });
      return;
    }
    try {
      await commands.adoptLauncherClient(client.clientName, client.yearEnd);
    } catch {
      update({ switching: false, problem: 'This window could not switch clients. Please try again.' });
      return;
    }
    update({ pendingClient: null });
    window.location.reload();
  };

  const busy = state.busyLabel !== null;
  const inert = state.switching || (state.busyLabel !== null && windowBlockingLabels.has(state.busyLabel));
  const launchBoth = state.launchClientName !== null && state.launchYearEnd !== null;
  const accessInputs = { opened, mapping, applied, populationConfirmed, busy };

  return (
    <div className="window">
      {state.pendingClient && (
        <ClientSwitchBanner
          client={state.pendingClient}
          switching={state.switching}
          busy={busy}
          onStay={() => update({ pendingClient: null })}
          onSwitch={() => void switchClient()}
        />
      )}
      <div className="window-body" inert={inert}>
        <a className="skip-link" href="#main">
          Skip to the form
        </a>
        <header className="app-header">
          <div className="brand">
            <BrandMark />
            <span className="product-name">Ledvik Audit Tools · Ledger Tidy</span>
          </div>
          <div className="header-side">
            {launchBoth && (
              <span className="launch-client" data-testid="launch-client">
                {state.launchClientName} · {displayDate(state.launchYearEnd)}
              </span>
            )}
            {opened && !state.confirmClear && (
              <button type="button" className="link" onClick={() => update({ confirmClear: true })}>
                Clear ledger
              </button>
            )}
            {opened && state.confirmClear && (
              <span className="clear-confirm" role="group" aria-label="Clear ledger">
                <button type="button" className="danger" disabled={busy} onClick={clearLedger}>
                  Yes, clear
                </button>
                <button type="button" className="quiet" onClick={() => update({ confirmClear: false })}>
                  Cancel
                </button>
              </span>
            )}
          </div>
        </header>
        <nav className="stage-rail" aria-label="Cleaning stages">
          <ol>
            {stages.map(({ stage, number, label }) => {
              const text = (
                <>
                  <span className="stage-number">{String(number).padStart(2, '0')}</span>
                  <span className="stage-label">{label}</span>
                </>
              );
              if (stage === state.stage) {
                return (
                  <li key={stage} className="stage current" aria-current="step">
                    {text}
                  </li>
                );
              }
              const access = stageAccess(stage, accessInputs);
              if (access.reachable) {
                return (
                  <li key={stage} className="stage">
                    <button type="button" onClick={() => moveTo(stage)}>
                      {text}
                    </button>
                  </li>
                );
              }
              if (access.reason) {
                return (
                  <li key={stage} className="stage locked">
                    <button type="button" disabled title={access.reason}>
                      {text}
                    </button>
                    <span className="stage-reason">{access.reason}</span>
                  </li>
                );
              }
              return (
                <li key={stage} className="stage plain">
                  {text}
                </li>
              );
            })}
          </ol>
        </nav>
        <main id="main" tabIndex={-1} className="main">
          {state.sessionProblem && (
            <p className="message problem" role="alert">
              {state.sessionProblem}
            </p>
          )}
          {state.problem && (
            <p className="message problem" role="alert" data-testid="problem">
              {state.problem}
            </p>
          )}
          {state.notice && (
            <p className={`message ${state.notice.startsWith('Saved') ? 'success' : 'info'}`} role="status">
              {state.notice}
            </p>
          )}
          {state.stage === 'open' && <OpenScreen context={context} />}
          {state.stage === 'layout' && opened && mapping && <LayoutStage context={context} opened={opened} mapping={mapping} />}
          {state.stage === 'review' && applied && <ReviewScreen context={context} applied={applied} />}
          {state.stage === 'export' && applied && <ExportScreen context={context} applied={applied} />}
        </main>
      </div>
      <BusyIndicator label={state.busyLabel} tips={busyLines} />
    </div>
  );
}
