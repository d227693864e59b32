// The sample planner's command API: one method per operation the screens
// need, each sent through the desktop shell's invoke function. Every rejection
// becomes an ordinary Error whose message is ready to show; outside the
// desktop shell every method refuses without sending anything.
//
// The sample save travels as one raw byte frame ("LSP1", then the lengths of
// the destination and the packet, then the destination, the packet and the
// workbook), not as a JSON argument object; the page hands it to the bridge
// as the list of those pieces. The export does the same with its own frame
// ("LSX1"): its other arguments as JSON text, then the workbook and the packet.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { currentBridge, type BytePieces, type CommandPayload } from '@ledvik/ui-shared/commands';
import { failureText } from '@ledvik/ui-shared/failure';
import type { AuditProject } from './records';
import type { PlannerCommandTable, PlannerCommandTableName } from './generated/commandTable';
import type { CommandApi } from './plannerApi';

export type { CommandApi, CommandPayload };

/** The part of the shell's bridge the API uses. */
export interface ShellBridge {
  invoke(name: string, payload?: CommandPayload, options?: unknown): Promise<unknown>;
}

/** Where the API finds the shell's bridge at call time. */
export type BridgeSource = () => ShellBridge | undefined;

const shellBridge: BridgeSource = () => currentBridge() as ShellBridge | undefined;

export const desktopOnlyMessage =
  'This action requires the private Ledvik Sample Planner desktop app. Browser mode cannot open, import, calculate, save, finalise or export client work.';

export const sampleTransferMessage = 'The sample transfer is empty or too large.';

/** True when the page runs inside the desktop shell (its invoke function is there). */
export function isDesktopShell(source: BridgeSource = shellBridge): boolean {
  if (typeof window === 'undefined') return false;
  return typeof source()?.invoke === 'function';
}

export function desktopOnlyError(): Error {
  return new Error(desktopOnlyMessage);
}

/** Hands the name, the payload and the options to the shell unchanged. */
export function invokeCommand(
  name: string,
  payload: CommandPayload = {},
  options?: unknown,
  source: BridgeSource = shellBridge,
): Promise<unknown> {
  const bridge = source();
  if (!bridge) return Promise.reject(desktopOnlyError());
  return bridge.invoke(name, payload, options);
}

// A refusal that lists its issues as "CODE: message; CODE: message": the
// codes are for the log, never for the screen.
const issueCode = /(^|; |\n)[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+: /g;
const withoutCodes = (text: string) => text.replace(issueCode, '$1');

/**
 * The text to show for a rejection: a string as it is; an object's message
 * and its issues' messages, empty and repeated texts dropped, one per line,
 * each without the codes that stand before an issue's words; a record with
 * nothing to show says the step did not finish and what to do; otherwise
 * "Operation failed: " and the value.
 */
export function describeCommandError(rejection: unknown): string {
  if (typeof rejection === 'string') return withoutCodes(rejection);
  if (typeof rejection === 'object' && rejection !== null) {
    const record = rejection as { message?: unknown; issues?: unknown };
    const issues: string[] = [];
    if (Array.isArray(record.issues)) {
      for (const issue of record.issues as unknown[]) {
        if (issue === null || issue === undefined) continue;
        const message = (issue as { message?: unknown }).message;
        if (message != null) issues.push(withoutCodes(String(message)));
      }
    }
    const message = record.message == null ? '' : withoutCodes(String(record.message));
    // A message that only joins the issues' own words is shown by them.
    const texts = [message === issues.join('; ') ? '' : message, ...issues];
    const shown: string[] = [];
    for (const text of texts) {
      if (text !== '' && !shown.includes(text)) shown.push(text);
    }
    if (shown.length > 0) return shown.join('\n');
    // A record with no words in it would read as its default text form.
    return failureText(rejection);
  }
  return `Operation failed: ${String(rejection)}`;
}

/** How the program knows a project it holds: its revision and sealed fingerprint; none for a project not sealed. */
export function heldProjectKey(project: AuditProject): string | null {
  const { revision, projectFingerprint } = project as { revision?: unknown; projectFingerprint?: unknown };
  if (typeof revision !== 'number' || !Number.isInteger(revision) || typeof projectFingerprint !== 'string' || projectFingerprint === '') return null;
  return `${revision}:${projectFingerprint}`;
}

const isProjectNotHeld = (rejection: unknown): boolean =>
  typeof rejection === 'object' && rejection !== null && (rejection as { code?: unknown }).code === 'AUDIT_PROJECT_NOT_HELD';

/**
 * The browser process holds a Blob's bytes (a frame's last parts) until
 * the page's collector takes the page's Blob, and with a small heap it may
 * not run for minutes: where the window offers its collector, it is run once
 * the call that sent the frame has settled and its caller has gone on (the
 * next task), so that the frame's bytes go then.
 */
function collectLetGoBlobs(): void {
  setTimeout(() => (globalThis as { gc?: () => void }).gc?.(), 0);
}

export async function callCommand(
  name: string,
  args: Record<string, unknown>,
  source: BridgeSource = shellBridge,
): Promise<unknown> {
  try {
    return await invokeCommand(name, args, undefined, source);
  } catch (rejection) {
    throw new Error(describeCommandError(rejection));
  }
}

const maxDestinationBytes = 256;
const maxPacketBytes = 0xffff_ffff;

/**
 * The sample transfer frame: "LSP1", D and J little-endian, destination,
 * packet, workbook. The packet may come as its bytes, as pieces of them in
 * order, or as a Blob of them. The frame is the list of its pieces in that
 * order, never joined into one array: the shell's bridge sends such a list
 * as the raw body, a part at a time, so that neither the page nor the
 * browser ever holds a copy of the whole.
 */
export function encodeSampleTransfer(packet: Uint8Array | readonly Uint8Array[] | Blob, destination: string, workbook: Uint8Array): BytePieces {
  const place = new TextEncoder().encode(destination);
  const pieces: readonly (Uint8Array | Blob)[] = packet instanceof Uint8Array || packet instanceof Blob ? [packet] : packet;
  const d = place.length;
  const j = pieces.reduce((n, piece) => n + (piece instanceof Blob ? piece.size : piece.length), 0);
  if (d === 0 || d > maxDestinationBytes || j === 0 || workbook.length === 0 || j > maxPacketBytes) {
    throw new Error(sampleTransferMessage);
  }
  const head = new Uint8Array(12 + d);
  head.set([0x4c, 0x53, 0x50, 0x31], 0);
  const view = new DataView(head.buffer);
  view.setUint32(4, d, true);
  view.setUint32(8, j, true);
  head.set(place, 12);
  return [head, ...pieces, workbook];
}

/**
 * The export's frame: "LSX1", A and W little-endian, then the other
 * arguments' JSON text (A bytes), the workbook (W bytes) and the packet to
 * the end (none when nothing follows the workbook). As the sample transfer,
 * the list of its pieces, never joined: the files travel as their bytes, not
 * as lists of numbers.
 */
export function encodeExportTransfer(
  project: AuditProject,
  workbook: Uint8Array,
  suggestedName: string,
  actor: string,
  packet?: Uint8Array | readonly Uint8Array[] | Blob,
): BytePieces {
  const args = new TextEncoder().encode(JSON.stringify({ project, suggestedName, actor }));
  const pieces: readonly (Uint8Array | Blob)[] = packet === undefined ? [] : packet instanceof Uint8Array || packet instanceof Blob ? [packet] : packet;
  const head = new Uint8Array(12);
  head.set([0x4c, 0x53, 0x58, 0x31], 0);
  const view = new DataView(head.buffer);
  view.setUint32(4, args.length, true);
  view.setUint32(8, workbook.length, true);
  return [head, args, workbook, ...pieces];
}

type Args<N extends PlannerCommandTableName> = PlannerCommandTable[N]['args'];
type Reply<N extends PlannerCommandTableName> = PlannerCommandTable[N]['reply'];
// The arguments as a call may send them: one the program reads as optional
// (its type admits null) may also be left out.
type NullableKeys<T> = { [K in keyof T]: null extends T[K] ? K : never }[keyof T];
// A list of byte values may go as a Uint8Array, or as a list of them in order: the bridge writes it as the list.
type OnWire<T> = { [K in keyof T]: number[] extends T[K] ? T[K] | Uint8Array | readonly Uint8Array[] : T[K] };
type Sent<T> = OnWire<Omit<T, NullableKeys<T>> & Partial<Pick<T, NullableKeys<T>>>>;

/** Builds the API; with `available` false every method refuses with the desktop-only text. */
export function createCommandApi(available: boolean = isDesktopShell(), source: BridgeSource = shellBridge): CommandApi {
  const send = <N extends PlannerCommandTableName>(name: N, args: Sent<Args<N>> = {} as Sent<Args<N>>): Promise<Reply<N>> =>
    available
      ? (callCommand(name, args as Record<string, unknown>, source) as Promise<Reply<N>>)
      : Promise.reject(desktopOnlyError());

  // A call whose payload is a byte frame; a frame that cannot be made is refused as the call would be.
  // Once it is answered, the Blobs its last parts went in are let go: see collectLetGoBlobs.
  const sendFrame = async (name: PlannerCommandTableName, frame: () => BytePieces): Promise<unknown> => {
    if (!available) throw desktopOnlyError();
    try {
      return await invokeCommand(name, frame(), undefined, source);
    } catch (failure) {
      throw new Error(describeCommandError(failure));
    } finally {
      collectLetGoBlobs();
    }
  };

  return {
    available,
    createProject: (input) => send('create_audit_project', { input }),
    updateProjectDetails: (project, details, actor) => send('update_audit_project_details', { project, details, actor }),
    setProjectPurpose: (project, purpose, actor) => send('set_audit_project_purpose', { project, purpose, actor }),
    pickWorkbook: () => send('pick_and_scan_audit_workbook'),
    scanWorkbookPath: (path) => send('scan_audit_workbook_path', { path }),
    importWorkbook: (request) => send('run_audit_import_from_file', { request }),
    acceptImport: (project, request, expectedAcceptanceFingerprint, actor) =>
      send('accept_audit_import', { project, request, expectedAcceptanceFingerprint, actor }),
    buildPopulation: (project, definition, actor) => send('build_audit_population', { project, definition, actor }),
    setRiskAndPlan: (project, riskConfig, samplingPlan, actor) =>
      send('configure_audit_risk_and_plan', { project, riskConfig, samplingPlan, actor }),
    saveMethodDraft: (project, riskConfig, samplingPlan, actor) =>
      send('configure_audit_risk_and_plan', { project, riskConfig, samplingPlan, actor, draftOnly: true }),
    generateSeed: () => send('generate_audit_selection_seed'),
    createPreview: (project, actor) => send('preview_audit_selection', { project, actor }),
    finaliseSelection: (project, runId, actor, firmPolicyOverride) =>
      send('finalise_audit_selection', { project, runId, actor, firmPolicyOverride: firmPolicyOverride ?? null }),
    reviseSelection: (project, runId, actor, firmPolicyOverride) =>
      send('revise_audit_selection', { project, runId, actor, firmPolicyOverride: firmPolicyOverride ?? null }),
    reopenProject: (project, actor, reason) => send('reopen_audit_project', { project, actor, reason }),
    createEngagement: (engagementId, details) => send('create_audit_engagement', { engagementId, details }),
    updateEngagementDetails: (engagement, details) => send('update_audit_engagement_details', { engagement, details }),
    upsertEngagementAccount: (engagement, account) => {
      const sent: Record<string, unknown> = { ...account };
      delete sent.project;
      return send('upsert_audit_engagement_account', { engagement, account: sent });
    },
    configureExpenseGroups: (engagement, plan, reviewGroupId) =>
      send('configure_audit_expense_groups', { engagement, plan, reviewGroupId: reviewGroupId ?? null }),
    removeEngagementAccount: (accountId, currentPath) => send('remove_audit_engagement_account', { accountId, currentPath }),
    deriveAccountFactor: (engagement, accountId, judgements) =>
      send('derive_audit_account_factor', { engagement, accountId, judgements: judgements ?? null }),
    planAccountSample: (engagement, accountId, populationAmount, judgements) =>
      send('plan_audit_account_sample', { engagement, accountId, populationAmount, judgements: judgements ?? null }),
    saveEngagement: (engagement, currentPath, suggestedName) =>
      send('save_audit_engagement', { engagement, currentPath, suggestedName }),
    retryTrialBalanceSharing: (currentPath, readingId) => send('retry_shared_trial_balance', { currentPath, readingId }),
    openEngagement: () => send('open_audit_engagement'),
    openLaunchEngagement: () => send('open_launch_engagement'),
    launchTarget: () => send('planner_launch_target'),
    setAccountProject: (engagement, accountId, project) => send('set_audit_account_project', { engagement, accountId, project }),
    syncEngagementFacts: (project, engagement, actor) => send('sync_audit_engagement_facts', { project, engagement, actor }),
    summariseImportAccounts: (project) => send('summarise_audit_import_accounts', { project }),
    inspectTrialBalance: (path, yearEnd) => send('inspect_trial_balance_measures', { path, yearEnd: yearEnd ?? null }),
    checkTrialBalanceMeasures: (path, selection, yearEnd) => send('check_trial_balance_measures', { path, selection, yearEnd }),
    reconcileTrialBalance: (project, accountCodes, source, tbOnly) =>
      send('pick_and_reconcile_trial_balance', {
        project,
        accountCodes,
        ...source,
        ...(tbOnly ? { tbOnlyEngagement: tbOnly.engagement, tbOnlyEngagementPath: tbOnly.engagementPath } : {}),
      }),
    recordTrialBalanceReconciliation: (project, result, actor) =>
      send('record_trial_balance_reconciliation', { project, result, actor }),
    assessTrialBalanceReconciliation: (project) => send('assess_trial_balance_reconciliation', { project }),
    acceptTrialBalanceException: (project, input, actor) => send('accept_trial_balance_exception', { project, input, actor }),
    readAccountCodes: () => send('pick_and_read_account_codes'),
    resolveAccountFacts: (engagement, accountId) => send('resolve_audit_account_facts', { engagement, accountId }),
    proposeLayout: (path, sheetName) => send('propose_audit_layout', { path, sheetName }),
    confirmLedger: (sources, appendMode) => send('confirm_audit_ledger', { sources, appendMode }),
    exportWorkbook: (project, bytes, suggestedName, actor, jsonBytes) =>
      sendFrame('export_audit_selection_workbook', () => encodeExportTransfer(project, bytes, suggestedName, actor, jsonBytes)),
    openSampleWorkingPaper: (destination, clientName, yearEnd) =>
      send('open_sample_working_paper', { destination, clientName, yearEnd }),
    saveToLedvikFolder: (packet, destination, workbookBytes) =>
      sendFrame('save_audit_sample_to_ledvik_folder', () => encodeSampleTransfer(packet, destination, workbookBytes)),
    getMethodDisclosure: () => send('get_audit_method_disclosure'),
    launcherClientChanged: () => send('launcher_client_changed'),
    adoptLauncherClient: (client) =>
      send('adopt_launcher_client', { clientName: client.clientName, yearEnd: client.yearEnd }),
    importRows: (project) => send('audit_import_rows', { project }),
    importMovements: (project) => send('audit_import_movements', { project }),
    // Only the units, rows and row members the side models read: the population's count comes beside them.
    // A sealed project is first named by its key, which the program holds
    // when it sent or was sent that project lately; where it no longer does,
    // the project goes itself.
    snapshotEvidence: async (project, snapshotId, heldImportFingerprint = null) => {
      const asked = { snapshotId, namedUnitsOnly: true, sideModelRowsOnly: true, heldImportFingerprint, rowNullsLeftOut: true };
      const key = heldProjectKey(project);
      if (available && key !== null) {
        try {
          return await invokeCommand('audit_snapshot_evidence', { ...asked, heldProject: key }, undefined, source);
        } catch (rejection) {
          if (!isProjectNotHeld(rejection)) throw new Error(describeCommandError(rejection));
        }
      }
      return send('audit_snapshot_evidence', { project, ...asked });
    },
    pickAndReadEngagementLedger: () => send('pick_and_read_engagement_ledger'),
    readEngagementLedgerPath: (path, answers) => send('read_engagement_ledger_path', { path, answers }),
    importEngagementLedger: (engagement, engagementPath, path, actor, answers, manual) =>
      send('import_engagement_ledger', { engagement, engagementPath, path, actor, answers, manual: manual ?? null }),
    getEngagementLedgerView: (ledger, engagementPath) => send('get_engagement_ledger_view', { ledger, engagementPath }),
    removeEngagementLedger: (engagement, engagementPath) => send('remove_engagement_ledger', { engagement, engagementPath }),
    saveGlTemplate: (bytes) => send('save_gl_template', bytesArguments('bytes', bytes)),
    sliceEngagementLedgerToSection: (engagement, engagementPath, project, codes, actor, tbOnlyReview) =>
      send('slice_engagement_ledger_to_section', {
        engagement,
        engagementPath,
        project,
        codes,
        actor,
        ...(tbOnlyReview !== undefined ? { tbOnlyReview } : {}),
      }),
    previewSelectionPair: (project, debitDefinition, creditDefinition, riskConfig, samplingPlan, actor) =>
      send('preview_audit_selection_pair', { project, debitDefinition, creditDefinition, riskConfig, samplingPlan, actor }),
    finaliseSelectionPair: (
      project,
      debitDefinition,
      creditDefinition,
      riskConfig,
      samplingPlan,
      runId,
      actor,
      firmPolicyOverride,
      expectedReviewFingerprint,
    ) =>
      send('finalise_audit_selection_pair', {
        project,
        debitDefinition,
        creditDefinition,
        riskConfig,
        samplingPlan,
        runId,
        actor,
        firmPolicyOverride: firmPolicyOverride ?? null,
        expectedReviewFingerprint,
      }),
  };
}

/** The page's API, built once when the code loads. */
export const commandApi: CommandApi = createCommandApi();
