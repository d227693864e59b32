import { describe, expect, it } from 'vitest';
import { gridOf } from '../testGrid';
import { parse_heading_led_listing } from '../grammars/headingLedListing';
import { parse_flat_register } from '../grammars/flatRegister';
import { parse_batch_listing } from '../grammars/batchListing';
import { BOOK_PAIRED_LISTING, DENSE_LISTING, FLAT_REGISTER, JOURNAL_ID_LISTING, PAIRED_LISTING, SPARSE_LISTING } from '../grammars/fixtures';
import type { JournalReportFailure, JournalReportResult, ReportConfirmation } from '../recognition';
import { check_saved_source_evidence, type Json } from './receiptChecks';

const FINGERPRINT = 'ab'.repeat(32);
const PAIRED: ReportConfirmation = { grouping: 'reference', sourceFingerprint: FINGERPRINT, scopeConfirmed: true };

/** The result as a backup holds it: stamped with the fingerprint and through JSON text. */
function saved(result: JournalReportResult | null): Json {
  if (result === null) throw new Error('the grammar declined');
  const stamped = result.importEvidence ? { ...result, importEvidence: { ...result.importEvidence, sourceFingerprint: FINGERPRINT } } : result;
  return JSON.parse(JSON.stringify(stamped)) as Json;
}

const flatConfirmed = (rows: string[][]) => {
  const asked = parse_flat_register(gridOf(rows), 'Sheet1', null) as JournalReportFailure;
  return parse_flat_register(gridOf(rows), 'Sheet1', { ...asked.confirmation!, scopeConfirmed: true });
};

const populations = {
  journalId: () => saved(parse_heading_led_listing(gridOf(JOURNAL_ID_LISTING), 'Sheet1', null)),
  paired: () => saved(parse_heading_led_listing(gridOf(PAIRED_LISTING), 'Sheet1', PAIRED)),
  bookPaired: () => saved(parse_heading_led_listing(gridOf(BOOK_PAIRED_LISTING), 'Sheet1', PAIRED)),
  flat: () => saved(flatConfirmed(FLAT_REGISTER)),
  dense: () => saved(parse_batch_listing(gridOf(DENSE_LISTING), 'Sheet1')),
  sparse: () => saved(parse_batch_listing(gridOf(SPARSE_LISTING), 'Sheet1')),
};
const allOpen = () => saved(parse_batch_listing(gridOf(DENSE_LISTING.map((row) => (row[0] === 'Batch Number' ? ['Batch Number', '1', 'Status', 'Open'] : row))), 'Sheet1'));

function backup(parsed: Json | null, sourceFailure: Json | null = null, version: 1 | 2 = 2): Json {
  return {
    kind: version === 2 ? 'ledvik.journalPicker.engagement.v2' : 'ledvik.journalPicker.engagement',
    version,
    settings: { entityName: 'Acme', yearEnd: '2025-02-28', performanceMaterialityCents: 100_000, routineKeywords: ['accrual'], unusualKeywords: ['director'] },
    parsed,
    sourceFailure,
    keptFromRoutine: [],
    unusualTicks: [],
    noDateReasons: {},
    clerkGlJournalCount: null,
  };
}

const evidenceOf = (population: Json) => population.importEvidence as Json;
const dispositions = (population: Json) => evidenceOf(population).rowDispositions as Json[];
const journalsOf = (population: Json) => population.journals as Json[];
const linesOf = (population: Json) => journalsOf(population).flatMap((j) => j.lines as Json[]);
const entriesOf = (population: Json) => evidenceOf(population).entries as Json[];
const lead = (phrase: string) => `The saved journal source evidence ${phrase}.`;

describe('reopening a saved population', () => {
  it.each(Object.entries(populations))('passes every fixture receipt (%s) and restores totals from the lines alone', (_name, make) => {
    const population = make();
    for (const journal of journalsOf(population)) {
      journal.debitTotalCents = 1;
      journal.balances = false;
    }
    population.completeness = { journalCount: 999 };
    const { parsed } = check_saved_source_evidence(backup(population));
    const journals = journalsOf(parsed as Json);
    const version = evidenceOf(population).version;
    if (version === 2) {
      expect(journals.map((j) => j.debitTotalCents)).toEqual(journalsOf(make()).map((j) => j.debitTotalCents));
      expect((parsed as Json).completeness).toEqual(make().completeness);
    } else {
      // A version 1 receipt is taken as it stands.
      expect(journals[0].debitTotalCents).toBe(1);
    }
  });

  it('opens a version 1 receipt in either envelope', () => {
    expect(check_saved_source_evidence(backup(populations.journalId(), null, 1)).parsed).not.toBeNull();
    expect(check_saved_source_evidence(backup(populations.journalId(), null, 2)).parsed).not.toBeNull();
  });

  it('opens a receipt whose fingerprint is in upper case', () => {
    const population = populations.flat();
    evidenceOf(population).sourceFingerprint = FINGERPRINT.toUpperCase();
    expect(() => check_saved_source_evidence(backup(population))).not.toThrow();
  });

  it('recomputes a paired journal from a changed line, the receipt holding no amounts', () => {
    const population = populations.paired();
    const line = linesOf(population)[0];
    line.debitCents = 12_345;
    const { parsed } = check_saved_source_evidence(backup(population));
    expect(journalsOf(parsed as Json)[0]).toMatchObject({ debitTotalCents: 12_345, creditTotalCents: 10_000, balances: false });
    expect((parsed as Json).completeness).toMatchObject({ unbalancedJournalIds: ['R1', 'R2'] });
  });

  it('compares a credit-only Entry Total on the credit side only', () => {
    const population = populations.dense();
    const entry = entriesOf(population)[0];
    entry.entryTotal = { sourceRow: 10, debitCents: null, creditCents: 10_000 };
    expect(() => check_saved_source_evidence(backup(population))).not.toThrow();
    entry.entryTotal = { sourceRow: 10, debitCents: null, creditCents: 9_999 };
    expect(() => check_saved_source_evidence(backup(population))).toThrow(lead('has an Entry Total that conflicts with its postings'));
  });

  it('opens a saved all-ineligible failure', () => {
    const failure = allOpen();
    expect(check_saved_source_evidence(backup(null, failure))).toEqual({ parsed: null, sourceFailure: failure });
  });

  type Case = [string, () => Json, string];
  const cases: Case[] = [
    ['both populations carrying evidence', () => backup(populations.dense(), allOpen()), 'The saved engagement cannot contain both a parsed population and a source review failure.'],
    ['an evidence version 3', () => { const p = populations.flat(); evidenceOf(p).version = 3; return backup(p); }, 'The saved journal source evidence uses an unsupported version.'],
    ['a version 1 receipt with format5', () => { const p = populations.journalId(); p.format = 'format5'; return backup(p); }, lead('cannot disguise new source evidence as a legacy receipt')],
    ['a version 1 receipt with row dispositions', () => { const p = populations.journalId(); evidenceOf(p).rowDispositions = []; return backup(p, null, 1); }, lead('cannot disguise new source evidence as a legacy receipt')],
    ['a legacy population with line evidence', () => { const p = populations.flat(); delete p.importEvidence; p.format = 'format4'; return backup(p, null, 1); }, lead('cannot disguise new source evidence as a legacy receipt')],
    ['a batch population relabelled format5', () => { const p = populations.dense(); p.format = 'format5'; return backup(p); }, lead('names a report format that conflicts with its grammar')],
    ['a missing clerk count', () => { const b = backup(populations.flat()); delete b.clerkGlJournalCount; return b; }, lead('contains malformed engagement settings or selections')],
    ['a materiality of 0', () => { const b = backup(populations.flat()); (b.settings as Json).performanceMaterialityCents = 0; return b; }, lead('contains malformed engagement settings or selections')],
    ['a year end that is no calendar day', () => { const b = backup(populations.flat()); (b.settings as Json).yearEnd = '2025-02-30'; return b; }, lead('contains malformed engagement settings or selections')],
    ['a no-date reason that is not text', () => { const b = backup(populations.journalId()); b.noDateReasons = { J1: 3 }; return b; }, lead('contains malformed no-date reasons')],
    ['new evidence in a legacy envelope', () => backup(populations.flat(), null, 1), 'New source evidence cannot be opened from a legacy engagement envelope.'],
    ['a version 2 envelope without evidence', () => { const p = populations.journalId(); delete p.importEvidence; return backup(p); }, 'The saved journal source evidence is missing or unsupported.'],
    ['a parsed population that is not a success', () => { const p = populations.flat(); p.ok = false; return backup(p); }, 'The saved parsed journal population is malformed.'],
    ['a parsed population beside a plain failure', () => backup(populations.flat(), { ok: false, reason: 'x', detail: [] }), 'The saved engagement has conflicting parsed and failure populations.'],
    ['a malformed failure', () => { const f = allOpen(); f.detail = 'x'; return backup(null, f); }, 'The saved source review failure is malformed.'],
    ['a fingerprint of 63 digits', () => { const p = populations.flat(); evidenceOf(p).sourceFingerprint = FINGERPRINT.slice(1); return backup(p); }, lead('has an invalid source fingerprint')],
    ['250,001 row dispositions', () => {
      const p = populations.flat();
      const rows = dispositions(p);
      for (let row = rows.length + 1; row <= 250_001; row += 1) rows.push({ row, disposition: 'blank' });
      return backup(p);
    }, lead('has no bounded physical row disposition map')],
    ['row 3 at position 2', () => { const p = populations.flat(); dispositions(p)[1].row = 3; return backup(p); }, lead('does not cover every physical row exactly once')],
    ['an empty preamble', () => { const p = populations.flat(); dispositions(p)[0].description = ''; return backup(p); }, lead('does not retain its preamble text')],
    ['heading rows out of order', () => { const p = populations.paired(); evidenceOf(p).headerRows = [2, 4, 3]; return backup(p); }, lead('has invalid heading coordinates')],
    ['a role for an unselected column', () => { const p = populations.flat(); (evidenceOf(p).selectedColumnRoles as Json[])[0].column = 99; return backup(p); }, lead('has an invalid selected-column role map')],
    ['a disposition of another grammar', () => { const p = populations.flat(); dispositions(p)[0] = { row: 1, disposition: 'title', description: 'x' }; return backup(p); }, lead('contains an unsupported physical-row disposition')],
    ['grouping fields out of order', () => {
      const p = populations.flat();
      const e = evidenceOf(p);
      e.groupingFields = ['Document No', 'Book', 'Source Code'];
      (e.selectedColumnRoles as Json[]).push({ role: 'book', column: 8 });
      (e.selectedColumnRoles as Json[]).splice(7, 1);
      return backup(p);
    }, lead('has inconsistent grouping-field order')],
    ['a saved paired failure', () => {
      const p = populations.paired();
      return backup(null, { ok: false, reason: 'No Posted journal entries are eligible for sampling.', detail: [], importEvidence: p.importEvidence });
    }, lead('cannot describe an all-ineligible result for this grammar')],
    ['a changed flat line amount', () => { const p = populations.flat(); linesOf(p)[0].debitCents = 10_001; return backup(p); }, lead('has inconsistent flat amount basis')],
    ['a changed batch line amount', () => { const p = populations.dense(); linesOf(p)[0].debitCents = 10_001; return backup(p); }, lead('has entry totals inconsistent with its posting lines')],
    ['a line dropped from a population', () => { const p = populations.flat(); (journalsOf(p)[0].lines as Json[]).pop(); return backup(p); }, lead('does not match the complete parsed source posting population')],
    ['a posting row in the wrong journal', () => { const p = populations.flat(); dispositions(p)[2].journalId = '["D9"]'; return backup(p); }, lead('has a posting row linked to the wrong journal')],
    ['a companion two rows down', () => {
      const p = populations.paired();
      dispositions(p)[5].relatedRow = 8;
      return backup(p);
    }, lead('has a nonadjacent companion link')],
    ['a plain key under a Book role', () => {
      const p = populations.bookPaired();
      journalsOf(p)[0].journalId = 'R1';
      for (const d of dispositions(p)) if ('journalId' in d) d.journalId = 'R1';
      return backup(p);
    }, lead('has an invalid paired namespace key')],
    ['two Batch IDs in one paired journal', () => {
      const p = populations.paired();
      ((linesOf(p)[1].companionEvidence) as Json).batchId = 'B9';
      return backup(p);
    }, lead('has conflicting paired batch identity')],
    ['a namespace value that no longer forms its journal key', () => {
      const p = populations.flat();
      ((linesOf(p)[0].flatRegisterEvidence as Json).namespaceValues as Json[])[0].value = 'PURCH';
      return backup(p);
    }, lead('has a flat line linked to the wrong document grouping')],
    ['a Source Code namespace differing from sourceCode', () => {
      const p = populations.flat();
      (linesOf(p)[0].flatRegisterEvidence as Json).sourceCode = 'PURCH';
      return backup(p);
    }, lead('has Source Code metadata inconsistent with its namespace')],
    ['counts without a Source Code heading', () => {
      const p = saved(flatConfirmed(FLAT_REGISTER.slice(0, 4).map((row) => row.filter((_c, i) => i !== 5))));
      evidenceOf(p).sourceCodeCounts = [{ value: 'GENJNL', rowCount: 2 }];
      return backup(p);
    }, lead('has Source Code counts inconsistent with its postings')],
    ['an Open entry moved into the population', () => {
      const p = populations.dense();
      const excluded = (evidenceOf(p).excludedSourceJournals as Json[]).shift()!;
      journalsOf(p).push({ journalId: excluded.journalId, date: excluded.postingDate, postedOn: excluded.postingDate, postedBy: null, source: 'G/L Batch Listing', description: null, lines: excluded.lines });
      entriesOf(p)[1].eligible = true;
      return backup(p);
    }, lead('has a status inconsistent with Posted eligibility')],
    ['two entry totals on one row', () => {
      const p = populations.dense();
      entriesOf(p)[1].entryTotal = { sourceRow: 10, debitCents: 500, creditCents: null };
      return backup(p);
    }, lead('reuses a source control row')],
    ['an Entry Total pointing at another entry\'s row', () => {
      const p = populations.dense();
      entriesOf(p)[1].entryTotal = { sourceRow: 10, debitCents: 500, creditCents: null };
      entriesOf(p)[0].entryTotal = null;
      return backup(p);
    }, lead('has an invalid or misattributed control-total record')],
    ['an excluded reason that does not follow its statuses', () => {
      const p = populations.dense();
      (evidenceOf(p).excludedSourceJournals as Json[])[0].exclusionReason = 'Entry Status is Void.';
      return backup(p);
    }, lead('has an inconsistent excluded-status explanation')],
    ['an unreferenced Batch Total row', () => {
      const p = populations.dense();
      (evidenceOf(p).batches as Json[])[0].batchTotal = null;
      return backup(p);
    }, lead('contains an unreferenced source control row')],
    ['an empty all-ineligible failure', () => {
      const f = allOpen();
      const e = evidenceOf(f);
      e.batches = [];
      e.entries = [];
      e.excludedSourceJournals = [];
      e.rowDispositions = (e.rowDispositions as Json[]).map((d) =>
        d.disposition === 'postingHeader' ? { row: d.row, disposition: 'postingHeader', description: d.description } : d.disposition === 'title' || d.disposition === 'preamble' ? d : { row: d.row, disposition: 'blank' },
      );
      return backup(null, f);
    }, lead('does not contain a complete all-ineligible status breakdown')],
  ];

  it.each(cases.filter(([, , message]) => message !== ''))('refuses %s', (_name, make, message) => {
    expect(() => check_saved_source_evidence(make())).toThrow(message);
  });

  it('compares Source Code counts in their one order, whatever order they were saved in', () => {
    const population = populations.flat();
    (evidenceOf(population).sourceCodeCounts as Json[]).reverse();
    expect(() => check_saved_source_evidence(backup(population))).not.toThrow();
  });
});
