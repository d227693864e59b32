// The VAT desk's window rules, apart from drawing: which part of the
// workspace is open and whether it still stands, the feedback lines kept
// for the client they were made for, the save messages, the removal of a
// client behind its export, and the counted sentences of the overview.

import { annualRecordOf, reopenClientAnnualPreparation } from '../reconciliation/annual';
import type { StatementStore } from '../statements/store';
import { displayTime } from '@ledvik/ui-shared/display';
import { formatMoney, missingAmount } from '../vat201/amounts';
import { acceptReviewItem, type ReviewItem } from '../period_import/periodImport';
import { localUser, nowStamp, removeClient, type AnnualReconciliation, type VatClient, type VatPeriod, type VatWorkbook, type WorkingMode } from '../document/document';

// ---- Routes ------------------------------------------------------------------------------------

export type RouteKind = 'overview' | 'monthly' | 'annual' | 'sars-account';

export type Route =
  | { kind: 'overview'; clientId: string }
  | { kind: 'monthly'; clientId: string; periodId: string }
  | { kind: 'annual'; clientId: string }
  | { kind: 'sars-account'; clientId: string };

export type RouteAction =
  | { type: 'open-overview'; clientId: string }
  | { type: 'open-monthly'; clientId: string; periodId: string }
  | { type: 'open-annual'; clientId: string }
  | { type: 'open-sars-account'; clientId: string }
  | { type: 'back' };

/** The route after an action: each "open" sets its kind; "back" leads to the overview of the route's client, or to none. */
export function routeAfter(route: Route | null, action: RouteAction): Route | null {
  switch (action.type) {
    case 'open-overview':
      return { kind: 'overview', clientId: action.clientId };
    case 'open-monthly':
      return { kind: 'monthly', clientId: action.clientId, periodId: action.periodId };
    case 'open-annual':
      return { kind: 'annual', clientId: action.clientId };
    case 'open-sars-account':
      return { kind: 'sars-account', clientId: action.clientId };
    case 'back':
      return route === null ? null : { kind: 'overview', clientId: route.clientId };
  }
}

/** What the workspace shows for a route: its screen, the overview, or the notice of a link that no longer stands. */
export type RouteView =
  | { kind: 'overview' }
  | { kind: 'monthly'; client: VatClient; periodId: string }
  | { kind: 'annual'; client: VatClient }
  | { kind: 'sars-account'; client: VatClient }
  | { kind: 'unavailable' };

/**
 * The route resolved against the workbook for the active client: the client
 * must exist (and, for a monthly route, the period in it), and a resolved
 * route counts only for the active client.
 */
export function resolveRoute(workbook: VatWorkbook, activeClientId: string | null, route: Route | null): RouteView {
  if (route === null || (route.kind === 'overview' && route.clientId === activeClientId)) return { kind: 'overview' };
  const client = workbook.clients.find((c) => c.id === route.clientId);
  if (client === undefined || client.id !== activeClientId) return { kind: 'unavailable' };
  if (route.kind === 'overview') return { kind: 'overview' };
  if (route.kind === 'monthly') {
    return client.periods.some((p) => p.id === route.periodId) ? { kind: 'monthly', client, periodId: route.periodId } : { kind: 'unavailable' };
  }
  return { kind: route.kind, client };
}

// ---- What the working papers may change ---------------------------------------------------------
// The papers never write the workbook: each of their changes is one of
// these, applied to the active client by the window.

/** One period changed; the annual reconciliation is no longer prepared (its period scope stands). */
export function withPeriodChanged(client: VatClient, periodId: string, change: (period: VatPeriod) => VatPeriod, at = nowStamp()): VatClient {
  const changed = { ...client, periods: client.periods.map((p) => (p.id === periodId ? change(p) : p)) };
  return reopenClientAnnualPreparation(changed, false, at);
}

/** The annual reconciliation (or an empty one) changed and stamped. */
export function withAnnualChanged(client: VatClient, change: (record: AnnualReconciliation) => AnnualReconciliation, at = nowStamp()): VatClient {
  return { ...client, annualReconciliation: { ...change(annualRecordOf(client)), updatedAt: at } };
}

export function withWorkingMode(client: VatClient, workingMode: WorkingMode): VatClient {
  return { ...client, workingMode };
}

/** A review item of a period accepted by the local user now. */
export function withReviewItemAccepted(client: VatClient, periodId: string, item: Pick<ReviewItem, 'id' | 'sourceId'>, at = nowStamp()): VatClient {
  return { ...client, periods: client.periods.map((p) => (p.id === periodId ? acceptReviewItem(p, item, { acceptedAt: at, acceptedBy: localUser }) : p)) };
}

export function withEvidence(client: VatClient, sarsAccountEvidence: StatementStore): VatClient {
  return { ...client, sarsAccountEvidence };
}

// ---- Feedback lines ------------------------------------------------------------------------------

/** A feedback line made while a client was active. */
export interface ClientMessage {
  clientId: string | null;
  text: string;
}

export const noClientMessage: ClientMessage = { clientId: null, text: '' };

/** The line's text while the client it was made for stays active, else nothing. */
export function messageFor(message: ClientMessage, activeClientId: string | null): string {
  return message.text !== '' && message.clientId === activeClientId ? message.text : '';
}

export const saveMessages = {
  saving: 'Saving…',
  saved: 'Saved locally.',
  pending: 'Changes pending autosave…',
  autosaveUnavailable: 'Autosave is unavailable here — use Save to store your work.',
} as const;

export const autosaveDelayMs = 800;

export function loadFailureMessage(error: string): string {
  return `VAT Desk could not open the saved data. The active file was not replaced. ${error}`;
}

export function saveFailureMessage(error: string): string {
  return `Save failed: ${error}`;
}

/** An edit turns "Saved locally." into the pending line; any other message stands. */
export function messageAfterChange(saveMessage: string): string {
  return saveMessage === saveMessages.saved ? saveMessages.pending : saveMessage;
}

/** The sentence every screen not yet in this build shows (the desk's own "not available" wording). */
export const notAvailableSentence = 'This step is not available in this version yet. Nothing was changed.';

// ---- Export and removal ----------------------------------------------------------------------

export const exportMessages = {
  exporting: 'Exporting…',
  cancelled: 'Export cancelled.',
  exported: (path: string) => `Exported to ${path}`,
  failed: (error: string) => `Export failed: ${error}`,
} as const;

/** The export's line from its answer: the saved path, or null when the user cancelled the save dialog. */
export function exportOutcomeMessage(path: string | null): string {
  return path === null ? exportMessages.cancelled : exportMessages.exported(path);
}

export const removalMessages = {
  cancelled: 'Removal cancelled — the client was kept because the evidence export was cancelled.',
  removed: (path: string) => `Client removed. Evidence workbook exported to ${path}.`,
  failed: (error: string) => `Remove failed: ${error}. The client was not removed.`,
} as const;

export type RemovalOutcome = { kind: 'kept'; message: string } | { kind: 'removed'; workbook: VatWorkbook; message: string };

function errorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  return String(reason);
}

/**
 * Removes a client only behind its evidence: the working paper is exported
 * first, and the workbook without the client is saved before it is
 * answered. A cancelled or failed export, or a failed save, keeps the client.
 */
export async function removeClientAfterExport(
  workbook: VatWorkbook,
  client: VatClient,
  exportClient: (client: VatClient) => Promise<string | null>,
  save: (workbook: VatWorkbook) => Promise<void>,
): Promise<RemovalOutcome> {
  let path: string | null;
  try {
    path = await exportClient(client);
  } catch (reason) {
    return { kind: 'kept', message: removalMessages.failed(errorText(reason)) };
  }
  if (path === null) return { kind: 'kept', message: removalMessages.cancelled };
  const without = removeClient(workbook, client.id);
  try {
    await save(without);
  } catch (reason) {
    return { kind: 'kept', message: removalMessages.failed(errorText(reason)) };
  }
  return { kind: 'removed', workbook: without, message: removalMessages.removed(path) };
}

// ---- Display ----------------------------------------------------------------------------------

/** A stored time stamp as the suite shows times, "03/01/2027 09:31 UTC"; "—" where there is none; the stored text when it is not a time. */
export function localStamp(stamp: string | Date | null | undefined): string {
  if (stamp === null || stamp === undefined || stamp === '') return missingAmount;
  if (!(stamp instanceof Date)) return displayTime(stamp);
  return Number.isNaN(stamp.getTime()) ? missingAmount : displayTime(stamp.toISOString());
}

/** The header's line once the workbook is saved: "Saved locally 03/01/2027 09:31 UTC", as the suite shows times. */
export function savedLocallyText(at: Date): string {
  return `Saved locally ${localStamp(at)}`;
}

/** An amount as money, "—" where there is none. */
export function shownMoney(amount: number | null | undefined): string {
  const text = formatMoney(amount);
  return text === '' ? missingAmount : text;
}

/** The overview's notice of the periods that still need the user. */
export function periodsNeedingYouText(labels: readonly string[]): string {
  const n = labels.length;
  return `${n} period${n === 1 ? '' : 's'} still need${n === 1 ? 's' : ''} you: ${labels.join(', ')}. Every other period is reconciled or waiting on an import.`;
}

export function monthlyReviewItemsText(n: number): string {
  return `${n} monthly review item${n === 1 ? '' : 's'}`;
}

export function clientName(client: Pick<VatClient, 'clientName'>): string {
  return client.clientName.trim() === '' ? 'Unnamed client' : client.clientName;
}

export function vatNumberShown(client: Pick<VatClient, 'vatNumber'>): string {
  return client.vatNumber.trim() === '' ? missingAmount : client.vatNumber;
}
