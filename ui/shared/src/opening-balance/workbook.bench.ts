// Reading a 100,000-row, ten-column workbook (inside the import's limits)
// with readOpeningWorkbook against its baseline in the same run: inflating
// the same package with the same zip check (counted DecompressionStream
// inflation) and counting the worksheet's cell tags. Each runs exactly once,
// the baseline first (the bench runner's repeats return at once; the printed
// lines are the figures): its time and the process's peak resident memory.
// Run with `npx vitest bench --run ui/shared/src/opening-balance/workbook.bench.ts`.
import { bench, describe } from 'vitest';
import { checkZipPackage } from '../zip/packageCheck';
import { readOpeningWorkbook } from './workbook';
import { columnName, workbookParts } from './workbookFixture';
import { zip } from '../zip/zipFixture';

const ROWS = 100_000;
const COLUMNS = 10;

function workbook(): Uint8Array {
  const shared = ['Account', 'Description', 'Balance', ...Array.from({ length: 5000 }, (_, i) => `Account name ${i}`)];
  const lines: string[] = ['<row r="1"><c r="A1" t="s" s="1"><v>0</v></c><c r="B1" t="s" s="1"><v>1</v></c><c r="C1" t="s" s="1"><v>2</v></c></row>'];
  for (let r = 2; r <= ROWS; r += 1) {
    const cells = [`<c r="A${r}"><v>${1000 + r}</v></c>`, `<c r="B${r}" t="s"><v>${3 + (r % 5000)}</v></c>`];
    for (let c = 3; c <= COLUMNS; c += 1) cells.push(`<c r="${columnName(c)}${r}" s="2"><v>${((r * c) % 100_000) / 100}</v></c>`);
    lines.push(`<row r="${r}">${cells.join('')}</row>`);
  }
  const styles =
    '<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts><fonts count="2"><font/><font><b/></font></fonts>' +
    '<cellXfs count="3"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1"/><xf numFmtId="164" fontId="0"/></cellXfs>';
  return zip(workbookParts({ sheets: [{ name: 'TB', rows: lines.join('') }], shared, styles }));
}

const bytes = workbook();
const idle = process.memoryUsage().rss;
const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const mib = (n: number) => `${(n / 1_048_576).toFixed(0)} MiB`;

function report(name: string, started: number, detail: string): void {
  seconds[name] = (performance.now() - started) / 1000;
  const peak = process.resourceUsage().maxRSS * 1024;
  console.log(`${name}: ${seconds[name].toFixed(2)} s; ${detail}; process peak resident memory ${mib(peak)} (${mib(idle)} before the first run)`);
}

const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`a ${ROWS.toLocaleString('en')}-row, ${COLUMNS}-column workbook of ${mib(bytes.byteLength)}`, () => {
  bench(
    'baseline: inflate with the zip check and count cell tags',
    async () => {
      if (!first('baseline')) return;
      const started = performance.now();
      const entries = await checkZipPackage(bytes, { maxEntries: 4096, maxEntryBytes: 100 * 1_048_576, maxTotalBytes: 100 * 1_048_576 }, { keep: (n) => n.startsWith('xl/worksheets/') });
      let tags = 0;
      for (const entry of entries) if (entry.bytes) tags += new TextDecoder().decode(entry.bytes).match(/<c[\s>]/g)?.length ?? 0;
      report('baseline', started, `${tags} cell tags`);
    },
    once,
  );
  bench(
    'readOpeningWorkbook',
    async () => {
      if (!first('read')) return;
      const started = performance.now();
      const book = await readOpeningWorkbook(bytes, 'priorAuditedClosing');
      report('readOpeningWorkbook', started, `${book.sheets[0].cells.length} cells, ${book.sheets[0].cells.filter((c) => c.bold).length} bold`);
      console.log(`ratio to the baseline: ${(seconds.readOpeningWorkbook / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
