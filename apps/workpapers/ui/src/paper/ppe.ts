// The PPE paper's own rules: its stages and page names, the amount fields
// and their pending edits, the register reconciliation, the depreciation
// test, the register page and its blocks, the three asset lists (entry,
// import rules, replacement, confirmation texts), the amounts that block
// saving and exporting, and how an adopted sample's PPE plan places its
// lines. Pure functions over the paper; the workbook side is in
// ppeAssetBook.ts.

import {
  accountKey,
  amountCents,
  displayAmount,
  displayCents,
  invalidDifferences,
  isStoredAmount,
  readNonNegativeEntry,
  readSignedEntry,
  saveRefusalText,
  signedEntryRefusal,
} from './amounts';
import { isBlank, markTestedElsewhere, testedElsewhereText } from './work';
import type {
  Paper,
  PaperProcedure,
  PpeAmountLine,
  PpeExcludedAccount,
  PpePaperWork,
  PpeRegisterAsset,
  PpeWrittenOffAsset,
  ProcedureArea,
  SampleTransaction,
} from './records';
import { groupDigits } from '@ledvik/ui-shared/decimal';

// ---- Stages and pages -------------------------------------------------------------

export const ppeStages = ['Procedures', 'Recon', 'Acquisitions', 'Disposals', 'Depreciation', 'Kick the tyres', 'Audit grid', 'Conclusion'] as const;

export const ppePages: readonly ProcedureArea[] = ['recon', 'debits', 'credits', 'depreciation', 'register', 'crossPaper', 'conclusion'];

/** A page's name on the PPE paper: debits read "Acquisitions" and credits "Disposals". */
export function ppePageName(page: ProcedureArea, otherwise: string): string {
  return page === 'debits' ? 'Acquisitions' : page === 'credits' ? 'Disposals' : otherwise;
}

export function freshPpeWork(): PpePaperWork {
  return {
    registerMode: '', separateWorkingPaper: '', ldgCarryingAmount: '', tbDepreciation: '', recalculatedDepreciation: '', populationTreatment: '',
    excludedAccounts: [], reconcilingItems: [], writtenOff: [], existenceSample: [], completenessSample: [], depreciationLines: [],
  };
}

// ---- Amount fields ----------------------------------------------------------------

export const pendingEditMessages = {
  removeRow: 'Finish or undo amount edits before removing a row.',
  changePage: 'Finish or undo the amount edit before changing page.',
  export: 'Finish or undo the amount edit before exporting.',
} as const;

export type PendingAction = keyof typeof pendingEditMessages;

/** Why an action must wait while amount edits are pending; null when none is. */
export function blockedByPendingEdits(pending: ReadonlySet<string>, action: PendingAction): string | null {
  return pending.size === 0 ? null : pendingEditMessages[action];
}

/** What leaving an amount field does: store the normal form (empty for an empty entry), or keep the entry pending with the refusal. */
export function leaveAmountField(typed: string): { store: string } | { pending: string } {
  const entry = readSignedEntry(typed);
  if (entry.kind === 'blank') return { store: '' };
  if (entry.kind === 'invalid') return { pending: signedEntryRefusal };
  return { store: entry.text };
}

/** Amounts as the PPE pages show them: grouped by spaces, two decimals, negatives in parentheses, zero as 0. */
export const ppeAmountDisplay = displayAmount;

/** An explicit zero: one or more zeros, optionally a point and one or two zeros. */
export const isExplicitZero = (text: string): boolean => /^0+(?:\.0{1,2})?$/.test(text);

/** A cost or carrying amount in an asset table: "R 1,234.50", "R (5.00)", "Unknown" when empty. */
export function assetAmountDisplay(text: string): string {
  if (text === '') return 'Unknown';
  const cents = amountCents(text);
  if (cents === null) return text;
  const size = cents < 0n ? -cents : cents;
  const shown = `${groupDigits((size / 100n).toString(), ',')}.${(size % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `R (${shown})` : `R ${shown}`;
}

export const fullyDepreciatedMark = 'Fully depreciated';

// ---- Register reconciliation ------------------------------------------------------

export const checkAmounts = 'Check amounts';

export interface RegisterReconciliation {
  register: string;
  lead: string;
  items: string;
  left: string;
}

const storedCents = (text: string): bigint | null => (isStoredAmount(text) ? amountCents(text) : null);
const shownOrCheck = (cents: bigint | null): string => (cents === null ? checkAmounts : displayCents(cents));

/** Left to explain = register − lead − reconciling items; each figure that rests on an invalid amount reads "Check amounts". */
export function registerReconciliation(ppe: Pick<PpePaperWork, 'ldgCarryingAmount' | 'reconcilingItems'>, leadCarryingAmount: string): RegisterReconciliation {
  const register = storedCents(ppe.ldgCarryingAmount);
  const lead = storedCents(leadCarryingAmount);
  let items: bigint | null = 0n;
  for (const item of ppe.reconcilingItems) {
    const cents = storedCents(item.amount);
    items = items === null || cents === null ? null : items + cents;
  }
  const left = register === null || lead === null || items === null ? null : register - lead - items;
  return { register: shownOrCheck(register), lead: shownOrCheck(lead), items: shownOrCheck(items), left: shownOrCheck(left) };
}

/** A new reconciling item: "recon-<n>" from the number of items plus one, raised until free. */
export function newPpeReconcilingItem(items: readonly PpeAmountLine[]): PpeAmountLine {
  const taken = new Set(items.map((i) => i.id));
  let n = items.length + 1;
  while (taken.has(`recon-${n}`)) n += 1;
  return { id: `recon-${n}`, description: '', amount: '' };
}

export const noExcludedAccounts = 'No accumulated depreciation accounts were excluded.';

/** Whether the Recon stage shows only the register reconciliation: the saved lead figure is not a plain amount. */
export const leadNeedsConfirming = (leadCarryingAmount: string): boolean => !isStoredAmount(leadCarryingAmount);
export const confirmLeadText = 'Confirm the saved carrying amount on the lead before reviewing the population reconciliation.';

// ---- Depreciation -----------------------------------------------------------------

export function depreciationDifference(ppe: Pick<PpePaperWork, 'tbDepreciation' | 'recalculatedDepreciation'>): string {
  const tb = storedCents(ppe.tbDepreciation);
  const recalculated = storedCents(ppe.recalculatedDepreciation);
  if (tb === null || recalculated === null) return 'Difference unavailable. Correct the amounts above.';
  return `Difference ${displayCents(tb - recalculated)}.`;
}

export type DepreciationCheck = 'charge' | 'derecognition';

/** The depreciation line with the "Charge" or "Derecognition" box set or cleared. */
export function setDepreciationCheck(line: SampleTransaction, check: DepreciationCheck, on: boolean): SampleTransaction {
  const without = line.ticks.filter((t) => t !== check);
  return { ...line, ticks: on ? [...without, check] : without };
}

export function depreciationLede(ppe: Pick<PpePaperWork, 'depreciationLines'>): string {
  return ppe.depreciationLines.length > 0
    ? 'Accumulated depreciation was included in the sample. Credits are the depreciation charge. Debits are derecognitions. They stay on this page.'
    : 'Depreciation was not sampled from the ledger. Compare the charge on the trial balance with the charge you recalculated.';
}

// ---- Register page ----------------------------------------------------------------

export const registerModes = [
  { value: '', label: 'Complete the procedures on this page' },
  { value: 'separate', label: 'I will test the register on another working paper' },
] as const;

export const pointerText = testedElsewhereText;
export const pointButtonLabel = (reference: string): string => `Point every procedure at WP ${reference.trim()}`;

/** Every applicable register procedure pointed at the other working paper, except one whose own response says otherwise. */
export function pointEveryProcedure(procedures: readonly PaperProcedure[], reference: string): PaperProcedure[] {
  if (isBlank(reference)) return [...procedures];
  const pointer = pointerText(reference);
  return procedures.map((p) => {
    if (p.destination !== 'register' || !p.applicable) return p;
    if (p.response !== '' && p.response !== pointer) return p;
    return markTestedElsewhere(p, reference);
  });
}

/** The register procedures after the reference changed: a response that was the old pointer text becomes the new one. */
export function changeSeparateReference(procedures: readonly PaperProcedure[], before: string, after: string): PaperProcedure[] {
  if (isBlank(before)) return [...procedures];
  const oldText = pointerText(before);
  const newText = isBlank(after) ? '' : pointerText(after);
  return procedures.map((p) => (p.destination === 'register' && p.response === oldText ? { ...p, response: newText } : p));
}

export function registerProgress(procedures: readonly PaperProcedure[]): string {
  const counted = procedures.filter((p) => p.destination === 'register' && (p.applicable || !isBlank(p.naReason)));
  if (counted.length === 0) return 'No procedures on this page';
  const concluded = counted.filter(
    (p) => (!p.applicable && !isBlank(p.naReason)) || (p.applicable && (p.answerMode === 'checkbox' ? p.ticked : !isBlank(p.response))),
  ).length;
  return `${concluded} of ${counted.length} procedures concluded`;
}

export type AssetListName = 'writtenOff' | 'existenceSample' | 'completenessSample';

export interface AssetListInfo {
  member: AssetListName;
  title: string;
  checks: readonly { value: string; label: string }[];
}

export const assetLists: Readonly<Record<AssetListName, AssetListInfo>> = {
  writtenOff: { member: 'writtenOff', title: 'Fully depreciated assets', checks: [{ value: 'inUse', label: 'Still in use' }] },
  existenceSample: {
    member: 'existenceSample',
    title: 'Existence — register to floor',
    checks: [
      { value: 'floor', label: 'Seen on the floor' },
      { value: 'owner', label: 'Entity is the owner' },
      { value: 'condition', label: 'Condition noted' },
    ],
  },
  completenessSample: {
    member: 'completenessSample',
    title: 'Completeness — floor to register',
    checks: [
      { value: 'on-register', label: 'On the register' },
      { value: 'condition', label: 'Condition noted' },
    ],
  },
};

export const assetColumns = ['Asset Name', 'Asset Code', 'Purchase date', 'Cost price', 'Carrying amount'] as const;

export interface RegisterBlockInfo {
  title: string;
  procedures: readonly string[];
  list?: AssetListName;
}

export const registerBlockTable: readonly RegisterBlockInfo[] = [
  { title: 'The register', procedures: ['ldg-obtain', 'ldg-cast', 'ldg-compare', 'ldg-held-for-use', 'ldg-cost-model', 'ldg-held-for-sale', 'capital-wip'] },
  { title: 'Fully depreciated assets', procedures: ['fully-depreciated'], list: 'writtenOff' },
  { title: 'Existence — register to floor', procedures: ['existence-sample', 'ownership-evidence', 'impairment-indicators'], list: 'existenceSample' },
  { title: 'Completeness — floor to register', procedures: ['completeness-floor'], list: 'completenessSample' },
  { title: 'Encumbrances and impairment', procedures: ['encumbrances', 'impairment-assessment', 'impairment-test'] },
  { title: 'Estimates', procedures: ['estimates', 'estimates-sme', 'restoration-obligations', 'estimate-representation'] },
];

export interface RegisterBlock {
  title: string;
  procedures: PaperProcedure[];
  list?: AssetListName;
}

/**
 * The register page's blocks: each with the paper's register procedures of
 * the table, shown when it has a procedure or a list to show (no lists in
 * separate mode); the rest under "Other procedures on this page".
 */
export function registerBlocks(paper: Pick<Paper, 'procedures' | 'ppe'>): { blocks: RegisterBlock[]; other: PaperProcedure[] } {
  const register = paper.procedures.filter((p) => p.destination === 'register');
  const separate = paper.ppe?.registerMode === 'separate';
  const placed = new Set(registerBlockTable.flatMap((b) => b.procedures));
  const blocks: RegisterBlock[] = [];
  for (const info of registerBlockTable) {
    const procedures = info.procedures.flatMap((id) => register.filter((p) => p.id === id));
    const list = info.list !== undefined && !separate ? info.list : undefined;
    if (procedures.length === 0 && list === undefined) continue;
    blocks.push({ title: info.title, procedures, ...(list !== undefined ? { list } : {}) });
  }
  return { blocks, other: register.filter((p) => !placed.has(p.id)) };
}

// ---- Asset rows -------------------------------------------------------------------

export type AnyAsset = PpeRegisterAsset | PpeWrittenOffAsset;

export interface AssetRowValues {
  name: string;
  code: string;
  purchaseDate: string;
  cost: string;
  carryingAmount: string;
}

/** A new asset identity: "asset-" and 32 lower-case hexadecimal digits from four random 32-bit numbers. */
export function newAssetId(random: (words: Uint32Array) => Uint32Array = (w) => crypto.getRandomValues(w)): string {
  const words = random(new Uint32Array(4));
  return `asset-${[...words].map((w) => w.toString(16).padStart(8, '0')).join('')}`;
}

/** A non-negative amount as an asset list stores it: no grouping, no leading zeros before a digit. */
function assetAmount(typed: string, field: string, prefix: string, allowBlank: boolean): { value: string } | { problem: string } {
  const trimmed = typed.trim().replace(/\u00a0/g, ' ');
  if (allowBlank && trimmed.replace(/^[Rr] */, '').trim() === '') return { value: '' };
  const reading = readNonNegativeEntry(trimmed);
  if (reading.problem !== undefined) return { problem: `${prefix}${field}: ${reading.problem}` };
  return { value: reading.value.replace(/^0+(?=\d)/, '') };
}

export type RowReading = { asset: AssetRowValues } | { problem: string } | { skip: true };

/**
 * One row of the asset list (as typed on the form or read from a sheet, each
 * cell as text): a blank row is skipped; the name is required; cost and
 * carrying amount are non-negative amounts (a blank carrying amount stays
 * unknown). `label` is "Row <n>" on a sheet and empty on the form.
 */
export function readAssetRow(cells: readonly string[], label: string, withCarryingAmount: boolean): RowReading {
  if (cells.every((c) => c.trim() === '')) return { skip: true };
  const [name = '', code = '', purchaseDate = '', cost = '', carrying = ''] = cells;
  if (name.trim() === '') return { problem: label === '' ? 'Enter an Asset Name.' : `${label}: enter an Asset Name.` };
  const prefix = label === '' ? '' : `${label}, `;
  const costValue = assetAmount(cost, 'Cost price', prefix, false);
  if ('problem' in costValue) return costValue;
  const carryingValue = withCarryingAmount ? assetAmount(carrying, 'Carrying amount', prefix, true) : { value: '' };
  if ('problem' in carryingValue) return carryingValue;
  return {
    asset: { name: name.trim(), code: code.trim(), purchaseDate: purchaseDate.trim(), cost: costValue.value, carryingAmount: carryingValue.value },
  };
}

function makeAsset(list: AssetListName, values: AssetRowValues, id: string): AnyAsset {
  if (list === 'writtenOff') {
    return { purchaseDate: values.purchaseDate, carryingAmount: values.carryingAmount, id, name: values.name, code: values.code, cost: values.cost, inUse: false, comment: '' };
  }
  return { carryingAmount: values.carryingAmount, id, name: values.name, code: values.code, purchaseDate: values.purchaseDate, cost: values.cost, ticks: [], comment: '' };
}

export interface AssetForm {
  name: string;
  code: string;
  /** The date field's value ("YYYY-MM-DD" or empty); null when the typed date is not a date. */
  purchaseDate: string | null;
  cost: string;
  carryingAmount: string;
}

export const fullyDepreciatedNeedsZero = 'A fully depreciated asset needs zero Carrying amount, or leave it blank if unknown.';
export const badPurchaseDate = 'Please correct the purchase date, or leave it blank if unknown.';
export const needsAssetCode = 'Enter an Asset Code. Each asset needs its own code.';

/** The list with the asset of the form added, or the sentence saying why it cannot be. */
export function addAsset(assets: readonly AnyAsset[], list: AssetListName, form: AssetForm, id = newAssetId()): { assets: AnyAsset[] } | { problem: string } {
  if (form.purchaseDate === null) return { problem: badPurchaseDate };
  const read = readAssetRow([form.name, form.code, form.purchaseDate, form.cost, form.carryingAmount], '', true);
  if ('skip' in read) return { problem: 'Enter an Asset Name.' };
  if ('problem' in read) return read;
  const { asset } = read;
  // Every asset on a list carries a code of its own, as the import requires.
  if (asset.code === '') return { problem: needsAssetCode };
  if (assets.some((a) => a.code.trim() === asset.code)) return { problem: `Asset Code “${asset.code}” is already on this list.` };
  if (list === 'writtenOff' && asset.carryingAmount !== '' && !isExplicitZero(asset.carryingAmount)) return { problem: fullyDepreciatedNeedsZero };
  return { assets: [...assets, makeAsset(list, asset, id)] };
}

export const removeAssetQuestion = 'Remove this asset?';

export function removeAsset(assets: readonly AnyAsset[], id: string): AnyAsset[] {
  return assets.filter((a) => a.id !== id);
}

/** "All are still in use": every fully depreciated asset marked in use. */
export function allStillInUse(assets: readonly PpeWrittenOffAsset[]): PpeWrittenOffAsset[] {
  return assets.map((a) => ({ ...a, inUse: true }));
}

// ---- Asset list import ------------------------------------------------------------

export const importTexts = {
  noSheet: 'The workbook has no sheet.',
  headings:
    'This sheet must start with Asset Name, Asset Code, Purchase date and Cost price, in that order. An optional fifth column is Carrying amount.',
  noZeros: 'No assets have an explicit zero Carrying amount. Blank amounts are unknown; the list is unchanged.',
  noAssets: 'The sheet has no assets. The list is unchanged.',
  cancelled: 'Import cancelled. Your list is unchanged.',
  failed: 'The list could not be read or written. Your work is unchanged.',
  cancelButton: 'Cancel import',
  cancelLeaves: 'Cancel leaves your existing work intact.',
} as const;

export const formulaCellText = (address: string): string => `Cell ${address}: paste the displayed value instead of a formula or error.`;

/** A refusal of the import: the sentence the page shows; the list stays as it was. */
export class AssetImportRefusal extends Error {}

/** Codes present and unique after trimming, or the sentence naming the first fault. */
export function checkAssetCodes(assets: readonly { code: string }[], listName: string): string | null {
  const seen = new Set<string>();
  for (let i = 0; i < assets.length; i += 1) {
    const code = assets[i]!.code.trim();
    if (code === '') return `${listName}: asset ${i + 1} has no Asset Code. Enter a unique code before importing or replacing.`;
    if (seen.has(code)) return `${listName}: duplicate Asset Code “${code}”. Each asset needs its own code; the list is unchanged.`;
    seen.add(code);
  }
  return null;
}

export interface ImportedList {
  assets: AssetRowValues[];
  /** Fully depreciated list, five-column sheet: rows without an explicit zero carrying amount. */
  leftOut: number;
  columns: 4 | 5;
}

/**
 * The assets of a sheet read as text rows (the headings first), for the
 * list named; throws AssetImportRefusal with the sentence to show.
 */
export function importAssetRows(rows: readonly (readonly string[])[], list: AssetListName, existing: readonly AnyAsset[]): ImportedList {
  const headings = [...(rows[0] ?? [])].map((c) => c.trim());
  while (headings.length > 0 && headings[headings.length - 1] === '') headings.pop();
  const wanted = assetColumns.map((c) => c.toLowerCase());
  const matches = (n: number) => headings.length === n && headings.every((h, i) => h.toLowerCase() === wanted[i]);
  if (!matches(4) && !matches(5)) throw new AssetImportRefusal(importTexts.headings);
  const columns = headings.length as 4 | 5;
  const read: AssetRowValues[] = [];
  for (let r = 1; r < rows.length; r += 1) {
    const cells = rows[r]!;
    const label = `Row ${r + 1}`;
    if (cells.slice(columns).some((c) => c.trim() !== '')) {
      throw new AssetImportRefusal(`${label}: values appear beyond the template columns. Check the headings; the list is unchanged.`);
    }
    const row = readAssetRow(cells.slice(0, columns), label, columns === 5);
    if ('skip' in row) continue;
    if ('problem' in row) throw new AssetImportRefusal(row.problem);
    read.push(row.asset);
  }
  let assets = read;
  let leftOut = 0;
  if (list === 'writtenOff' && columns === 5) {
    assets = read.filter((a) => isExplicitZero(a.carryingAmount));
    leftOut = read.length - assets.length;
  }
  if (assets.length === 0) throw new AssetImportRefusal(list === 'writtenOff' && columns === 5 ? importTexts.noZeros : importTexts.noAssets);
  const codeProblem =
    existing.length === 0
      ? checkAssetCodes(assets, 'The imported list')
      : (checkAssetCodes(existing, 'The existing list') ?? checkAssetCodes(assets, 'The new list'));
  if (codeProblem !== null) throw new AssetImportRefusal(codeProblem);
  return { assets, leftOut, columns };
}

const hasWork = (a: AnyAsset): boolean => !isBlank(a.comment) || ('inUse' in a ? a.inUse : a.ticks.length > 0);

/** The sentences the user confirms before the list changes. */
export function importConfirmation(imported: ImportedList, existing: readonly AnyAsset[]): string[] {
  const newCodes = new Set(imported.assets.map((a) => a.code.trim()));
  const out: string[] = [];
  out.push(`${imported.assets.length} assets will ${existing.length === 0 ? 'be imported' : `replace the ${existing.length} assets on this list`}.`);
  if (existing.length > 0) {
    const matching = existing.filter((a) => newCodes.has(a.code.trim())).length;
    const leaving = existing.filter((a) => !newCodes.has(a.code.trim()));
    out.push(`${matching} matching codes will keep their checks and comments. Codes match exactly, including case and punctuation.`);
    out.push(
      `${leaving.length} existing assets will leave this list. ${leaving.filter(hasWork).length} of them have checks or comments. Export this list first if you need a copy.`,
    );
  }
  if (imported.leftOut > 0) {
    out.push(`${imported.leftOut} imported assets have blank or non-zero carrying amounts and will be left out. Blank amounts are unknown.`);
  }
  out.push(importTexts.cancelLeaves);
  return out;
}

/** The list after the confirmed import: the imported assets in sheet order; a matching code keeps its identity, checks and comment. */
export function replaceAssets(
  list: AssetListName,
  existing: readonly AnyAsset[],
  imported: ImportedList,
  id: () => string = () => newAssetId(),
): { assets: AnyAsset[]; status: string } {
  const byCode = new Map(existing.map((a) => [a.code.trim(), a]));
  const assets = imported.assets.map((values) => {
    const earlier = byCode.get(values.code.trim());
    const asset = makeAsset(list, values, earlier?.id ?? id());
    if (!earlier) return asset;
    asset.comment = earlier.comment;
    if ('inUse' in asset && 'inUse' in earlier) asset.inUse = earlier.inUse;
    if ('ticks' in asset && 'ticks' in earlier) asset.ticks = [...earlier.ticks];
    return asset;
  });
  const omitted = imported.leftOut > 0 ? `; ${imported.leftOut} without explicit zero carrying amounts left out` : '';
  return { assets, status: `${assets.length} assets imported${omitted}. Matching codes kept their checks and comments.` };
}

/**
 * The order of imports: a read that finishes after a later one started, or
 * after it was cancelled, is discarded.
 */
export function createImportTurns(): { start(): number; cancel(): void; isCurrent(turn: number): boolean } {
  let current = 0;
  return {
    start: () => (current += 1),
    cancel: () => {
      current += 1;
    },
    isCurrent: (turn) => turn === current,
  };
}

// ---- Saving and exporting -----------------------------------------------------------

/** The labels of the stored PPE amounts that are not valid (empty is valid). */
export function invalidPpeAmounts(paper: Pick<Paper, 'ppe' | 'recon'>): string[] {
  const ppe = paper.ppe;
  if (!ppe) return [];
  const out: string[] = [];
  if (!isStoredAmount(paper.recon.leadSheetTotal)) out.push('Carrying amount on the lead');
  if (!isStoredAmount(ppe.ldgCarryingAmount)) out.push('Carrying amount on the register');
  if (!isStoredAmount(ppe.tbDepreciation)) out.push('Depreciation per the trial balance');
  if (!isStoredAmount(ppe.recalculatedDepreciation)) out.push('Depreciation recalculated');
  ppe.reconcilingItems.forEach((item, i) => {
    if (!isStoredAmount(item.amount)) out.push(`Reconciling item ${i + 1}`);
  });
  return out;
}

export function ppeExportRefusal(paper: Pick<Paper, 'ppe' | 'recon'>): string | null {
  const invalid = invalidPpeAmounts(paper);
  return invalid.length === 0 ? null : `Correct the saved PPE amounts before exporting: ${invalid.join(', ')}. No rows have been omitted.`;
}

/**
 * Why the page does not send the paper to be saved: a saved sample
 * difference, or on a PPE paper a stored PPE amount, that is not a plain
 * amount. Null when the paper may be saved.
 */
export function paperSaveRefusal(paper: Paper): string | null {
  return invalidDifferences(paper).length > 0 || invalidPpeAmounts(paper).length > 0 ? saveRefusalText : null;
}

/** The lead carrying amount in normal form for the workbook ("1234.5" as "1234.50"); as it stands when it does not read. */
export function leadInNormalForm(text: string): string {
  const entry = readSignedEntry(text);
  return entry.kind === 'amount' ? entry.text : text;
}

// ---- Placing a sample by its PPE plan ---------------------------------------------

export interface PpeSampleAccount {
  accountCode: string;
  accountName: string;
  netMovement: string;
  role: string;
}

export interface PpeSamplePlan {
  treatment: string;
  accounts: PpeSampleAccount[];
}

/** The PPE block after an adopted sample's plan: treatment, excluded accounts, depreciation lines moved out of the samples. */
export function placeByPpePlan(paper: Paper, plan: PpeSamplePlan): Paper {
  const ppe = paper.ppe ?? freshPpeWork();
  const depreciation = plan.accounts.filter((a) => a.role === 'accumulated-depreciation');
  const excludedAccounts: PpeExcludedAccount[] =
    plan.treatment === 'exclude-accumulated-depreciation'
      ? depreciation.map((a) => ({ accountCode: a.accountCode, accountName: a.accountName, netMovement: a.netMovement }))
      : [];
  if (plan.treatment !== 'include-accumulated-depreciation') {
    return { ...paper, ppe: { ...ppe, populationTreatment: plan.treatment, excludedAccounts, depreciationLines: [] } };
  }
  const keys = new Set(depreciation.map((a) => accountKey(a.accountCode)));
  const moves = (l: SampleTransaction) => keys.has(accountKey(l.account));
  return {
    ...paper,
    debits: paper.debits.filter((l) => !moves(l)),
    credits: paper.credits.filter((l) => !moves(l)),
    ppe: {
      ...ppe,
      populationTreatment: plan.treatment,
      excludedAccounts,
      depreciationLines: [...paper.debits.filter(moves), ...paper.credits.filter(moves)],
    },
  };
}
