// Small published sources for the readers' and the screen's tests: a bank
// page in the published shape and a Table 3 text from the seed history.

import { addDays, defaultTaxRates, formatRatePercent } from '@ledvik/ui-shared/loan-model';

export interface BankPageParts {
  quoteCell?: string;
  published?: string;
  between?: string;
  historyRows?: string[][];
  extra?: string;
}

export function bankPage(parts: BankPageParts = {}): string {
  const rows = (parts.historyRows ?? [['30 May 2025', '10.75%'], ['1 August 2025', '10.50%'], ['20 November 2025', '10.25%'], ['29 May 2026', '10.50%']])
    .map((cells) => `<tr>${cells.map((c) => `<td>${c}</td>`).join('')}</tr>`)
    .join('');
  return `<!doctype html><html><head><title>Lending rates</title>${parts.extra ?? ''}</head><body>
<h1>Rates</h1>
<h2>Prime Lending Rate</h2>
<p>Published at ${parts.published ?? '2026-05-29'} 08:00</p>${parts.between ?? ''}
<table><tr><th>Rate</th></tr><tr><td>Prime</td><td>${parts.quoteCell ?? '10.50%'}</td></tr></table>
<h3>Historical Prime Rates</h3>
<table><thead><tr><th>Date</th><th>Rate</th></tr></thead><tbody>${rows}</tbody></table>
</body></html>`;
}

const printed = (date: string): string => `${date.slice(8, 10)}.${date.slice(5, 7)}.${date.slice(0, 4)}`;

export interface Table3Row {
  from: string;
  to: string | null;
  rate: string;
}

/** The seed official history as Table 3 rows, the last one open. */
export function seedTable3Rows(): Table3Row[] {
  const entries = defaultTaxRates().officialRates;
  return entries.map((e, i) => ({
    from: printed(e.effectiveFrom),
    to: i + 1 < entries.length ? printed(addDays(entries[i + 1]!.effectiveFrom, -1)) : null,
    rate: `${Number(formatRatePercent(e.rateScaled)).toFixed(2)}%`,
  }));
}

export function table3Text(rows: readonly Table3Row[] = seedTable3Rows()): string {
  const lines = rows.map((r) => `${r.from} ${r.to ?? 'Until change in Repo* rate'} ${r.rate}`);
  return ['TABLE 3', 'INTEREST RATES - OFFICIAL RATE OF INTEREST', 'DATE FROM DATE TO RATE', ...lines, '* The repo rate plus 100 basis points.'].join('\n');
}
