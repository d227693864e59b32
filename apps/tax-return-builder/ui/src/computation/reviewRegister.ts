// The review register: every warning of the compiled output as a review
// item, matched against the acceptances the document stores. An item is
// accepted only while its acceptance carries the item's present fingerprint;
// a blocking item is never accepted.

import type { ReviewAcceptance } from '../document';

export type ReviewSeverity = 'blocking' | 'advisory';

export interface ReviewItem {
  id: string;
  source: string;
  sourceLabel: string;
  tab: string;
  helper?: string;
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

export function buildReviewRegister(items: readonly ReviewItem[], acceptances: readonly ReviewAcceptance[] = []): ReviewRegister {
  const open: ReviewItem[] = [];
  const accepted: AcceptedReviewItem[] = [];
  for (const item of items) {
    const acceptance = item.severity === 'blocking' ? undefined : acceptances.find((a) => a.id === item.id && a.fingerprint === item.fingerprint);
    if (acceptance) accepted.push({ ...item, acceptance });
    else open.push(item);
  }
  return { items: [...items], open, accepted, blocking: open.filter((item) => item.severity === 'blocking') };
}
