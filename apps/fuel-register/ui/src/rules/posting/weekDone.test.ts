import { describe, expect, it } from 'vitest';
import { captureContextOf } from '../capture/captureRows';
import { captureRow, NOW, sheetOf, testDocument, withSheets } from '../capture/testDocument';
import { periodEligibilityReview } from '../classification/rules';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import { ensureTankWeek } from '../tanks/tankWeeks';
import type { WeeklySheet } from '../sheets/weeklySheet';
import { postSheet } from './posting';
import { generateFollowingWeek, weekDoneModel } from './weekDone';

/** Sheet sh-1 of W28 posted with one row on the asset, its week checked in at the expected closing. */
function checkedIn(assetCode = 'TR01', signed = true): DieselDocument {
  const sheet = sheetOf('sh-1', '2026-W28', 'Printed', signed);
  const rows = [captureRow('sh-1', 1, { assetCode, activityCode: 'ORCH' })];
  const start = ensureTankWeek(withSheets(testDocument(1000), [sheet], rows), sheet, NOW).doc;
  const posted = postSheet(start, { sheetId: 'sh-1', rows, validation: 'passed', context: captureContextOf(start, sheet), now: NOW });
  if (!posted.ok) throw new Error(posted.message);
  return {
    ...posted.doc,
    tankWeeks: posted.doc.tankWeeks.map((w) => ({ ...w, physicalClosingMl: 950_000, acceptedClosingMl: 950_000, acceptedAt: '2026-07-13T08:00:00.000Z' })),
  };
}

const review = (doc: DieselDocument) => periodEligibilityReview(doc, doc.periods[1] as ClaimPeriod);

describe('the week-done proposal', () => {
  it('proposes the following open week once the posted week is checked in', () => {
    const doc = checkedIn();
    expect(weekDoneModel(doc, 'sh-1', review(doc))).toEqual({
      kind: 'proposal',
      key: 'sh-1:2026-07-13T08:00:00.000Z',
      recommendation: 'next_week',
      nextWeek: '2026-W29',
      hint: 'July still needs W29.',
      followingPeriodLabel: 'August 2026',
    });
  });

  it('asks for the farming % of mixed-use issues first, and offers nothing before check-in', () => {
    const mixed = checkedIn('BK01');
    expect(weekDoneModel(mixed, 'sh-1', review(mixed))).toEqual({ kind: 'needs_review', text: '1 issue (50 L) on W28 still needs a farming %.' });
    const unsigned = checkedIn('TR01', false);
    expect(weekDoneModel(unsigned, 'sh-1', review(unsigned))).toEqual({ kind: 'none' });
    const open = { ...checkedIn(), tankWeeks: checkedIn().tankWeeks.map((w) => ({ ...w, acceptedClosingMl: null })) };
    expect(weekDoneModel(open, 'sh-1', review(open))).toEqual({ kind: 'none' });
  });

  it('with every week on file the next period is recommended', () => {
    const doc = checkedIn();
    const full = withSheets(doc, ['2026-W27', '2026-W29', '2026-W30', '2026-W31'].map((w) => sheetOf(`s-${w}`, w)));
    expect(weekDoneModel(full, 'sh-1', review(full))).toMatchObject({ recommendation: 'next_period', nextWeek: null, hint: "July's weeks are all on file." });
  });
});

describe('the following week', () => {
  it('creates a 20-row sheet of the tank with its tank week, and refuses a week the tank has', () => {
    const doc = checkedIn();
    const made = generateFollowingWeek(doc, 'sh-1', '2026-W29', NOW);
    if (!made.ok) throw new Error(made.message);
    const sheet = made.document.sheets.find((s) => s.id === made.sheetId) as unknown as WeeklySheet;
    expect([made.sheetId, sheet.pages.length, sheet.status]).toEqual([`sheet-2026-W29-TA1-${NOW.getTime().toString(36)}`, 3, 'Generated']);
    expect(made.document.tankWeeks.map((w) => w.isoWeek)).toEqual(['2026-W28', '2026-W29']);
    expect(generateFollowingWeek(made.document, 'sh-1', '2026-W29', NOW)).toEqual({ ok: false, message: 'TA1 already has a sheet for 2026-W29.' });
    expect(generateFollowingWeek(doc, 'gone', '2026-W29', NOW)).toEqual({ ok: false, message: 'That weekly sheet is no longer in this company.' });
    expect(generateFollowingWeek({ ...doc, tanks: [] }, 'sh-1', '2026-W29', NOW)).toEqual({ ok: false, message: "This sheet's tank is no longer set up, so no week can follow it." });
  });
});
