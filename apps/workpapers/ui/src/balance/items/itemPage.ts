// What the item testing stage shows and does to one listed item: the
// chooser and summary texts, the labels of the roll-forward and background
// by kind, amounts as the page shows them, every item edit passed through
// the movement-suggestion and staleness rules, the ledger fill and its
// confirmation, the opening help and the next item to test.

import { addDays, calendarDay, isoOf } from '@ledvik/ui-shared/dates';
import { dateText } from '@ledvik/ui-shared/display';

import { MONTH_ABBREVIATIONS } from '@ledvik/ui-shared/dates/months';
import { exactCents } from '../../paper/trialBalanceLines';
import { isPayableKind, type BalanceItem, type BalanceKind, type BalancePaper, type MovementSuggestion, type ServiceAllocation } from '../rules/document';
import { accountLedgerLines, keepSuggestionHonest, randAmount, suggestMovementsFromLedger, type RollForwardField } from '../rules/items';
import { addItem } from '../rules/selection';
import { currentSelection, guardStaleness } from '../rules/working';

// ---- The chooser and the summary ----------------------------------------------------

export const unnamedItem = 'Unnamed item';
export const noItemText =
  'No item is open. Add one here. A selection needs a named item on a selected account. The cleaned ledger stays on the reconciliation and does not create these items.';

export const itemName = (item: Pick<BalanceItem, 'counterparty'>): string => (item.counterparty.trim() === '' ? unnamedItem : item.counterparty);

/** The chooser's entries: each item as its number from 1, ". " and its name. */
export const chooserEntries = (p: Pick<BalancePaper, 'items'>): { id: string; label: string }[] =>
  p.items.map((item, i) => ({ id: item.id, label: `${i + 1}. ${itemName(item)}` }));

export const isSelectedForTesting = (p: BalancePaper, id: string): boolean => currentSelection(p)?.ids.includes(id) ?? false;

/** The eyebrow and line above the open item. */
export function itemSummary(p: BalancePaper, item: BalanceItem): { eyebrow: string; line: string } {
  const selected = isSelectedForTesting(p, item.id);
  const closing = exactCents(item.closing);
  return {
    eyebrow: selected ? 'SELECTED FOR TESTING' : 'POPULATION ITEM · SELECTION NOT CURRENT',
    line: [itemName(item), `account ${item.accountCode}`, `book closing ${closing === null ? 'unknown' : shownFigure(p.kind, closing)}`, selected ? 'selected for testing' : 'not selected'].join(' · '),
  };
}

/** The item after the open one among the current selection's items (all items without one), in listing order; null at the end. */
export function nextItemToTest(p: BalancePaper, openId: string | null): string | null {
  const selection = currentSelection(p);
  const chosen = selection === null ? null : new Set(selection.ids);
  const at = p.items.findIndex((i) => i.id === openId);
  return p.items.slice(at + 1).find((i) => chosen === null || chosen.has(i.id))?.id ?? null;
}

// ---- Labels by kind -----------------------------------------------------------------

export const rollForwardFields: readonly RollForwardField[] = ['opening', 'advances', 'repayments', 'interest', 'fees', 'otherMovement', 'closing'];

export function rollForwardLabel(kind: BalanceKind, field: RollForwardField): string {
  const prepaid = kind === 'prepayments';
  switch (field) {
    case 'opening':
      return 'Book opening';
    case 'advances':
      return prepaid ? 'Service paid this year' : 'Advances / additions';
    case 'repayments':
      return prepaid ? 'Released or consumed' : 'Repayments';
    case 'interest':
      return 'Interest';
    case 'fees':
      return 'Fees';
    case 'otherMovement':
      return 'Other movement';
    case 'closing':
      return 'Book closing';
  }
}

export type BackgroundField = 'relationship' | 'purpose' | 'selectionReason' | 'agreement' | 'terms' | 'security' | 'openingEvidence';
export const backgroundFields: readonly BackgroundField[] = ['relationship', 'purpose', 'selectionReason', 'agreement', 'terms', 'security', 'openingEvidence'];

export function backgroundLabel(kind: BalanceKind, field: BackgroundField): string {
  const group = kind === 'loans-to-group' || kind === 'loans-from-group';
  switch (field) {
    case 'relationship':
      return group ? 'Group relationship / related-party assessment' : 'Counterparty relationship / related-party assessment';
    case 'purpose':
      return kind === 'other-financial-assets' ? 'Instrument type, purpose and specialist scope' : kind === 'prepayments' ? 'Service or benefit purchased' : 'Purpose';
    case 'selectionReason':
      return 'Reason for selecting this item';
    case 'agreement':
      return 'Agreement and evidence reference';
    case 'terms':
      return kind === 'prepayments' ? 'Service agreement terms' : 'Contractual terms and amendments';
    case 'security':
      return 'Security';
    case 'openingEvidence':
      return 'Supported opening evidence';
  }
}

export const backgroundHeading = (item: BalanceItem): string =>
  `Item background · ${backgroundFields.filter((f) => item[f].trim() !== '').length} of ${backgroundFields.length} filled`;

// ---- Amounts as shown ---------------------------------------------------------------

/**
 * A roll-forward figure outside the input: a rand amount with brackets for
 * negatives; on the payable kinds the amount owed (the figure negated), a
 * debit followed by ", an overpayment / debit balance".
 */
export function shownFigure(kind: BalanceKind, cents: bigint): string {
  if (!isPayableKind(kind)) return randAmount(cents);
  return cents > 0n ? `${randAmount(-cents)}, an overpayment / debit balance` : randAmount(-cents);
}

/** A figure text or "Unknown" for the figures line. */
export const figureOrUnknown = (kind: BalanceKind, text: string | null, owed: boolean): string => {
  const cents = text === null ? null : exactCents(text);
  if (cents === null) return 'Unknown';
  return owed ? shownFigure(kind, cents) : randAmount(cents);
};

// ---- Edits --------------------------------------------------------------------------

export type PaperChange = Pick<BalancePaper, 'items' | 'history'>;

/**
 * The paper change of one item edit: the edited item keeps its movement
 * suggestion honest (unless the edit is the suggestion itself) and the
 * paper passes the staleness guard, so a sign-off or selection the edit
 * makes stale leaves the paper as it stood in the history.
 */
export function editItem(p: BalancePaper, id: string, change: (item: BalanceItem) => BalanceItem, honest = true): PaperChange {
  const items = p.items.map((item) => {
    if (item.id !== id) return item;
    const edited = change(item);
    return honest ? keepSuggestionHonest(edited) : edited;
  });
  const after = guardStaleness(p, { ...p, items });
  return { items: after.items, history: after.history };
}

/**
 * "Add another item": a new item on the first selected account, through the
 * staleness guard (a full selection no longer covers every item); null
 * without a selected account.
 */
export function addAnotherItem(p: BalancePaper, id: string): { change: PaperChange; notice: string } | null {
  const added = addItem(p, id);
  if (added === null) return null;
  const after = guardStaleness(p, added.paper);
  return { change: { items: after.items, history: after.history }, notice: added.notice };
}

/** The service allocation of a prepaid item, blank until it is first edited. */
export const allocationOf = (item: BalanceItem): ServiceAllocation => item.prepayment ?? { method: '', cost: '', evidence: '', allocations: [] };

// ---- The ledger fill and its confirmation -------------------------------------------

export const ledgerUnreadText = 'The general ledger for this account could not be read as dated amounts.';
export const nothingBlankText = 'The movement lines already have amounts. They were left as typed.';

/** "Fill from the GL" on one item: the item with its blank movement lines suggested, and the notice; or only a notice. */
export function fillFromLedger(p: BalancePaper, item: BalanceItem): { item: BalanceItem | null; notice: string } {
  if (accountLedgerLines(p.ledger, item.accountCode, p.kind) === null) return { item: null, notice: ledgerUnreadText };
  const suggested = suggestMovementsFromLedger(item, p.ledger, item.accountCode, p.kind);
  if (suggested === null) return { item: null, notice: nothingBlankText };
  const before = item.movementSuggestion;
  const suggestion: MovementSuggestion = before
    ? {
        fields: { ...before.fields, ...suggested.suggestion.fields },
        setToNil: [...new Set([...before.setToNil, ...suggested.suggestion.setToNil])],
        questions: suggested.suggestion.questions,
        confirmedBy: '',
        confirmedAt: '',
      }
    : suggested.suggestion;
  return { item: { ...item, ...suggested.patch, movementSuggestion: suggestion }, notice: suggested.notice };
}

export const suggestionText = 'These figures are a suggestion from the general ledger. They do not count as a performed procedure until you confirm them.';

/** The item with its suggestion confirmed by a name at a time; unchanged without a name or a suggestion. */
export function confirmSuggestion(item: BalanceItem, name: string, at: string): BalanceItem {
  if (!item.movementSuggestion || name.trim() === '') return item;
  return { ...item, movementSuggestion: { ...item.movementSuggestion, confirmedBy: name.trim(), confirmedAt: at } };
}

export const confirmedNotice = (name: string): string => `Confirmed by ${name}. These movements now count as a performed procedure.`;

const two = (n: number): string => String(n).padStart(2, '0');

/** A time stamp as "d Mon yyyy, HH:MM" in local time; the text itself when it is not a time. */
export function localTimeText(stamp: string): string {
  const when = new Date(stamp);
  if (stamp.trim() === '' || Number.isNaN(when.getTime())) return stamp;
  return `${when.getDate()} ${MONTH_ABBREVIATIONS[when.getMonth()]} ${when.getFullYear()}, ${two(when.getHours())}:${two(when.getMinutes())}`;
}

export const confirmedText = (s: MovementSuggestion): string => `Confirmed by ${s.confirmedBy} at ${localTimeText(s.confirmedAt)}.`;

/** One ledger line behind a suggested figure, as "<dd/mm/yyyy> · <reference> · <description> · <rand amount>". */
export const suggestionLineText = (l: { date: string; reference: string; description: string; amount: string }): string =>
  [dateText(l.date), l.reference, l.description, randAmount(exactCents(l.amount))].join(' · ');

// ---- Opening help -------------------------------------------------------------------

export type OpeningHelp =
  | { state: 'agrees'; text: string }
  | { state: 'offer'; text: string; opening: string }
  | { state: 'shared'; text: string }
  | { state: 'none'; text: string };

export function openingHelp(p: BalancePaper, item: BalanceItem): OpeningHelp {
  const code = item.accountCode;
  const prior = p.source?.lines.find((l) => l.accountCode === code)?.prior ?? '';
  const cents = prior === '' ? null : exactCents(prior);
  if (cents === null) {
    return { state: 'none', text: `The trial balance has no exact prior-year amount for account ${code}, so type the book opening from the prior-year support.` };
  }
  const start = calendarDay(p.periodStart);
  const dayBefore = start === null ? '' : dateText(isoOf(addDays(start, -1)));
  const said = `Prior-year trial balance for account ${code} at ${dayBefore}: ${randAmount(cents)}.`;
  if (exactCents(item.opening) === cents) return { state: 'agrees', text: `${said} The book opening agrees to it.` };
  if (p.items.filter((i) => i.accountCode === code).length === 1) return { state: 'offer', text: said, opening: prior };
  return { state: 'shared', text: `${said} This account holds more than one item, so the opening is not taken over for you.` };
}
