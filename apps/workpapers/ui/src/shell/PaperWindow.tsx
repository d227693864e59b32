// The window round the routed paper: the crash boundary with the paper's own
// texts, and the close guard that holds the window's close while work would
// be lost and shows the page's prompt.

import { useEffect, useRef, useState } from 'react';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { installCloseGuard } from '@ledvik/ui-shared/close';
import type { PaperApi, RoutingCalls } from '../commands';
import type { FilePaperApis } from '../commands/filePapers';
import { BorrowingsAndLoansScreen } from '../file_papers/borrowings_and_loans/BorrowingsAndLoansScreen';
import type { DisclosureApi } from '../disclosure/disclosureApi';
import { DisclosureScreen } from '../disclosure/DisclosureScreen';
import type { GlAnalyserApi } from '../gl_analyser/glApi';
import { GlAnalyserScreen } from '../gl_analyser/GlAnalyserScreen';
import { statementTitle, type PaperRoute, type StatementKindName } from '../routing/paperRoute';
import { PaperPlaceholder } from '../screens/PaperPlaceholder';
import { ClosePrompt } from './ClosePrompt';

export const crashHeading = 'This paper stopped unexpectedly.';
export const crashText =
  'Nothing you have already saved has been affected. Close the window and open it again to carry on. Anything typed since the last save will need to be entered again.';

interface Props {
  paper: PaperRoute;
  /** The statement kind the page keeps (revenue outside statement windows). */
  statementKind: StatementKindName;
  api: PaperApi;
  calls: RoutingCalls;
  /** The GL analyser's commands, for a window routed to it. */
  glApi?: GlAnalyserApi;
  /** The disclosure checklist's commands, for a window routed to it. */
  disclosureApi?: DisclosureApi;
  /** The file papers' commands, for a window routed to one of them. */
  filePaperApis?: FilePaperApis;
}

export function PaperWindow({ paper, statementKind, api, calls, glApi, disclosureApi, filePaperApis }: Props) {
  const running = useRef(false);
  const [closeHeld, setCloseHeld] = useState(false);

  useEffect(() => {
    const guard = installCloseGuard({
      holdsWork: () => running.current,
      onCloseRequested: () => setCloseHeld(true),
    });
    return () => guard.dispose();
  }, []);

  return (
    <>
      <CrashGuard
        toolName="Ledvik Workpapers"
        texts={{ heading: crashHeading, text: crashText, consoleLabel: `${statementTitle(statementKind)} stopped unexpectedly.` }}
      >
        {paper.family === 'tool' && paper.route === 'gl-analyser' && glApi ? (
          <GlAnalyserScreen api={glApi} />
        ) : paper.family === 'tool' && paper.route === 'disclosure-checklist' && disclosureApi ? (
          <DisclosureScreen api={disclosureApi} />
        ) : paper.family === 'tool' && paper.route === 'borrowings-and-loans' && filePaperApis ? (
          <BorrowingsAndLoansScreen store={filePaperApis.borrowingsPaperApi} api={filePaperApis.filePaperApi} />
        ) : (
          <PaperPlaceholder
            paper={paper}
            api={api}
            readLaunchEngagement={calls.tradeKind}
            onRunning={(now) => (running.current = now)}
          />
        )}
      </CrashGuard>
      {closeHeld && (
        <ClosePrompt
          reason="A step is still running. Closing now stops it before it finishes."
          onKeepWorking={() => setCloseHeld(false)}
        />
      )}
    </>
  );
}
