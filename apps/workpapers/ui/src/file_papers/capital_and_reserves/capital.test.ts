import { describe, expect, it } from 'vitest';

import type { FilePaperAccount } from '../shared/filePaperApi';
import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import { placeAccounts, placedMessage, type Allocation } from './allocation';
import { cleanPaper, performanceMateriality } from './capitalFixture.test-support';
import { newCapitalPaper, storedCapitalPaper, type CapitalPaper, type DividendRow } from './document';
import { countEntry, percentEntry, shareCountEntry, shareDifferenceEntry } from '../../shared/entry/entryChecks';
import { showCount, showFigure } from './fields';
import { freshHolderId } from './OtherStages';
import { capitalFigures, committeePoints, reviewCapitalPaper, weekdaysBetween, withholdingOf, withRefusedEntries } from './review';

const review = (paper: CapitalPaper, pm = performanceMateriality) => reviewCapitalPaper(paper, { performanceMateriality: pm });
const pointsOf = (paper: CapitalPaper) => review(paper).points;
const groupOf = (paper: CapitalPaper, id: string) => review(paper).groups.find((g) => g.id === id)?.items ?? [];

describe('the capital and reserves document', () => {
  it('starts a new paper with 22 unset procedures, five committee years and reference 805.1', () => {
    const paper = newCapitalPaper({ clientName: 'Acme', yearEnd: '2026-02-28', preparerName: 'T. Clerk' });
    expect(paper.procedures).toHaveLength(22);
    expect(paper.procedures.every((p) => p.status === 'unset')).toBe(true);
    expect(paper.equityWork.sec.years.map((y) => y.year)).toEqual(['Year 1', 'Year 2', 'Year 3', 'Year 4', 'Year 5']);
    expect(paper.reference).toBe('805.1');
    expect([paper.schema, paper.kind, paper.client, paper.yearEnd, paper.preparerName]).toEqual([
      'ledvik.capitalAndReserves.v1', 'capital-and-reserves', 'Acme', '2026-02-28', 'T. Clerk',
    ]);
    expect(paper.thresholds).toEqual({ percentOfPerformance: 10, percentMovement: 10 });
  });

  it('opens a stored paper without selectedAccounts with an empty list', () => {
    const { selectedAccounts: _dropped, ...stored } = cleanPaper();
    expect(storedCapitalPaper(stored).selectedAccounts).toEqual([]);
    expect(storedCapitalPaper(stored)).toEqual(cleanPaper());
  });

  it('reads a record the stored paper lacks as a new paper\'s and keeps every stored field', () => {
    const { sec: _sec, ...work } = cleanPaper().equityWork;
    const opened = storedCapitalPaper({ ...cleanPaper(), equityWork: work, unknownField: 'kept' });
    expect(opened.equityWork.sec.years.map((y) => y.status)).toEqual(['unset', 'unset', 'unset', 'unset', 'unset']);
    expect(opened.equityWork.isa580Evidence).toBe('Representation letter');
    expect((opened as unknown as Record<string, unknown>).unknownField).toBe('kept');
  });

  it('raises nothing on the clean fixture', () => {
    expect(pointsOf(cleanPaper())).toEqual([]);
  });
});

describe('lead and share capital', () => {
  it.each([
    ['150,000 shares at par 1.00 against 150000.00', {}, '150000', '0', false],
    ['a par value of any scale, rounded half away from zero', { issuedShares: '3', parValue: '0.005', shareCapitalCurrent: '0.02' }, '0.02', '0', false],
    ['a cent off', { shareCapitalCurrent: '150000.01' }, '150000', '0.01', true],
    ['an unreadable current', { shareCapitalCurrent: 'abc' }, '150000', null, true],
  ] as const)('%s', (_name, change, fromPar, difference, raised) => {
    const paper = { ...cleanPaper(), ...change };
    const f = capitalFigures(paper);
    expect([f.shareCapitalFromPar, f.shareCapitalDifference]).toEqual([fromPar, difference]);
    const point = 'Share capital does not equal the issued shares times the par value. Explain the difference and give the evidence.';
    expect(pointsOf(paper).includes(point)).toBe(raised);
  });

  it('explains a share capital difference with a note of explanation and evidence', () => {
    const paper = { ...cleanPaper(), shareCapitalCurrent: '150000.01', notes: { 'share-capital': { explanation: 'Rounding', evidence: 'WP 1' } } };
    expect(groupOf(paper, 'lead')).toEqual([]);
  });

  it.each([
    ['50.00 on 100.00 is under 10% of a 3,000,000.00 materiality', { sharePremiumCurrent: '150.00', sharePremiumPrior: '100.00' }, '3000000.00', false, '50.00'],
    ['a movement over both thresholds', { sharePremiumCurrent: '500000.00', sharePremiumPrior: '100.00' }, '3000000.00', true, '499900.00'],
  ] as const)('%s', (_name, change, pm, investigated, percentNot) => {
    const paper = { ...cleanPaper(), ...change };
    const r = review(paper, pm);
    const line = r.lead.find((l) => l.id === 'share-premium')!;
    expect(line.investigate).toBe(investigated);
    expect(line.percent).toBe(percentNot);
    expect(r.points.includes('Share premium is over both thresholds. Explain the movement and give the evidence.')).toBe(investigated);
  });

  it('names amounts that are blank or not in cents, in order, and share counts that are not whole', () => {
    const paper = { ...cleanPaper(), shareCapitalPrior: '1.239', profit: '', authorisedShares: '1e6', parValue: 'one' };
    const lead = groupOf(paper, 'lead');
    expect(lead).toContain('These amounts are blank or not in cents: share capital, prior year, profit for the year. A blank is not zero.');
    expect(lead).toContain('These share counts are not whole numbers: authorised shares.');
    expect(lead).toContain('The par value must be a decimal, for example 1.00.');
    expect(lead).toContain('Share capital cannot be worked out until the issued shares and the par value are both readable.');
  });

  it.each([
    ['without an MOI difference', '', true],
    ['with an MOI difference written', 'Special resolution increased the authorised shares', false],
  ])('issued above authorised %s', (_name, moiDifference, raised) => {
    const paper = { ...cleanPaper(), authorisedShares: '100000', moiAuthorised: '100000', moiDifference };
    expect(capitalFigures(paper).issuedOverAuthorised).toBe(true);
    const point = 'Issued shares are more than the authorised shares. Explain that before sign-off. The paper does not decide the legal effect.';
    expect(pointsOf(paper).includes(point)).toBe(raised);
  });
});

describe('Companies Act answers against the lead', () => {
  it.each([
    ['none for issues with shares issued', { issues: '10.00', shareCapitalCurrent: '150010.00', notes: {} }, 'Shares issued are entered on the movements. None is not an answer for the issue check.'],
    ['none for a buyback on the movements', { buybacks: '5.00' }, 'The buyback is entered on the movements. None is not an answer for the buyback check.'],
    ['no distribution with dividends', { dividends: '10.00' }, 'Dividends are entered on the movements. None is not an answer for the distribution.'],
  ] as const)('%s', (_name, change, point) => {
    const paper = { ...cleanPaper(), ...change };
    const answers = groupOf(paper, 'answers');
    expect(answers).toContain(point);
    expect(answers).toContain('An issue, a buyback or a dividend is on the lead. None is not an answer for the resolutions.');
  });

  it('asks for the answers and their evidence', () => {
    const paper: CapitalPaper = { ...cleanPaper(), issuesCheck: 'unset', buybackCheck: 'recorded', buybackEvidence: '', resolutions: 'recorded', resolutionFinding: '' };
    expect(groupOf(paper, 'companies-act')).toEqual([
      'Record whether there was an issue.',
      'Recording the answer for a buyback needs the evidence.',
      'Record what the resolutions decided, and the evidence. The paper does not decide that they were sufficient.',
    ]);
  });

  it('bars not applicable while its movement is on the lead', () => {
    const paper = cleanPaper();
    paper.dividends = '10.00';
    paper.procedures = paper.procedures.map((p) => (p.id === 'capital-distribution' ? { ...p, status: 'not-applicable', reason: 'None' } : p));
    expect(groupOf(paper, 'procedures')).toEqual(['ISA 330.30; Companies Act 2008 s4 and s46: Not applicable is not an answer while that movement is on the lead.']);
  });
});

describe('retained income roll-forward', () => {
  const withReserve = (route: 'direct-to-retained-earnings' | 'through-profit-or-loss', evidence = 'Board minute') => {
    const paper = cleanPaper();
    paper.otherReservesCurrent = '80000.00';
    paper.otherReservesPrior = '100000.00';
    paper.retainedClosing = '620000.00';
    paper.equityWork.statementTotal = '850000.00';
    paper.equityWork.reserves = [
      { id: 'reserve-1', name: 'Revaluation reserve', kind: 'revaluation', current: '80000.00', prior: '100000.00', movementEvidence: 'Valuation', transferToRetained: '20000.00', transferRoute: route, transferEvidence: evidence },
    ];
    return paper;
  };

  it.each([
    ['a reserve realised directly to retained earnings adds to the expectation', 'direct-to-retained-earnings', '620000', '0'],
    ['a reserve through profit or loss does not', 'through-profit-or-loss', '600000', '20000'],
  ] as const)('%s', (_name, route, expected, difference) => {
    const f = capitalFigures(withReserve(route));
    expect([f.expectedRetained, f.retainedDifference]).toEqual([expected, difference]);
  });

  it('asks for the route and the evidence of a transfer through profit or loss', () => {
    const through = withReserve('through-profit-or-loss', '');
    expect(groupOf(through, 'equity-evidence')).toEqual([
      'Revaluation reserve was recorded through profit or loss. A realisation transfer is recorded directly to retained earnings. Explain it. The paper does not reclassify it.',
    ]);
    expect(groupOf(through, 'movements')).toEqual(['Retained income does not equal opening plus profit less dividends. Explain the difference and give the evidence.']);
    const unrouted = withReserve('direct-to-retained-earnings');
    unrouted.equityWork.reserves[0]!.transferRoute = 'unset';
    expect(groupOf(unrouted, 'equity-evidence')).toContain(
      'Revaluation reserve has a transfer. Record whether it went directly to retained earnings or through profit or loss. The paper does not move it.',
    );
  });

  it('leaves the expectation unknown without a profit and flags an opening that is not last year', () => {
    expect(capitalFigures({ ...cleanPaper(), profit: '' }).expectedRetained).toBeNull();
    const paper = { ...cleanPaper(), retainedOpening: '499000.00', retainedClosing: '599000.00' };
    expect(groupOf(paper, 'movements')).toEqual(["Opening retained income is not last year's closing balance. Explain the difference and give the evidence."]);
  });
});

describe('the ledger of the selected accounts', () => {
  const withAccounts = () => ({
    ...cleanPaper(),
    selectedAccounts: [
      { id: 'a', code: '5000', name: 'Share capital', feed: 'shareCapital' as const, current: '-150000.00', prior: '-150000.00' },
      { id: 'b', code: '06/5900', name: 'Retained income', feed: 'retained' as const, current: '-600000.00', prior: '-500000.00' },
    ],
  });
  const found = (accountCode: string, lines: number) => ({
    accountCode, accountName: '', found: true, ledgerMoved: null, notice: '',
    lines: Array.from({ length: lines }, () => ({ postingId: 'p', date: '2026-01-01', reference: 'J1', description: 'Journal', debit: '', credit: '10.00', balance: '' })),
  });
  it.each([
    ['a window that does not read the ledger', { source: 'unavailable', notice: '', balanced: null, accounts: [] }, []],
    ['a missing ledger', { source: 'missing', notice: 'No cleaned ledger.', balanced: null, accounts: [] }, [
      'The cleaned general ledger is not on this client. Closing balances stay the trial-balance figures. Ledger movement cannot be shown until that ledger is available.',
    ]],
    ['one account without postings, the other matched by its trailing code', { source: 'cleaned-gl', notice: '', balanced: true, accounts: [found('5000', 0), found('5900', 2)] }, [
      '5000 Share capital has no cleared general ledger postings. Closing is the trial-balance figure. The movement is not taken from the ledger.',
    ]],
  ] as const)('%s', (_name, ledger, points) => {
    const r = reviewCapitalPaper(withAccounts(), { performanceMateriality, ledger: ledger as unknown as FilePaperLedgerTie });
    expect(r.groups.find((g) => g.id === 'movements')?.items ?? []).toEqual(points);
  });
});

describe('shareholders', () => {
  it('works percentages to two decimals and the difference from issued', () => {
    const paper = cleanPaper();
    paper.shareholders = [
      { id: 'a', name: 'A', shares: '100000', director: 'yes', evidence: 'R' },
      { id: 'b', name: 'B', shares: '49999', director: 'no', evidence: 'R' },
    ];
    const f = capitalFigures(paper);
    expect(f.holders.map((h) => h.percent)).toEqual(['66.67', '33.33']);
    expect([f.totalHeld, f.heldDifference]).toEqual(['149999', '1']);
    expect(groupOf(paper, 'shareholders')).toEqual(['The shares held do not add up to the issued shares. Explain the difference and give the evidence.']);
    expect(groupOf({ ...paper, registerDifference: 'One share in transfer' }, 'shareholders')).toEqual([]);
  });

  it('names each holder that needs shares, a director answer or evidence; a point raised twice shows once', () => {
    const paper = cleanPaper();
    paper.shareholders = [
      { id: 'a', name: '', shares: '12a', director: 'unset', evidence: '' },
      { id: 'b', name: ' ', shares: '', director: 'unset', evidence: '' },
    ];
    const r = review(paper);
    expect(r.groups.find((g) => g.id === 'shareholders')!.items).toEqual([
      'A shareholder needs a whole number of shares.',
      'A shareholder needs a yes or no on whether they are a director.',
      'A shareholder needs the evidence for whether they are a director.',
    ]);
    expect(new Set(r.points).size).toBe(r.points.length);
    expect(capitalFigures(paper).totalHeld).toBeNull();
  });
});

describe('new shareholder identifiers', () => {
  const holder = (id: string) => ({ id, name: '', shares: '', director: 'unset' as const, evidence: '' });
  it.each([
    ['an empty list', [], 'holder-1'],
    ['the first of two removed', ['holder-2'], 'holder-3'],
    ['the length taken by another row', ['holder-3', 'holder-2'], 'holder-4'],
  ])('%s', (_name, ids, fresh) => {
    expect(freshHolderId(ids.map(holder))).toBe(fresh);
  });
});

describe('distribution dates', () => {
  it.each([
    ['Friday to the following Monday', '2026-01-02', '2026-01-05', 1],
    ['the same day', '2026-01-05', '2026-01-05', 0],
    ['Monday to Sunday', '2026-01-05', '2026-01-11', 4],
    ['over a leap day', '2024-02-28', '2024-03-01', 2],
    ['completion before acknowledgement', '2026-01-05', '2026-01-02', null],
    ['an unreal date', '2026-02-30', '2026-03-02', null],
  ])('%s', (_name, from, to, weekdays) => {
    expect(weekdaysBetween(from, to)).toBe(weekdays);
  });

  const distributing = (ack: string, done: string, fresh = '') => {
    const paper = cleanPaper();
    paper.dividends = '1000.00';
    paper.retainedClosing = '599000.00';
    paper.equityWork.statementTotal = '749000.00';
    paper.equityWork.dividend = { ...paper.equityWork.dividend, acknowledgementDate: ack, completionDate: done, freshAcknowledgementEvidence: fresh };
    return paper;
  };
  const beyond = 'The distribution was completed 121 weekdays after the acknowledgement. Record a fresh acknowledgement, or the dates. Public holidays are still counted.';

  it('raises 121 weekdays without fresh evidence, and asks for the dates when they do not read', () => {
    // 2026-01-02 is a Friday: 24 weeks (120 weekdays) and a Monday.
    expect(weekdaysBetween('2026-01-02', '2026-06-22')).toBe(121);
    expect(groupOf(distributing('2026-01-02', '2026-06-22'), 'equity-evidence')).toContain(beyond);
    expect(groupOf(distributing('2026-01-02', '2026-06-22', 'Fresh minute'), 'equity-evidence')).not.toContain(beyond);
    expect(groupOf(distributing('2026-01-05', '2026-01-02'), 'equity-evidence')).toContain(
      'Record the board acknowledgement date and the date the distribution was completed. Weekdays are counted. Public holidays are not removed until Ostrel confirms a calendar.',
    );
  });
});

describe('withholding', () => {
  const row = (change: Partial<DividendRow>): DividendRow => ({
    id: 'dividend-1', shareholder: 'J. Dube', cashDividend: '1000.00', declarationEvidence: 'Declaration', exemptionOrTreaty: 'none', treatyRatePercent: '', inSpecie: 'no', inSpecieNote: '', ...change,
  });
  it.each([
    ['20 percent', {}, '200.00'],
    ['a half cent rounded away from zero', { cashDividend: '0.05', exemptionOrTreaty: 'treaty', treatyRatePercent: '10' }, '0.01'],
    ['exempt', { exemptionOrTreaty: 'exempt' }, '0.00'],
    ['a treaty rate of 10', { exemptionOrTreaty: 'treaty', treatyRatePercent: '10' }, '100.00'],
    ['a treaty without a rate', { exemptionOrTreaty: 'treaty' }, null],
    ['in specie', { inSpecie: 'yes' }, null],
    ['not yet answered', { exemptionOrTreaty: 'unset' }, null],
    ['an unreadable dividend', { cashDividend: '1,000' }, null],
  ] as const)('%s', (_name, change, shown) => {
    expect(withholdingOf(row(change as Partial<DividendRow>))).toBe(shown);
  });
});

describe('social and ethics committee', () => {
  const year = { year: 'Year 1', status: 'entered', employees: '480', thirdPartyLiability: '1900000.00', turnover: '500000.00', beneficialInterests: '30' } as const;

  it.each([
    ['480 employees, 30 interests, R1.9 million and R0.5 million', year, 511],
    ['a negative liability counts its size', { ...year, thirdPartyLiability: '-2000000.00' }, 512],
    ['not entered', { ...year, status: 'not-available' }, null],
    ['an unreadable input', { ...year, employees: '480.5' }, null],
  ] as const)('%s', (_name, y, points) => {
    expect(committeePoints({ ...y })).toBe(points);
  });

  it('applies the committee question with two years above 500 and asks for the conclusion and evidence', () => {
    const paper = cleanPaper();
    const one = cleanPaper();
    one.equityWork.sec.years[0] = { ...year };
    expect(capitalFigures(one).committeeApplies).toBe(false);
    paper.equityWork.sec.years[0] = { ...year };
    paper.equityWork.sec.years[1] = { ...year, year: 'Year 2' };
    const f = capitalFigures(paper);
    expect([f.yearsAbove500, f.yearsScored, f.committeeApplies]).toEqual([2, 2, true]);
    expect(groupOf(paper, 'equity-evidence')).toEqual([
      'Record whether a social and ethics committee is required, not required, or exempt. The paper does not decide this from the score.',
      'Record the committee composition, appointment and annual report evidence, or the exemption evidence.',
    ]);
  });
});

describe('allocating trial-balance accounts', () => {
  const account = (code: string, name: string, current: string | null, prior: string | null, accountType?: string): FilePaperAccount => ({
    id: `imported:${code}`, code, name, sectionId: 'unsectioned', sectionName: 'Not yet in a section', current, prior, ...(accountType ? { accountType } : {}),
  });
  const capital = account('5000', 'Share capital', '-150000.00', '-150000.00', 'Equity');
  const premium = account('5100', 'Share premium', '-25000.00', '-20000.00');
  const retained = account('5900', 'Retained income', '-600000.00', '-500000.00');
  const reserve = account('5200', 'Revaluation reserve', '-80000.00', '-100000.00');
  const blankPaper = () => newCapitalPaper({ clientName: 'Acme', yearEnd: '2026-02-28', preparerName: 'T. Clerk' });

  it('places credit balances as positive; retained income takes the reversed prior as opening and prior', () => {
    const placed = placeAccounts(blankPaper(), [
      { account: capital, feed: 'shareCapital' },
      { account: premium, feed: 'sharePremium' },
      { account: retained, feed: 'retained' },
    ]);
    const p = placed.paper;
    expect([p.shareCapitalCurrent, p.shareCapitalPrior, p.sharePremiumCurrent, p.sharePremiumPrior]).toEqual(['150000', '150000', '25000', '20000']);
    expect([p.retainedOpening, p.retainedPrior, p.retainedClosing]).toEqual(['500000', '500000', '600000']);
    expect(placed.message).toBe(placedMessage(3));
    expect(p.selectedAccounts.map((s) => [s.code, s.feed])).toEqual([['5000', 'shareCapital'], ['5100', 'sharePremium'], ['5900', 'retained']]);
  });

  it('clears share premium when nothing feeds it any more and keeps the earlier identifier', () => {
    const first = placeAccounts(blankPaper(), [{ account: capital, feed: 'shareCapital' }, { account: premium, feed: 'sharePremium' }]).paper;
    const again = placeAccounts(first, [{ account: { ...capital, id: 'imported:other' }, feed: 'shareCapital' }]);
    expect([again.paper.sharePremiumCurrent, again.paper.sharePremiumPrior]).toEqual(['', '']);
    expect(again.paper.selectedAccounts[0]!.id).toBe('imported:5000');
    expect(again.warnings).toEqual([]);
  });

  it('adds one subschedule for one other-reserves account and keeps dividends, committee years and the movements', () => {
    const paper = blankPaper();
    paper.profit = '100000.00';
    paper.dividends = '1000.00';
    paper.issues = '10.00';
    paper.buybacks = '5.00';
    paper.equityWork.dividend.rows = [{ id: 'dividend-1', shareholder: 'J. Dube', cashDividend: '1000.00', declarationEvidence: '', exemptionOrTreaty: 'none', treatyRatePercent: '', inSpecie: 'no', inSpecieNote: '' }];
    paper.equityWork.sec.years[0] = { year: 'Year 1', status: 'entered', employees: '10', thirdPartyLiability: '0', turnover: '0', beneficialInterests: '1' };
    const allocations: Allocation[] = [{ account: reserve, feed: 'otherReserves' }];
    const placed = placeAccounts(paper, allocations).paper;
    expect(placed.equityWork.reserves).toEqual([
      { id: 'reserve-1', name: 'Revaluation reserve', kind: 'other', current: '80000', prior: '100000', movementEvidence: '', transferToRetained: '', transferRoute: 'unset', transferEvidence: '' },
    ]);
    expect(placed.equityWork.dividend).toEqual(paper.equityWork.dividend);
    expect(placed.equityWork.sec).toEqual(paper.equityWork.sec);
    expect([placed.profit, placed.dividends, placed.issues, placed.buybacks]).toEqual(['100000.00', '1000.00', '10.00', '5.00']);
    // A paper that already has subschedules keeps them as they are.
    const kept = placeAccounts(placed, [{ account: account('5300', 'Other', '-1.00', '-1.00'), feed: 'otherReserves' }]).paper;
    expect(kept.equityWork.reserves).toEqual(placed.equityWork.reserves);
  });

  it('warns when an account kept its code but changed its name, and leaves a blank figure blank', () => {
    const first = placeAccounts(blankPaper(), [{ account: capital, feed: 'shareCapital' }]).paper;
    const renamed = placeAccounts(first, [{ account: { ...capital, name: 'Ordinary shares', prior: null }, feed: 'shareCapital' }]);
    expect(renamed.warnings).toEqual(['5000 Share capital is still the same account, but the name changed to Ordinary shares.']);
    expect([renamed.paper.shareCapitalCurrent, renamed.paper.shareCapitalPrior]).toEqual(['150000', '']);
  });
});

describe('figures worked from entries', () => {
  const unreadOf = (paper: CapitalPaper) => capitalFigures(paper).unread;
  const holders = (shares: string[]) => shares.map((held, n) => ({ id: `h${n}`, name: `H${n}`, shares: held, director: 'no' as const, evidence: 'Register' }));
  // Each case: the change to the clean paper, the figure, what the screen shows.
  const cases: [string, (p: CapitalPaper) => CapitalPaper, (p: CapitalPaper) => string][] = [
    ['a blank profit', (p) => ({ ...p, profit: '' }), (p) => showFigure(capitalFigures(p).expectedRetained, unreadOf(p).expectedRetained)],
    ['a profit held as text', (p) => ({ ...p, profit: '12o,5abc' }), (p) => showFigure(capitalFigures(p).expectedRetained, unreadOf(p).expectedRetained)],
    ['a closing held as text', (p) => ({ ...p, retainedClosing: '1 234,56 R' }), (p) => showFigure(capitalFigures(p).retainedDifference, unreadOf(p).retainedDifference)],
    ['a negative buyback', (p) => ({ ...p, buybacks: '-5.00' }), (p) => showFigure(capitalFigures(p).issueMovement, unreadOf(p).issueMovement)],
    ['a blank issued count', (p) => ({ ...p, issuedShares: '' }), (p) => showFigure(capitalFigures(p).shareCapitalFromPar, unreadOf(p).shareCapitalFromPar)],
    ['issued shares "-500"', (p) => ({ ...p, issuedShares: '-500' }), (p) => showFigure(capitalFigures(p).shareCapitalFromPar, unreadOf(p).shareCapitalFromPar)],
    ['a holder\'s shares "12a"', (p) => ({ ...p, shareholders: holders(['12a', '5']) }), (p) => showCount(capitalFigures(p).totalHeld, unreadOf(p).totalHeld)],
    ['a holder without shares', (p) => ({ ...p, shareholders: holders(['', '5']) }), (p) => showCount(capitalFigures(p).heldDifference, unreadOf(p).heldDifference)],
    ['prior share premium held as text', (p) => ({ ...p, sharePremiumPrior: 'abc' }), (p) => {
      const total = review(p).lead.find((l) => l.id === 'total-equity')!;
      return showFigure(total.prior, total.unread.prior);
    }],
  ];
  it.each(cases)('shows the figure worked from %s as not entered or as one that cannot be read', (name, change, shown) => {
    const expected = /blank|without/.test(name) ? 'not entered yet' : 'cannot be read';
    expect(shown(change(cleanPaper()))).toBe(expected);
  });

  it('says a figure cannot be read while a field it is worked from holds a text it refused, the paper keeping its blank', () => {
    const paper = { ...cleanPaper(), profit: '', shareholders: holders(['', '5']), equityWork: { ...cleanPaper().equityWork, sec: { ...cleanPaper().equityWork.sec } } };
    paper.equityWork.sec.years = paper.equityWork.sec.years.map((y) => ({ ...y, status: 'entered' as const, employees: '', beneficialInterests: '1', thirdPartyLiability: '0', turnover: '0' }));
    const plain = review(paper);
    const refused = withRefusedEntries(plain, paper, { profit: '12o,5abc', 'shareholders.h0.shares': '-500', 'equityWork.sec.years.Year 2.employees': '1.5', 'no.such.entry': 'x' });
    expect([plain.figures.unread.expectedRetained, plain.figures.unread.totalHeld]).toEqual([false, false]);
    expect([refused.figures.unread.expectedRetained, refused.figures.unread.totalHeld, refused.figures.unread.retainedDifference]).toEqual([true, true, true]);
    expect(refused.figures.unread.committeePoints).toEqual([false, true, false, false, false]);
    expect([refused.figures.expectedRetained, refused.figures.totalHeld, refused.points]).toEqual([null, null, plain.points]);
    expect(withRefusedEntries(plain, paper, {})).toBe(plain);
  });

  it('shows a figure that is worked out, whatever else holds text', () => {
    const paper = { ...cleanPaper(), buybacks: '0', profit: '100.00', dividends: '0', retainedOpening: '0', retainedClosing: '100.00' };
    expect(showFigure(capitalFigures(paper).retainedDifference, unreadOf(paper).retainedDifference)).toBe('R 0.00');
  });
});

describe('what the checked fields take', () => {
  it.each([
    ['150 000', shareCountEntry, { store: '150000' }],
    ['1,200', shareCountEntry, { store: '1200' }],
    ['007', shareCountEntry, { store: '7' }],
    ['  ', shareCountEntry, { store: '' }],
    ['-500', shareCountEntry, { problem: '-500 is not a number of shares. Shares are counted in whole numbers of zero or more.' }],
    ['12.5', shareCountEntry, { problem: '12.5 is not a number of shares. Shares are counted in whole numbers of zero or more.' }],
    ['12o', shareCountEntry, { problem: '12o is not a number of shares. Shares are counted in whole numbers of zero or more.' }],
    ['1.5', countEntry('employees'), { problem: '1.5 is not a number of employees. Employees are counted in whole numbers of zero or more.' }],
    ['3', countEntry('beneficial interests'), { store: '3' }],
    ['-1,000', shareDifferenceEntry, { store: '-1000' }],
    ['2 500', shareDifferenceEntry, { store: '2500' }],
    ['-0', shareDifferenceEntry, { store: '0' }],
    ['', shareDifferenceEntry, { store: '' }],
    ['12o,500.00', shareDifferenceEntry, { problem: '12o,500.00 is not a difference in shares. Type the number of shares, whole, with a minus sign when fewer, for example -1,000.' }],
    ['1.2.3', shareDifferenceEntry, { problem: '1.2.3 is not a difference in shares. Type the number of shares, whole, with a minus sign when fewer, for example -1,000.' }],
    ['10.5', shareDifferenceEntry, { problem: '10.5 is not a difference in shares. Type the number of shares, whole, with a minus sign when fewer, for example -1,000.' }],
    ['15', percentEntry, { store: '15' }],
    ['7.5 %', percentEntry, { store: '7.5' }],
    ['100', percentEntry, { store: '100' }],
    ['100.01', percentEntry, { problem: '100.01 is not a percentage. Type a rate from 0 to 100, for example 15.' }],
    ['-7.5', percentEntry, { problem: '-7.5 is not a percentage. Type a rate from 0 to 100, for example 15.' }],
    ['1o', percentEntry, { problem: '1o is not a percentage. Type a rate from 0 to 100, for example 15.' }],
  ] as const)('reads %j', (typed, check, outcome) => {
    expect(check(typed)).toEqual(outcome);
  });
});
