// Which recorded balance verification a loan report relies on.

import { isIsoDate } from '../calendar';
import type { LoanAuditEvent } from '../types';

/**
 * The loan's balance verification for a report: the latest `asAtDate` on or
 * before the reporting date, ties by the latest `occurredAt`; events whose date
 * is unreadable are ignored.
 */
export function reportVerification(events: readonly LoanAuditEvent[], loanId: string, reportingDate: string): LoanAuditEvent | null {
  let picked: LoanAuditEvent | null = null;
  let pickedDate = '';
  for (const e of events) {
    if (e.loanId !== loanId || e.kind !== 'balance-verified') continue;
    const asAt = e.payload.asAtDate;
    if (!isIsoDate(asAt) || asAt > reportingDate) continue;
    if (picked === null || asAt > pickedDate || (asAt === pickedDate && e.occurredAt > picked.occurredAt)) {
      picked = e;
      pickedDate = asAt;
    }
  }
  return picked;
}

