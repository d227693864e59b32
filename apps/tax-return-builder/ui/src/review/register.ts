// The review register: every warning of a compiled workbook as a review item
// with a stable identifier, a severity, guidance and a fingerprint of the
// message and the figures behind it; matched against the acceptances the
// document stores to tell open, accepted and blocking items apart.

import { incompleteInputsMessage, needsItemKindMessage } from '../deferred/deferredTax';
import { priorYearRowDiffers, priorYearRowMessage } from '../deferred/priorYearReview';
import type { ReviewAcceptance, TaxWorkbookDocument } from '../document/document';
import type { CompiledOutput } from './compiledOutput';

export type ReviewSource =
  | 'current-tax'
  | 'cgt'
  | 'farming'
  | 'assessed-loss'
  | 'donations'
  | 'doubtful-debts'
  | 's6quat'
  | 'deferred-tax'
  | 'prior-year'
  | 'reconciliation';

export type ReviewSeverity = 'blocking' | 'advisory';
export type ReviewTab = 'current' | 'deferred' | 'reconciliation';

export interface ReviewItem {
  id: string;
  source: ReviewSource;
  sourceLabel: string;
  tab: ReviewTab;
  helper?: 'assessed-loss' | 'cgt' | 'farming';
  message: string;
  description?: string;
  howToFix: string;
  severity: ReviewSeverity;
  fingerprint: string;
}

export interface AcceptedReviewItem extends ReviewItem {
  acceptance: ReviewAcceptance;
}

export interface ReviewRegister {
  items: ReviewItem[];
  open: ReviewItem[];
  accepted: AcceptedReviewItem[];
  blocking: ReviewItem[];
}

export const reviewSourceLabels: Record<ReviewSource, string> = {
  'current-tax': 'Current tax',
  cgt: 'Capital gains',
  farming: 'Farming',
  'assessed-loss': 'Assessed loss',
  donations: 'Donations',
  'doubtful-debts': 'Doubtful debts',
  s6quat: 'Section 6quat',
  'deferred-tax': 'Deferred tax',
  'prior-year': 'Prior-year deferred tax review',
  reconciliation: 'Tax reconciliation',
};

const tabOf = (source: ReviewSource): ReviewTab =>
  source === 'deferred-tax' || source === 'prior-year' ? 'deferred' : source === 'reconciliation' ? 'reconciliation' : 'current';

const helperOf = (source: ReviewSource): ReviewItem['helper'] =>
  source === 'assessed-loss' || source === 'cgt' || source === 'farming' ? source : undefined;

interface Guidance {
  matches: (message: string) => boolean;
  severity: ReviewSeverity;
  howToFix: string;
}

const containsAny = (...parts: string[]) => (message: string) => parts.some((p) => message.includes(p.toLowerCase()));

/** Severity and guidance by the message's words (lower-cased), first match wins. */
const guidance: Guidance[] = [
  {
    matches: containsAny('incomplete measured inputs'),
    severity: 'blocking',
    howToFix:
      'Open the deferred tax row and enter both the closing carrying amount and the closing tax base. A blank is not read as zero, so the row cannot be measured until both are there.',
  },
  {
    matches: containsAny('needs item kind', 'item kind (asset or liability)'),
    severity: 'blocking',
    howToFix: 'Open the deferred tax row and choose whether the item is an asset or a liability. The measurement cannot pick a side for you.',
  },
  {
    matches: (m) => /temporary differences.*deferred/s.test(m) || /deferred.*does not agree/s.test(m) || m.includes('consistency'),
    severity: 'blocking',
    howToFix:
      'The temporary differences in the current tax computation and the movement on the deferred tax schedule do not agree. Find the line that exists on one side and not the other — most often a worksheet generated a current tax line without its deferred tax half.',
  },
  {
    matches: containsAny('confirm whether the prior-year AFS recognised', 'confirm whether a deferred tax asset is recognised'),
    severity: 'blocking',
    howToFix:
      'Answer the recognition question on the assessed loss worksheet. Deferred tax and the rate reconciliation stay suppressed until it is answered, so this is not something to accept.',
  },
  {
    matches: containsAny('probable', 'supportable'),
    severity: 'advisory',
    howToFix:
      'Document the conclusion on probable future taxable profits in the reason box on the assessed loss worksheet, then accept this item. It is a standing judgement call, not a defect.',
  },
  {
    matches: containsAny('DTA not recognised on assessed loss'),
    severity: 'advisory',
    howToFix:
      'Non-recognition is a valid answer. Record why in the reason box on the assessed loss worksheet and accept this item; it stays on the deferred tax note as an unrecognised asset.',
  },
  {
    matches: containsAny('was negative and was treated as zero'),
    severity: 'advisory',
    howToFix: 'Check the figure you entered. If the negative was a typing slip, correct it; if the clamp to zero is right, accept this item.',
  },
  {
    matches: containsAny('prior-year', 'prior year', 'prior financial statement', 'per the signed'),
    severity: 'advisory',
    howToFix:
      'Agree the opening balance to the signed prior-year statements. If it genuinely differs — a prior-year error being corrected, say — record the reason and accept this item.',
  },
  {
    matches: containsAny('OCI', 'other comprehensive income'),
    severity: 'advisory',
    howToFix:
      'This version recognises every deferred tax movement in profit or loss. If part of the movement belongs in OCI, split it by hand in the journals and accept this item.',
  },
  {
    matches: containsAny('ring-fenc', 'inclusion rate', 'assessed capital loss'),
    severity: 'advisory',
    howToFix: 'Confirm the capital gains treatment on the CGT worksheet, then accept this item.',
  },
  {
    matches: containsAny('section 18A', 'donation'),
    severity: 'advisory',
    howToFix: 'Check the section 18A limit and the base it ran on against the receipts, then accept this item. The excess carries forward.',
  },
];

const otherwise: Omit<Guidance, 'matches'> = {
  severity: 'advisory',
  howToFix: 'Open the worksheet named above and check the figure the warning refers to. Accept the item once you are satisfied it is right.',
};

/** The severity and guidance the table gives a message. */
export function reviewGuidance(message: string): { severity: ReviewSeverity; howToFix: string } {
  const lower = message.toLowerCase();
  const row = guidance.find((g) => g.matches(lower)) ?? otherwise;
  return { severity: row.severity, howToFix: row.howToFix };
}

/** The message lower-cased, runs of other characters than a–z and 0–9 made one "-", trimmed of "-", cut to 48. */
export function reviewSlug(message: string): string {
  return message
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 48);
}

/**
 * Digest of the message and its figures: the compact JSON of [message, context]
 * (keys in stored order) run through FNV-1a and a second multiplicative
 * accumulator over its UTF-16 code units, both in unsigned 32-bit arithmetic,
 * each written in base 36. Stored acceptances hold it, so it must never change.
 */
export function reviewFingerprint(message: string, context: unknown): string {
  const text = JSON.stringify([message, context]);
  let h1 = 2166136261;
  let h2 = 16777619;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 16777619) >>> 0;
    h2 = Math.imul((h2 + c + i) >>> 0, 2246822507) >>> 0;
  }
  return h1.toString(36) + h2.toString(36);
}

/** A warning as gathered, before its identifier, guidance and fingerprint. */
interface RawReviewItem {
  source: ReviewSource;
  message: string;
  context: unknown;
  description?: string;
  blocking?: true;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function gather(document: TaxWorkbookDocument, output: CompiledOutput): RawReviewItem[] {
  const raw: RawReviewItem[] = [];
  const push = (source: ReviewSource, messages: readonly string[] | undefined, context: unknown) => {
    for (const message of messages ?? []) raw.push({ source, message, context });
  };
  const ct = document.currentTax ?? ({} as TaxWorkbookDocument['currentTax']);
  const tax = output.currentTax;

  const differences = [
    ['permanent', tax.permanentDifferences],
    ['temporary', tax.temporaryDifferences],
  ] as const;
  for (const [kind, rows] of differences) {
    for (const row of rows) {
      if (!row.warning) continue;
      raw.push({
        source: 'current-tax',
        message: row.warning,
        description: text(row.description),
        context: { kind, description: row.description, amount: row.amount, calculatedAmount: row.calculatedAmount, treatment: row.treatment },
      });
    }
  }
  push('cgt', tax.cgt.warnings, ct.cgt);
  push('farming', tax.capitalDevelopment.farmingLimit.warnings, ct.capitalDevelopment?.farmingLimit);
  push('assessed-loss', tax.assessedLossDeferredTax.reviewNotes, {
    assessedLossBroughtForward: ct.assessedLossBroughtForward,
    assessedLossLimitBase: ct.assessedLossLimitBase,
    assessedLossDeferredTax: ct.assessedLossDeferredTax,
    taxRate: document.taxRate,
  });
  push('donations', [...tax.donations.warnings, ...tax.donations.reviewNotes], ct.donations);
  push('doubtful-debts', tax.doubtfulDebts.warnings, ct.doubtfulDebts);
  push('s6quat', tax.s6quat.warnings, ct.s6quat);

  const dt = output.deferredTax;
  for (const row of dt.items) {
    const context = {
      description: row.description,
      closingBalance: row.closingBalance,
      openingBalance: row.openingBalance,
      closingCarryingAmount: row.measurement?.closingCarryingAmount,
      closingTaxBase: row.measurement?.closingTaxBase,
      position: row.position,
    };
    const item = (message: string, blocking?: true): RawReviewItem => ({ source: 'deferred-tax', message, context, description: row.description, ...(blocking ? { blocking } : {}) });
    if (row.pairSideWarning) raw.push(item(row.pairSideWarning));
    if (row.needsClassification) raw.push(item(needsItemKindMessage(row.description), true));
    if (row.incompleteInputs) raw.push(item(incompleteInputsMessage(row.description), true));
  }
  for (const entry of dt.linkReview) {
    if (entry.status !== 'review') continue;
    raw.push({
      source: 'deferred-tax',
      message: entry.note
        ? `${entry.label}: ${entry.note}`
        : `${entry.label}: current temporary difference movement does not agree to deferred tax movement.`,
      description: entry.label,
      context: { dtRowId: entry.dtRowId, expectedMovement: entry.expectedMovement, actualMovement: entry.actualMovement },
      blocking: true,
    });
  }
  push('deferred-tax', dt.ociWarnings, 'oci');

  const review = Array.isArray(document.deferredTax?.priorYearReview) ? document.deferredTax.priorYearReview : [];
  for (const row of review) {
    if (!priorYearRowDiffers(row)) continue;
    raw.push({
      source: 'prior-year',
      message: priorYearRowMessage(row),
      description: text(row.item) || undefined,
      context: { item: row.item, priorPerSchedule: row.priorPerSchedule, priorPerFS: row.priorPerFS },
    });
  }

  const recon = output.reconciliation;
  if (recon.temporaryConsistencyWarning) {
    raw.push({
      source: 'reconciliation',
      message: recon.temporaryConsistencyWarning,
      context: { temporaryTotal: tax.temporaryTotal, plDeferredTaxMovement: recon.plDeferredTaxMovement },
      blocking: true,
    });
  }
  return raw;
}

/** Every warning of the compiled output as a review item, in the register's order, with unique identifiers. */
export function collectReviewItems(document: TaxWorkbookDocument, output: CompiledOutput): ReviewItem[] {
  const seen = new Map<string, number>();
  const items: ReviewItem[] = [];
  for (const r of gather(document, output)) {
    const message = r.message.trim();
    if (!message) continue;
    const base = `${r.source}:${reviewSlug(message)}`;
    const repeat = seen.get(base) ?? 0;
    seen.set(base, repeat + 1);
    const { severity, howToFix } = reviewGuidance(message);
    const helper = helperOf(r.source);
    items.push({
      id: repeat === 0 ? base : `${base}#${repeat}`,
      source: r.source,
      sourceLabel: reviewSourceLabels[r.source],
      tab: tabOf(r.source),
      ...(helper ? { helper } : {}),
      message,
      ...(r.description ? { description: r.description } : {}),
      howToFix,
      severity: r.blocking ? 'blocking' : severity,
      fingerprint: reviewFingerprint(message, r.context),
    });
  }
  return items;
}

/** The items split by the stored acceptances: an advisory item is accepted while an acceptance holds its identifier and fingerprint. */
export function buildReviewRegister(items: readonly ReviewItem[], acceptances: readonly ReviewAcceptance[] | undefined): ReviewRegister {
  const stored = Array.isArray(acceptances) ? acceptances : [];
  const open: ReviewItem[] = [];
  const accepted: AcceptedReviewItem[] = [];
  for (const item of items) {
    const acceptance = item.severity === 'blocking' ? undefined : stored.find((a) => a.id === item.id && a.fingerprint === item.fingerprint);
    if (acceptance) accepted.push({ ...item, acceptance });
    else open.push(item);
  }
  return { items: [...items], open, accepted, blocking: open.filter((i) => i.severity === 'blocking') };
}

/**
 * The acceptances after accepting an item: unchanged for a blocking item;
 * otherwise any acceptance of its identifier replaced by one of its
 * fingerprint, stamped with the time, the responsible person and the reason
 * when those are not blank.
 */
export function acceptedReviewItem(
  acceptances: readonly ReviewAcceptance[] | undefined,
  item: ReviewItem,
  acceptedAt: string,
  responsiblePerson: string,
  reason: string,
): ReviewAcceptance[] {
  const stored = Array.isArray(acceptances) ? acceptances : [];
  if (item.severity === 'blocking') return [...stored];
  const person = responsiblePerson.trim() ? responsiblePerson : '';
  const why = reason.trim();
  return [
    ...stored.filter((a) => a.id !== item.id),
    { id: item.id, fingerprint: item.fingerprint, acceptedAt, ...(person ? { acceptedBy: person } : {}), ...(why ? { reason: why } : {}) },
  ];
}

/** The acceptances after reopening an item: every acceptance of its identifier removed. */
export function reopenedReviewItem(acceptances: readonly ReviewAcceptance[] | undefined, id: string): ReviewAcceptance[] {
  return (Array.isArray(acceptances) ? acceptances : []).filter((a) => a.id !== id);
}

/** The acceptances a save keeps: those whose identifier names a current item. */
export function acceptancesToSave(acceptances: readonly ReviewAcceptance[] | undefined, items: readonly ReviewItem[]): ReviewAcceptance[] {
  const ids = new Set(items.map((i) => i.id));
  return (Array.isArray(acceptances) ? acceptances : []).filter((a) => ids.has(a.id));
}
