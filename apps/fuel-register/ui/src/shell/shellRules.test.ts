import { describe, expect, it } from 'vitest';
import { newClaimDocument, type ClaimPeriod, type DieselDocument } from '../document/claimDocument';
import { claimPeriodSlides, slideButtons, slideHeading } from '../pieces/help/claimPeriodSlides';
import { closeGuide, guideMoved, openGuide, parkGuide, resumeGuide } from './guideSession';
import {
  footerText,
  headerCompanyName,
  menuToggleTitle,
  monthRange,
  periodLine,
  periodOptionLabel,
  sampleDemoLine,
  switcherName,
} from '../pieces/header/headerText';
import { menuMark } from './insight';
import { initialNavigation, menuSections, navigate, noSelections, type NavigationState } from '../pieces/navigation/pages';
import {
  GUIDE_STATE_KEY,
  parseGuideState,
  readGuideState,
  readSidebarHidden,
  SIDEBAR_KEY,
  writeGuideState,
  writeSidebarHidden,
  type PreferenceStorage,
} from '../services/preferences/preferences';

const NOW = new Date('2027-01-02T08:00:00.000Z');

function docWith(extra: Partial<DieselDocument> = {}): DieselDocument {
  return { ...newClaimDocument(NOW), ...extra };
}

function memory(initial: Record<string, string> = {}): PreferenceStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
}

const broken: PreferenceStorage = {
  getItem: () => {
    throw new Error('denied');
  },
  setItem: () => {
    throw new Error('denied');
  },
};

const period = (extra: Partial<ClaimPeriod> = {}): ClaimPeriod => ({
  id: 'p1',
  periodType: 'Monthly',
  startDate: '2026-07-01',
  endDate: '2026-07-31',
  label: '2026-07',
  status: 'Draft',
  reviewerNotes: '',
  ...extra,
});

describe('side menu', () => {
  it('shows the five groups in order, each with its pages in order', () => {
    expect(menuSections().map((s) => [s.group, s.pages.map((p) => p.label)])).toEqual([
      ['Start here', ['How it works', 'Dashboard']],
      ['Set up', ['Company', 'Tanks', 'Assets', 'Activities', 'Claim periods', 'Purchases']],
      ['Weekly work', ['Weekly sheets', 'Sheet capture', 'Exceptions / close']],
      ['Review & claim', ['Eligibility review', 'Eligible litres', 'VAT201 summary', 'Exports']],
      ['Advanced', ['Audit log']],
    ]);
  });

  it.each([
    { page: 'sheets', current: 'dashboard', next: 'sheets', done: true, mark: 'Next' },
    { page: 'sheets', current: 'sheets', next: 'sheets', done: false, mark: 'Current' },
    { page: 'tanks', current: 'dashboard', next: 'sheets', done: true, mark: 'Done' },
    { page: 'tanks', current: 'tanks', next: 'sheets', done: false, mark: null },
    { page: 'tanks', current: 'dashboard', next: null, done: false, mark: null },
  ] as const)('$page on $current with next $next, done $done: $mark', ({ page, current, next, done, mark }) => {
    expect(menuMark(page, current, next, done)).toBe(mark);
  });
});

describe('side menu preference', () => {
  it.each([
    { stored: '1', hidden: true },
    { stored: 'true', hidden: true },
    { stored: '0', hidden: false },
    { stored: 'false', hidden: false },
    { stored: 'yes', hidden: false },
    { stored: null, hidden: false },
  ])('stored $stored: hidden $hidden', ({ stored, hidden }) => {
    expect(readSidebarHidden(memory(stored === null ? {} : { [SIDEBAR_KEY]: stored }))).toBe(hidden);
  });

  it('is stored as "1" and "0", and storage that fails gives the menu shown without a report', () => {
    const storage = memory();
    writeSidebarHidden(storage, true);
    expect(storage.data.get(SIDEBAR_KEY)).toBe('1');
    writeSidebarHidden(storage, false);
    expect(storage.data.get(SIDEBAR_KEY)).toBe('0');
    expect(readSidebarHidden(broken)).toBe(false);
    expect(() => writeSidebarHidden(broken, true)).not.toThrow();
    expect(readSidebarHidden(undefined)).toBe(false);
  });

  it.each([
    { hidden: false, title: 'Menu, hide side menu' },
    { hidden: true, title: 'Menu, show side menu' },
  ])('the toggle of a menu hidden $hidden is titled "$title"', ({ hidden, title }) => {
    expect(menuToggleTitle(hidden)).toBe(title);
  });
});

describe('guide progress in storage', () => {
  it.each([
    { name: 'a stored place', text: '{"view":"quick-tour","lastSlideId":"dip-accept"}', progress: { view: 'quick-tour', slideId: 'dip-accept' } },
    { name: 'a repeated key', text: '{"view":"complete","view":"complete","lastSlideId":"x"}', progress: { view: 'landing', slideId: '' } },
    { name: 'an unknown view', text: '{"view":"chapter","lastSlideId":"x"}', progress: { view: 'landing', slideId: '' } },
    { name: 'a slide id over 160 characters', text: JSON.stringify({ view: 'complete', lastSlideId: 'x'.repeat(161) }), progress: { view: 'landing', slideId: '' } },
    { name: 'a slide id of 160 characters', text: JSON.stringify({ view: 'complete', lastSlideId: 'x'.repeat(160) }), progress: { view: 'complete', slideId: 'x'.repeat(160) } },
    { name: 'a slide id that is not text', text: '{"view":"complete","lastSlideId":7}', progress: { view: 'landing', slideId: '' } },
    { name: 'text that is not JSON', text: '{view', progress: { view: 'landing', slideId: '' } },
    { name: 'a list', text: '[]', progress: { view: 'landing', slideId: '' } },
    { name: 'nothing', text: null, progress: { view: 'landing', slideId: '' } },
  ])('$name', ({ text, progress }) => {
    expect(parseGuideState(text)).toEqual(progress);
  });

  it('is written as {view, lastSlideId}; failing storage gives the landing view', () => {
    const storage = memory();
    writeGuideState(storage, { view: 'complete', slideId: 'tank-opening' });
    expect(storage.data.get(GUIDE_STATE_KEY)).toBe('{"view":"complete","lastSlideId":"tank-opening"}');
    expect(readGuideState(storage)).toEqual({ view: 'complete', slideId: 'tank-opening' });
    expect(readGuideState(broken)).toEqual({ view: 'landing', slideId: '' });
    expect(() => writeGuideState(broken, { view: 'landing', slideId: '' })).not.toThrow();
  });
});

describe('month ranges', () => {
  it.each([
    { start: '2026-07-01', end: '2026-07-31', text: 'July 2026' },
    { start: '2026-07-01', end: '2026-09-30', text: 'July to September 2026' },
    { start: '2025-12-01', end: '2026-01-31', text: 'December 2025 to January 2026' },
    { start: '2026-02-30', end: '2026-03-31', text: '2026-02-30 to 2026-03-31' },
    { start: '2026-07-01', end: 'soon', text: '2026-07-01 to soon' },
    { start: '', end: '', text: '' },
  ])('$start to $end: "$text"', ({ start, end, text }) => {
    expect(monthRange(start, end, 'Custom')).toBe(text);
  });
});

describe('period line and selector', () => {
  it.each([
    { name: 'a draft month', p: period(), line: 'Claim period: July 2026 · Monthly · Draft', option: 'July 2026 (Draft)' },
    {
      name: 'in review',
      p: period({ status: 'InReview', periodType: 'BiMonthly', endDate: '2026-08-31' }),
      line: 'Claim period: July to August 2026 · BiMonthly · In review',
      option: 'July to August 2026 (In review)',
    },
    { name: 'locked', p: period({ status: 'Locked' }), line: 'Claim period: July 2026 · Monthly · Locked', option: 'July 2026 (Locked)' },
  ])('$name', ({ p, line, option }) => {
    expect(periodLine(p)).toBe(line);
    expect(periodOptionLabel(p)).toBe(option);
  });

  it('reads "Claim period: not set" without a period', () => {
    expect(periodLine(undefined)).toBe('Claim period: not set');
  });
});

describe('company names', () => {
  it.each([
    { name: ' Karoo Farms ', header: 'Karoo Farms', switcher: 'Karoo Farms', demo: 'Sample farm demo · Karoo Farms' },
    { name: '   ', header: 'No company set up yet', switcher: 'Untitled company', demo: 'Sample farm demo · ' },
    { name: undefined, header: 'No company set up yet', switcher: 'Untitled company', demo: 'Sample farm demo · ' },
  ])('"$name"', ({ name, header, switcher, demo }) => {
    expect(headerCompanyName(name)).toBe(header);
    expect(switcherName(name)).toBe(switcher);
    expect(sampleDemoLine(name)).toBe(demo);
  });

  it('says where the page runs in the footer', () => {
    expect(footerText(true)).toBe('SARS-ready support pack tool, subject to accountant/tax practitioner review. · Desktop (local files)');
    expect(footerText(false)).toBe('SARS-ready support pack tool, subject to accountant/tax practitioner review. · Web preview');
  });
});

describe('navigation', () => {
  const doc = docWith({
    sheets: [{ id: 'sheet-1' }, { id: 'sheet-2' }],
    assets: [{ id: 'asset-1' }],
    activities: [{ id: 'act-1' }],
    exceptions: [{ id: 'ex-1' }],
    movements: [{ id: 'mv-1' }],
  });
  const at: NavigationState = { page: 'dashboard', selections: { ...noSelections, sheetId: 'sheet-1', assetId: 'asset-1' } };

  it.each([
    { name: 'an existing sheet is selected', options: { sheetId: 'sheet-2' }, expected: { ...at.selections, sheetId: 'sheet-2' } },
    { name: 'a sheet that no longer exists selects nothing', options: { sheetId: 'sheet-9' }, expected: { ...at.selections, sheetId: null } },
    { name: 'keys left out keep their selection', options: {}, expected: at.selections },
    { name: 'each kind is checked against its own records', options: { assetId: 'sheet-2', activityId: 'act-1' }, expected: { ...at.selections, assetId: null, activityId: 'act-1' } },
    { name: 'exceptions and movements', options: { exceptionId: 'ex-1', movementId: 'mv-2' }, expected: { ...at.selections, exceptionId: 'ex-1', movementId: null } },
  ])('$name', ({ options, expected }) => {
    expect(navigate(at, doc, 'capture', options)).toEqual({ page: 'capture', selections: expected });
  });

  it("checks the initial page's options too", () => {
    expect(initialNavigation(doc)).toEqual({ page: 'dashboard', selections: noSelections });
    expect(initialNavigation(doc, 'capture', { sheetId: 'sheet-9', assetId: 'asset-1' })).toEqual({
      page: 'capture',
      selections: { ...noSelections, assetId: 'asset-1' },
    });
  });
});

describe('guide session', () => {
  const capture: NavigationState = { page: 'capture', selections: { ...noSelections, sheetId: 'sheet-1' } };
  const stored = { view: 'complete' as const, slideId: 'dip-accept' };

  it('starts at the landing page with the stored slide, from the current page', () => {
    expect(openGuide(null, capture, stored)).toEqual({ status: 'open', origin: capture, progress: { view: 'landing', slideId: 'dip-accept' } });
  });

  it('parks on a working page, resumes where it was, reopens at the landing page and closes to its origin', () => {
    let session = openGuide(null, capture, stored);
    session = guideMoved(session, { view: 'complete', slideId: 'asset-dedicated' });
    session = parkGuide(session);
    expect(session.status).toBe('parked');
    expect(resumeGuide(session)).toEqual({ status: 'open', origin: capture, progress: { view: 'complete', slideId: 'asset-dedicated' } });
    const elsewhere: NavigationState = { page: 'assets', selections: noSelections };
    const reopened = openGuide(session, elsewhere, stored);
    expect(reopened).toEqual({ status: 'open', origin: capture, progress: { view: 'landing', slideId: 'asset-dedicated' } });
    expect(closeGuide(reopened)).toEqual(capture);
  });
});

describe('claim-period help', () => {
  it('has six slides, the step heading, and Close first and Done last', () => {
    expect(claimPeriodSlides.map((s) => s.title)).toEqual([
      'What a claim period is',
      'Pick a period, it becomes your lens',
      'Capture any day, any time',
      'How the litres flow',
      'What Locked means',
      'A quick example',
    ]);
    expect(slideHeading(0)).toBe('How does this work? Step 1 of 6');
    expect(slideHeading(5)).toBe('How does this work? Step 6 of 6');
    expect([0, 1, 4, 5].map(slideButtons)).toEqual([
      { back: 'Close', next: 'Next' },
      { back: 'Back', next: 'Next' },
      { back: 'Back', next: 'Next' },
      { back: 'Back', next: 'Done' },
    ]);
  });
});
