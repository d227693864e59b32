// The adapters through which every file-paper screen reaches the native
// commands: one per paper kind for its open and save, and `filePaperApi` for
// the analytical review's own open and save and everything the file papers
// share (the shared state, the packets, the trial balance, the workbook
// dialog, the Planner trial-balance reader and the export). Each member calls
// one command and passes its answer through; a failure rejects with an Error
// whose message is the command's text, shown as it stands.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { WorkpapersCommandTableName } from '../generated/commandTable';
import {
  noTrialBalanceReason,
  rejectionText,
  trialBalanceRead,
  type FilePaperOpening,
  type FilePaperSharedState,
  type FilePaperStore,
  type FilePaperTrialBalanceReply,
  type SharedFilePaperApi,
  type TrialBalanceRead,
} from '../file_papers/shared/filePaperApi';

type BridgeSource = () => LedvikBridge | undefined;

const outsideDesktop = 'Open this paper from the Engagement Setup on a client.';

function caller(source: BridgeSource) {
  return async <T>(name: WorkpapersCommandTableName, args: Record<string, unknown> = {}): Promise<T> => {
    const bridge = source();
    if (!bridge) throw new Error(outsideDesktop);
    try {
      return (await bridge.invoke(name, args)) as T;
    } catch (rejection) {
      throw new Error(rejectionText(rejection));
    }
  };
}

function store<P>(source: BridgeSource, open: WorkpapersCommandTableName, save: WorkpapersCommandTableName): FilePaperStore<P> {
  const call = caller(source);
  return {
    open: () => call<FilePaperOpening<P>>(open),
    save: (paper) => call<P>(save, { paper }),
  };
}

/** The four adapters over the bridge `source` gives at each call (the page's own by default). */
export function createFilePaperApis(source: BridgeSource = currentBridge) {
  const call = caller(source);
  const readTrialBalance = async (): Promise<TrialBalanceRead> =>
    trialBalanceRead(await call<FilePaperTrialBalanceReply>('file_paper_trial_balance'));
  const shared: SharedFilePaperApi = {
    ...store<unknown>(source, 'file_paper_open', 'file_paper_save'),
    desktop: () => source() !== undefined,
    exportFile: (name, bytes) => call('balance_export', bytesArguments('bytes', bytes, { name })),
    sharedState: () => call<FilePaperSharedState>('file_paper_shared_state'),
    storeBankRecon: (packet) => call('file_paper_store_bank_recon', { packet }),
    storeBankActivity: (packet) => call('file_paper_store_bank_activity', { packet }),
    storeTrialBalance: (packet) => call('file_paper_store_trial_balance', { packet }),
    storeBorrowingsHandoff: (packet) => call('borrowings_handoff_save', { packet }),
    readBorrowingsHandoff: () => call('borrowings_handoff_open'),
    readTrialBalance,
    adoptTrialBalance: async () => {
      const read = await readTrialBalance();
      if (!read.available || read.accounts.length === 0) throw new Error(read.reason === '' ? noTrialBalanceReason : read.reason);
      return read.accounts;
    },
    pickWorkbook: async () => {
      const bridge = source();
      if (!bridge) return null;
      try {
        const chosen = await bridge.invoke('plugin:dialog|open', {
          title: 'Choose a trial balance workbook',
          multiple: false,
          filters: [{ name: 'Workbook', extensions: ['xlsx', 'xlsm'] }],
        });
        return typeof chosen === 'string' ? chosen : null;
      } catch (rejection) {
        throw new Error(rejectionText(rejection));
      }
    },
    inspectTrialBalance: (path, yearEnd) => call('inspect_trial_balance_measures', { path, yearEnd }),
    importSelectedTrialBalance: (path, selection, yearEnd) =>
      call('import_selected_trial_balance', {
        path,
        performanceMateriality: '0',
        movementPercent: '10',
        movementOfPmPercent: '5',
        accountCodes: [],
        selection,
        yearEnd,
      }),
    glAnalyserOpen: (clientName, yearEnd) => call('gl_analyser_open', { clientName, yearEnd }),
    glAnalyserAccount: (clientName, yearEnd, accountCode) => call('gl_analyser_account', { clientName, yearEnd, accountCode }),
    reconcilePopulationToGl: (clientName, yearEnd, accountCodes) =>
      call('reconcile_population_to_gl', { clientName, yearEnd, accountCodes }),
  };
  return {
    cashPaperApi: store<unknown>(source, 'cash_paper_open', 'cash_paper_save'),
    capitalPaperApi: store<unknown>(source, 'capital_paper_open', 'capital_paper_save'),
    borrowingsPaperApi: store<unknown>(source, 'borrowings_paper_open', 'borrowings_paper_save'),
    filePaperApi: shared,
  };
}

/** The adapters a file-paper window is given. */
export type FilePaperApis = ReturnType<typeof createFilePaperApis>;

const pageApis = createFilePaperApis();

export const cashPaperApi: FilePaperStore = pageApis.cashPaperApi;
export const capitalPaperApi: FilePaperStore = pageApis.capitalPaperApi;
export const borrowingsPaperApi: FilePaperStore = pageApis.borrowingsPaperApi;
export const filePaperApi: SharedFilePaperApi = pageApis.filePaperApi;
