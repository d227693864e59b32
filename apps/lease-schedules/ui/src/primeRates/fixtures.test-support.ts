// Hand-written pages shaped as the banks publish them: the first bank's
// lending-rates page with its current quote and history table, and the
// second bank's indices page. Only the headings, tables, texts and markers
// the readers look for are kept.

export interface FnbPageParts {
  quoteCells?: string[];
  published?: string;
  historyHeading?: string;
  historyRows?: string[][];
  extra?: string;
}

export function fnbPage(parts: FnbPageParts = {}): string {
  const quoteCells = parts.quoteCells ?? ['Prime', '11.75 %'];
  const rows = parts.historyRows ?? [
    ['28 March 2024', '11.75%'],
    ['24 November 2023', '11.75%'],
    ['26 May 2023', '11.75%'],
  ];
  return `<!doctype html><html><head><title>Lending rates</title></head><body>
<nav><h1>Rates</h1></nav>
<main>
<h2>Prime Lending Rate</h2>
<p class="note">${parts.published ?? 'Published at 2025-05-30 08:00'}</p>
<table><tbody><tr>${quoteCells.map((c) => `<td>${c}</td>`).join('')}</tr></tbody></table>
<h3>${parts.historyHeading ?? 'Historical Prime Rates'}</h3>
<table><thead><tr><th>Date</th><th>Rate</th></tr></thead><tbody>
${rows.map((r) => `<tr>${r.map((c) => `<td> ${c} </td>`).join('')}</tr>`).join('\n')}
</tbody></table>
${parts.extra ?? ''}
</main></body></html>`;
}

export function absaPage(rate = '11.00%', effective = '30/05/2025'): string {
  return `<!doctype html><html><body>
<h1>Indices</h1>
<table class="indices"><tr><th>Current Prime Rate:</th><th>Effective
 Date:</th></tr>
<tr><td>${rate}</td><td> ${effective} </td></tr></table>
</body></html>`;
}

/** n dated history rows, one a month back from March 2024. */
export function monthlyRows(n: number): string[][] {
  const out: string[][] = [];
  for (let i = 0; i < n; i += 1) {
    const year = 2024 - Math.floor(i / 12);
    const month = 12 - (i % 12);
    out.push([`01/${String(month).padStart(2, '0')}/${year - 10}`, '10.50%']);
  }
  return out;
}
