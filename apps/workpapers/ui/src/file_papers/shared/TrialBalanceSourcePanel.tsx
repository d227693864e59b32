// The trial-balance source panel of a file paper: where its trial balance was
// read from, the warnings of the last change, reading the client's file
// again (`readTrialBalance`), and the replace flow through the Planner trial-balance reader with
// the opening-balance engine as the fallback drawer for a paper that offers it.

import { useState } from 'react';

import type { Inspection, Selection } from '@ledvik/ui-shared/measures';
import { MeasuresChooser } from '../../paper/MeasuresChooser';
import { failureText, noTrialBalanceReason, type FilePaperAccount, type SharedFilePaperApi } from './filePaperApi';
import { priorYearEndOf, reimportTrialBalance, type ReimportWorkbook } from './reimport';
import { importReplacement, pickAndInspect, replaceIntro, sourcePanelText } from './trialBalanceReplace';

export type TrialBalanceProvenance = 'engagementTrialBalance' | 'importedPlanner' | 'openingBalance' | 'missing';

export const notReimportedText = 'The trial balance was not reimported.';
export const mappedText = (n: number): string =>
  `Mapped ${n} accounts from the client trial balance and the prior trial balance.`;

type PanelCalls = Pick<
  SharedFilePaperApi,
  'readTrialBalance' | 'pickWorkbook' | 'inspectTrialBalance' | 'importSelectedTrialBalance' | 'storeTrialBalance'
>;

interface Props {
  api: PanelCalls;
  yearEnd: string;
  /** The shared state's note, when there is one. */
  note: string | null;
  provenance: string | null;
  warnings?: readonly string[];
  /** Whether "Use the file on this client again" shows (a paper may hide it once it holds the lines read in this window). */
  offersReadAgain?: boolean;
  /** The accounts a reading or a replacement gives, with where they came from. */
  onReplaced: (accounts: FilePaperAccount[], provenance: Exclude<TrialBalanceProvenance, 'missing'>) => void;
  /** Whether this paper takes the opening-balance engine's re-import. */
  offersReimport?: boolean;
  /** Marks a step running (a label) or done (null). */
  onBusy?: (label: string | null) => void;
}

type Flow = { step: 'closed' } | { step: 'intro' } | { step: 'review'; path: string; inspection: Inspection };

async function readWhole(file: File): Promise<ReimportWorkbook> {
  return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
}

export function TrialBalanceSourcePanel({
  api,
  yearEnd,
  note,
  provenance,
  warnings = [],
  offersReadAgain = true,
  onReplaced,
  offersReimport = false,
  onBusy,
}: Props) {
  const [flow, setFlow] = useState<Flow>({ step: 'closed' });
  const [status, setStatus] = useState('');
  const [running, setRunning] = useState(false);
  const [clientFile, setClientFile] = useState<File | null>(null);
  const [priorFile, setPriorFile] = useState<File | null>(null);

  const run = async (label: string, work: () => Promise<void>) => {
    setRunning(true);
    onBusy?.(label);
    try {
      await work();
    } finally {
      setRunning(false);
      onBusy?.(null);
    }
  };

  const readAgain = () =>
    run('Reading the trial balance', async () => {
      try {
        const read = await api.readTrialBalance();
        if (!read.available) {
          setStatus(read.reason);
          return;
        }
        setStatus('');
        onReplaced(read.accounts, 'engagementTrialBalance');
      } catch (failure) {
        setStatus(failureText(failure, noTrialBalanceReason));
      }
    });

  const mapWorkbook = () =>
    run('Reading the trial balance', async () => {
      setStatus('');
      const inspected = await pickAndInspect(api, yearEnd);
      if (!inspected.ok) setStatus(inspected.message);
      else setFlow({ step: 'review', path: inspected.path, inspection: inspected.inspection });
    });

  const confirm = (path: string, selection: Selection) =>
    run('Importing the trial balance', async () => {
      const replaced = await importReplacement(api, path, selection, yearEnd);
      if (!replaced.ok) {
        setStatus(replaced.message);
        setFlow({ step: 'intro' });
        return;
      }
      setStatus('');
      setFlow({ step: 'closed' });
      onReplaced(replaced.accounts, 'importedPlanner');
    });

  const reimport = () =>
    run('Mapping the trial balance', async () => {
      if (!clientFile || !priorFile) return;
      try {
        const accounts = await reimportTrialBalance(await readWhole(clientFile), await readWhole(priorFile), yearEnd, priorYearEndOf(yearEnd));
        onReplaced(accounts, 'openingBalance');
        setStatus(mappedText(accounts.length));
      } catch (failure) {
        setStatus(failureText(failure, notReimportedText));
      }
    });

  const replaceOpen = flow.step !== 'closed';
  return (
    <details className="file-paper-tb-source" open>
      <summary>Trial balance</summary>
      <p>{sourcePanelText(note, provenance)}</p>
      {warnings.length > 0 && (
        <ul className="file-paper-warnings">
          {warnings.map((warning) => (
            <li key={warning}>{warning}</li>
          ))}
        </ul>
      )}
      <div className="file-paper-tb-actions">
        {offersReadAgain && (
          <button type="button" disabled={running} onClick={() => void readAgain()}>
            Use the file on this client again
          </button>
        )}
        <button type="button" disabled={running} onClick={() => setFlow(replaceOpen ? { step: 'closed' } : { step: 'intro' })}>
          {replaceOpen ? 'Hide replace' : 'Replace'}
        </button>
      </div>
      {flow.step === 'review' && (
        <MeasuresChooser
          inspection={flow.inspection}
          yearEnd={yearEnd}
          purpose="file"
          onConfirm={(selection) => void confirm(flow.path, selection)}
          onCancel={() => setFlow({ step: 'intro' })}
        />
      )}
      {flow.step === 'intro' && (
        <div className="file-paper-replace">
          <p>{replaceIntro}</p>
          <button type="button" disabled={running} onClick={() => void mapWorkbook()}>
            Map a trial balance workbook
          </button>
          {offersReimport && (
            <details className="file-paper-reimport" open={status !== '' ? true : undefined}>
              <summary>Opening-balance engine</summary>
              <p>This is the tested two-file engine. It is used only after the Planner reader fails or when you open this drawer.</p>
              <label>
                Client trial balance
                <input type="file" accept=".xlsx,.xlsm" onChange={(e) => setClientFile(e.currentTarget.files?.[0] ?? null)} />
              </label>
              <label>
                Prior trial balance
                <input type="file" accept=".xlsx,.xlsm" onChange={(e) => setPriorFile(e.currentTarget.files?.[0] ?? null)} />
              </label>
              <button type="button" disabled={running || !clientFile || !priorFile} onClick={() => void reimport()}>
                Map the trial balance
              </button>
            </details>
          )}
        </div>
      )}
      {status !== '' && (
        <p className="file-paper-tb-status" role="status">
          {status}
        </p>
      )}
    </details>
  );
}
