// The deferred tax schedule compiled: every schedule row measured at the
// applied rate (opening balances at the prior-year rate where one applies),
// the rate-change remeasurement, the generated assessed-loss and donations
// rows, the totals, and the checks against the current tax computation's
// temporary-difference lines (link review, pair side, OCI).

import { isPresent, readAmount } from '../document/amounts';
import type { TaxWorkbookDocument } from '../document/document';
import { classifyLinkKey, linkGroupOf, type Classifiable } from '../computation/catalogue';
import { compileCurrentTax, resolvePriorYearRate, type CompiledCurrentTax } from '../computation/compile';
import { roundCents } from '../document/rounding';
import { isMeasuredRow, measureScheduleRow, nilBalance, randText, type DeferredSide, type MeasuredScheduleRow } from './deferredMeasure';

export interface CompiledDeferredRow extends MeasuredScheduleRow {
  balanceMovement: number;
  movement: number;
  isGenerated: boolean;
  pairSideWarning?: string;
}

export interface LinkReviewEntry {
  dtRowId: string;
  dtDescription: string;
  label: string;
  linkedTempDescription: string;
  expectedMovement: number;
  actualMovement: number;
  expectedSignedMovement: number;
  actualSignedMovement: number;
  note: string;
  status: 'matched' | 'review' | 'unlinked';
  groupedTempDescriptions: string[];
}

export interface CompiledDeferredTax {
  items: CompiledDeferredRow[];
  totals: {
    openingDeferredTax: number;
    closingDeferredTax: number;
    plMovement: number;
    ociMovement: number;
    totalAsset: number;
    totalLiability: number;
    netBalance: number;
  };
  globalRate: number;
  priorGlobalRate?: number;
  rateChangeEffect: number;
  linkReview: LinkReviewEntry[];
  ociWarnings: string[];
}

/** The message of a measured row that has no item kind yet. */
export const needsItemKindMessage = (description: string) =>
  `${description || 'Deferred tax row'}: needs item kind (asset or liability) before measurement can compute.`;

/** The message of a measured row whose closing carrying amount or tax base is blank. */
export const incompleteInputsMessage = (description: string) =>
  `${description || 'Deferred tax row'}: incomplete measured inputs — enter closing carrying amount and tax base (blank is not treated as zero).`;

const signed = (balance: number, side: DeferredSide | undefined) => (side === 'asset' ? balance : side === 'liability' ? -balance : 0);

function compiledRow(r: MeasuredScheduleRow, isGenerated: boolean): CompiledDeferredRow {
  const openingSide = r.openingPosition ?? r.position;
  const movement = signed(r.openingBalance, openingSide) - signed(r.closingBalance, r.position);
  return { ...r, balanceMovement: r.closingBalance - r.openingBalance, movement, isGenerated };
}

/** The identifier of the generated row of the recognised assessed-loss asset. */
export const assessedLossRowId = 'generated-assessed-loss-dta';

function generatedRow(id: string, description: string, opening: number, closing: number): CompiledDeferredRow {
  return compiledRow(
    { id, description, openingBalance: opening, closingBalance: closing, position: 'asset', needsClassification: false, incompleteInputs: false, explanation: '' },
    true,
  );
}

type LinkLine = { id: string; description: string; amount: number } & Classifiable;

const lowerText = (line: LinkLine) => `${line.description} ${typeof line.optionLabel === 'string' ? line.optionLabel : ''}`.toLowerCase();

function signedRandText(value: number): string {
  return value < 0 ? `-${randText(value)}` : randText(value);
}

/** Why a linked row's movement differs from what its lines imply, or empty text when within R1. */
export function linkDifferenceNote(row: CompiledDeferredRow, expectedSigned: number, linkKey: string): string {
  const actual = row.movement;
  if (Math.abs(actual - expectedSigned) <= 1) return '';
  if (Math.abs(Math.abs(actual) - Math.abs(expectedSigned)) <= 1) {
    const advice = expectedSigned > 0 ? 'a net deduction belongs in a deferred tax liability' : 'a net add-back belongs in a deferred tax asset';
    return `Right size, wrong side: the movement is ${randText(actual)} either way, but this row runs the wrong way — ${advice}. Check the DTA/DTL setting on this row.`;
  }
  const m = row.measurement;
  if (!m || m.classificationStatus !== 'measured') {
    return `The typed movement is ${signedRandText(actual)} where these lines imply ${signedRandText(expectedSigned)}. This row carries an entered balance rather than a carrying amount and tax base, so there is nothing for the check to reconcile it against — enter the balances, or confirm the figure by hand.`;
  }
  const dca = m.closingCarryingAmount - m.openingCarryingAmount;
  const dtb = m.closingTaxBase - m.openingTaxBase;
  const dtd = m.closingTemporaryDifference - m.openingTemporaryDifference;
  const tail =
    linkKey === 'capital_development'
      ? ' The First Schedule paragraph 12 deduction is only partly measured here: this row carries the qualifying balance still available, while the portion deducted this year sits against the asset the expenditure was capitalised into. Read this row together with that one.'
      : ' The difference is balance movement that carries no temporary-difference line of its own — typically additions, disposals, or expenditure capitalised in the accounts and deducted under another section. Check it against the asset movement before treating it as an error.';
  return `Carrying amount moved ${signedRandText(dca)} and tax base ${signedRandText(dtb)}, so the temporary difference moved ${signedRandText(dtd)} and the deferred tax ${signedRandText(actual)}. These lines imply ${signedRandText(expectedSigned)}.${tail}`;
}

const ociTable: readonly { test: (text: string) => boolean; matter: string }[] = [
  { test: (t) => /\boci\b/.test(t), matter: 'other comprehensive income' },
  { test: (t) => t.includes('other comprehensive'), matter: 'other comprehensive income' },
  { test: (t) => /\bfvoci\b/.test(t), matter: 'fair value through OCI' },
  { test: (t) => t.includes('revaluation'), matter: 'a revaluation surplus (IAS 16 / IAS 38)' },
  { test: (t) => t.includes('actuarial') || t.includes('defined benefit remeasure'), matter: 'defined-benefit remeasurements (IAS 19)' },
  {
    test: (t) => t.includes('cash flow hedge') || t.includes('hedge reserve') || t.includes('hedging reserve'),
    matter: 'a cash flow hedge reserve (IFRS 9)',
  },
];

const ociMatter = (text: string) => ociTable.find((e) => e.test(text))?.matter;

const ociWarning = (description: string, matter: string) =>
  `Deferred tax item "${description}" appears to relate to ${matter}, which belongs in other comprehensive income. This version of the Tax Return Builder recognises all deferred tax movements in profit or loss and does not route any portion through OCI. Compute and record the OCI portion of this item outside Ledvik, and review the tax expense, journals and disclosure before sign-off.`;

const textOf = (v: unknown) => (typeof v === 'string' ? v : '');

export function compileDeferredTax(document: TaxWorkbookDocument, currentTax?: CompiledCurrentTax): CompiledDeferredTax {
  const ct = currentTax ?? compileCurrentTax(document);
  const t = ct.rate;
  const prior = resolvePriorYearRate(document.priorYearTaxRate, t).rate;
  const u = prior === null ? undefined : prior;
  const schedule = document.deferredTax?.schedule ?? [];
  const cdOpening = Math.max(0, ct.capitalDevelopment.openingBalance);

  const items: CompiledDeferredRow[] = schedule.map((stored) => {
    let row = stored;
    if (
      classifyLinkKey(stored) === 'capital_development' &&
      !isPresent(stored.openingCarryingAmount) &&
      !isPresent(stored.openingTaxBase) &&
      cdOpening > 0 &&
      isMeasuredRow(stored)
    ) {
      row = { ...stored, openingCarryingAmount: 0, openingTaxBase: cdOpening };
    }
    return compiledRow(measureScheduleRow(row, t, u), false);
  });

  let rateChangeEffect = 0;
  if (u !== undefined && u > 0) {
    let sum = 0;
    items.forEach((row, i) => {
      if (isPresent(schedule[i]!.taxRate)) return;
      const side = row.openingPosition ?? row.position;
      const l = signed(row.openingBalance, side);
      if (l === 0) return;
      if (row.measurement?.classificationStatus === 'measured') {
        const d = signed(roundCents((Math.abs(row.measurement.openingTemporaryDifference) * t) / 100), side);
        sum += l - d;
      } else {
        sum += l * (1 - t / u);
      }
    });
    rateChangeEffect = roundCents(sum);
  }

  const loss = ct.assessedLossDeferredTax;
  if (!loss.undetermined && (Math.max(0, loss.recognisedDta) > 0 || Math.max(0, loss.openingRecognisedDta) > 0)) {
    items.push(generatedRow(assessedLossRowId, 'Assessed loss — deferred tax asset', Math.max(0, loss.openingRecognisedDta), Math.max(0, loss.recognisedDta)));
  }
  const don = ct.donations;
  if (!don.undetermined && (Math.max(0, don.recognisedDta) > 0 || Math.max(0, don.openingRecognisedDta) > 0)) {
    items.push(
      generatedRow('generated-donations-carried-forward-dta', 'Donations carried forward — deferred tax asset', Math.max(0, don.openingRecognisedDta), Math.max(0, don.recognisedDta)),
    );
  }

  let openingDeferredTax = 0;
  let closingDeferredTax = 0;
  let plMovement = 0;
  let totalAsset = 0;
  let totalLiability = 0;
  for (const row of items) {
    openingDeferredTax += signed(row.openingBalance, row.openingPosition ?? row.position);
    closingDeferredTax += signed(row.closingBalance, row.position);
    plMovement += row.movement;
    if (row.position === 'asset') totalAsset += row.closingBalance;
    if (row.position === 'liability') totalLiability += row.closingBalance;
  }

  const lines: LinkLine[] = [
    ...(document.currentTax.temporaryDifferences ?? []).map((r) => ({ ...r, id: textOf(r.id), description: textOf(r.description), amount: readAmount(r.amount) })),
    ...ct.capitalDevelopment.farmingLimit.generatedLines.map((l, i) => ({ ...l, id: `farming-line-${i}` })),
    ...ct.cgt.generatedLines.map((l, i) => ({ ...l, id: `cgt-line-${i}` })),
  ];

  const linkReview: LinkReviewEntry[] = [];
  for (const row of items) {
    const key = row.deferredLinkKey;
    if (!key) continue;
    const group = linkGroupOf(key, lines);
    if (row.openingBalance > nilBalance && row.closingBalance <= nilBalance) {
      const carrying = group.members.filter((l) => Math.abs(l.amount) > nilBalance);
      const texts = carrying.map(lowerText);
      if (texts.some((x) => x.includes('previous year')) && !texts.some((x) => x.includes('current year'))) {
        row.pairSideWarning = `${row.description || 'Deferred tax row'}: only the previous-year side of this movement pair carries an amount, so the row opens with a balance and closes at nil. If the allowance was raised this year rather than reversed, it belongs on the current-year side — the tax charge is the same either way, but the closing balance is not.`;
      }
    }
    const entry = { dtRowId: row.id, dtDescription: row.description, label: row.description, actualMovement: row.balanceMovement, actualSignedMovement: row.movement };
    if (!group.anchor) {
      linkReview.push({ ...entry, linkedTempDescription: '', expectedMovement: 0, expectedSignedMovement: 0, note: '', status: 'unlinked', groupedTempDescriptions: [] });
      continue;
    }
    const d = group.members.reduce((s, l) => s + l.amount, 0);
    const expectedSigned = (-d * t) / 100;
    linkReview.push({
      ...entry,
      linkedTempDescription: group.key !== '' && group.key === key ? group.label : group.anchor.description,
      expectedMovement: Math.abs(expectedSigned),
      expectedSignedMovement: expectedSigned,
      note: linkDifferenceNote(row, expectedSigned, key),
      status: Math.abs(row.movement - expectedSigned) <= 1 ? 'matched' : 'review',
      groupedTempDescriptions: group.members.map((l) => l.description),
    });
  }

  const ociWarnings: string[] = [];
  for (const row of schedule) {
    const description = textOf(row.description);
    const matter = ociMatter(description.toLowerCase());
    if (matter) ociWarnings.push(ociWarning(description, matter));
  }
  for (const item of document.deferredTax?.items ?? []) {
    const figures = [item.carryingAmount, item.taxBase, item.priorCarryingAmount, item.priorTaxBase, item.openingDeferredTax];
    if (!figures.some((f) => readAmount(f) !== 0)) continue;
    const description = textOf(item.description);
    const matter =
      textOf(item.source).toUpperCase() === 'OCI'
        ? 'other comprehensive income (item marked as OCI)'
        : ociMatter(`${description} ${textOf(item.group)}`.toLowerCase());
    if (matter) ociWarnings.push(ociWarning(description, matter));
  }

  return {
    items,
    totals: { openingDeferredTax, closingDeferredTax, plMovement, ociMovement: 0, totalAsset, totalLiability, netBalance: totalAsset - totalLiability },
    globalRate: t,
    ...(u !== undefined ? { priorGlobalRate: u } : {}),
    rateChangeEffect,
    linkReview,
    ociWarnings,
  };
}
