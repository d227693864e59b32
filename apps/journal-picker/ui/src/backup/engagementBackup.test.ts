import { describe, expect, it } from 'vitest';
import { gridOf } from '../report/testGrid';
import { parse_batch_listing } from '../report/grammars/batchListing';
import { DENSE_LISTING } from '../report/grammars/fixtures';
import type { JournalReportFailure } from '../report/recognition';
import { batchListing, FINGERPRINT, plainPopulation, settings } from '../export/exportFixtures';
import {
  buildEngagementBackup,
  couldNotOpen,
  engagementBackupName,
  engagementBackupText,
  launchMismatch,
  readEngagementBackup,
  restoredStage,
  type EngagementState,
} from './engagementBackup';

type Json = Record<string, any>;
const SAVED_AT = new Date(Date.UTC(2025, 2, 3, 8, 15, 0, 250));

function allOpenFailure(): JournalReportFailure {
  const rows = DENSE_LISTING.map((row) => (row[0] === 'Batch Number' ? ['Batch Number', '1', 'Status', 'Open'] : row));
  const result = parse_batch_listing(gridOf(rows), 'Sheet1') as JournalReportFailure;
  return { ...result, detail: ['File: open.csv', ...result.detail], importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } };
}

function state(extra: Partial<EngagementState> = {}): EngagementState {
  return {
    settings: settings({ entityName: 'Acme', yearEnd: '2024-02-29', performanceMaterialityCents: 100_000 }),
    fileName: 'report.csv',
    parsed: plainPopulation(),
    sourceFailure: null,
    keptFromRoutine: ['103'],
    unusualTicks: ['102'],
    noDateReasons: { '105': ' ' },
    clerkGlJournalCount: 4,
    preparerInitials: ' ab ',
    stage: 'sample',
    ...extra,
  };
}

/** A saved backup as a plain object, to be changed and read back. */
const saved = (extra: Partial<EngagementState> = {}): Json => JSON.parse(engagementBackupText(buildEngagementBackup(state(extra), SAVED_AT)));
const read = (file: Json | string) => readEngagementBackup(typeof file === 'string' ? file : JSON.stringify(file));
const refusal = (file: Json | string) => {
  const reading = read(file);
  return reading.ok ? 'opened' : reading.message;
};

describe('writing the engagement backup', () => {
  it('writes the keys in order, chooses the kind from the evidence and reads back what it wrote', () => {
    const legacy = buildEngagementBackup(state(), SAVED_AT);
    expect(Object.keys(legacy)).toEqual([
      'kind', 'version', 'savedAt', 'settings', 'fileName', 'parsed', 'sourceFailure', 'keptFromRoutine',
      'unusualTicks', 'noDateReasons', 'clerkGlJournalCount', 'preparerInitials', 'stage',
    ]);
    expect([legacy.kind, legacy.version, legacy.savedAt]).toEqual(['ledvik.journalPicker.engagement', 1, '2025-03-03T08:15:00.250Z']);
    const back = read(engagementBackupText(legacy));
    expect(back).toEqual({ ok: true, backup: JSON.parse(engagementBackupText(legacy)) });

    const evidenced = buildEngagementBackup(state({ parsed: batchListing(), settings: settings({ yearEnd: '2025-02-28', performanceMaterialityCents: 5 }) }), SAVED_AT);
    expect([evidenced.kind, evidenced.version]).toEqual(['ledvik.journalPicker.engagement.v2', 2]);
    expect(read(engagementBackupText(evidenced)).ok).toBe(true);
  });

  it('keeps a source failure only when it carries import evidence', () => {
    const plain: JournalReportFailure = { ok: false, reason: 'Confirm what identifies one journal in this report.', detail: ['File: a.csv'] };
    expect(buildEngagementBackup(state({ parsed: null, sourceFailure: plain, stage: 'unreadable' }), SAVED_AT)).toMatchObject({ kind: 'ledvik.journalPicker.engagement', sourceFailure: null });
    const failure = allOpenFailure();
    const backup = buildEngagementBackup(state({ parsed: null, sourceFailure: failure, stage: 'unreadable', settings: settings({ yearEnd: '2025-02-28', performanceMaterialityCents: 5 }) }), SAVED_AT);
    expect(backup).toMatchObject({ kind: 'ledvik.journalPicker.engagement.v2', version: 2, parsed: null, sourceFailure: failure });
    const back = read(engagementBackupText(backup));
    expect(back.ok && restoredStage(back.backup)).toBe('unreadable');
  });

  it.each([
    ['Acme', 'Acme.journal-picker.json'],
    ['', 'engagement.journal-picker.json'],
    ['Acme (Pty) Ltd', 'Acme-Pty-Ltd.journal-picker.json'],
    ['&*()', 'journal-sample.journal-picker.json'],
  ])('suggests a file name for %j', (entity, name) => {
    expect(engagementBackupName(entity)).toBe(name);
  });
});

describe('reading the engagement backup', () => {
  const v2Settings = settings({ yearEnd: '2025-02-28', performanceMaterialityCents: 5 });
  const v2 = (): Json => saved({ parsed: batchListing(), settings: v2Settings, keptFromRoutine: [], unusualTicks: [] });
  const duplicated = () => {
    const text = engagementBackupText(buildEngagementBackup(state(), SAVED_AT));
    return text.replace('"journalId": "102",', '"journalId": "102",\n        "journalId": "102",');
  };
  const cases: [string, () => Json | string, string][] = [
    ['a key repeated inside a journal', duplicated, 'Duplicate JSON object key is not supported'],
    ['a syntax error, in JSON.parse\'s words', () => '{"kind": ', (() => { try { JSON.parse('{"kind": '); } catch (e) { return (e as Error).message; } return ''; })()],
    ['a list', () => [saved()] as unknown as Json, 'That file is not a Journal Picker engagement.'],
    ['another kind', () => ({ ...saved(), kind: 'ledvik.journalSample.v1' }), 'That file is not a Journal Picker engagement.'],
    ['the v2 kind with version 1', () => ({ ...v2(), version: 1 }), 'The saved engagement version does not match its file kind.'],
    ['the legacy kind with version 2', () => ({ ...saved(), version: 2 }), 'The saved engagement version does not match its file kind.'],
    ['no year end', () => ({ ...saved(), settings: { ...saved().settings, yearEnd: '' } }), 'The engagement file is missing a year end.'],
    ['initials of nine characters', () => ({ ...saved(), preparerInitials: 'ABCDEFGHI' }), 'The saved preparer initials are malformed.'],
    ['a legacy backup of format6', () => ({ ...saved(), parsed: { ...saved().parsed, format: 'format6' } }), 'The saved journal source evidence cannot disguise new source evidence as a legacy receipt.'],
    ['a v2 backup without clerkGlJournalCount', () => { const b = v2(); delete b.clerkGlJournalCount; return b; }, 'The saved journal source evidence contains malformed engagement settings or selections.'],
    ['both populations with evidence', () => ({ ...v2(), sourceFailure: allOpenFailure() }), 'The saved engagement cannot contain both a parsed population and a source review failure.'],
    ['a population beside a plain failure', () => ({ ...v2(), sourceFailure: { ok: false, reason: 'x', detail: [] } }), 'The saved engagement has conflicting parsed and failure populations.'],
    ['a legacy list of another type', () => ({ ...saved(), unusualTicks: 'x' }), 'That file is not a Journal Picker engagement.'],
  ];
  it.each(cases)('refuses %s', (_name, file, message) => {
    expect(refusal(file())).toBe(message);
  });

  it('shows a refusal under the file name', () => {
    expect(couldNotOpen('Acme.journal-picker.json', refusal(duplicated()))).toBe('Acme.journal-picker.json could not be opened. Duplicate JSON object key is not supported');
    expect(couldNotOpen('x.json', '')).toBe('x.json could not be opened. The file is not a Journal Picker engagement.');
  });

  it('opens eight-character and absent initials, a legacy file without the count, missing legacy lists and fields', () => {
    expect(refusal({ ...saved(), preparerInitials: 'ABCDEFGH' })).toBe('opened');
    const bare = saved();
    for (const key of ['preparerInitials', 'clerkGlJournalCount', 'keptFromRoutine', 'unusualTicks', 'noDateReasons']) delete bare[key];
    bare.settings = { yearEnd: '2024-02-29' };
    const reading = read(bare);
    expect(reading.ok && reading.backup).toMatchObject({
      preparerInitials: '',
      clerkGlJournalCount: null,
      keptFromRoutine: [],
      unusualTicks: [],
      noDateReasons: {},
      settings: { entityName: '', yearEnd: '2024-02-29', performanceMaterialityCents: 0, unusualKeywords: [], routineKeywords: [] },
    });
  });

  it('recomputes saved totals under version 2 and keeps them in a legacy file', () => {
    const evidenced = v2();
    const truth = evidenced.parsed.journals[0].debitTotalCents;
    evidenced.parsed.journals[0].debitTotalCents = truth + 1;
    const reopened = read(evidenced);
    expect(reopened.ok && reopened.backup.parsed!.journals[0]!.debitTotalCents).toBe(truth);

    const legacy = saved();
    legacy.parsed.journals[0].debitTotalCents = 7;
    const kept = read(legacy);
    expect(kept.ok && kept.backup.parsed!.journals[0]!.debitTotalCents).toBe(7);
  });

  it.each([
    ['sample', true, 'sample'],
    ['export', false, 'import'],
    ['unreadable', false, 'import'],
    ['wizard', false, 'wizard'],
    ['somewhere', true, 'import'],
  ])('restores a backup saved on %s (population %s) on %s', (stage, withPopulation, expected) => {
    const reading = read(saved({ stage: stage as EngagementState['stage'], parsed: withPopulation ? plainPopulation() : null }));
    expect(reading.ok && restoredStage(reading.backup)).toBe(expected);
  });

  it('refuses a backup made for another launch client or year end, and passes blanks', () => {
    const reading = read(saved());
    if (!reading.ok) throw new Error(reading.message);
    expect(launchMismatch(reading.backup, 'Beta', '2024-02-29')).toBe('That saved engagement is for Acme, not Beta. Nothing was replaced.');
    expect(launchMismatch(reading.backup, ' Acme ', '2025-02-28')).toBe('That saved engagement is for year end 2024-02-29, not 2025-02-28. Nothing was replaced.');
    expect(launchMismatch(reading.backup, null, null)).toBeNull();
    expect(launchMismatch({ ...reading.backup, settings: { ...reading.backup.settings, entityName: ' ' } }, 'Beta', '')).toBeNull();
  });
});
