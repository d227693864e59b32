// The ledger-tidy window: the four-stage wizard with its header, stage rail,
// message area, session saving, client switching and busy indicator.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { BusyIndicator } from '@ledvik/ui-shared/busy';
import { codeOf, createCommands, messageOf, type LedgerTidyCommands } from '../commands';
import type { FateOverride, LayoutMapping, LayoutReading, OpenedWorkbook } from '../records';
import { ExportScreen } from '../screens/ExportScreen';
import { LayoutStage } from '../screens/LayoutStage';
import { OpenScreen } from '../screens/OpenScreen';
import { ReviewScreen } from '../screens/ReviewScreen';
import { BrandMark } from './BrandMark';
import { continuedWork, sameMapping, sessionBelongsToLaunch, sessionOf, withLaunchValues } from './session';
import { stageAccess, stages, type Stage } from './stages';
import { busyTips } from './tips';
import { initialWindowState, windowBlockingLabels, type ScreenContext, type WindowState } from './windowState';

const pollEveryMs = 6000;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Props {
  commands?: LedgerTidyCommands;
}

export function LedgerTidyWindow({ commands: given }: Props) {
  const commands = useMemo(() => given ?? createCommands(), [given]);
  const [state, setState] = useState<WindowState>(initialWindowState);
  const ref = useRef(state);
  const generation = useRef(0);
  const saves = useRef({ tail: Promise.resolve() as Promise<void>, pending: 0, lastFailed: false });

  const update = useCallback((patch: Partial<WindowState> | ((s: WindowState) => Partial<WindowState>)) => {
    const next = { ...ref.current, ...(typeof patch === 'function' ? patch(ref.current) : patch) };
    ref.current = next;
    setState(next);
  }, []);

  const startRequest = useCallback(() => ++generation.current, []);
  const isCurrent = useCallback((g: number) => g === generation.current, []);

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
      (session) => {
        const s = ref.current;
        if (!live || !session || s.openedHere) return;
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

  // ---- Saving the session, one save after another.
  const { opened, mapping, fateOverrides, populationConfirmed, applied } = state;
  useEffect(() => {
    if (!opened || !mapping) return;
    const session = sessionOf(opened, mapping, fateOverrides, populationConfirmed, applied);
    const q = saves.current;
    q.pending += 1;
    q.tail = q.tail
      .then(() => commands.saveSession(session))
      .then(
        () => {
          q.lastFailed = false;
          update({ sessionProblem: null });
        },
        (error) => {
          q.lastFailed = true;
          update({
            sessionProblem: messageOf(error, 'The cleaning session could not be saved. Your latest changes are only in this window.'),
          });
        },
      )
      .finally(() => {
        q.pending -= 1;
      });
  }, [commands, opened, mapping, fateOverrides, populationConfirmed, applied, update]);

  const savesSettled = async () => {
    while (saves.current.pending > 0) await saves.current.tail;
  };

  // ---- Callbacks for the screens.
  const setBusy = useCallback((label: string | null) => update({ busyLabel: label }), [update]);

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
      const g = startRequest();
      update({ fateOverrides: list, populationConfirmed: false, problem: null });
      const { opened: o, mapping: m } = ref.current;
      if (!o || !m) return;
      update({ busyLabel: 'Reading the postings.' });
      commands.applyLayout(o.path, m, list, o.sourceDigest ?? null).then(
        (reading) => {
          if (!isCurrent(g)) return;
          update({ applied: reading, busyLabel: null });
        },
        (error) => {
          if (!isCurrent(g)) return;
          update({ busyLabel: null });
          reportProblem(messageOf(error, 'The layout could not be applied.'), codeOf(error));
        },
      );
    },
    [commands, isCurrent, reportProblem, startRequest, update],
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
    update({ busyLabel: 'Reading the workbook.' });
    const g = startRequest();
    void sleep(80)
      .then(() => commands.openSourceWorkbook(session.sourcePath))
      .then(
        (reply) => {
          if (!isCurrent(g)) return;
          const now = ref.current;
          const work = continuedWork(reply, session, { clientName: now.launchClientName, yearEnd: now.launchYearEnd });
          update({ openedHere: true, opened: reply, ...work, applied: null, stage: 'layout', busyLabel: null });
        },
        (error) => {
          if (!isCurrent(g)) return;
          update({ problem: messageOf(error, 'The workbook could not be opened.'), busyLabel: null });
        },
      );
  }, [commands, isCurrent, startRequest, update]);

  const takeApplied = useCallback((reading: LayoutReading) => update({ applied: reading, stage: 'review' }), [update]);

  const moveTo = useCallback((stage: Stage) => update({ problem: null, stage }), [update]);

  const context: ScreenContext = {
    commands,
    state,
    busy: state.busyLabel !== null,
    reportProblem,
    setBusy,
    startRequest,
    isCurrent,
    generation: () => generation.current,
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
    await savesSettled();
    if (saves.current.lastFailed) {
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
        <div className="client-strip" role="region" aria-label="Current client changed">
          <p>
            The Engagement Setup is now on <strong>{state.pendingClient.clientName}</strong> {state.pendingClient.yearEnd}. This
            window is still on the one you opened.
          </p>
          <div className="strip-actions">
            <button type="button" className="quiet" disabled={state.switching} onClick={() => update({ pendingClient: null })}>
              Stay on this one
            </button>
            <button type="button" className="primary" disabled={busy || state.switching} onClick={() => void switchClient()}>
              Switch this window
            </button>
          </div>
        </div>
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
                {state.launchClientName} · {state.launchYearEnd}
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
      <BusyIndicator label={state.busyLabel} tips={busyTips} />
    </div>
  );
}
