// Small papers and readings the trade rules' tests build on.

import type { AgeingRecord, AgeingReport, RetainedSource, TradeKind, TradePaper, TrialBalanceLeadSource } from './document';
import { newTradePaper } from './document';

export const digest = (c: string): string => c.repeat(64);

let rowNumber = 0;

/** A party-summary record with its buckets and total. */
export function partyRow(buckets: Record<string, unknown>, total: unknown, more: Partial<AgeingRecord> = {}): AgeingRecord {
  rowNumber += 1;
  return { id: `r${rowNumber}`, kind: 'party_summary', row: rowNumber + 1, account_id: `C${rowNumber}`, name: 'Acme', total, buckets, ...more };
}

export function report(records: AgeingRecord[], more: Partial<AgeingReport> = {}): AgeingReport {
  return { records, issues: [], warnings: [], status: 'reconciled', buckets: {}, controls: [], ...more };
}

export function source(r: AgeingReport = report([]), sha = digest('a')): RetainedSource {
  return { name: 'ageing.xlsx', bytes: 'UEsDBA==', sha256: sha, options: {}, report: r };
}

export function paper(kind: TradeKind = 'debtors', change: (p: TradePaper) => void = () => {}): TradePaper {
  const p = newTradePaper(kind, 'Acme Trading', '2025-02-28');
  change(p);
  return p;
}

/** A closing trial-balance reading for 2025-02-28 with the lines given as [code, name, current, prior]. */
export function tbSource(lines: [string, string, string, string][], yearEnd = '2025-02-28'): TrialBalanceLeadSource {
  return {
    name: 'TB.xlsx',
    fingerprint: digest('f'),
    evidence: { selection: { currentRole: 'closing', currentDate: yearEnd } },
    lines: lines.map(([accountCode, accountName, current, prior]) => ({ accountCode, accountName, current, prior })),
  };
}
