// What the engine's benchmarks share: the 200,000-cell ledger they run over,
// each bench's one run, and the stopwatch that prints each figure.

import ExcelJS from 'exceljs';

export const ROWS = 25_000;
export const COLUMNS = 8;
/** A bench run exactly once, without warm-up: the printed lines are the figures. */
export const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

/** What a bench varies in its ledger: row i's amount, contact number and note. */
export interface LedgerCells {
  amount: (i: number) => number;
  contact: (i: number) => string;
  note: (i: number) => string;
}

/** The ledger sheet: a header and ROWS - 1 rows of supplier invoices. */
export async function ledgerWorkbookBytes(cells: LedgerCells): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Ledger');
  sheet.addRow(['Supplier', 'Reference', 'Description', 'Account number', 'Date', 'Amount', 'Contact', 'Notes']);
  for (let i = 1; i < ROWS; i += 1) {
    sheet.addRow([
      `Supplier ${i % 500} Trading (Pty) Ltd`,
      `INV-${i}`,
      i % 3 === 0 ? 'Diesel for tractors' : 'Fertiliser and seed',
      10_000_000_000 + (i % 700),
      new Date(Date.UTC(2026, i % 12, (i % 28) + 1)),
      cells.amount(i),
      cells.contact(i),
      cells.note(i),
    ]);
  }
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

export interface Stopwatch {
  /** Each timed run's seconds by its name. */
  seconds: Record<string, number>;
  /** Runs and times `run`, printing "<name>: <seconds> s". */
  timed: (name: string, run: () => Promise<void>) => Promise<void>;
}

export function stopwatch(): Stopwatch {
  const seconds: Record<string, number> = {};
  const timed = async (name: string, run: () => Promise<void>): Promise<void> => {
    const started = performance.now();
    await run();
    seconds[name] = (performance.now() - started) / 1000;
    console.log(`${name}: ${seconds[name]!.toFixed(3)} s`);
  };
  return { seconds, timed };
}
