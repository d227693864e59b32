// The export of a 250,000-row flat G/L register (249,999 lines) population with every
// journal in the sample (a materiality of one cent): the sample packet
// (built and written as text) against JSON.stringify of the same packet
// object alone, and the evidence workbook (built, written and finished)
// against exceljs writing the same cell values into the same sheets without
// any style. Each runs exactly once (the bench runner's own repeats and
// warm-up calls return at once, so its table says nothing; the printed lines
// are the figures): the packet's baseline first, the workbook before its
// baseline, whose values are read back from a second styled workbook, so that
// the process's peak memory after the workbook is the workbook's own. Run with
// `NODE_OPTIONS='--max-old-space-size=12288 --expose-gc' npx vitest bench --run apps/journal-picker/ui/src/export/export.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { read_journal_report } from '../report/readReport';
import type { JournalReportFailure, JournalReportSuccess } from '../report/recognition';
import { BenchFigures, flatRegisterCsv, ONCE } from '../report/benchFigures';
import { computeJournalFlags, defaultSettings, journalSelection } from '../selection/selection';
import { buildSamplePacket, samplePacketText, type Packet, type SampleExportInputs } from './packet';
import { buildEvidenceWorkbook } from './evidenceWorkbook';

// With its heading, the register fills the reader's 250,000 rows.
const POSTINGS = 249_999;
const LINES_PER_JOURNAL = 3;
const figures = new BenchFigures();
const now = new Date(Date.UTC(2025, 2, 1, 9, 30));

async function population(): Promise<JournalReportSuccess> {
  const bytes = flatRegisterCsv(POSTINGS, LINES_PER_JOURNAL);
  const asked = (await read_journal_report(bytes, 'register.csv')) as JournalReportFailure;
  if (asked.ok !== false || asked.confirmation === undefined) throw new Error('no confirmation asked');
  const result = await read_journal_report(bytes, 'register.csv', undefined, { ...asked.confirmation, scopeConfirmed: true });
  if (!result.ok) throw new Error(`the register did not read: ${result.reason}`);
  return result;
}

let inputs: SampleExportInputs | null = null;
let packet: Packet | null = null;

async function exportInputs(): Promise<SampleExportInputs> {
  if (inputs !== null) return inputs;
  const result = await population();
  const settings = { ...defaultSettings(), entityName: 'Acme', yearEnd: '2024-03-31', performanceMaterialityCents: 1 };
  const flagged = computeJournalFlags(result.journals, settings);
  const selection = journalSelection(flagged, [], [], {});
  if (selection.sample.length !== POSTINGS / LINES_PER_JOURNAL) throw new Error(`expected every journal sampled, got ${selection.sample.length}`);
  inputs = { settings, result, selection, fileName: 'register.csv', initials: 'AB', clerkCount: null, reasons: {} };
  return inputs;
}

/** The value of every cell of every sheet of the evidence workbook, merged blocks once. */
async function sheetValues(from: SampleExportInputs): Promise<Array<{ name: string; rows: ExcelJS.CellValue[][] }>> {
  const built = await buildEvidenceWorkbook(from);
  if (!built.ok) throw new Error(built.message);
  const styled = new ExcelJS.Workbook();
  await styled.xlsx.load(built.bytes as unknown as ArrayBuffer);
  return styled.worksheets.map((sheet) => {
    const rows: ExcelJS.CellValue[][] = [];
    sheet.eachRow({ includeEmpty: true }, (row) => {
      const values: ExcelJS.CellValue[] = [];
      row.eachCell((cell, column) => {
        // A merged block's value is written once, in its first cell.
        if (!cell.isMerged || cell.master.address === cell.address) values[column - 1] = cell.value;
      });
      rows.push(values);
    });
    return { name: sheet.name, rows };
  });
}

describe(`the export of ${POSTINGS.toLocaleString('en-US')} flat register lines, every journal sampled`, () => {
  bench(
    'baseline: JSON.stringify of the same packet object',
    async () => {
      if (!figures.first('stringify')) return;
      const built = buildSamplePacket(await exportInputs(), now);
      if (!built.ok) throw new Error(built.message);
      packet = built.packet;
      const started = performance.now();
      const text = JSON.stringify(packet, null, 2);
      figures.report('baseline JSON.stringify', started, text);
    },
    ONCE,
  );

  bench(
    'buildSamplePacket and its text',
    async () => {
      if (!figures.first('packet')) return;
      const from = await exportInputs();
      packet = null;
      const started = performance.now();
      const built = buildSamplePacket(from, now);
      if (!built.ok) throw new Error(built.message);
      const text = samplePacketText(built.packet);
      figures.report('packet', started, text);
      figures.ratio('packet', 'baseline JSON.stringify', 'JSON.stringify of the same object');
      console.log(`packet: ${(text.length / 1_048_576).toFixed(0)} MiB of JSON text`);
    },
    ONCE,
  );

  bench(
    'buildEvidenceWorkbook',
    async () => {
      if (!figures.first('workbook')) return;
      const from = await exportInputs();
      (globalThis as { gc?: () => void }).gc?.();
      const started = performance.now();
      const built = await buildEvidenceWorkbook(from);
      if (!built.ok) throw new Error(built.message);
      figures.report('workbook', started, built.bytes);
      console.log(`evidence workbook: ${(built.bytes.length / 1_048_576).toFixed(0)} MiB`);
    },
    ONCE,
  );
  bench(
    'baseline: exceljs writing the same cell values without styles',
    async () => {
      if (!figures.first('plain')) return;
      const sheets = await sheetValues(await exportInputs());
      // The styled workbook the values came from is let go before the timing starts.
      (globalThis as { gc?: () => void }).gc?.();
      const started = performance.now();
      const plain = new ExcelJS.Workbook();
      for (const { name, rows } of sheets) {
        const sheet = plain.addWorksheet(name);
        for (const values of rows) sheet.addRow(values);
      }
      const bytes = new Uint8Array(await plain.xlsx.writeBuffer());
      figures.report('baseline plain exceljs', started, bytes);
      console.log(`plain workbook: ${(bytes.length / 1_048_576).toFixed(0)} MiB`);
      figures.ratio('workbook', 'baseline plain exceljs', 'exceljs writing the same values without styles');
    },
    ONCE,
  );

});
