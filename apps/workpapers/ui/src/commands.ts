// The workpapers page's commands: the paper command gateway the screens use,
// the plain calls the router makes, and the three pickers on the native open
// dialog. This is the only module of the page that reaches the bridge.
//
// Every failure reaches a screen as {code, message}: the command's own code
// and message (its issues are not passed on), "RUNTIME_UNAVAILABLE" when the
// page runs in a plain browser (nothing is sent), and "UNEXPECTED_FAILURE"
// for anything else (the shell's argument texts, a malformed answer).

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { commandCaller, type CommandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { isProblem, runtimeUnavailable, unexpectedFailure } from '@ledvik/ui-shared/failure';
import type { WorkpapersCommandTableName } from './generated/commandTable';
import type { CommandError, PaperApi } from './paperApi';
import type { RoutingAnswers } from './routing/paperRoute';

export type { ClientYear, CommandError, PaperApi } from './paperApi';

/** Any failure as a CommandError: a coded record keeps its code and message, anything else is unexpected. */
export function toCommandError(failure: unknown): CommandError {
  if (isProblem(failure)) return { code: failure.code, message: failure.message };
  return { code: unexpectedFailure.code, message: unexpectedFailure.message };
}

/**
 * The one path by which the gateway calls a command: refused at once, sending
 * nothing, when the desktop program is not there; otherwise the answer as it
 * stands, or the failure as a CommandError.
 */
export async function callCommand<T>(
  available: boolean,
  name: WorkpapersCommandTableName,
  keys: Record<string, unknown>,
  caller: CommandCaller,
): Promise<T> {
  if (!available) throw { code: runtimeUnavailable.code, message: runtimeUnavailable.message } satisfies CommandError;
  try {
    return await caller<T>(name, keys);
  } catch (failure) {
    throw toCommandError(failure);
  }
}

interface OpenDialog {
  title: string;
  directory?: boolean;
  filters?: { name: string; extensions: string[] }[];
}

/** Makes the gateway over the bridge the page found (none in a plain browser). */
export function createPaperApi(bridge: LedvikBridge | undefined = currentBridge()): PaperApi {
  const available = bridge !== undefined;
  const caller = commandCaller(bridge);
  const call = <T = unknown>(name: WorkpapersCommandTableName, keys: Record<string, unknown> = {}) =>
    callCommand<T>(available, name, keys, caller);

  const pick = async (dialog: OpenDialog): Promise<string | null> => {
    if (!bridge) return null;
    try {
      const chosen = await bridge.invoke('plugin:dialog|open', { ...dialog, multiple: false });
      return typeof chosen === 'string' ? chosen : null;
    } catch (failure) {
      throw toCommandError(failure);
    }
  };

  return {
    available,
    launcherClientChanged: () => call('launcher_client_changed'),
    adoptLauncherClient: ({ clientName, yearEnd }) => call('adopt_launcher_client', { clientName, yearEnd }),
    loadPreparer: () => call('load_preparer'),
    savePreparer: (preparer) => call('save_preparer', { preparer }),
    createEngagement: (engagement) => call('create_engagement', { engagement }),
    saveEngagement: (engagement) => call('save_engagement', { engagement }),
    openEngagementByClient: (clientName, yearEnd) => call('open_engagement_by_client', { clientName, yearEnd }),
    listEngagements: () => call('list_engagements'),
    loadPaper: (clientName, yearEnd) => call('load_paper', { clientName, yearEnd }),
    savePaper: (clientName, yearEnd, paper) => call('save_paper', { clientName, yearEnd, paper }),
    newPaper: (basis) => call('new_paper', { basis }),
    paperRecoveryStatus: (clientName, yearEnd) => call('paper_recovery_status', { clientName, yearEnd }),
    restorePaperFromBackup: (clientName, yearEnd) => call('restore_paper_from_backup', { clientName, yearEnd }),
    startNewPaperAfterDamage: (clientName, yearEnd) => call('start_new_paper_after_damage', { clientName, yearEnd }),
    papersRootStatus: () => call('papers_root_status'),
    setPapersRoot: (path) => call('set_papers_root', { path }),
    adoptAuditSample: (path) => call('adopt_audit_sample', { path }),
    adoptAuditSampleIfPresent: (clientName, yearEnd) => call('adopt_audit_sample_if_present', { clientName, yearEnd }),
    inspectTrialBalance: (path) => call('inspect_trial_balance_measures', { path }),
    importSelectedTrialBalance: (path, performanceMateriality, movementPercent, movementOfPmPercent, accountCodes, selection, yearEnd) =>
      call('import_selected_trial_balance', {
        path,
        performanceMateriality,
        movementPercent,
        movementOfPmPercent,
        accountCodes,
        selection,
        yearEnd,
      }),
    importTrialBalance: (path, performanceMateriality, movementPercent, movementOfPmPercent, accountCodes) =>
      call('import_trial_balance', { path, performanceMateriality, movementPercent, movementOfPmPercent, accountCodes }),
    adoptTrialBalanceIfPresent: (clientName, yearEnd, performanceMateriality, movementPercent, movementOfPmPercent, accountCodes) =>
      call('adopt_trial_balance_if_present', {
        clientName,
        yearEnd,
        performanceMateriality,
        movementPercent,
        movementOfPmPercent,
        accountCodes,
      }),
    importSampleTemplate: (path) => call('import_sample_template', { path }),
    procedureLibraryStatus: () => call('procedure_library_status'),
    previewProcedureLibrary: (source) => call('preview_procedure_library', { source }),
    installProcedureLibrary: (source, expectedSha256) => call('install_procedure_library', { source, expectedSha256 }),
    rollbackProcedureLibrary: () => call('rollback_procedure_library'),
    planProcedureUpdate: (paper, basis, library) => call('plan_procedure_update', { paper, basis, library }),
    seededProcedures: () => call('seeded_procedures'),
    exportProcedureLibrary: (procedures) => call('export_procedure_library', { procedures }),
    exportWorkingPaper: (bytes, suggestedName, legacyEvidence) =>
      call(
        'export_revenue_working_paper',
        bytesArguments('bytes', bytes, { suggestedName, ...(legacyEvidence === undefined ? {} : { legacyEvidence }) }),
      ),
    analyseGlEntry: (clientName, yearEnd, reference) => call('analyse_gl_entry', { clientName, yearEnd, reference }),
    reconcilePopulationToGl: (clientName, yearEnd, accountCodes) =>
      call('reconcile_population_to_gl', { clientName, yearEnd, accountCodes }),
    pickPapersFolder: () => pick({ title: 'Choose the papers folder', directory: true }),
    pickWorkbook: () =>
      pick({ title: 'Choose a workbook or sample', filters: [{ name: 'Workbook or sample JSON', extensions: ['xlsx', 'json'] }] }),
    pickJson: () => pick({ title: 'Choose a JSON file', filters: [{ name: 'JSON', extensions: ['json'] }] }),
  };
}

/** The router's plain calls, and the launch hand-off the placeholder shows. */
export interface RoutingCalls extends RoutingAnswers {
  tradeKind(): Promise<unknown>;
}

export function createRoutingCalls(bridge: LedvikBridge | undefined = currentBridge()): RoutingCalls {
  const caller = commandCaller(bridge);
  return {
    desktop: bridge !== undefined,
    toolRoute: () => caller('tool_route'),
    statementKind: () => caller('statement_kind'),
    tradeKind: () => caller('trade_kind'),
  };
}
