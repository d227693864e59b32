import { readDateEntry } from '@ledvik/ui-shared/dates';
import { describe, expect, it } from 'vitest';
import { fuelDateEntry, DATE_KEPT_MESSAGE } from '../dates/dateEntry';
import { newClaimDocument, type ClaimPeriod, type DieselDocument } from '../../document/claimDocument';
import { createWeeklySheet } from '../sheets/weeklySheet';
import {
  addCustomPeriod,
  deletePeriod,
  editPeriod,
  generatedPreview,
  generatePeriod,
  LOCKED_DELETE_MESSAGE,
  LOCKED_EDIT_MESSAGE,
  missingWeeksText,
  periodCoverageWarnings,
  periodForStart,
  periodName,
  selectPeriod,
  setPeriodStatus,
  shortDate,
  shortRange,
} from './claimPeriods';
import { scopeBannerText, type RecordScope } from '../../pages/periods/ScopeBanner';

const TODAY = '2026-07-20';
let counter = 0;
const ids = () => `period-${++counter}`;

function docWith(...periods: ClaimPeriod[]): DieselDocument {
  return { ...newClaimDocument(new Date('2026-07-20T08:00:00.000Z')), periods, selectedPeriodId: periods[0]?.id ?? '' };
}

function changed(result: ReturnType<typeof generatePeriod>): DieselDocument {
  if (!result.ok) throw new Error(result.message);
  return result.doc;
}

describe('generating periods', () => {
  it.each<['Monthly' | 'Bi-monthly', string, string, string, string, string]>([
    ['Monthly', '2026-07-15', '2026-07-01', '2026-07-31', '2026-07', 'July 2026'],
    ['Bi-monthly', '2026-12-10', '2026-12-01', '2027-01-31', '2026-12 to 2027-01', 'December 2026 to January 2027'],
    ['Monthly', '2028-02-10', '2028-02-01', '2028-02-29', '2028-02', 'February 2028'],
    ['Monthly', '2027-02-28', '2027-02-01', '2027-02-28', '2027-02', 'February 2027'],
    ['Bi-monthly', '2026-07-01', '2026-07-01', '2026-08-31', '2026-07 to 2026-08', 'July to August 2026'],
  ])('%s from %s runs %s to %s, %s, %s', (type, start, startDate, endDate, label, name) => {
    const period = periodForStart(type, start, () => 'p');
    expect(period).toEqual({ id: 'p', periodType: type, startDate, endDate, label, status: 'Draft', reviewerNotes: '' });
    expect(periodName(period as ClaimPeriod)).toBe(name);
  });

  it('refuses an invalid start', () => {
    expect(periodForStart('Monthly', '2026-02-30')).toBeUndefined();
    expect(generatePeriod(docWith(), 'Monthly', '31/02/2026', TODAY)).toEqual({ ok: false, message: 'Could not generate a period from that start date.' });
  });

  it('adds the period, selects it, and refuses a period already covered', () => {
    const doc = changed(generatePeriod(docWith(), 'Monthly', '', TODAY, ids));
    expect(doc.periods.map((p) => p.label)).toEqual(['2026-07']);
    expect(doc.selectedPeriodId).toBe(doc.periods[0].id);
    expect(doc.period.start).toBe('2026-07-01');
    const preview = generatedPreview(doc, 'Bi-monthly', '2026-06-03', TODAY);
    expect(preview.period?.endDate).toBe('2026-07-31');
    expect(preview.covering?.label).toBe('2026-07');
    expect(generatePeriod(doc, 'Bi-monthly', '2026-06-03', TODAY)).toEqual({
      ok: false,
      message: 'July 2026 already covers those days. Select it above, or choose a start date after 31/07/2026.',
    });
    expect(addCustomPeriod(doc, '2026-07-31', '2026-08-05')).toEqual({
      ok: false,
      message: 'July 2026 already covers those days. Select it above, or choose dates outside 01/07/2026 to 31/07/2026.',
    });
    expect(addCustomPeriod(doc, '', '2026-08-05')).toEqual({ ok: false, message: 'Enter both start and end dates for a custom period.' });
    expect(addCustomPeriod(doc, '2026-08-06', '2026-08-05')).toEqual({ ok: false, message: 'Start date must be on or before the end date.' });
    const custom = changed(addCustomPeriod(doc, '2026-08-01', '2026-08-20', ids));
    expect(custom.periods[1]).toMatchObject({ periodType: 'Other', label: '2026-08', status: 'Draft' });
    expect(custom.selectedPeriodId).toBe(custom.periods[1].id);
  });
});

describe('names and coverage', () => {
  it.each([
    ['2026-07-01', '1 Jul 2026'],
    ['2026-12-25', '25 Dec 2026'],
  ])('%s is %s', (iso, text) => expect(shortDate(iso)).toBe(text));

  it('writes short ranges', () => {
    expect(shortRange('2026-07-01', '2026-07-31')).toBe('1-31 Jul');
    expect(shortRange('2026-07-01', '2026-08-31')).toBe('1 Jul to 31 Aug');
  });

  it('warns once of the gap between July and September', () => {
    const july = changed(generatePeriod(docWith(), 'Monthly', '2026-07-01', TODAY, ids));
    const both = changed(generatePeriod(july, 'Monthly', '2026-09-01', TODAY, ids));
    const warnings = periodCoverageWarnings(both.periods);
    expect(warnings).toEqual([
      { type: 'gap', text: 'Gap between "2026-07" (ends 31/07/2026) and "2026-09" (starts 01/09/2026)', periodIds: [both.periods[0].id, both.periods[1].id] },
    ]);
    const august = changed(generatePeriod(both, 'Monthly', '2026-08-01', TODAY, ids));
    expect(periodCoverageWarnings(august.periods)).toEqual([]);
    const overlapping = changed(editPeriod(august, august.periods[2].id, { startDate: '2026-07-20', endDate: '2026-08-31', reviewerNotes: '' }));
    expect(periodCoverageWarnings(overlapping.periods).map((w) => w.text)).toEqual(['Periods "2026-07" and "2026-07" overlap.']);
  });
});

describe('the register', () => {
  const locked: ClaimPeriod = { id: 'p-locked', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: '2026-06', status: 'Locked', reviewerNotes: '' };
  const july = periodForStart('Monthly', '2026-07-01', () => 'p-jul') as ClaimPeriod;
  const august = periodForStart('Monthly', '2026-08-01', () => 'p-aug') as ClaimPeriod;

  it('a locked period cannot be edited, re-statused or deleted', () => {
    const doc = docWith(locked, july);
    expect(editPeriod(doc, 'p-locked', { startDate: '2026-06-01', endDate: '2026-06-29', reviewerNotes: 'x' })).toEqual({ ok: false, message: LOCKED_EDIT_MESSAGE });
    expect(setPeriodStatus(doc, 'p-locked', 'Draft')).toEqual({ ok: false, message: LOCKED_EDIT_MESSAGE });
    expect(deletePeriod(doc, 'p-locked')).toEqual({ ok: false, message: LOCKED_DELETE_MESSAGE });
  });

  it('edits recompute the key and refuse a start after the end', () => {
    const doc = docWith(july);
    const edited = changed(editPeriod(doc, 'p-jul', { startDate: '2026-07-01', endDate: '2026-08-15', reviewerNotes: 'checked' }));
    expect(edited.periods[0]).toMatchObject({ label: '2026-07', reviewerNotes: 'checked', endDate: '2026-08-15' });
    expect(edited.period.end).toBe('2026-08-15');
    expect(editPeriod(doc, 'p-jul', { startDate: '2026-07-02', endDate: '2026-07-01', reviewerNotes: '' })).toEqual({
      ok: false,
      message: 'Start date must be on or before the end date.',
    });
    expect(changed(setPeriodStatus(doc, 'p-jul', 'InReview')).periods[0].status).toBe('InReview');
  });

  it('deleting the selected of three selects the first left', () => {
    const doc = changed(selectPeriod(docWith(locked, july, august), 'p-jul'));
    expect(doc.selectedPeriodId).toBe('p-jul');
    const after = changed(deletePeriod(doc, 'p-jul'));
    expect(after.periods.map((p) => p.id)).toEqual(['p-locked', 'p-aug']);
    expect(after.selectedPeriodId).toBe('p-locked');
    expect(after.period.lock.locked).toBe(true);
    const keep = changed(deletePeriod(changed(selectPeriod(docWith(locked, july, august), 'p-aug')), 'p-jul'));
    expect(keep.selectedPeriodId).toBe('p-aug');
  });

  it('names the weeks of the period that still lack a sheet', () => {
    const doc = docWith(july);
    doc.tanks = [{ id: 'T1', code: 'TA1', active: true }];
    doc.sheets = ['2026-W27', '2026-W28', '2026-W30'].map((w) =>
      createWeeklySheet(`s-${w}`, 'B', 'TA1', 'T1', 'acc', w, 20, '2026-07-01T00:00:00.000Z'),
    ) as unknown as DieselDocument['sheets'];
    expect(missingWeeksText(doc, july)).toBe(
      '2 weeks of July 2026 still have no issue sheet: 2026-W29, 2026-W31. A week that crosses month end stays one sheet; litres count by issue date.',
    );
  });
});

describe('date entry', () => {
  it.each([
    ['5/7/2026', { kind: 'date', iso: '2026-07-05' }],
    ['2026-07-05', { kind: 'date', iso: '2026-07-05' }],
    ['31/02/2026', { kind: 'problem', message: DATE_KEPT_MESSAGE }],
    ['2101-01-01', { kind: 'problem', message: DATE_KEPT_MESSAGE }],
  ])('%s reads as %j', (typed, entry) => {
    expect(readDateEntry(typed, fuelDateEntry)).toEqual(entry);
  });
});

describe('scope banner', () => {
  const july: ClaimPeriod = { id: 'p', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'InReview', reviewerNotes: '' };
  it.each<[ClaimPeriod | undefined, RecordScope, string]>([
    [july, 'all', 'Showing all-time records. Claim summaries and exports use the selected period only (July 2026).'],
    [undefined, 'all', 'Showing all-time records. Claim summaries and exports use the selected period only.'],
    [july, 'period', 'Showing selected claim period only: July 2026 (01/07/2026 to 31/07/2026) · Monthly · In review'],
    [undefined, 'period', 'No VAT claim period selected. Create one via Manage periods. The support pack is prepared per period, not as a lifetime total.'],
  ])('%j over %s', (period, scope, text) => {
    expect(scopeBannerText(period, scope)).toBe(text);
  });
});
