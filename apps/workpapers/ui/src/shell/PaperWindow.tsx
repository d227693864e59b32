// The window round the routed paper: the crash boundary with the paper's own
// texts, and the close guard that holds the window's close while work would
// be lost and shows the page's prompt.

import { useEffect, useRef, useState } from 'react';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { installCloseGuard } from '@ledvik/ui-shared/close';
import type { PaperApi, RoutingCalls } from '../commands';
import type { FilePaperApis } from '../commands/filePapers';
import { AnalyticalReviewScreen } from '../file_papers/analytical_review/AnalyticalReviewScreen';
import { CapitalAndReservesScreen } from '../file_papers/capital_and_reserves/CapitalAndReservesScreen';
import { BorrowingsAndLoansScreen } from '../file_papers/borrowings/BorrowingsAndLoansScreen';
import type { DisclosureApi } from '../disclosure/disclosureApi';
import { DisclosureScreen } from '../disclosure/DisclosureScreen';
import { CashAndBankScreen } from '../file_papers/cash_and_bank/CashAndBankScreen';
import type { CashPaper } from '../file_papers/cash_and_bank/cashPaper';
import type { FilePaperStore } from '../file_papers/shared/filePaperApi';
import type { GlAnalyserApi } from '../gl_analyser/glApi';
import { GlAnalyserScreen } from '../gl_analyser/GlAnalyserScreen';
import { statementTitle, type PaperRoute, type StatementKindName } from '../routing/paperRoute';
import { PaperPlaceholder } from '../screens/PaperPlaceholder';
import { statementKindTable } from '../paper/kinds';
import { StatementPaperScreen } from '../statement/StatementPaperScreen';
import { ClosePrompt } from './ClosePrompt';
import { createBalanceApi } from '../commands/balanceApi';
import { createTradeApi } from '../commands/tradeApi';
import { TradeWindow } from '../trade/window/TradeWindow';
import { BalanceWindow } from '../balance/window/BalanceWindow';

export const unsavedCloseReason = 'This paper has changes that are not saved yet. Closing now loses them.';
const runningCloseReason = 'A step is still running. Closing now stops it before it finishes.';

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
  // Set while the statement paper holds changes a close would lose.
  const unsaved = useRef(false);
  const [closeHeld, setCloseHeld] = useState(false);
  const [tradeApi] = useState(() => createTradeApi());
  const [balanceApi] = useState(() => createBalanceApi());

  useEffect(() => {
    const guard = installCloseGuard({
      holdsWork: () => running.current || unsaved.current,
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
        ) : paper.family === 'statement' ? (
          <StatementPaperScreen api={api} kind={statementKindTable[statementKind]} onHoldsWork={(holds) => (unsaved.current = holds)} />
        ) : paper.family === 'trade' ? (
          <TradeWindow kind={paper.kind} api={tradeApi} balanceApi={balanceApi} />
        ) : paper.family === 'balance' ? (
          <BalanceWindow kind={paper.kind} api={balanceApi} />
        ) : paper.family === 'tool' && paper.route === 'analytical-review' && filePaperApis ? (
          <AnalyticalReviewScreen api={filePaperApis.filePaperApi} onRunning={(now) => (running.current = now)} />
        ) : paper.family === 'tool' && paper.route === 'cash-and-bank' && filePaperApis ? (
          <CashAndBankScreen api={filePaperApis.filePaperApi} store={filePaperApis.cashPaperApi as FilePaperStore<CashPaper>} />
        ) : paper.family === 'tool' && paper.route === 'capital-and-reserves' && filePaperApis ? (
          <CapitalAndReservesScreen api={filePaperApis.filePaperApi} store={filePaperApis.capitalPaperApi} />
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
          reason={unsaved.current ? unsavedCloseReason : runningCloseReason}
          onKeepWorking={() => setCloseHeld(false)}
        />
      )}
    </>
  );
}
