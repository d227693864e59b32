import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { accountBalanceMl, postMovement, type LitreMovement, type MovementDraft } from '../ledger/ledger';
import { createWeeklySheet, type WeeklySheet } from '../sheets/weeklySheet';
import { acceptClosingDip, ensureTankWeek, isWeekLocked, previewClosingDip, reopenTankWeek, tankWeekOpeningMl, type TankWeek } from './tankWeeks';
import { createTank, DATED_BY_FIRST_PERIOD, defaultDipDate, dipDateAfterClaimText, nextTankCode, openingAccountId, openingDipAfter, openingDipAfterText, sortTanks, type Tank } from './tanks';
import { generatePeriod } from '../periods/claimPeriods';
import { checkInFingerprint, tankPosition } from './tankPosition';
import { setTankActive, tankUsed } from '../../pages/tanks/TanksPage';
import { adjustmentSentence, readDipEntry, WeekCheckInPanel } from '../../pages/capture/WeekCheckInPanel';
import { renderToStaticMarkup } from 'react-dom/server';
import { createElement } from 'react';
import { setupComplete } from '../../document/setup';

const now = new Date('2026-07-01T06:00:00.000Z');
const later = new Date('2026-07-13T07:00:00.000Z');

describe('tank register', () => {
  it('lists TA2 before TA10 and numbers the next tank without padding', () => {
    const tanks = [{ code: 'TA10' }, { code: 'ta2' }, { code: 'TA1' }];
    expect(sortTanks(tanks).map((t) => t.code)).toEqual(['TA1', 'ta2', 'TA10']);
    expect(nextTankCode(tanks)).toBe('TA11');
    expect(nextTankCode([])).toBe('TA1');
  });

  it('posts the current dip as the opening from the unexplained-variance account', () => {
    const doc = newClaimDocument(now);
    const made = createTank([], doc.accounts, [], openingAccountId(doc.accounts), { name: 'Bulk', location: ' Yard ', capacityLitres: 5000, currentDipLitres: 1200 }, { now });
    expect(made.ok).toBe(true);
    if (!made.ok) return;
    const { tank, account, opening } = made.value;
    expect(tank).toEqual({ id: `tank-ta1-${now.getTime()}`, code: 'TA1', name: 'Bulk', location: 'Yard', capacityLitres: 5000, accountId: `acc-tank-ta1-${now.getTime()}`, active: true });
    expect(account).toMatchObject({ id: tank.accountId, kind: 'tank', label: 'Bulk', entityId: tank.id });
    expect(opening).toMatchObject({ id: `m-open-${tank.id}`, type: 'opening', litresMl: 1_200_000, sourceAccountId: 'acc-unexplained', destinationAccountId: tank.accountId, date: '2026-07-01', memo: 'Opening dip for TA1' });
    const empty = createTank([tank], made.value.accounts, made.value.movements, 'acc-unexplained', { name: 'Second', location: '', capacityLitres: 100, currentDipLitres: 0 }, { now });
    expect(empty.ok && [empty.value.tank.code, empty.value.opening, empty.value.movements.length]).toEqual(['TA2', null, 1]);
  });

  it.each([
    [{ name: ' ', capacityLitres: 0, currentDipLitres: -1 }, ['Tank name is required.', 'Capacity is required. Enter the tank size in litres (for example 5000).', 'Current dip cannot be negative.']],
    [{ name: 'T', capacityLitres: Number.NaN, currentDipLitres: Number.POSITIVE_INFINITY }, ['Capacity must be a real, finite number.', 'Current dip must be a real, finite number.']],
    [{ name: 'T', capacityLitres: 20_000_000, currentDipLitres: 30_000_000 }, ['Capacity is unreasonably large. Enter litres, not millilitres.', 'Current dip is unreasonably large. Enter litres, not millilitres.', 'Current dip cannot exceed tank capacity.']],
    [{ name: 'T', capacityLitres: 100, currentDipLitres: 101 }, ['Current dip cannot exceed tank capacity.']],
  ])('refuses %o', (draft, errors) => {
    expect(createTank([], [], [], 'acc-unexplained', { location: '', ...draft })).toEqual({ ok: false, errors });
  });

  it('dates the opening stock the day the dip was taken, so an earlier week opens with it', () => {
    // Set up in January 2027 for claims from October 2025.
    const setUp = new Date('2027-01-02T08:00:00.000Z');
    const doc = newClaimDocument(setUp);
    const draft = { name: 'Bulk', location: '', capacityLitres: 20000, currentDipLitres: 8400, dipDate: '2025-10-01' };
    const made = createTank([], doc.accounts, [], openingAccountId(doc.accounts), draft, { now: setUp });
    expect(made.ok && made.value.opening?.date).toBe('2025-10-01');
    if (!made.ok) return;
    const withTank = { ...doc, tanks: [made.value.tank], accounts: made.value.accounts, movements: made.value.movements };
    expect(tankWeekOpeningMl(withTank, made.value.tank.accountId, '2025-10-06', '2025-10-12')).toBe(8_400_000);
    expect(tankWeekOpeningMl(withTank, made.value.tank.accountId, '2025-09-22', '2025-09-28')).toBe(0);

    const refused = (dipDate: string) => {
      const r = createTank([], doc.accounts, [], 'acc-unexplained', { ...draft, dipDate }, { now: setUp });
      return r.ok ? [] : r.errors;
    };
    expect(refused('')).toEqual(['Enter the date the dip was taken.']);
    expect(refused('2025-02-30')).toEqual(['Enter the date the dip was taken.']);
    expect(refused('2027-01-03')).toEqual(['The dip date cannot be after today.']);
    // No dip, no opening: the date is not asked for.
    const none = createTank([], doc.accounts, [], 'acc-unexplained', { ...draft, currentDipLitres: 0, dipDate: '' }, { now: setUp });
    expect(none.ok && none.value.opening).toBeNull();
  });

  it("takes the first claim period's start as the dip date; without a period the dip waits for the first one", () => {
    const period = (startDate: string) => ({ startDate }) as DieselDocument['periods'][number];
    expect(defaultDipDate({ periods: [] })).toBe('');
    expect(defaultDipDate({ periods: [period('2025-12-01'), period('2025-10-01'), period('2025-11-01')] })).toBe('2025-10-01');

    // Set up on 3 January 2027 to claim from October 2025, the date left to the first period.
    const setUp = new Date('2027-01-03T01:39:07.750Z');
    let doc = newClaimDocument(setUp);
    const made = createTank([], doc.accounts, [], 'acc-unexplained', { name: 'Bulk', location: '', capacityLitres: 20000, currentDipLitres: 8400, dipDateFromFirstPeriod: true }, { now: setUp, id: 'tank-1' });
    if (!made.ok) throw new Error(made.errors.join(' '));
    expect([made.value.opening?.date, made.value.opening?.[DATED_BY_FIRST_PERIOD]]).toEqual(['2027-01-03', true]);
    doc = { ...doc, tanks: [made.value.tank], accounts: made.value.accounts, movements: made.value.movements };
    const account = made.value.tank.accountId;

    const first = generatePeriod(doc, 'Monthly', '2025-10-01', '2027-01-03');
    if (!first.ok) throw new Error(first.message);
    expect(first.notes).toEqual(['The opening dip of TA1 (8,400 L) is now dated 1 Oct 2025, the start of the first claim period.']);
    const opening = (first.doc.movements as LitreMovement[]).find((m) => m.type === 'opening')!;
    expect([opening.date, DATED_BY_FIRST_PERIOD in opening, opening.litresMl]).toEqual(['2025-10-01', false, 8_400_000]);
    // The October weeks open with the stock; the week before the claim does not.
    expect(tankWeekOpeningMl(first.doc, account, '2025-09-29', '2025-10-05')).toBe(8_400_000);
    expect(tankWeekOpeningMl(first.doc, account, '2025-10-06', '2025-10-12')).toBe(8_400_000);
    expect(openingDipAfter(first.doc, account, '2025-10-05')).toBeUndefined();
    // A later period leaves the dated dip alone.
    const second = generatePeriod(first.doc, 'Monthly', '2025-09-01', '2027-01-03');
    expect(second.ok && [second.notes, (second.doc.movements as LitreMovement[]).find((m) => m.type === 'opening')!.date]).toEqual([[], '2025-10-01']);

    // A period starting after a waiting dip keeps its date and stops it waiting.
    const later = generatePeriod(doc, 'Monthly', '2027-02-01', '2027-01-03');
    const kept = later.ok ? (later.doc.movements as LitreMovement[]).find((m) => m.type === 'opening')! : null;
    expect(later.ok && [later.notes, kept?.date, kept && DATED_BY_FIRST_PERIOD in kept]).toEqual([[], '2027-01-03', false]);
  });

  it('says when a dip is dated after weeks being claimed, at the field and on each week it misses', () => {
    const claim = { periods: [{ startDate: '2025-10-01' }] as DieselDocument['periods'] };
    // Within the week the claim starts in (29 Sep to 5 Oct) the dip still opens that week.
    expect(dipDateAfterClaimText(claim, '2025-10-05')).toBeNull();
    expect(dipDateAfterClaimText({ periods: [] }, '2027-01-01')).toBeNull();
    expect(dipDateAfterClaimText(claim, '2027-01-01')).toBe(
      'This dip is dated after the claim starts (1 Oct 2025): the weekly sheets of weeks that end before 1 Jan 2027 open without this stock.',
    );
    const opening = { id: 'm-open', type: 'opening', status: 'posted', date: '2027-01-01', litresMl: 8_400_000, sourceAccountId: 'acc-unexplained', destinationAccountId: 'acc-t', createdAt: '' } as LitreMovement;
    const doc = { movements: [opening] };
    expect(openingDipAfter(doc, 'acc-t', '2025-10-05')).toBe(opening);
    expect(openingDipAfter(doc, 'acc-t', '2027-01-04')).toBeUndefined();
    expect(openingDipAfter(doc, 'acc-other', '2025-10-05')).toBeUndefined();
    expect(openingDipAfterText(opening, 'TA1')).toBe('The opening dip of TA1 (8,400 L) is dated 1 Jan 2027, after this week: the week opens without it.');
  });

  it('refuses a taken code whatever its case', () => {
    const taken = [{ id: 't', code: 'ta1', name: 'x', location: '', capacityLitres: 1, accountId: 'acc-t', active: true }];
    expect(createTank(taken, [], [], 'acc-unexplained', { name: 'T', location: '', capacityLitres: 10, currentDipLitres: 0 }, { code: 'TA1' })).toEqual({
      ok: false,
      errors: ['Tank code TA1 is already in use.'],
    });
  });
});

// One tank of 5,000 L opened at 1,000 L, a 2,000 L purchase and 1,500 L of issues in 2026-W28.
function weekFixture(): { doc: DieselDocument; tank: Tank; week: TankWeek; sheet: WeeklySheet } {
  let doc = newClaimDocument(now);
  doc = { ...doc, accounts: [...doc.accounts, { id: 'acc-tr01', kind: 'asset', label: 'TR01', entityId: 'tr01', active: true }] };
  const made = createTank([], doc.accounts, [], 'acc-unexplained', { name: 'Bulk', location: '', capacityLitres: 5000, currentDipLitres: 1000 }, { now, id: 'tank-1' });
  if (!made.ok) throw new Error('fixture');
  const tank = made.value.tank;
  let movements = made.value.movements;
  const drafts: MovementDraft[] = [
    { id: 'buy', type: 'purchase', date: '2026-07-07', litresMl: 2_000_000, sourceAccountId: 'acc-supplier', destinationAccountId: tank.accountId, createdAt: now.toISOString() },
    { id: 'issue', type: 'tank_issue', date: '2026-07-08', litresMl: 1_500_000, sourceAccountId: tank.accountId, destinationAccountId: 'acc-tr01', createdAt: now.toISOString() },
  ];
  for (const d of drafts) {
    const r = postMovement(made.value.accounts, movements, d);
    if (!r.ok) throw new Error(r.message);
    movements = r.movements;
  }
  const sheet = createWeeklySheet('sheet-a', 'BOER', 'TA1', tank.id, tank.accountId, '2026-W28', 20, now.toISOString());
  doc = { ...doc, tanks: [tank], accounts: made.value.accounts, movements, sheets: [sheet as unknown as DieselDocument['sheets'][number]] };
  const ensured = ensureTankWeek(doc, sheet, now);
  return { doc: ensured.doc, tank, week: ensured.week, sheet };
}

const accept = (doc: DieselDocument, dipMl: number, change: object = {}) => acceptClosingDip(doc, { tankWeekId: 'tw-sheet-a', dipMl, at: later, initials: ' lv ', ...change });
function accepted(doc: DieselDocument, dipMl: number): DieselDocument {
  const r = accept(doc, dipMl);
  if (!r.ok) throw new Error(r.message);
  return r.doc;
}
const moves = (doc: DieselDocument) => doc.movements as LitreMovement[];

describe('tank week reconciliation', () => {
  it('opens the first week at the opening dip and previews the shortage', () => {
    const { doc, week } = weekFixture();
    expect(week).toMatchObject({ id: 'tw-sheet-a', openingMl: 1_000_000, weekStart: '2026-07-06', weekEnd: '2026-07-12', physicalClosingMl: null });
    expect(previewClosingDip(doc, week.id, 1_450_000)).toMatchObject({
      reconciliation: { openingMl: 1_000_000, purchasesMl: 2_000_000, issuesMl: 1_500_000, expectedClosingMl: 1_500_000, varianceMl: -50_000 },
      status: 'Awaiting dip',
      shortageMl: 50_000,
      requiredAdjustmentMl: -50_000,
    });
  });

  it('accepts a short dip: the adjustment dated Sunday, an open exception, and the next week opens at the dip', () => {
    const { doc, tank } = weekFixture();
    const r = accept(doc, 1_450_000);
    expect(r).toMatchObject({ ok: true, status: 'Shortage recorded', changed: true, week: { acceptedClosingMl: 1_450_000, physicalClosingMl: 1_450_000, acceptedBy: 'lv', acceptedAt: later.toISOString() } });
    if (!r.ok) return;
    const variance = moves(r.doc).filter((m) => m.type === 'variance');
    expect(variance).toEqual([
      expect.objectContaining({ id: 'mv-variance-tw-sheet-a', litresMl: 50_000, sourceAccountId: tank.accountId, destinationAccountId: 'acc-unexplained', date: '2026-07-12', tankWeekId: 'tw-sheet-a', sheetId: 'sheet-a', memo: 'Accepted tank shortage for 2026-W28' }),
    ]);
    expect(r.doc.exceptions).toEqual([
      expect.objectContaining({ id: 'ex-tv-tw-sheet-a', kind: 'tank_variance', status: 'Open', title: 'Accepted tank shortage', detail: '50 L accepted tank shortage. This amount remains excluded from claimable issue litres.', relatedMovementId: 'mv-variance-tw-sheet-a' }),
    ]);
    expect(r.doc.sheets[0]).toMatchObject({ closeBlock: { physicalClosingLitres: 1450, dipAt: later.toISOString() } });
    const next = createWeeklySheet('sheet-b', 'BOER', 'TA1', tank.id, tank.accountId, '2026-W29', 20, now.toISOString());
    expect(ensureTankWeek(r.doc, next).week.openingMl).toBe(1_450_000);
    expect(accountBalanceMl(tank.accountId, moves(r.doc))).toBe(1_450_000);
  });

  it('changes nothing when the same dip is accepted again', () => {
    const once = accepted(weekFixture().doc, 1_450_000);
    expect(accept(once, 1_450_000)).toMatchObject({ ok: true, changed: false, status: 'Shortage recorded', doc: once });
  });

  it('replaces the adjustment when the dip balances the week', () => {
    const once = accepted(weekFixture().doc, 1_450_000);
    const r = accept(once, 1_500_000);
    expect(r).toMatchObject({ ok: true, status: 'Balanced', changed: true });
    if (!r.ok) return;
    expect(moves(r.doc).find((m) => m.id === 'mv-variance-tw-sheet-a')).toMatchObject({ status: 'voided', voidedByMovementId: 'mv-reversal-mv-variance-tw-sheet-a' });
    expect(moves(r.doc).filter((m) => m.type === 'variance' && m.status === 'posted')).toEqual([]);
    expect(r.doc.exceptions[0]).toMatchObject({ status: 'Corrected', resolutions: [{ action: 'Replaced variance adjustment', reason: 'The accepted closing dip or underlying reconciliation changed.', toStatus: 'Corrected', by: 'lv' }] });
  });

  it('blocks reopening or changing a week while a later week is accepted', () => {
    const { tank } = weekFixture();
    let doc = accepted(weekFixture().doc, 1_450_000);
    const next = createWeeklySheet('sheet-b', 'BOER', 'TA1', tank.id, tank.accountId, '2026-W29', 20, now.toISOString());
    doc = ensureTankWeek({ ...doc, sheets: [...doc.sheets, next as unknown as DieselDocument['sheets'][number]] }, next).doc;
    const second = acceptClosingDip(doc, { tankWeekId: 'tw-sheet-b', dipMl: 1_450_000, at: later });
    expect(second).toMatchObject({ ok: true, status: 'Balanced' });
    if (!second.ok) return;
    const message = 'Reopen later accepted weeks first so tank openings stay continuous.';
    expect(reopenTankWeek(second.doc, { tankWeekId: 'tw-sheet-a', at: later })).toEqual({ ok: false, code: 'DOWNSTREAM_WEEK_ACCEPTED', message });
    expect(accept(second.doc, 1_500_000)).toEqual({ ok: false, code: 'DOWNSTREAM_WEEK_ACCEPTED', message });
  });

  it('reopens a week: the adjustment reversed, the dip cleared, the exception corrected', () => {
    const once = accepted(weekFixture().doc, 1_450_000);
    const r = reopenTankWeek(once, { tankWeekId: 'tw-sheet-a', at: later, initials: 'LV' });
    expect(r).toMatchObject({ ok: true, status: 'Awaiting dip', changed: true, week: { acceptedClosingMl: null, physicalClosingMl: null } });
    if (!r.ok) return;
    expect('acceptedAt' in r.week).toBe(false);
    expect(moves(r.doc).find((m) => m.reversesMovementId === 'mv-variance-tw-sheet-a')).toMatchObject({ memo: 'Reopen tank closing for 2026-W28' });
    expect(r.doc.exceptions[0]).toMatchObject({ status: 'Corrected', resolutions: [{ action: 'Reopened tank week' }] });
    expect(r.doc.sheets[0]).toMatchObject({ closeBlock: { physicalClosingLitres: null, dipAt: null } });
  });

  it.each([
    ['1,450.5 L', 1_450_500, { ok: true, status: 'Shortage recorded' }],
    ['a fraction of a millilitre', 1_450_000.5, { ok: false, code: 'INVALID_DIP', message: 'Closing dip must be a non-negative whole number of millilitres.' }],
    ['a negative dip', -1, { ok: false, code: 'INVALID_DIP' }],
    ['one millilitre short', 1_499_999, { ok: true, status: 'Shortage recorded' }],
    ['one millilitre over', 1_500_001, { ok: true, status: 'Surplus review' }],
    ['above the capacity', 5_000_001, { ok: false, code: 'OVER_CAPACITY', message: "Closing dip cannot exceed the tank's physical capacity." }],
  ])('a dip of %s', (_label, dip, expected) => {
    expect(accept(weekFixture().doc, dip)).toMatchObject(expected);
  });

  it('blocks acceptance while 30 L on the sheet are unposted', () => {
    const { doc } = weekFixture();
    const rows = [
      { id: 'r1', sheetId: 'sheet-a', litres: 30, voided: false },
      { id: 'r2', sheetId: 'sheet-a', litres: 99, voided: true },
    ];
    expect(accept({ ...doc, captureRows: rows }, 1_450_000)).toEqual({
      ok: false,
      code: 'UNPOSTED_SHEET_LITRES',
      message: '30 L on this sheet are still a draft. Post them to the ledger first, or they are recorded here as a shortage.',
    });
  });

  it('refuses a week under a locked claim period', () => {
    const { doc } = weekFixture();
    const locked = { ...doc, periods: [{ id: 'p', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Locked', reviewerNotes: '' }] };
    expect(isWeekLocked(locked, { weekEnd: '2026-07-12' })).toBe(true);
    expect(isWeekLocked(locked, { weekEnd: '2026-08-02' })).toBe(false);
    expect(accept(locked, 1_450_000)).toEqual({ ok: false, code: 'PERIOD_LOCKED', message: 'Unlock the covering claim period before changing this tank week.' });
  });

  it.each([
    ['a stored locked period', [{ status: 'Locked' }], { locked: false }, true],
    ['a stored draft period over a locked mirror', [{ status: 'Draft' }], { locked: true }, false],
    ['only the locked mirror', [], { locked: true }, true],
    ['an unlocked mirror', [], { locked: false }, false],
  ])('locked-week rule with %s', (_label, stored, lock, expected) => {
    const periods = stored.map((p, i) => ({ id: `p${i}`, periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '', reviewerNotes: '', ...p }));
    expect(isWeekLocked({ periods, period: { start: '2026-07-01', end: '2026-07-31', label: '', lock } }, { weekEnd: '2026-07-12' })).toBe(expected);
  });

  it('refuses a sheet that belongs to another week', () => {
    const { doc, tank } = weekFixture();
    const other = createWeeklySheet('sheet-z', 'BOER', 'TA1', tank.id, tank.accountId, '2026-W30', 20, now.toISOString());
    const withOther = { ...doc, sheets: [...doc.sheets, other as unknown as DieselDocument['sheets'][number]] };
    expect(accept(withOther, 1_450_000, { sheetId: 'sheet-z' })).toMatchObject({ ok: false, code: 'SHEET_MISMATCH' });
    expect(accept(withOther, 1_450_000, { sheetId: 'nope' })).toMatchObject({ ok: false, code: 'SHEET_MISMATCH' });
  });
});

describe('tank position', () => {
  it('runs the balance over the history and warns of the awaiting week', () => {
    const { doc, tank } = weekFixture();
    const p = tankPosition(doc, tank.id);
    expect(p && p.history.map((l) => [l.label, l.direction, l.runningBalanceMl, l.counterparty])).toEqual([
      ['Opening dip', 'in', 1_000_000, 'Unexplained variance'],
      ['Purchase in', 'in', 3_000_000, 'Supplier'],
      ['Issued to machine', 'out', 1_500_000, 'TR01'],
    ]);
    expect(p).toMatchObject({ balanceMl: 1_500_000, freeCapacityMl: 3_500_000, inflowsMl: 3_000_000, outflowsMl: 1_500_000, warning: '2026-W28 is awaiting a physical closing dip.', latestAccepted: null });
    expect(tankPosition(doc, 'nope')).toBeNull();
  });

  it('shows the accepted shortage, its adjustment and the voided original after a replacement', () => {
    const { doc, tank } = weekFixture();
    const short = tankPosition(accepted(doc, 1_450_000), tank.id);
    expect(short).toMatchObject({ balanceMl: 1_450_000, warning: '2026-W28 records 50 L as an unexplained shortage excluded from the claim.', weeks: [{ status: 'Shortage recorded', shortageMl: 50_000 }] });
    expect(short?.history.at(-1)).toMatchObject({ label: 'Unexplained shortage adjustment', reference: 'Sheet sheet-a · Tank week 2026-W28', audit: 'Posted' });
    const balanced = tankPosition(accepted(accepted(doc, 1_450_000), 1_500_000), tank.id);
    expect(balanced).toMatchObject({ balanceMl: 1_500_000, warning: 'No current reconciliation warning.', weeks: [{ status: 'Balanced' }] });
    // Same date and time: by id, the reversal first.
    expect(balanced?.history.map((l) => l.audit).slice(-2)).toEqual(['Posted reversal of mv-variance-tw-sheet-a', 'Voided original · reversed by mv-reversal-mv-variance-tw-sheet-a']);
  });

  it('binds the check-in tick to the movements of the week', () => {
    const { doc, week } = weekFixture();
    const before = checkInFingerprint(doc, week, 1_450_000, 1_500_000, -50_000);
    const changed = { ...doc, movements: (doc.movements as LitreMovement[]).map((m) => (m.id === 'issue' ? { ...m, litresMl: 1_400_000 } : m)) };
    expect(checkInFingerprint(changed, week, 1_450_000, 1_500_000, -50_000)).not.toBe(before);
    const outside = { ...doc, movements: [...doc.movements, { id: 'late', status: 'posted', litresMl: 5, date: '2026-07-20' }] };
    expect(checkInFingerprint(outside, week, 1_450_000, 1_500_000, -50_000)).toBe(before);
  });
});

describe('tank status', () => {
  it('deactivates the tank with its account; the last active tank gone, the company is no longer set up', () => {
    const { doc, tank } = weekFixture();
    const named = { ...doc, onboardingComplete: true, business: { ...doc.business, name: 'Farm', vatNumber: '4123456789' } };
    expect(setupComplete(named)).toBe(true);
    const off = setTankActive(named, tank.id, false, later);
    expect([off.tanks[0]!.active, off.accounts.find((a) => a.id === tank.accountId)!.active]).toEqual([false, false]);
    expect(setupComplete(off)).toBe(false);
    expect(setupComplete(setTankActive(off, tank.id, true, later))).toBe(true);
  });

  it('counts a tank used once a movement other than its opening touches it', () => {
    const { doc, tank } = weekFixture();
    expect(tankUsed(tank, doc.movements as LitreMovement[])).toBe(true);
    expect(tankUsed(tank, (doc.movements as LitreMovement[]).filter((m) => m.type === 'opening'))).toBe(false);
  });
});

describe('week check-in panel', () => {
  const panel = (doc: DieselDocument, sheet: WeeklySheet) => renderToStaticMarkup(createElement(WeekCheckInPanel, { doc, sheet, updateDoc: () => undefined }));
  const sheetOf = (doc: DieselDocument) => doc.sheets[0] as unknown as WeeklySheet;

  it.each([
    ['1450.5', 1_450_500],
    ['0', 0],
    ['-1', null],
    ['10000001', null],
    ['abc', null],
    ['', null],
  ])('reads the dip %j as %s ml', (text, ml) => {
    expect(readDipEntry(text)).toBe(ml);
  });

  it.each([
    [-50_000, '50 L will be recorded as an unexplained shortage and excluded from the claim. The stock adjustment posts tank → unexplained variance.'],
    [1, '0.001 L will be recorded as a tank surplus for review. The stock adjustment posts unexplained variance → tank and creates no eligible litres.'],
    [0, 'No variance adjustment is required.'],
  ])('words an adjustment of %s ml', (ml, sentence) => {
    expect(adjustmentSentence(ml)).toBe(sentence);
  });

  it('starts at the accepted dip, shows its status, asks for the tick on its shortage and offers the reopen', () => {
    const doc = accepted(weekFixture().doc, 1_450_000);
    const html = panel(doc, sheetOf(doc));
    expect(html).toContain('value="1450"');
    expect(html).toContain('Current accepted status');
    expect(html).toContain('Reopen accepted tank week');
    expect(html).toContain('I reviewed this exact variance and accept the adjustment shown above.');
  });

  it('blocks acceptance while the sheet holds unposted litres, and is read-only under a lock', () => {
    const { doc } = weekFixture();
    const rows = { ...doc, captureRows: [{ id: 'r1', sheetId: 'sheet-a', litres: 30, voided: false }] };
    const html = panel(rows, sheetOf(rows));
    expect(html).toContain('30 L on this sheet are still a draft.');
    expect(html).toMatch(/<button type="button" disabled="">Accept closing dip<\/button>/);
    const locked = { ...doc, periods: [{ id: 'p', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Locked', reviewerNotes: '' }] };
    const read = panel(locked, sheetOf(locked));
    expect(read).toContain('This claim period is locked. Signature and closing dip cannot be changed.');
    expect(read).not.toContain('Accept closing dip');
  });
});
