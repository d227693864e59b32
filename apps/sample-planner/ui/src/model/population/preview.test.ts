import { describe, expect, it } from 'vitest';
import { groupedDecimalText } from '@ledvik/ui-shared/decimal';
import {
  bridgeLines,
  builtNotice,
  builtUnitIds,
  dashboard,
  hasAccountSummaries,
  issueLine,
  keptPairResult,
  ownIssues,
  pairedResultOf,
  reasonLabel,
  scopeSummary,
  selectedItems,
  sharedIssues,
  sideFigures,
} from './preview';
import { builtUnitIds as builtUnitIdSet } from '../method/additions';
import { emptyFinaliseForm, finaliseRequest, finaliseView } from '../finalise/finaliseRules';

const summary = (accountCode: string | null, debits: string, credits: string, mDebits = '0', mCredits = '0', unitCount = 1) => ({
  accountCode,
  unitCount,
  grossDebits: debits,
  grossCredits: credits,
  materialUnitCount: 0,
  materialGrossDebits: mDebits,
  materialGrossCredits: mCredits,
});

describe('the scope headline', () => {
  const ledger = [
    { accountCode: '4000', accountName: 'Sales' },
    { accountCode: '4100', accountName: '' },
    { accountCode: '4200', accountName: 'Other' },
  ];
  it.each([
    [[], 'No accounts are selected for this section yet. Tick them on Scope & risk.', []],
    [['4200'], 'This sample is drawn from 1 account.', ['4200 · Other']],
    [['9999', '4100', '4000', '1234'], 'This sample is drawn from 4 accounts.', ['4000 · Sales', '4100', '9999', '1234']],
  ])('for %j', (ticked, headline, accounts) => {
    expect(scopeSummary(ticked, ledger)).toEqual({ headline, accounts });
  });
});

describe('the paired result', () => {
  const blocked = { code: 'blocked_rows_not_admitted', message: '1234 blocked source rows were not admitted to sampling units.' };
  const result = pairedResultOf({
    debit: {
      population: { units: [{ unitId: 'd1' }, { unitId: 'd2' }] },
      preview: { issues: [blocked, { code: 'stratum_shortfall', message: 'x' }, { code: 'full_gl_unbalanced', message: 'Unbalanced.' }] },
    },
    credit: { population: { units: [{ unitId: 'c1' }] }, preview: { issues: [blocked, { code: 'other', message: 'Other.' }] } },
    skippedSides: [],
  });

  it('shows the shared issues once, in the order met, and keeps the rest on their side', () => {
    expect(sharedIssues(result).map((i) => i.code)).toEqual(['blocked_rows_not_admitted', 'full_gl_unbalanced']);
    expect(ownIssues(result.debit!.preview).map((i) => i.code)).toEqual(['stratum_shortfall']);
    expect(ownIssues(result.credit!.preview).map((i) => i.code)).toEqual(['other']);
  });

  it('keeps the debit units before the credit units', () => {
    expect(builtUnitIds(result)).toEqual(['d1', 'd2', 'c1']);
  });

  it('words the build notice with the skipped sides', () => {
    expect(builtNotice(result)).toBe('Both sides computed: debits and credits each carry their own interval and size.');
    expect(
      builtNotice(pairedResultOf({ debit: null, credit: null, skippedSides: [{ side: 'credit', reason: 'No credit rows.' }, { side: 'debit', reason: 'No debit rows.' }] })),
    ).toBe('Both sides computed. No credit rows. No debit rows.');
  });
});

describe('issue wording', () => {
  it.each([
    [{ code: 'blocked_rows_not_admitted', message: '1234 blocked source rows were not admitted.' }, '', 'notice', /^1,234 ledger lines could not be read \(usually a date such as 2025-14-03\)\. They are already shown in the list above as “rows that could not be read”\. The sample ran on the remaining lines\.$/],
    [{ code: 'blocked_rows_not_admitted', message: 'Blocked rows were not admitted.' }, '', 'notice', /^Some ledger lines could not be read/],
    [{ code: 'stratum_shortfall', message: "Stratum 'Residual' requested 10 but only 7 were available; shortfall 3." }, '', 'notice', /^The leftover population asked for 10 items and 7 were available, so the sample is 3 short of the planned size\. That is a planned-size note, not a failed import\.$/],
    [{ code: 'stratum_shortfall', message: 'REQUESTED 2 BUT ONLY 1 WERE AVAILABLE; SHORTFALL 1.' }, '', 'notice', /so the sample is one short of the planned size\./],
    [{ code: 'stratum_shortfall', message: 'Something else.' }, '', 'notice', /^Something else\.$/],
    [
      { code: 'stratum_shortfall', message: "Stratum 'Residual eligible population (monetary-unit sampling)' requested 14 but only 12 were available; shortfall 1." },
      '',
      'notice',
      /^The monetary-unit run planned a sample of 14, placed 13 monetary-unit hits and selected 12 distinct items \(an item can take more than one hit\), so the sample is one short of the planned size\. That is a planned-size note, not a failed import\.$/,
    ],
    [{ code: 'no_positive_residual_exposure', message: 'Nothing left.' }, '', 'notice', /^Nothing left\.$/],
    [{ code: 'material_stratum_dominates_population', message: '3 of 4 entries reach performance materiality of 500 and the population is tested in full.' }, 'operating-expenses', 'warning', /is selected in full for testing\. Procedure completion is recorded separately\.$/],
    [{ code: 'material_stratum_dominates_population', message: 'is tested in full.' }, 'revenue', 'warning', /^is tested in full\.$/],
    [{ code: 'user_exclusions_present', message: '2 user-excluded rows.' }, '', 'warning', /^2 user-excluded rows\.$/],
  ])('%j', (issue, purpose, kind, text) => {
    const line = issueLine(issue, purpose);
    expect(line.kind).toBe(kind);
    expect(line.text).toMatch(text);
  });
});

describe('the population dashboard', () => {
  const paired = (debits: object[], credits: object[], pm: (string | null)[] = [null, null]) =>
    pairedResultOf({
      debit: { population: null, preview: { accountSummaries: debits, materialStratum: pm[0] === null ? null : { performanceMateriality: pm[0] } } },
      credit: { population: null, preview: { accountSummaries: credits, materialStratum: pm[1] === null ? null : { performanceMateriality: pm[1] } } },
      skippedSides: [],
    });

  it('adds both sides per account exactly, sorts in the locale and puts the several-accounts entry last', () => {
    const board = dashboard(
      paired(
        [summary(null, '5.5', '0', '0', '0', 2), summary('b200', '100.10', '0', '100.10'), summary('A100', '0.2', '0')],
        [summary('a100', '0', '0.1'), summary('b200', '0', '300.005', '0', '300')],
      ),
      'revenue',
      groupedDecimalText,
      'en',
    );
    expect(board.rows.map((r) => r.account)).toEqual(['a100', 'A100', 'b200', 'Entries touching several accounts']);
    expect(board.rows[2]).toMatchObject({ debits: '100.10', credits: '300.005', materialDebits: '100.10', materialCredits: '300', entries: 2 });
    expect(board.total).toMatchObject({ account: 'All accounts', debits: '105.80', credits: '300.105', entries: 6 });
    expect(board.metrics).toEqual([
      { label: 'Material debits', amount: '100.10' },
      { label: 'Material credits', amount: '300' },
      { label: 'Non-material debits', amount: '5.70' },
      { label: 'Non-material credits', amount: '0.105' },
    ]);
    expect(board.intro).toBe(
      'No performance materiality is stated on this engagement, so no entry is treated as material in its own right and everything was sampled.',
    );
  });

  it('is shown only when a side carries account summaries', () => {
    expect(hasAccountSummaries(paired([], []))).toBe(false);
    expect(hasAccountSummaries(paired([], [summary('1', '0', '1')]))).toBe(true);
  });

  it('has no several-accounts row without an account-less entry', () => {
    expect(dashboard(paired([summary('1', '1', '0')], []), '', groupedDecimalText).rows.map((r) => r.account)).toEqual(['1']);
  });

  it('takes the first stated performance materiality, debit side first, in the money format', () => {
    expect(dashboard(paired([], [], ['', '75000']), 'revenue', groupedDecimalText).intro).toBe(
      'Material entries reach performance materiality of 75 000.00 and are tested in full, so they are not in the population the sample was drawn from.',
    );
    expect(dashboard(paired([], [], ['1234.565', '75000']), 'operating-expenses', groupedDecimalText).intro).toBe(
      'Material entries reach performance materiality of 1 234.57 and are selected in full for testing, so they are not in the population the sample was drawn from.',
    );
  });

  it('refuses a summary amount that is not a plain decimal', () => {
    expect(() => dashboard(paired([summary('1', '1e3', '0')], []), '', groupedDecimalText)).toThrow("Not a canonical decimal: '1e3'");
  });
});

describe('a side panel', () => {
  const metrics = (rowCount: number, net: string, abs: string) => ({ rowCount, netMovement: net, absoluteMonetaryValue: abs });
  const side = {
    population: {
      units: [{}, {}, {}],
      bridge: {
        sourceRows: metrics(10, '100', '300'),
        structuralExclusions: metrics(1, '0', '0'),
        userExclusions: metrics(1, '5', '5'),
        blockedRowsNotAdmitted: metrics(2, '10', '10'),
        oppositeSignUnits: metrics(3, '-120', '120'),
        outOfScopeAccounts: metrics(0, '0', '0'),
        eligibleRows: metrics(3, '205', '205'),
      },
    },
    preview: {
      coverage: { individuallySignificant: { unitCount: 1 }, representativeSelected: { unitCount: 6 } },
      selectedUnits: Array.from({ length: 7 }, (_, i) => ({
        unitId: `u${i + 1}`,
        absoluteExposure: '12.5',
        reasons: [{ reason_type: 'random_draw', drawIndex: i, stratumId: '' }, { reason_type: 'manual_addition', reason: 'Asked by the partner' }],
        underlyingSourceRows: [{ sheetName: 'GL', originalRowNumber: 4 + i }, { sheetName: 'GL', originalRowNumber: 40 }],
      })),
    },
  };

  it('counts the rows in play, the selection and the coverage', () => {
    expect(sideFigures(side)).toEqual({ rowsInPlay: 3, selected: 7, keyItems: 1, representative: 6 });
    expect(sideFigures({ population: null, preview: null })).toEqual({ rowsInPlay: 0, selected: 0, keyItems: 0, representative: 0 });
  });

  it('lists the bridge in its fixed order', () => {
    expect(bridgeLines(side.population).map((b) => [b.label, b.rows, b.net])).toEqual([
      ['Source rows', 10, '100'],
      ['− Heading and balance rows', 1, '0'],
      ['− Rows excluded by decision', 1, '5'],
      ['− Rows that could not be read', 2, '10'],
      ['− Accounts not tested', 0, '0'],
      ['− Other side of the ledger', 3, '-120'],
      ["= This side's rows", 3, '205'],
    ]);
  });

  it('shows five of seven selected items and says the export carries every one', () => {
    const { items, more } = selectedItems(side.preview);
    expect(items.map((i) => i.unitId)).toEqual(['u1', 'u2', 'u3', 'u4', 'u5']);
    expect(items[0]).toEqual({ unitId: 'u1', why: 'Random draw 0 · residual · Manual: Asked by the partner', amount: '12.5', sourceRows: 'GL!4, GL!40' });
    expect(more).toBe('Showing 5 of 7 selected items; the export carries every one.');
    expect(selectedItems({ selectedUnits: side.preview.selectedUnits.slice(0, 5) }).more).toBeNull();
  });

  it.each([
    [{ reason_type: 'entire_population' }, 'Entire population selected'],
    [{ reason_type: 'risk_rule', matched: { reason: 'Posted on a Sunday' } }, 'Posted on a Sunday'],
    [{ reason_type: 'risk_score_threshold', score: 12, userThreshold: 10 }, 'Risk score 12 met user threshold 10'],
    [{ reason_type: 'random_draw', drawIndex: 4, stratumId: 'band-a' }, 'Random draw 4 · band-a'],
    [{ reason_type: 'monetary_unit_hit', monetaryUnit: '150.00', intervalNumber: 3, certain: true }, 'Monetary unit 150.00 · interval 3 · certain (at or above the interval)'],
    [{ reason_type: 'monetary_unit_hit', monetaryUnit: '150.00', intervalNumber: 3, certain: false }, 'Monetary unit 150.00 · interval 3'],
    [{ reason_type: 'material_entry', absoluteExposure: '700', performanceMateriality: '500' }, 'Material · 700 at or above performance materiality 500'],
    [{ reason_type: 'monetary_unit_minimum_one', drawnCent: 1, populationCents: 500, populationAmount: '5', samplingInterval: '10' }, 'Minimum-one draw · cent 1 of 500 · residual 5 below interval 10'],
    [{ reason_type: 'manual_addition', reason: 'Partner asked' }, 'Manual: Partner asked'],
  ])('labels %j', (reason, label) => {
    expect(reasonLabel(reason)).toBe(label);
  });
});

describe('the paired build as the window keeps it', () => {
  const unit = (id: string) => ({ unitId: id, identity: { originalRowNumber: 2 }, metrics: { absoluteExposure: '10.00' } });
  const side = (ids: string[], control: string) => ({
    definition: { signScope: 'debits' },
    population: {
      populationFingerprint: `f-${ids[0]}`,
      bridge: { sourceRows: { rowCount: 9, netMovement: '90.00', absoluteMonetaryValue: '90.00' } },
      controlTotal: { status: control },
      units: ids.map(unit),
    },
    preview: {
      coverage: { individuallySignificant: { unitCount: 1 }, representativeSelected: { unitCount: 2 } },
      selectedUnits: [{ unitId: ids[0], primaryCategory: 'representative', absoluteExposure: '10.00', reasons: [] }],
      issues: [{ code: 'stratum_shortfall', message: 'short' }],
      riskEvaluation: { ruleSummaries: [{ ruleId: 'r1', matchCount: 0 }], unitAssessments: ids.map((unitId) => ({ unitId, totalScore: 0, matches: [] })) },
    },
  });
  const answer = () => ({
    reviewFingerprint: 'r1',
    debit: side(['d1', 'd2', 'd3'], 'difference_unresolved'),
    credit: side(['c1'], 'reconciled'),
    skippedSides: [{ side: 'credit', reason: 'Nothing to draw.' }],
  });

  it('draws, finalises and allows manual additions as the whole answer does', () => {
    const whole = answer();
    const kept = keptPairResult(whole);
    expect(kept).not.toBe(whole);
    for (const name of ['debit', 'credit'] as const) {
      expect(kept[name]).not.toHaveProperty('population.units');
      expect(kept[name]).not.toHaveProperty('preview.riskEvaluation.unitAssessments');
      expect(kept[name]).toHaveProperty('preview.riskEvaluation.ruleSummaries', [{ ruleId: 'r1', matchCount: 0 }]);
    }
    const drawn = (result: Record<string, unknown>) => {
      const paired = pairedResultOf(result);
      return {
        sides: [paired.debit!, paired.credit!].map((s) => ({
          figures: sideFigures(s),
          bridge: bridgeLines(s.population),
          items: selectedItems(s.preview),
          issues: ownIssues(s.preview),
        })),
        notice: builtNotice(paired),
        view: finaliseView({ status: 'in_progress' }, result),
        sent: finaliseRequest(['4000'], null, { ...emptyFinaliseForm, runId: 'R', actor: 'A', overrideReason: 'why', policyReference: 'FP-1' }, result),
      };
    };
    expect(drawn(kept)).toEqual(drawn(whole));
    expect(drawn(kept).sides.map((s) => s.figures.rowsInPlay)).toEqual([3, 1]);
    expect(drawn(kept).sent.firmPolicyOverride).toEqual({ reason: 'why', policyReference: 'FP-1' });
    // The unit ids a manual addition is checked against are taken from the answer before it is kept.
    expect([...builtUnitIdSet(whole)!]).toEqual(['d1', 'd2', 'd3', 'c1']);
    // The answer itself is left whole.
    expect(whole.debit.population.units).toHaveLength(3);
    expect(whole.debit.preview.riskEvaluation.unitAssessments).toHaveLength(3);
  });

  it('gives one kept object for the preview on show and the held review', () => {
    const whole = answer();
    const kept = keptPairResult(whole);
    expect(keptPairResult(whole)).toBe(kept);
    expect(keptPairResult(kept)).toBe(kept);
    const bare = { reviewFingerprint: 'r2', debit: null, credit: { population: null, preview: null }, skippedSides: [] };
    expect(keptPairResult(bare)).toBe(bare);
  });
});
