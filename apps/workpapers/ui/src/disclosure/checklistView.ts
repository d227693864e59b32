// The disclosure checklist as every disclosure command replies with it, and
// the screen's own small rules over it: the typed-date rule, the immediate
// update a screener answer makes before its reply, the lines the screen
// writes from the view, and the basis form's fields and readiness.

export type Framework = 'ifrsForSmes' | 'ifrs';
export type SmeEdition = '2015' | '2025';
export type Presentation = 'ias1' | 'ifrs18';
export type Compliance = 'complied' | 'notComplied' | 'notApplicable';

export interface FrameworkConflict {
  saved: Framework;
  engagement: Framework;
  words: string;
}

export interface BasisQuestion {
  id: string;
  words: string;
}

export interface ViewScreener {
  id: string;
  question: string;
  section: string;
  answer: boolean | null;
}

export interface ItemAnswer {
  compliance: Compliance;
  reason: string;
  comment: string;
  confirmed: boolean;
  carried: boolean;
  wordingHash: string;
}

export interface ViewItem {
  id: string;
  words: string;
  paragraph: string;
  answer: ItemAnswer | null;
  noteReference: string;
  changed: boolean;
  countsAsAnswered: boolean;
}

export interface ViewSection {
  name: string;
  items: ViewItem[];
}

export interface HiddenSection {
  section: string;
  question: string;
  answer: string;
}

export interface ViewFinding {
  itemId: string;
  paragraph: string;
  words: string;
  comment: string;
  proposedCorrection: string;
  clientCorrected: boolean;
  clearedBy: string;
}

export interface Conclusion {
  draft: boolean;
  words: string;
  unanswered: number;
  complied: number;
  notComplied: number;
  notApplicable: number;
}

export interface ChecklistView {
  banner: string;
  frameworkConflict: FrameworkConflict | null;
  localLibrary: boolean;
  clientName: string;
  yearEnd: string;
  periodStart: string | null;
  framework: Framework;
  smeEdition: SmeEdition | null;
  earlyAdoption: boolean;
  presentation: Presentation | null;
  presentationEarly: boolean;
  bringPrior: boolean;
  indexReference: string;
  questions: BasisQuestion[];
  screeners: ViewScreener[];
  sections: ViewSection[];
  hidden: HiddenSection[];
  findings: ViewFinding[];
  conclusion: Conclusion;
  preparerName: string;
  preparerSignedAt: string | null;
  reviewerName: string;
  reviewerSignedAt: string | null;
  carriedFrom: string | null;
}

/** The reply of a firm checklist preview. */
export interface ChecklistPreview {
  message: string;
  sha256: string;
  count: number;
}

/** The borrowings hand-off members the facts card reads. */
export interface BorrowingsHandoff {
  frameworkLabel?: string;
  loans?: {
    id: string;
    name: string;
    closingOwed: string | null;
    splitConfirmed: boolean;
    current: string;
    nonCurrent: string;
    rateKind: string;
    rate: string;
    onDemand: string;
    maturity: string;
  }[];
  relatedPartyLoans?: { id: string; name: string; relatedPartyKind: string; minutesCrossCheck: string }[];
  securityRegister?: { loanId: string; loanName: string; description: string; disclosureCrossRef: string }[];
  writtenRepresentations?: Partial<Record<WrittenRepresentation, string>>;
}

export type WrittenRepresentation =
  | 'completenessOfLoans'
  | 'termsAndSecurityDisclosed'
  | 'covenantBreaches'
  | 'relatedPartyLoans'
  | 'subsequentRefinancing'
  | 'classificationIntentions';

// ---- Dates -------------------------------------------------------------------------

/** "dd/mm/yyyy" becomes "yyyy-mm-dd"; any other text is passed on trimmed for the native check. */
export function normaliseDate(text: string): string {
  const trimmed = text.trim();
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(trimmed);
  return m ? `${m[3]}-${m[2]}-${m[1]}` : trimmed;
}

/** Whether a normalised date has the shape "yyyy-mm-dd". */
export function isIsoDateShape(text: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(text);
}

// ---- The screener's immediate update -----------------------------------------------

/**
 * The view as it stands once a screener is answered, before the reply: the
 * answer set; yes adds the section (without items) when it is not listed and
 * drops its hidden line; no removes the section and adds one hidden line
 * unless the section has one. An id not in the list changes nothing else.
 */
export function applyScreenerLocally(view: ChecklistView, id: string, answer: boolean): ChecklistView {
  const screener = view.screeners.find((s) => s.id === id);
  const screeners = view.screeners.map((s) => (s.id === id ? { ...s, answer } : s));
  if (!screener) return { ...view, screeners };
  const section = screener.section;
  if (answer) {
    const listed = view.sections.some((s) => s.name === section);
    const sections = listed
      ? view.sections
      : [...view.sections, { name: section, items: [] }].sort((a, b) => byteOrder(a.name, b.name));
    return { ...view, screeners, sections, hidden: view.hidden.filter((h) => h.section !== section) };
  }
  const sections = view.sections.filter((s) => s.name !== section);
  const hidden = view.hidden.some((h) => h.section === section)
    ? view.hidden
    : [...view.hidden, { section, question: screener.question, answer: 'No' }];
  return { ...view, screeners, sections, hidden };
}

/** Compares texts by their UTF-8 bytes, as the native side orders sections. */
export function byteOrder(a: string, b: string): number {
  const x = new TextEncoder().encode(a);
  const y = new TextEncoder().encode(b);
  const n = Math.min(x.length, y.length);
  for (let i = 0; i < n; i += 1) if (x[i] !== y[i]) return x[i]! - y[i]!;
  return x.length - y.length;
}

/** The section to select after a screener answer: yes selects its section, no for the selected one moves to the first other. */
export function sectionAfterScreener(view: ChecklistView, selected: string, id: string, answer: boolean): string {
  const screener = view.screeners.find((s) => s.id === id);
  if (!screener) return selected;
  if (answer) return screener.section;
  if (screener.section !== shownSection(view, selected)) return selected;
  return view.sections.find((s) => s.name !== screener.section)?.name ?? '';
}

/** The section shown: the one of the selected name, else the first. */
export function shownSection(view: ChecklistView, selected: string): string {
  return view.sections.find((s) => s.name === selected)?.name ?? view.sections[0]?.name ?? '';
}

// ---- Lines of the screen -------------------------------------------------------------

/** The basis line under the file line. */
export function basisLine(view: ChecklistView): string {
  if (view.framework === 'ifrs') {
    const presentation =
      view.presentation === 'ifrs18' ? 'IFRS 18' : view.presentation === 'ias1' ? 'IAS 1' : 'presentation still to choose';
    return `Full IFRS · ${presentation}${view.presentationEarly ? ' · early application' : ''}`;
  }
  const edition =
    view.smeEdition === '2025' ? '2025 edition' : view.smeEdition === '2015' ? '2015 edition' : 'edition still to choose';
  return `IFRS for SMEs · ${edition}${view.earlyAdoption ? ' · early application' : ''}`;
}

/** The conclusion's counts line. */
export function countsLine(c: Conclusion): string {
  return `${c.complied} complied · ${c.notComplied} not complied · ${c.notApplicable} not applicable · ${c.unanswered} still open`;
}

/** The heading of the conclusion card. */
export function conclusionHeading(c: Conclusion): string {
  return c.draft ? 'Conclusion — still a draft' : 'Conclusion';
}

export type SignRole = 'preparer' | 'reviewer';

/** A sign-off button's label. */
export function signButtonLabel(role: SignRole, draft: boolean): string {
  return `Sign as ${draft ? 'draft ' : ''}${role}`;
}

export const complianceLabels: Record<Compliance, string> = {
  complied: 'Complied',
  notComplied: 'Not complied',
  notApplicable: 'Not applicable',
};

/** "Recorded as …" under an item's buttons, or null before any choice. */
export function recordedLine(choice: Compliance | null, countsAsAnswered: boolean, chosenHere: boolean): string | null {
  if (choice === null) return null;
  return `Recorded as ${complianceLabels[choice]}${countsAsAnswered || chosenHere ? '' : ', still to confirm'}.`;
}

// ---- The basis form ------------------------------------------------------------------

export type BasisField = 'periodStart' | 'smeEdition' | 'presentation';
const basisFieldOrder: readonly BasisField[] = ['periodStart', 'smeEdition', 'presentation'];

/** The fields shown: those asked when the form appeared and those asked now (a field does not vanish while the form is open). */
export function basisFields(askedFirst: readonly string[], askedNow: readonly string[]): BasisField[] {
  const asked = new Set([...askedFirst, ...askedNow]);
  return basisFieldOrder.filter((field) => asked.has(field));
}

export interface EditionChoice {
  edition: SmeEdition;
  early: boolean;
}
export interface PresentationChoice {
  presentation: Presentation;
  early: boolean;
}

export const editionChoices: readonly { label: string; value: EditionChoice }[] = [
  { label: ' 2015 edition', value: { edition: '2015', early: false } },
  { label: ' 2025 edition', value: { edition: '2025', early: false } },
  { label: ' 2025 edition, applied early', value: { edition: '2025', early: true } },
];
export const presentationChoices: readonly { label: string; value: PresentationChoice }[] = [
  { label: ' IAS 1', value: { presentation: 'ias1', early: false } },
  { label: ' IFRS 18', value: { presentation: 'ifrs18', early: false } },
  { label: ' IFRS 18, applied early', value: { presentation: 'ifrs18', early: true } },
];

export interface BasisEntry {
  periodStart: string;
  edition: EditionChoice | null;
  presentation: PresentationChoice | null;
}

/** The basis command's arguments after the client and year end. */
export interface BasisArguments {
  periodStart: string | null;
  smeEdition: SmeEdition | null;
  earlyAdoption: boolean;
  presentation: Presentation | null;
  presentationEarly: boolean;
}

/** Whether "Use these answers" may be pressed for the fields shown. */
export function basisReady(fields: readonly BasisField[], entry: BasisEntry, busy: boolean): boolean {
  if (busy) return false;
  if (fields.includes('periodStart') && !isIsoDateShape(normaliseDate(entry.periodStart))) return false;
  if (fields.includes('smeEdition') && entry.edition === null) return false;
  if (fields.includes('presentation') && entry.presentation === null) return false;
  return true;
}

/** What "Use these answers" sends. */
export function basisArguments(entry: BasisEntry): BasisArguments {
  const periodStart = normaliseDate(entry.periodStart);
  return {
    periodStart: periodStart === '' ? null : periodStart,
    smeEdition: entry.edition?.edition ?? null,
    earlyAdoption: entry.edition?.early ?? false,
    presentation: entry.presentation?.presentation ?? null,
    presentationEarly: entry.presentation?.early ?? false,
  };
}

/** The choices that match the view's stored basis, for a form that opens on it. */
export function basisEntryOf(view: ChecklistView, displayDate: (text: string) => string): BasisEntry {
  return {
    periodStart: view.periodStart ? displayDate(view.periodStart) : '',
    edition: view.smeEdition ? { edition: view.smeEdition, early: view.earlyAdoption } : null,
    presentation: view.presentation ? { presentation: view.presentation, early: view.presentationEarly } : null,
  };
}

// ---- Borrowings facts ----------------------------------------------------------------

export const notRecorded = 'not recorded';

const blank = (text: string | null | undefined) => text === null || text === undefined || text.trim() === '';
const orNotRecorded = (text: string | null | undefined) => (blank(text) ? notRecorded : text!);

export function borrowingsCountsLine(h: BorrowingsHandoff): string {
  return `${h.loans?.length ?? 0} loans on the register. ${h.relatedPartyLoans?.length ?? 0} related-party loans. ${h.securityRegister?.length ?? 0} security facts. This is a pull-through, not a second disclosure engine.`;
}

type Loan = NonNullable<BorrowingsHandoff['loans']>[number];

/** A loan's cells: loan, amount owed, current, non-current, rate, maturity. */
export function loanCells(loan: Loan): string[] {
  const split = loan.splitConfirmed;
  const rate =
    loan.rateKind === 'interest-free' ? 'Interest-free' : blank(loan.rate) ? notRecorded : `${loan.rate}% ${loan.rateKind}`;
  const maturity = loan.onDemand === 'yes' ? 'On demand' : orNotRecorded(loan.maturity);
  return [
    loan.name,
    orNotRecorded(loan.closingOwed),
    split ? loan.current : 'split not confirmed',
    split ? loan.nonCurrent : 'split not confirmed',
    rate,
    maturity,
  ];
}

export function relatedPartyLine(loan: NonNullable<BorrowingsHandoff['relatedPartyLoans']>[number]): string {
  return `${loan.name}: ${loan.relatedPartyKind}. Minutes cross-check: ${orNotRecorded(loan.minutesCrossCheck)}.`;
}

export function securityLine(fact: NonNullable<BorrowingsHandoff['securityRegister']>[number]): string {
  return `${fact.loanName}: ${fact.description} → ${blank(fact.disclosureCrossRef) ? 'no disclosure cross-reference' : fact.disclosureCrossRef}.`;
}

export const writtenRepresentationLabels: readonly [WrittenRepresentation, string][] = [
  ['completenessOfLoans', 'Completeness of loans: '],
  ['termsAndSecurityDisclosed', 'Terms and security disclosed: '],
  ['covenantBreaches', 'Covenant breaches: '],
  ['relatedPartyLoans', 'Related-party loans: '],
  ['subsequentRefinancing', 'Subsequent refinancing or settlement: '],
  ['classificationIntentions', 'Classification intentions: '],
];

export function writtenRepresentationLines(h: BorrowingsHandoff): string[] {
  return writtenRepresentationLabels.map(([key, label]) => label + orNotRecorded(h.writtenRepresentations?.[key]));
}
