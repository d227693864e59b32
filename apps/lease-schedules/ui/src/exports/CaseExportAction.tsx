// "Export CSV" of the lease output panel: the saved lease's case file,
// through the native save dialog. The panel hands in the blocked message
// (exportBlockedMessage) and the ids.

import { useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import { caseExportFailure, caseExportOutcome, exportOutsideDesktopText, type ExportOutcome, type LeaseCaseExportResult } from './caseExport';

export interface CaseExportActionProps {
  commands: LeaseCommands;
  activeCompanyId: string | null;
  leaseId: string;
  blockedMessage: string | null;
}

export function CaseExportAction({ commands, activeCompanyId, leaseId, blockedMessage }: CaseExportActionProps) {
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<ExportOutcome>({ kind: 'none' });
  const run = async () => {
    if (!commands.available) return setOutcome({ kind: 'error', text: exportOutsideDesktopText });
    if (blockedMessage) return setOutcome({ kind: 'error', text: blockedMessage });
    if (!activeCompanyId) return;
    setRunning(true);
    setOutcome({ kind: 'none' });
    try {
      const answer = (await commands.call('export_lease_case_csv', { activeCompanyId, leaseId })) as LeaseCaseExportResult;
      setOutcome(caseExportOutcome(answer));
    } catch (failure) {
      setOutcome(caseExportFailure(failureText(failure)));
    } finally {
      setRunning(false);
    }
  };
  return (
    <div className="lease-case-export">
      <button type="button" disabled={running || blockedMessage !== null || !activeCompanyId} onClick={() => void run()}>
        {running ? 'Exporting CSV…' : 'Export CSV'}
      </button>
      {blockedMessage ? <p className="lease-hint">{blockedMessage}</p> : null}
      {outcome.kind === 'success' ? <p role="status">{outcome.text}</p> : null}
      {outcome.kind === 'error' ? (
        <p role="alert" className="lease-error">
          {outcome.text}
        </p>
      ) : null}
    </div>
  );
}
