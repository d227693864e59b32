// The dispose wizard's rules: the disposal types, the proceeds they allow,
// the preview computed from the model, the checks on confirm and what is
// handed to the register store.

import {
  assetClassHasTaxAllowance,
  checkDisposalDate,
  formatAmount,
  presentDisposal,
  registerDepreciationPolicy,
  type Asset,
  type CaptureWindow,
  type DisposalDetails,
  type DisposalImpact,
  type DisposalPresentation,
  type DisposalType,
  type RegisterDocument,
} from '../model';
import { dayMonthYear } from '../depreciation/scheduleView';

export const disposalTypeLabels: Record<DisposalType, string> = {
  sold: 'Sold',
  scrapped: 'Scrapped',
  written_off: 'Written off',
  stolen: 'Stolen',
  other: 'Other',
};

const withoutProceeds: Partial<Record<DisposalType, string>> = {
  scrapped: 'A scrapped asset',
  written_off: 'A written-off asset',
  stolen: 'A stolen asset',
};

export const allowsProceeds = (type: DisposalType) => withoutProceeds[type] === undefined;

export function noProceedsNote(type: DisposalType): string | null {
  const who = withoutProceeds[type];
  return who === undefined
    ? null
    : `${who} cannot have proceeds, so this stays at R0.00. If it did realise an amount — scrap value or an insurance recovery — record it as Sold or Other instead.`;
}

export interface DisposeForm {
  disposalDate: string;
  disposalType: DisposalType;
  proceeds: string;
  reason: string;
  buyerReference: string;
  journalReference: string;
  claimS11o: boolean;
  confirmed: boolean;
}

export const initialDisposeForm = (): DisposeForm => ({
  disposalDate: '',
  disposalType: 'sold',
  proceeds: '0',
  reason: '',
  buyerReference: '',
  journalReference: '',
  claimS11o: false,
  confirmed: false,
});

/** Changing the type resets the proceeds to 0. */
export const chooseDisposalType = (form: DisposeForm, type: DisposalType): DisposeForm => ({ ...form, disposalType: type, proceeds: '0' });

/** The earliest disposal date and the hint naming it. */
export function disposalDateFloor(asset: Asset): { earliest: string; hint: string } {
  const [label, date] =
    typeof asset.availableForUseDate === 'string' && asset.availableForUseDate !== ''
      ? ['Available for Use Date', asset.availableForUseDate]
      : typeof asset.takeOnDate === 'string' && asset.takeOnDate !== '' && !(asset.purchaseDate && asset.purchaseDate > asset.takeOnDate)
        ? ['Take-on Date', asset.takeOnDate]
        : ['Purchase Date', asset.purchaseDate ?? ''];
  return { earliest: date, hint: `Must be on or after the ${label} (${dayMonthYear(date)}).` };
}

const proceedsOf = (text: string): number | null => {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
};

export interface DisposalPreview {
  presentation: DisposalPresentation;
  electionOffered: boolean;
}

/** The preview, while the date passes its check and the proceeds are a number at or above 0. */
export function disposalPreview(asset: Asset, form: DisposeForm, register: RegisterDocument, window: CaptureWindow): DisposalPreview | null {
  const proceeds = proceedsOf(form.proceeds);
  if (proceeds === null || proceeds < 0 || !checkDisposalDate(asset, form.disposalDate, window).ok) return null;
  const month = register.fyEndMonth ?? 2;
  const convention = register.registerSettings.depreciationConvention || 'Monthly';
  const policy = registerDepreciationPolicy(register.registerSettings);
  const show = (claimed: boolean) => presentDisposal({ ...asset, section11oClaimed: claimed }, form.disposalDate, proceeds, month, convention, policy);
  const electionOffered = show(true).tax.resultType === 'scrapping_allowance';
  return { presentation: electionOffered ? show(form.claimS11o) : presentDisposal(asset, form.disposalDate, proceeds, month, convention, policy), electionOffered };
}

/** One line of the tax result box: an optional bold lead and its text. */
export interface ResultLine {
  lead?: string;
  text: string;
}

/** The tax result box under the preview, from the model's figures. */
export function disposalResultLines(asset: Asset, presentation: DisposalPresentation): ResultLine[] {
  const { tax } = presentation;
  const lines: ResultLine[] = [];
  if (tax.resultType === 'tax_unconfirmed') {
    lines.push({ lead: 'Tax position unconfirmed.', text: 'Recoupment/scrapping cannot be calculated until the tax treatment is confirmed for this asset.' });
  }
  if (tax.resultType === 'recoupment' || tax.resultType === 'capital_gain_flag') {
    lines.push({
      lead: `S8(4)(a) Recoupment: ${formatAmount(tax.recoupment)}`,
      text: 'Proceeds exceed the tax base. The recoupment amount is included in taxable income for the year of disposal.',
    });
  }
  if (tax.resultType === 'capital_gain_flag') {
    lines.push({
      text: `Proceeds also exceed original cost — the excess of ${formatAmount(tax.potentialCapitalGain)} may give rise to a Capital Gain under the Eighth Schedule. Consult a tax adviser.`,
    });
  }
  if (tax.resultType === 'scrapping_allowance') {
    lines.push({
      lead: `S11(o) Scrapping Allowance: ${formatAmount(tax.scrappingAllowance)}`,
      text: 'Asset disposed below tax base. The scrapping allowance is deductible in the year of disposal (subject to SARS approval).',
    });
  }
  if (!assetClassHasTaxAllowance(asset.assetClass)) {
    lines.push({ text: `${asset.assetClass} assets have no SA tax deduction — no recoupment or scrapping allowance applies.` });
  } else if (typeof asset.taxTreatment !== 'string' || asset.taxTreatment === '') {
    lines.push({ text: 'No tax treatment has been assigned to this asset. Tax recoupment/scrapping cannot be determined.' });
  }
  return lines;
}

export type DisposeField = 'disposalDate' | 'proceeds' | 'confirmed';

/** One message per failing field, the confirmation last. */
export function validateDisposal(asset: Asset, form: DisposeForm, window: CaptureWindow): Partial<Record<DisposeField, string>> {
  const problems: Partial<Record<DisposeField, string>> = {};
  const date = checkDisposalDate(asset, form.disposalDate, window);
  if (!date.ok) problems.disposalDate = date.message;
  const proceeds = proceedsOf(form.proceeds);
  if (proceeds === null) problems.proceeds = 'Enter a valid proceeds amount (use 0 if scrapped).';
  else if (proceeds < 0) problems.proceeds = 'Disposal proceeds cannot be negative.';
  else if (proceeds !== 0 && !allowsProceeds(form.disposalType)) problems.proceeds = 'This disposal type cannot have proceeds. Use Sold or Other if the asset realised an amount.';
  if (Object.keys(problems).length === 0 && !form.confirmed) problems.confirmed = 'Please check the confirmation box before proceeding.';
  return problems;
}

export interface DisposalCall {
  proceeds: number;
  disposalDate: string;
  profitLoss: number;
  impact?: DisposalImpact;
  details: DisposalDetails;
}

const given = (text: string) => text.trim() !== '';

/** What the store's disposeAsset is called with. */
export function disposalCall(form: DisposeForm, preview: DisposalPreview | null): DisposalCall {
  const details: DisposalDetails = { disposalType: form.disposalType };
  if (given(form.reason)) details.disposalReason = form.reason.trim();
  if (given(form.buyerReference)) details.disposalBuyerReference = form.buyerReference.trim();
  if (given(form.journalReference)) details.disposalJournalReference = form.journalReference.trim();
  if (preview?.electionOffered) details.section11oClaimed = form.claimS11o;
  const call: DisposalCall = { proceeds: Number(form.proceeds), disposalDate: form.disposalDate, profitLoss: preview?.presentation.book.profitLoss ?? 0, details };
  if (preview) {
    const { book, tax } = preview.presentation;
    call.impact = {
      accumDep: book.totalAccumulatedDepreciation,
      nbv: book.carryingAmount,
      taxBase: tax.taxValueBeforeDisposal,
      taxResultType: tax.resultType,
      recoupment: tax.recoupment,
      scrappingAllowance: tax.scrappingAllowance,
      capitalGainAmount: tax.potentialCapitalGain,
    };
  }
  return call;
}
