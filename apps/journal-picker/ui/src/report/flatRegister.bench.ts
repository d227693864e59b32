// Reading a 250,000-record CSV flat G/L register both ways the user does
// (the first read that asks to confirm the grouping, then the confirmed read
// that gives the population) against decoding and splitting the same file
// into records alone; and reopening its saved population (the evidence
// checks with the JSON parse) against parsing the saved text alone. Each
// runs exactly once, its baseline first (the bench runner's own repeats and
// warm-up calls return at once, so its table says nothing; the printed lines
// are the figures): its time, and the process's peak resident memory after it
// beside the resident memory before the first run. Run with
// `npx vitest bench --run apps/journal-picker/ui/src/report/flatRegister.bench.ts`.
import { bench, describe } from 'vitest';
import { read_journal_report } from './readReport';
import { choose_csv_delimiter, split_csv_records } from './reportGrid';
import { check_saved_source_evidence, type Json } from './evidence/receiptChecks';
import type { JournalReportFailure } from './recognition';
import { BenchFigures, flatRegisterCsv, ONCE } from './benchFigures';

const POSTINGS = 249_999;
const LINES_PER_JOURNAL = 3;
const bytes = flatRegisterCsv(POSTINGS, LINES_PER_JOURNAL);
const figures = new BenchFigures();
let savedText = '';

describe(`${bytes.length.toLocaleString('en-US')} bytes of flat register CSV`, () => {
  bench(
    'baseline: TextDecoder and records alone',
    () => {
      if (!figures.first('split')) return;
      const started = performance.now();
      const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      const records = split_csv_records(text, choose_csv_delimiter(text));
      if (records.length !== 250_000) throw new Error(`expected 250,000 records, got ${records.length}`);
      figures.report('baseline split', started, records);
    },
    ONCE,
  );

  bench(
    'read_journal_report: the confirmation request and the confirmed read',
    async () => {
      if (!figures.first('reads')) return;
      const started = performance.now();
      const asked = (await read_journal_report(bytes, 'register.csv')) as JournalReportFailure;
      if (asked.ok !== false || asked.confirmation === undefined) throw new Error(`no confirmation asked: ${JSON.stringify(asked).slice(0, 300)}`);
      const result = await read_journal_report(bytes, 'register.csv', undefined, { ...asked.confirmation, scopeConfirmed: true });
      if (!result.ok || result.journals.length !== POSTINGS / LINES_PER_JOURNAL) throw new Error(`the register did not read: ${JSON.stringify(result).slice(0, 300)}`);
      figures.report('both reads', started, result);
      figures.ratio('both reads', 'baseline split', 'the CSV split');
      savedText = JSON.stringify(
        { kind: 'ledvik.journalPicker.engagement.v2', version: 2, settings: { entityName: 'Acme', yearEnd: '2025-02-28', performanceMaterialityCents: 100_000, routineKeywords: [], unusualKeywords: [] },
          parsed: result, sourceFailure: null, keptFromRoutine: [], unusualTicks: [], noDateReasons: {}, clerkGlJournalCount: null },
        null,
        2,
      );
      console.log(`saved population: ${(savedText.length / 1_048_576).toFixed(0)} MiB of JSON text`);
    },
    ONCE,
  );

  bench(
    'baseline: JSON.parse of the saved text alone',
    () => {
      if (!figures.first('parse')) return;
      const started = performance.now();
      const parsed = JSON.parse(savedText) as Json;
      if (parsed.version !== 2) throw new Error('the saved text did not parse');
      figures.report('baseline JSON.parse', started, parsed);
    },
    ONCE,
  );

  bench(
    'check_saved_source_evidence: reopening the saved population',
    () => {
      if (!figures.first('reopen')) return;
      const started = performance.now();
      const { parsed } = check_saved_source_evidence(JSON.parse(savedText) as Json);
      if ((parsed as Json | null)?.journals === undefined) throw new Error('nothing restored');
      figures.report('reopening', started, parsed);
      figures.ratio('reopening', 'baseline JSON.parse', 'JSON.parse alone');
    },
    ONCE,
  );
});
