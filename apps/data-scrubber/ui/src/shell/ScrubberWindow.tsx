// The window of the data scrubber: header, step bar, error banner, the step
// shown, footer, the busy overlay, the confirmation dialog and, when a close
// would lose unsaved changes, the question whether to save first. The frame is
// made here, below the crash guard, so that starting afresh after a crash
// begins at the project picker with nothing open.

import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { closeWindow, installCloseGuard } from '@ledvik/ui-shared/close';
import { ModalLayer } from '@ledvik/ui-shared/modal';
import type { ScrubberClient } from '../nativeClient';
import { ExportScreen } from '../screens/ExportScreen';
import { ProjectPicker } from '../screens/ProjectPicker';
import { ProjectScreen } from '../screens/ProjectScreen';
import { ReviewScreen } from '../screens/ReviewScreen';
import { SummaryScreen } from '../screens/SummaryScreen';
import { STEPS, ScrubberFrame, type FrameEngine, type FrameState } from '../frame/frame';
import { systemClock, useSanitizeLabel, type Clock } from './sanitizeCycle';

export const FOOTER =
  'Local-only tool: no cloud calls, no telemetry. Reduces confidentiality risk but does not guarantee POPIA or legal compliance - review all output before uploading anywhere. The mapping vault (.ledvik-scrubber\\vault.enc.json) can re-identify data: protect it.';

const NO_TIPS: readonly string[] = [];

function StepBar({ state }: { state: FrameState }) {
  const current = STEPS.findIndex((step) => step.id === state.step);
  return (
    <nav aria-label="Scrubber progress">
      <ol className="steps">
        {STEPS.map((step, at) => (
          <li key={step.id} className={at === current ? 'current' : at < current ? 'done' : ''} aria-current={at === current ? 'step' : undefined}>
            <span className="step-number">{at < current ? '✓' : step.number}</span> {step.label}
          </li>
        ))}
      </ol>
    </nav>
  );
}

function Question({ frame, question }: { frame: ScrubberFrame; question: string }) {
  const ok = useRef<HTMLButtonElement>(null);
  useEffect(() => ok.current?.focus(), []);
  return (
    <div className="modal-backdrop">
      <div className="modal" role="alertdialog" aria-modal="true" aria-labelledby="question-text">
        <p id="question-text">{question}</p>
        <div className="buttons">
          <button type="button" ref={ok} className="primary" onClick={() => frame.answerQuestion(true)}>
            OK
          </button>
          <button type="button" onClick={() => frame.answerQuestion(false)}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}

/** Why closing now would lose work, or null when nothing would be lost. */
export function close_reason(state: FrameState): string | null {
  if (state.busy !== null) return `"${state.busy}" is still running. Closing now stops it, and what it has not saved is lost.`;
  if (state.session?.dirty) return 'This project has changes that are not saved yet, such as review decisions and added mappings. Closing without saving loses them.';
  return null;
}

/** The window's close was held: save first, close anyway, or keep working. */
function ClosePrompt({ frame, state, onKeepWorking }: { frame: ScrubberFrame; state: FrameState; onKeepWorking: () => void }) {
  const saveAndClose = async () => {
    await frame.saveProject();
    // A save that failed leaves its words in the banner and the window open.
    if (!frame.getState().session?.dirty) closeWindow();
    else onKeepWorking();
  };
  return (
    <ModalLayer onCancel={onKeepWorking}>
    <div className="modal-backdrop">
      <div className="modal" role="alertdialog" aria-modal="true" aria-labelledby="close-heading" aria-describedby="close-reason">
        <h2 id="close-heading">Close Ledvik Data Scrubber?</h2>
        <p id="close-reason">{close_reason(state)}</p>
        <div className="buttons">
          <button type="button" className="primary" disabled={state.busy !== null || !state.session?.dirty} onClick={() => void saveAndClose()}>
            Save and close
          </button>
          <button type="button" onClick={() => closeWindow()}>
            Close without saving
          </button>
          <button type="button" data-initial-focus onClick={onKeepWorking}>
            Keep working
          </button>
        </div>
      </div>
    </div>
    </ModalLayer>
  );
}

export function StepScreen({ frame, state, desktop }: { frame: ScrubberFrame; state: FrameState; desktop: boolean }) {
  switch (state.step) {
    case 'welcome':
      return <ProjectPicker frame={frame} state={state} desktop={desktop} />;
    case 'project':
      return <ProjectScreen frame={frame} state={state} />;
    case 'review':
      return <ReviewScreen frame={frame} state={state} />;
    case 'export':
      return <ExportScreen frame={frame} state={state} />;
    case 'summary':
      return <SummaryScreen frame={frame} state={state} />;
  }
}

export function FrameView({
  frame,
  state,
  desktop,
  sanitizeShown,
  closing = false,
  onKeepWorking = () => {},
}: {
  frame: ScrubberFrame;
  state: FrameState;
  desktop: boolean;
  sanitizeShown: boolean;
  closing?: boolean;
  onKeepWorking?: () => void;
}) {
  // Each step opens at its top, whatever the step before was scrolled to.
  useLayoutEffect(() => {
    document.scrollingElement?.scrollTo(0, 0);
  }, [state.step]);
  return (
    <div className="scrubber">
      <header className="app-header">
        <BrandMark />
        <div className="titles">
          <h1>Ledvik Data Scrubber</h1>
          <p className="tagline">Sanitize client Excel files before using AI</p>
        </div>
        <div className="pills">
          <span className="pill">Ledvik Tools</span>
          <span className="pill">Excel only · Local only</span>
          {state.session && <span className="pill project-pill">{state.session.meta.projectName}</span>}
        </div>
        {sanitizeShown && (
          <span className="sanitize-label" aria-hidden="true">
            Sanitize
          </span>
        )}
        <span className="vault-state">Vault encrypted on disk</span>
      </header>
      <StepBar state={state} />
      {state.error !== null && (
        <div className="banner" role="alert">
          <span>{state.error}</span>
          {state.damagedProject !== null && (
            <button type="button" disabled={state.busy !== null} onClick={() => void frame.restoreProjectBackup()}>
              Restore the backup and open
            </button>
          )}
          <button type="button" onClick={frame.dismissError}>
            Dismiss
          </button>
        </div>
      )}
      <main>
        {/* A new screen for each step: filters and choices start from their defaults. */}
        <StepScreen key={state.step} frame={frame} state={state} desktop={desktop} />
      </main>
      <footer className="app-footer">{FOOTER}</footer>
      <BusyOverlay label={state.busy} detail={state.busyDetail} tips={NO_TIPS} />
      {state.question !== null && <Question frame={frame} question={state.question} />}
      {closing && close_reason(state) !== null && <ClosePrompt frame={frame} state={state} onKeepWorking={onKeepWorking} />}
    </div>
  );
}

interface Props {
  client: ScrubberClient;
  engine: FrameEngine;
  desktop: boolean;
  clock?: Clock;
}

export function ScrubberWindow({ client, engine, desktop, clock = systemClock }: Props) {
  const [frame] = useState(() => new ScrubberFrame(client, engine));
  const state = useSyncExternalStore(frame.subscribe, frame.getState);
  const sanitizeShown = useSanitizeLabel(clock);
  const [closing, setClosing] = useState(false);
  // A close while work would be lost is held and asked about.
  useEffect(() => {
    const guard = installCloseGuard({ holdsWork: () => close_reason(frame.getState()) !== null, onCloseRequested: () => setClosing(true) });
    return () => guard.dispose();
  }, [frame]);
  // Once nothing would be lost (saved, or the action done) the question goes.
  useEffect(() => {
    if (closing && close_reason(state) === null) setClosing(false);
  }, [closing, state]);
  return <FrameView frame={frame} state={state} desktop={desktop} sanitizeShown={sanitizeShown} closing={closing} onKeepWorking={() => setClosing(false)} />;
}
