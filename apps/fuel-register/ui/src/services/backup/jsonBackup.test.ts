import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import {
  NO_BUSINESS,
  NOT_A_DOCUMENT,
  NOT_JSON,
  OLDER_FORMAT,
  UNREADABLE,
  backupReplaceQuestion,
  importJsonBackup,
  jsonBackupFileName,
  jsonBackupText,
  readJsonBackup,
} from './jsonBackup';

const now = new Date('2027-01-02T07:30:00.000Z');

describe('the backup file', () => {
  it.each([
    ['Rivier Boerdery & Kie (Edms) Bpk.', 'Diesel-Refund-Document-Backup-Rivier-Boerdery-Kie-Edms-Bpk--2027-01-02.json'],
    ['Plaas 7', 'Diesel-Refund-Document-Backup-Plaas-7-2027-01-02.json'],
    ['', 'Diesel-Refund-Document-Backup-client-2027-01-02.json'],
  ])('names the backup of %j', (name, file) => {
    expect(jsonBackupFileName(name, now)).toBe(file);
  });

  it('holds the document alone, indented by two, a non-finite number as null', () => {
    const doc = { ...newClaimDocument(now), tankVarianceTolerancePercent: Number.NaN };
    const text = jsonBackupText(doc);
    expect(text.startsWith('{\n  "schemaVersion": 5,')).toBe(true);
    expect(JSON.parse(text).tankVarianceTolerancePercent).toBeNull();
    expect(text).not.toContain('activeEntityId');
  });
});

describe('reading a chosen backup', () => {
  const business = JSON.stringify(newClaimDocument(now).business);
  it.each([
    ['not JSON', '{"business":', NOT_JSON],
    ['a member given twice', `{"business":${business},"business":${business}}`, NOT_JSON],
    ['a list', '[1,2]', NOT_A_DOCUMENT],
    ['a text', '"backup"', NOT_A_DOCUMENT],
    ['a number', '7', NOT_A_DOCUMENT],
    ['null', 'null', NOT_A_DOCUMENT],
    ['the older format', '{"client":{},"usage":[]}', OLDER_FORMAT],
    ['no business', '{"schemaVersion":5}', NO_BUSINESS],
    ['a business that is not an object', '{"business":"Farm"}', NO_BUSINESS],
    ['client and usage beside a text business', '{"client":{},"usage":[],"business":"x"}', NO_BUSINESS],
  ])('refuses %s', (_what, text, error) => {
    expect(readJsonBackup(text, now)).toEqual({ ok: false, error });
  });

  it('brings a schema-4 document to the current schema', () => {
    const older = {
      schemaVersion: 4,
      business: { ...newClaimDocument(now).business, name: 'Rivier Boerdery' },
      period: { start: '2025-03-01', end: '2025-03-31', label: '2025-03' },
    };
    const read = readJsonBackup(JSON.stringify(older), now);
    expect(read.ok).toBe(true);
    if (!read.ok) throw new Error(read.error);
    expect(read.doc.schemaVersion).toBe(5);
    expect(read.doc.business.name).toBe('Rivier Boerdery');
    expect(read.doc.periods.map((p) => [p.startDate, p.endDate, p.label])).toEqual([['2025-03-01', '2025-03-31', '2025-03']]);
  });
});

describe('importing a backup', () => {
  const backup = { ...newClaimDocument(now), business: { ...newClaimDocument(now).business, name: 'Rivier Boerdery' } };

  function steps(text: string | Error, answer: boolean) {
    const asked: string[] = [];
    const replaced: unknown[] = [];
    return {
      asked,
      replaced,
      steps: {
        readText: () => (text instanceof Error ? Promise.reject(text) : Promise.resolve(text)),
        confirm: (q: string) => {
          asked.push(q);
          return answer;
        },
        replace: (doc: unknown) => replaced.push(doc),
        now: () => now,
      },
    };
  }

  it('replaces the open document once confirmed', async () => {
    const run = steps(jsonBackupText(backup), true);
    expect(await importJsonBackup(run.steps)).toEqual({ outcome: 'replaced' });
    expect(run.asked).toEqual([
      'Replace the current diesel document with the backup for "Rivier Boerdery"? The current data will be overwritten.',
    ]);
    expect(run.replaced).toHaveLength(1);
    expect((run.replaced[0] as typeof backup).business.name).toBe('Rivier Boerdery');
  });

  it('changes nothing when declined', async () => {
    const run = steps(jsonBackupText(backup), false);
    expect(await importJsonBackup(run.steps)).toEqual({ outcome: 'declined' });
    expect(run.replaced).toEqual([]);
  });

  it('asks nothing for a refused file, and names a failed read', async () => {
    const refused = steps('[1]', true);
    expect(await importJsonBackup(refused.steps)).toEqual({ outcome: 'refused', error: NOT_A_DOCUMENT });
    expect(refused.asked).toEqual([]);
    expect(await importJsonBackup(steps(new Error('disk gone'), true).steps)).toEqual({ outcome: 'refused', error: 'disk gone' });
    expect(await importJsonBackup(steps(new Error(''), true).steps)).toEqual({ outcome: 'refused', error: UNREADABLE });
  });

  it('calls a company without a name "unnamed company"', () => {
    expect(backupReplaceQuestion(newClaimDocument(now))).toBe(
      'Replace the current diesel document with the backup for unnamed company? The current data will be overwritten.',
    );
  });
});
