// The monthly working paper's rules apart from drawing: the period's date
// range as the books section writes it, whether the return may be called
// internally consistent, what an edit of a box, a books line
// or a control figure does, the classified adjustment form, a reconciling
// item's acceptance and effect line, the review cards of the engine's
// warnings, and the completion checklist. Every figure is the period
// engine's; these only choose the words and the change.

import {
  clearingAmount,
  isMaterial,
  reconcilingItemProblems,
  validateBooks,
  newBooksAdjustment,
  type PeriodReconciliation,
} from '../../reconciliation/period';
import { shownMoney } from '../../workspace/shellRules';
import { parseAmountText } from '../../vat201/amounts';
import { boxDefinition, boxValue, type Vat201BoxField } from '../../vat201/boxes';
import { openGatingItems, recordVat201Override, resolvingOverride, vat201ReviewItems, type ReviewItem } from '../../period_import/periodImport';
import { box4ShareWarning, notOneAmountBox } from '../../vat201/reading';
import { localUser, nowStamp, type BooksAdjustment, type BooksFigureField, type PeriodReconcilingItem, type VatPeriod } from '../../document/document';
import { monthName } from '../../periods/periods';
import { failureText } from '@ledvik/ui-shared/failure';

// ---- Consistency -------------------------------------------------------------------------------

/** The boxes a reader's warning says were not read as printed, else null. */
function misreadBoxes(warning: string): string[] | null {
  const box = notOneAmountBox(warning);
  if (box !== null) return [box];
  return warning === box4ShareWarning ? ['1', '4'] : null;
}

/**
 * The active import's warnings that a box was not read as printed (its text
 * not one amount in order, or Box 4 not the VAT in Box 1) which neither a
 * correction of such a box against the active source nor an acceptance has
 * settled. While any is open the paper does not call the return internally
 * consistent: its sums may hold on figures that are not the return's.
 */
export function openMisreadWarnings(period: VatPeriod, items: readonly ReviewItem[] = vat201ReviewItems(period)): string[] {
  return items
    .filter((item) => {
      const boxes = misreadBoxes(item.warning);
      if (boxes === null || item.accepted) return false;
      return !boxes.some((code) => resolvingOverride(period, item.sourceId, boxDefinition(code)!.field) !== null);
    })
    .map((item) => item.warning);
}

export const misreadNotice = 'The boxes that were read add up, but not every box was read as printed, so this return is not yet shown as internally consistent.';

// ---- Date range ---------------------------------------------------------------------------------

function readDate(text: string): { year: number; month: number; day: number } | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  return { year, month, day };
}

/** "1 – 31 March 2025", "1 February – 31 March 2025", "1 December 2024 – 31 January 2025"; the stored dates joined by " to " when one cannot be read. */
export function periodDateRange(start: string, end: string): string {
  const a = readDate(start);
  const b = readDate(end);
  if (a === null || b === null) return `${start} to ${end}`;
  const last = `${b.day} ${monthName(b.month)} ${b.year}`;
  if (a.year !== b.year) return `${a.day} ${monthName(a.month)} ${a.year} – ${last}`;
  if (a.month !== b.month) return `${a.day} ${monthName(a.month)} – ${last}`;
  return `${a.day} – ${last}`;
}

// ---- Section A: box edits -----------------------------------------------------------------------

export const boxMessages = {
  invalid: 'Not a valid amount. Use a decimal point or a decimal comma.',
  blankReason: 'Completed a box the source VAT201 did not provide a readable value for.',
  cleared: (code: string) => `Box ${code} cannot be cleared to blank. Ledvik keeps what the source showed; record a supported value instead.`,
  resolved: (code: string) => `Box ${code} recorded. The matching active-source review item is resolved and the original evidence is retained.`,
  recorded: (code: string) => `Box ${code} recorded with source-linked evidence.`,
  manualAdjustment: 'Manual adjustment recorded on imported VAT201 values.',
} as const;

/** What committing a box's typed text does. */
export type BoxEdit =
  | { kind: 'unchanged' }
  | { kind: 'invalid'; message: string }
  | { kind: 'refused'; message: string }
  | { kind: 'record'; value: number; reason: string }
  | { kind: 'ask-reason'; value: number };

export function boxEdit(period: VatPeriod, code: string, typed: string): BoxEdit {
  const current = boxValue(period.vat201, code);
  const read = parseAmountText(typed);
  if (read.kind === 'invalid') return { kind: 'invalid', message: boxMessages.invalid };
  if (read.kind === 'blank') return current === null ? { kind: 'unchanged' } : { kind: 'refused', message: boxMessages.cleared(code) };
  if (current !== null && read.value === current) return { kind: 'unchanged' };
  if (current === null) return { kind: 'record', value: read.value, reason: boxMessages.blankReason };
  return { kind: 'ask-reason', value: read.value };
}

export type BoxRecording = { kind: 'recorded'; change: (p: VatPeriod) => VatPeriod; message: string } | { kind: 'refused'; message: string };

/** The change recording a box value with its reason, and the line it shows; the override's own refusal as it stands. */
export function recordBox(period: VatPeriod, code: string, value: number, reason: string): BoxRecording {
  const field = boxDefinition(code)!.field as Vat201BoxField;
  try {
    recordVat201Override(period, field, value, reason, localUser);
  } catch (reason_) {
    return { kind: 'refused', message: failureText(reason_) };
  }
  const concerned = vat201ReviewItems(period).some((i) => i.field === field && !i.resolved);
  return {
    kind: 'recorded',
    change: (p) => recordVat201Override(p, field, value, reason, localUser),
    message: concerned ? boxMessages.resolved(code) : boxMessages.recorded(code),
  };
}

// ---- Section B: books ---------------------------------------------------------------------------

export const booksLines: readonly { panel: 'Income' | 'Capital' | 'Expenses'; label: string; field: BooksFigureField; carries: 'output' | 'input' | null; helper?: string }[] = [
  { panel: 'Income', label: 'Revenue', field: 'booksStandardRatedTurnover', carries: 'output' },
  { panel: 'Income', label: 'Revenue — zero-rated', field: 'booksZeroRatedTurnover', carries: null },
  { panel: 'Income', label: 'Other income', field: 'booksOtherIncome', carries: 'output' },
  { panel: 'Income', label: 'Exempt / non-supply income', field: 'booksExemptIncome', carries: null },
  {
    panel: 'Capital',
    label: 'Proceeds on assets sold',
    field: 'booksProceedsOnAssetsSold',
    carries: 'output',
    helper: 'Full selling price, not the profit in the income statement. Enter it excluding VAT.',
  },
  { panel: 'Capital', label: 'Capital assets purchased', field: 'booksCapitalAssetsPurchased', carries: 'input' },
  { panel: 'Expenses', label: 'Cost of sales', field: 'booksCostOfSales', carries: null },
  { panel: 'Expenses', label: 'Other operating expenses', field: 'booksOtherExpenses', carries: null },
  {
    panel: 'Expenses',
    label: 'Of the above, carrying input VAT',
    field: 'booksVatablePurchases',
    carries: 'input',
    helper:
      'The VAT-coded subtotal off the trial balance, excluding VAT. Leave out salaries, interest, depreciation and anything else that carries none. Capital assets purchased is added to this on its own line, so do not include it twice.',
  },
];

export const controlFields: readonly { label: string; field: 'booksOutputVat' | 'booksInputVat' }[] = [
  { label: 'Output VAT per books', field: 'booksOutputVat' },
  { label: 'Input VAT per books', field: 'booksInputVat' },
];

/** What committing a books figure does: a value (null for blank) to store, nothing, or the line's refusal. */
export type FigureEdit = { kind: 'unchanged' } | { kind: 'set'; value: number | null } | { kind: 'refused'; message: string };

export function booksLineEdit(label: string, stored: number | null, typed: string): FigureEdit {
  const read = parseAmountText(typed);
  if (read.kind === 'invalid') return { kind: 'refused', message: `${label} is not a valid amount. Use a decimal point or a decimal comma.` };
  return read.value === stored ? { kind: 'unchanged' } : { kind: 'set', value: read.value };
}

/** A control figure: as a books line, but a negative is refused and the invalid text is the control account's. */
export function controlFieldEdit(label: string, stored: number | null, typed: string): FigureEdit {
  const read = parseAmountText(typed);
  if (read.kind === 'invalid') return { kind: 'refused', message: `${label} is not a valid amount. Use a decimal point or decimal comma.` };
  if (read.value !== null && read.value < 0) {
    return { kind: 'refused', message: `${label} cannot be negative. Record a signed reversal below with a classification and reason.` };
  }
  return read.value === stored ? { kind: 'unchanged' } : { kind: 'set', value: read.value };
}

export function withBooksFigure(field: BooksFigureField, value: number | null): (p: VatPeriod) => VatPeriod {
  return (p) => ({ ...p, books: { ...p.books, [field]: value } });
}

export interface AdjustmentForm {
  component: 'output' | 'input';
  classification: string;
  amount: string;
  reason: string;
}

export const emptyAdjustmentForm: AdjustmentForm = { component: 'output', classification: 'output_reversal', amount: '', reason: '' };

export function classificationsFor(component: 'output' | 'input'): { value: string; label: string }[] {
  return [
    component === 'output' ? { value: 'output_reversal', label: 'Output reversal' } : { value: 'input_reversal', label: 'Input reversal' },
    { value: 'other_adjustment', label: 'Other classified adjustment' },
  ];
}

export const adjustmentMessages = {
  incomplete: 'A classified books adjustment needs a non-zero signed amount and a clear reason.',
  recorded: 'Classified books VAT adjustment recorded.',
} as const;

export type AdjustmentRecording = { kind: 'refused'; message: string } | { kind: 'recorded'; adjustment: BooksAdjustment; message: string };

export function adjustmentFromForm(form: AdjustmentForm, at = nowStamp()): AdjustmentRecording {
  const read = parseAmountText(form.amount);
  if (read.kind !== 'value' || read.value === 0 || form.reason.trim() === '') return { kind: 'refused', message: adjustmentMessages.incomplete };
  return {
    kind: 'recorded',
    adjustment: newBooksAdjustment({ component: form.component, classification: form.classification, amount: read.value, reason: form.reason.trim(), createdAt: at }),
    message: adjustmentMessages.recorded,
  };
}

// ---- Section E: reconciling items --------------------------------------------------------------

export const itemScreenMessages = {
  added: 'Reconciling item added. Complete its description, category, signed amount and owner. A source reference is optional but recommended.',
  accepted: 'Reconciling item accepted with its current evidence.',
  reopened: 'Reconciling item reopened for review.',
  invalidAmount: 'Signed amount is not valid. Use a decimal point or decimal comma.',
  refused: (problems: readonly string[]) => `Complete this reconciling item before acceptance: ${problems.join(' ')}`,
} as const;

function withItem(itemId: string, change: (item: PeriodReconcilingItem) => PeriodReconcilingItem): (p: VatPeriod) => VatPeriod {
  return (p) => ({ ...p, reconItems: p.reconItems.map((i) => (i.id === itemId ? change(i) : i)) });
}

/** An edit of any field but acceptance: the item is open for review again. */
export function editItem(itemId: string, fields: Partial<PeriodReconcilingItem>): (p: VatPeriod) => VatPeriod {
  return withItem(itemId, (i) => ({ ...i, ...fields, resolved: false, resolvedAt: null }));
}

export type ItemAcceptance = { kind: 'refused'; message: string } | { kind: 'changed'; change: (p: VatPeriod) => VatPeriod; message: string };

/** Ticking accepts a complete item; unticking reopens it. */
export function setItemAccepted(item: PeriodReconcilingItem, accepted: boolean, at = nowStamp()): ItemAcceptance {
  if (!accepted) return { kind: 'changed', change: withItem(item.id, (i) => ({ ...i, resolved: false, resolvedAt: null })), message: itemScreenMessages.reopened };
  const problems = reconcilingItemProblems(item);
  if (problems.length > 0) return { kind: 'refused', message: itemScreenMessages.refused(problems) };
  return { kind: 'changed', change: withItem(item.id, (i) => ({ ...i, resolved: true, resolvedAt: at })), message: itemScreenMessages.accepted };
}

/** A typed signed amount: clearing stores 0. */
export function itemAmountEdit(stored: number, typed: string): FigureEdit {
  const read = parseAmountText(typed);
  if (read.kind === 'invalid') return { kind: 'refused', message: itemScreenMessages.invalidAmount };
  const value = read.value ?? 0;
  return value === stored ? { kind: 'unchanged' } : { kind: 'set', value };
}

export function itemEffectLine(item: PeriodReconcilingItem): string {
  const amount = shownMoney(item.amount);
  if (item.amount === 0) return 'This item currently has no numerical effect because its amount is zero.';
  if (item.area === 'input') return `Input component: ${amount} is added to the input component difference. Net comparison: the same signed amount is subtracted from the net difference.`;
  if (item.area === 'output') return `Output component: ${amount} is subtracted from the output component difference. The same signed amount is subtracted from the net difference.`;
  return `Net comparison: ${amount} is subtracted from the net difference. It does not alter the output or input component comparison.`;
}

/** The offer to clear the item's component, when what is left differs from its amount. */
export function clearingOffer(computed: PeriodReconciliation, item: PeriodReconcilingItem): { line: string; button: string; amount: number } | null {
  const clearing = clearingAmount(computed, item.area);
  if (clearing === null || clearing.amount === item.amount) return null;
  return {
    line: `${shownMoney(Math.abs(clearing.residual))} of this component is still unexplained.`,
    button: `Use ${shownMoney(clearing.amount)} to clear it`,
    amount: clearing.amount,
  };
}

/**
 * The item's fields once the user picks its component: an item without an
 * amount yet takes the signed amount that clears what that component still
 * leaves unexplained; an amount already typed is kept (the clearing offer
 * stays beside it).
 */
export function componentChoice(computed: PeriodReconciliation, item: PeriodReconcilingItem, area: string): { area: string; amount?: number } {
  if (item.amount !== 0) return { area };
  const clearing = clearingAmount(computed, area);
  return clearing === null ? { area } : { area, amount: clearing.amount };
}

// ---- Section D: review items --------------------------------------------------------------------

/** The notes neither resolved nor accepted; "Accept all notes" shows for more than one. */
export function openNotes(items: readonly ReviewItem[]): ReviewItem[] {
  return items.filter((i) => i.severity === 'note' && !i.resolved && !i.accepted);
}

export function acceptedNotesMessage(count: number): string {
  return `${count} ${count === 1 ? 'note' : 'notes'} accepted and recorded on the working paper.`;
}

export const acceptedMessage = 'Accepted. The working paper records the decision.';

/** The warnings of the engine that are not the import's own. */
export function engineWarnings(period: VatPeriod, computed: PeriodReconciliation): string[] {
  const imported = new Set(period.vat201ImportWarnings);
  const prefix = `${period.periodCode}: `;
  return computed.reviewWarnings.filter((w) => !imported.has(w) && !imported.has(w.startsWith(prefix) ? w.slice(prefix.length) : w));
}

export interface WarningFacts {
  text: string;
  title: string;
  area: string;
  action: string;
  original: string;
  current: string;
  references: string;
  note: string;
}

const noReference = 'No relevant accepted-item reference applies to this active review requirement.';
const referenceTail = 'Supporting references do not resolve this review requirement while the warning remains active.';

/** An engine warning's card: its text without the period prefix, and its facts by the first matching rule. */
export function engineWarningFacts(period: VatPeriod, computed: PeriodReconciliation, clientVatNumber: string, warning: string): WarningFacts {
  const prefix = `${period.periodCode}: `;
  const text = warning.startsWith(prefix) ? warning.slice(prefix.length) : warning;
  const w = warning.toLowerCase();
  const missing = w.includes('output or input component is missing');
  const title = w.includes('vat number')
    ? 'VAT number needs review'
    : missing
      ? 'VAT201 component source value is missing'
      : w.includes('books output') || w.includes('books input')
        ? 'Books VAT control needs review'
        : w.includes('output vat component')
          ? 'Output VAT component difference'
          : w.includes('input vat component')
            ? 'Input VAT component difference'
            : w.includes('unexplained difference')
              ? 'Net VAT difference remains unexplained'
              : w.includes('reconciling item')
                ? 'Reconciling item needs acceptance'
                : w.includes('box 20')
                  ? 'VAT201 net VAT needs review'
                  : 'Monthly reconciliation review';
  const blankParts = [computed.vat201OutputVat === null ? 'Output VAT / Box 13' : null, computed.vat201InputVat === null ? 'Input VAT / Box 19' : null].filter(
    (x): x is string => x !== null,
  );
  const area = w.includes('vat number')
    ? 'VAT201 registration details'
    : missing
      ? blankParts.join(' and ')
      : w.includes('output')
        ? 'Output VAT / Box 13'
        : w.includes('input')
          ? 'Input VAT / Box 19'
          : w.includes('box 20') || w.includes('unexplained')
            ? 'Net VAT / Box 20'
            : w.includes('reconciling item')
              ? 'Reconciling items'
              : 'Monthly working paper';
  const action = w.includes('vat number')
    ? 'Compare the source return to the client VAT number. Replace the source if the return belongs to another vendor.'
    : w.includes('books')
      ? 'Correct or complete the books values and classified adjustments in Section B.'
      : missing
        ? 'Check the source VAT201 and record only the supported missing Box 13 or Box 19 value, or replace the source. A reconciling item cannot supply a missing declaration value.'
        : w.includes('difference') || w.includes('component') || w.includes('reconciling')
          ? 'Correct the source or books value, or record and accept a supported reconciling item in Section E.'
          : w.includes('box 20')
            ? 'Check the source VAT201 and record only the value supported by the return.'
            : 'Review the evidence and correct the relevant part of this working paper.';
  let original: string;
  let current: string;
  if (w.includes('vat number')) {
    original = period.vat201.vatNumber?.trim() ? period.vat201.vatNumber : 'Blank on active VAT201';
    current = clientVatNumber.trim() === '' ? 'No client VAT number recorded' : clientVatNumber;
  } else if (missing) {
    original = `Box 13 ${shownMoney(computed.vat201OutputVat)} · Box 19 ${shownMoney(computed.vat201InputVat)}`;
    current = `Books output ${shownMoney(computed.booksOutputVat)} · Books input ${shownMoney(computed.booksInputVat)}`;
  } else if (w.includes('output')) {
    original = `VAT201 Box 13: ${shownMoney(computed.vat201OutputVat)}`;
    current = `Books output VAT: ${shownMoney(computed.booksOutputVat)}`;
  } else if (w.includes('input')) {
    original = `VAT201 Box 19: ${shownMoney(computed.vat201InputVat)}`;
    current = `Books input VAT: ${shownMoney(computed.booksInputVat)}`;
  } else {
    original = `VAT201 Box 20: ${shownMoney(computed.vat201Net)}`;
    current = `Current unexplained balance: ${shownMoney(computed.unexplained)}`;
  }
  const accepted = period.reconItems.filter((i) => i.resolved);
  const relevant = w.includes('output vat component')
    ? accepted.filter((i) => i.area === 'output')
    : w.includes('input vat component')
      ? accepted.filter((i) => i.area === 'input')
      : w.includes('unexplained difference')
        ? accepted
        : [];
  const refs = relevant.map((i) => i.sourceReference.trim()).filter((r) => r !== '');
  return {
    text,
    title,
    area,
    action,
    original,
    current,
    references: `${refs.length === 0 ? noReference : refs.join('; ')} ${referenceTail}`,
    note: period.notes.trim() === '' ? 'No period note recorded.' : period.notes,
  };
}

// ---- Section F: completion ----------------------------------------------------------------------

export interface CompletionStep {
  text: string;
  section: 'A' | 'B' | 'E' | null;
}

export interface CompletionChecklist {
  complete: boolean;
  heading: string;
  explanation: string;
  steps: CompletionStep[];
}

/** The section a step links to, by its words. */
export function stepSection(step: string): CompletionStep['section'] {
  const s = step.toLowerCase();
  if (s.includes('import the vat201')) return null;
  if (s.includes('reconciling item') || s.includes('component difference') || s.includes('net vat balance')) return 'E';
  if (s.includes('books')) return 'B';
  if (s.includes('vat201 box') || s.includes('box 20') || s.includes('source vat201') || s.includes('vat number')) return 'A';
  return null;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

function remainingSteps(period: VatPeriod, computed: PeriodReconciliation): string[] {
  const steps: string[] = [];
  const imported = period.vat201Imported === true;
  const gating = imported ? openGatingItems(vat201ReviewItems(period)) : [];
  if (!imported) steps.push('Import the VAT201 for this period.');
  else {
    if (computed.vat201Net === null) steps.push('Review the source VAT201 and record the value shown in Box 20; leave it blank if the source cannot support a value.');
    if (gating.length > 0) {
      const n = gating.length;
      steps.push(n === 1 ? `Check ${n} VAT201 box against the source, then correct or accept it.` : `Check ${n} VAT201 boxes against the source, then correct or accept them.`);
    }
  }
  if (!computed.hasBooksEntered) steps.push('Enter output VAT and input VAT per books, including an explicit zero where the books support zero.');
  else {
    if (computed.booksOutputVat === null || computed.booksInputVat === null) steps.push('Complete both books VAT control fields or correct the classified books adjustments.');
    for (const message of validateBooks(period.books)) steps.push(`Correct the books entry: ${message}`);
  }
  if (
    imported &&
    computed.hasBooksEntered &&
    (computed.vat201OutputVat === null || computed.vat201InputVat === null) &&
    !gating.some((i) => i.boxCode === '13' || i.boxCode === '19')
  ) {
    steps.push('Review the source VAT201 so both Box 13 output VAT and Box 19 input VAT are supported.');
  }
  if (computed.vatNumberMismatch) steps.push('Review the VAT number on the active VAT201 against the client VAT number.');
  const withProblems = period.reconItems.filter((i) => reconcilingItemProblems(i).length > 0).length;
  if (withProblems > 0) {
    steps.push(`Complete the description, non-zero signed amount and action owner for ${withProblems} reconciling ${plural(withProblems, 'item', 'items')}.`);
  }
  const unresolved = period.reconItems.filter((i) => !i.resolved).length;
  if (unresolved > 0) steps.push(`Review and either accept, correct or remove ${unresolved} unresolved reconciling ${plural(unresolved, 'item', 'items')}.`);
  const outputMaterial = isMaterial(computed.outputUnexplained);
  const inputMaterial = isMaterial(computed.inputUnexplained);
  if (outputMaterial) steps.push(`Correct or explain the remaining output VAT component difference of ${shownMoney(computed.outputUnexplained)}.`);
  if (inputMaterial) steps.push(`Correct or explain the remaining input VAT component difference of ${shownMoney(computed.inputUnexplained)}.`);
  if (!outputMaterial && !inputMaterial && isMaterial(computed.unexplained)) {
    steps.push(`Correct or explain the remaining net VAT balance of ${shownMoney(computed.unexplained)}.`);
  }
  return [...new Set(steps)];
}

export function completionChecklist(period: VatPeriod, computed: PeriodReconciliation): CompletionChecklist {
  const texts = remainingSteps(period, computed);
  const status = computed.derivedStatus;
  const toSteps = (list: string[]) => list.map((text) => ({ text, section: stepSection(text) }));
  if ((status === 'Reconciled' || status === 'Reconciled with accepted items') && texts.length === 0) {
    return {
      complete: true,
      heading: status === 'Reconciled' ? 'Monthly reconciliation complete' : 'Monthly reconciliation complete with accepted items',
      explanation: 'The current VAT201, books VAT components and reconciling items agree within the existing rounding tolerance.',
      steps: [],
    };
  }
  if (status === 'Incomplete') {
    return {
      complete: false,
      heading: 'Monthly reconciliation is incomplete',
      explanation: 'The working paper can be saved now, but one or more source or books inputs are still missing.',
      steps: toSteps(texts),
    };
  }
  return {
    complete: false,
    heading:
      status === 'Component mismatch'
        ? 'VAT components do not yet reconcile'
        : status === 'Unexplained difference'
          ? 'A VAT difference remains unexplained'
          : 'Monthly reconciliation needs review',
    explanation: 'The period cannot appear complete until the current review items and material unexplained balances are cleared.',
    steps: toSteps(texts.length === 0 ? ['Review the remaining monthly reconciliation warning.'] : texts),
  };
}
