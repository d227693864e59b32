// The statement-paper window: it reads the papers-root status and the
// preparer, watches for the Engagement Setup moving to another client, shows
// the chooser until an engagement and paper are open, and then the paper.
// "Switch this window" and "Papers" first make sure the paper is stored.

import { useEffect, useRef, useState } from 'react';
import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import { ClientSwitchBanner, type SwitchedClient } from '@ledvik/ui-shared/client';
import type { StatementKindTexts } from '../paper/kinds';
import type { PaperApi } from '../paperApi';
import { WorkpapersBusyMark } from '../paper/BusyMark';
import { ChooserScreen } from './ChooserScreen';
import { clientSwitch } from './clientSwitch';
import { LostWorkPanel } from './LostWorkPanel';
import { pickedUpNote, type Opened, type Preparer } from './opening';
import { PaperWorkspace, type WorkspaceHandle } from './PaperWorkspace';

export const openingLabel = 'Opening the working paper';
export const watchEveryMs = 6000;

interface LaunchStatus {
  launchClient: string | null;
  launchYearEnd: string | null;
}

const fallbackStatus: LaunchStatus = { launchClient: null, launchYearEnd: null };

interface Props {
  api: PaperApi;
  kind: StatementKindTexts;
  /** Told whenever the window starts or stops holding work a close would lose. */
  onHoldsWork: (holds: boolean) => void;
  /** Reloads the page after the window adopted another client. */
  reload?: () => void;
  watchMs?: number;
}

const textOr = (value: unknown): string => (typeof value === 'string' ? value : '');

function isClient(value: unknown): value is SwitchedClient {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as SwitchedClient).clientName === 'string' &&
    typeof (value as SwitchedClient).yearEnd === 'string'
  );
}

export function StatementPaperScreen({ api, kind, onHoldsWork, reload = () => window.location.reload(), watchMs = watchEveryMs }: Props) {
  const [status, setStatus] = useState<LaunchStatus | null>(null);
  const [preparer, setPreparer] = useState<Preparer>({ initials: '', fullName: '' });
  const [opened, setOpened] = useState<Opened | null>(null);
  const [moved, setMoved] = useState<SwitchedClient | null>(null);
  const [skipLaunch, setSkipLaunch] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [switching, setSwitching] = useState(false);
  const workspace = useRef<WorkspaceHandle>(null);

  useEffect(() => {
    let live = true;
    api.papersRootStatus().then(
      (answer) => {
        if (!live) return;
        const given = (answer ?? {}) as Partial<LaunchStatus>;
        setStatus({ launchClient: given.launchClient ?? null, launchYearEnd: given.launchYearEnd ?? null });
      },
      () => live && setStatus(fallbackStatus),
    );
    api.loadPreparer().then(
      (answer) => {
        if (!live || typeof answer !== 'object' || answer === null) return;
        const given = answer as Partial<Preparer>;
        setPreparer({ initials: textOr(given.initials), fullName: textOr(given.fullName) });
      },
      () => undefined,
    );
    const watch = () =>
      api.launcherClientChanged().then(
        (answer) => live && isClient(answer) && setMoved({ clientName: answer.clientName, yearEnd: answer.yearEnd }),
        () => undefined,
      );
    void watch();
    const timer = setInterval(() => void watch(), watchMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  /** Null when the open paper (if any) is stored and may be left. */
  const leaving = async (): Promise<string | null> => (workspace.current ? workspace.current.leaving() : null);

  const switcher = useRef(
    clientSwitch<SwitchedClient>({
      leaving: () => leaving(),
      adopt: (client) => api.adoptLauncherClient(client),
      reload: () => reload(),
      onProblem: setProblem,
      onSwitching: setSwitching,
    }),
  );
  const switchClient = () => {
    if (moved) void switcher.current.request(moved);
  };

  const backToPapers = async () => {
    if (switcher.current.running) return;
    const refusal = await leaving();
    if (refusal !== null) {
      setProblem(refusal);
      return;
    }
    workspace.current?.dispose();
    setOpened(null);
    onHoldsWork(false);
    setSkipLaunch(true);
    setProblem(null);
  };

  if (status === null) {
    return (
      <main className="wp-statement">
        <BusyOverlay label={openingLabel} tips={busyLines} mark={<WorkpapersBusyMark />} />
      </main>
    );
  }

  return (
    <div className="wp-statement">
      {moved && (
        <ClientSwitchBanner client={moved} switching={switching} busy={false} onStay={() => setMoved(null)} onSwitch={switchClient} />
      )}
      {problem !== null && (
        <div className="wp-problem" role="alert">
          <p>{problem}</p>
          <button type="button" onClick={() => setProblem(null)}>
            Dismiss
          </button>
        </div>
      )}
      {opened ? (
        <PaperWorkspace
          key={`${opened.engagement.clientName}\u0000${opened.engagement.yearEnd}`}
          api={api}
          kind={kind}
          engagement={opened.engagement}
          paper={opened.paper}
          initials={preparer.initials}
          pickedUp={pickedUpNote(opened.receipt)}
          papersDisabled={switching}
          onPapers={() => void backToPapers()}
          handle={workspace}
          onHoldsWork={onHoldsWork}
        />
      ) : (
        <>
          <ChooserScreen
            api={api}
            kind={kind}
            launch={skipLaunch ? { clientName: '', yearEnd: '' } : { clientName: status.launchClient ?? '', yearEnd: status.launchYearEnd ?? '' }}
            skipLaunch={skipLaunch}
            preparer={preparer}
            onPreparer={setPreparer}
            onProblem={setProblem}
            onFinished={(done) => {
              setSkipLaunch(false);
              setProblem(null);
              setOpened(done);
            }}
          />
          <LostWorkPanel api={api} paperFile={kind.paperFile} client={null} />
        </>
      )}
    </div>
  );
}
