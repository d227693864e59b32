import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/asset';
import { taxTreatmentLabels } from '../model/assetClasses';
import { runRegisterHealth, type HealthContext } from '../model/health';
import { EstimateChangeWarningDialog, EstimateChangeWarningView } from './EstimateChangeWarningDialog';
import {
  canConfirmEstimateWarning,
  cancelEstimateWarning,
  effectiveDateProblem,
  estimateWarningAnswer,
  openEstimateWarning,
  type EstimateWarningOptions,
} from './estimateWarning';
import { HealthBadge } from './HealthBadge';
import { AffectedAssets, HealthPanelView } from './HealthPanel';
import { useRegisterHealth } from './useRegisterHealth';

const everything: EstimateWarningOptions = {
  retrospectiveAssetCount: 3,
  askRemainingLife: true,
  effectiveDate: { min: '2025-03-01', max: '2026-02-28', default: '2025-06-15' },
};
const filledIn = { ...openEstimateWarning(everything), acknowledged: true, remainingLife: ' 2.5 ', reason: '  Independent valuation  ' };

describe('the estimate warning dialog state', () => {
  it('opens with every field at its default', () => {
    expect(openEstimateWarning(everything)).toEqual({ acknowledged: false, remainingLife: '', effectiveDate: '2025-06-15', reason: '' });
    expect(openEstimateWarning({}).effectiveDate).toBe('');
  });

  it.each([
    ['everything holds', {}, true],
    ['the notice not ticked', { acknowledged: false }, false],
    ['no life', { remainingLife: '' }, false],
    ['a life of 0', { remainingLife: '0' }, false],
    ['a negative life', { remainingLife: '-1' }, false],
    ['a life that is not a number', { remainingLife: 'two' }, false],
    ['a date before the lower bound', { effectiveDate: '2025-02-28' }, false],
    ['a date after the upper bound', { effectiveDate: '2026-03-01' }, false],
    ['the upper bound itself', { effectiveDate: '2026-02-28' }, true],
    ['no date', { effectiveDate: '' }, false],
    ['a blank reason', { reason: '   ' }, false],
  ])('with %s: confirm enabled %s', (_, change, enabled) => {
    expect(canConfirmEstimateWarning(everything, { ...filledIn, ...change })).toBe(enabled);
  });

  it('asks only what is shown', () => {
    const plain = { ...openEstimateWarning({}), remainingLife: 'x', effectiveDate: 'never', reason: 'Review' };
    expect(estimateWarningAnswer({}, plain)).toEqual({ reason: 'Review' });
  });

  it('returns the trimmed reason, the date and the life', () => {
    expect(estimateWarningAnswer(everything, filledIn)).toEqual({ reason: 'Independent valuation', effectiveDate: '2025-06-15', remainingLife: 2.5 });
  });

  it('cancel clears the reason; reopening resets every field', () => {
    const cancelled = cancelEstimateWarning(filledIn);
    expect(cancelled.reason).toBe('');
    expect(cancelled.acknowledged).toBe(true);
    expect(openEstimateWarning(everything)).toEqual({ acknowledged: false, remainingLife: '', effectiveDate: '2025-06-15', reason: '' });
  });

  const render = (state = filledIn, options = everything, saving = false) =>
    renderToStaticMarkup(<EstimateChangeWarningView {...options} state={state} saving={saving} onChange={() => {}} onConfirm={() => {}} onCancel={() => {}} />);
  const confirmButton = (html: string) => /<button[^>]*class="primary"[^>]*>([^<]*)<\/button>/.exec(html)!;

  it('shows the texts of every requirement and enables confirm only when they hold', () => {
    const html = render();
    for (const t of [
      'role="alertdialog"',
      'WARNING: Accounting estimate change',
      'You are changing a core accounting estimate. Per IAS 8, this change will apply prospectively, permanently affect forward-looking asset valuations, require an explicit note disclosure in your Financial Statements, and generate an immutable audit trail record.',
      'I understand this restates reported figures for 3 asset(s).',
      'Remaining useful life at the effective date (years)',
      'Enter the reviewed remaining life, including fractions of a year. The original total life is not assumed to remain available.',
      'Effective date',
      'Must fall in the current financial year. Depreciation splits at this date.',
      'Reason for change',
      'Required. This reason is recorded permanently in the register audit log.',
      'placeholder="e.g. Revised useful lives following independent valuation…"',
      'Cancel',
    ]) {
      expect(html).toContain(t);
    }
    expect(confirmButton(html)[0]).not.toContain('disabled');
    expect(confirmButton(html)[1]).toBe('Confirm change');
    expect(confirmButton(render({ ...filledIn, acknowledged: false }))[0]).toContain('disabled');
    expect(confirmButton(render(filledIn, everything, true))[1]).toBe('Saving…');
    const bare = render({ ...openEstimateWarning({}), reason: 'x' }, {});
    expect(bare).not.toContain('I understand');
    expect(bare).not.toContain('Remaining useful life');
    expect(bare).not.toContain('Effective date');
  });

  it('opens at the defaults with confirm disabled, and renders nothing while closed', () => {
    const html = render(openEstimateWarning(everything));
    expect(confirmButton(html)[0]).toContain('disabled');
    expect(html).toContain('value="15/06/2025"');
    expect(html).not.toContain('checked');
    expect(renderToStaticMarkup(<EstimateChangeWarningDialog open={false} {...everything} onConfirm={() => {}} onCancel={() => {}} />)).toBe('');
  });

  it.each([
    ['the lower bound', '2025-03-01', null],
    ['the upper bound', '2026-02-28', null],
    ['a day before the year', '2025-02-28', 'Choose an effective date from 01/03/2025 to 28/02/2026, in the current financial year.'],
    ['a day after the year', '2026-03-01', 'Choose an effective date from 01/03/2025 to 28/02/2026, in the current financial year.'],
    ['no date', '', 'Choose an effective date from 01/03/2025 to 28/02/2026, in the current financial year.'],
  ])('says why %s can or cannot be the effective date, under the field', (_, date, problem) => {
    expect(effectiveDateProblem(everything.effectiveDate!, date)).toBe(problem);
    const html = render({ ...filledIn, effectiveDate: date });
    expect(html.includes('Choose an effective date from')).toBe(problem !== null);
    expect(confirmButton(html)[0].includes('disabled')).toBe(problem !== null);
  });
});

const context: HealthContext = { policy: {}, isFarmingEntity: false, fyEndMonth: 2, reportFyYear: 2025, convention: 'Monthly' };
let serial = 0;
const asset = (fields: Partial<Asset> = {}): Asset => ({
  code: `COMP${String(++serial).padStart(4, '0')}`,
  name: 'Laptop',
  assetClass: 'Computer',
  cost: 10000,
  usefulLife: 5,
  purchaseDate: '2024-03-01',
  taxTreatment: taxTreatmentLabels[0],
  taxPeriod: 3,
  ...fields,
});

describe('the health badge and panel', () => {
  it.each([
    [[asset({ cost: -500 }), asset({ taxPeriod: undefined })], 'health-dot-attention', 'Attention Required · 1 critical · 1 review'],
    [[asset({ taxPeriod: undefined })], 'health-dot-noted', 'Ledvik Checks · class defaults in use on 1 asset'],
    [[asset()], 'health-dot-passed', 'Ledvik Checks passed'],
  ])('%#: the badge', (assets, dot, summary) => {
    const html = renderToStaticMarkup(<HealthBadge result={runRegisterHealth(assets, context)} onOpen={() => {}} />);
    expect(html).toContain(dot);
    expect(html).toContain(`title="Open Register Health"`);
    expect(html).toContain(`aria-label="Register Health: ${summary}. Open details."`);
    expect(html).toContain(`</span>${summary}</button>`);
  });

  it('shows the status, the groups, the cards and the clean checks', () => {
    const result = runRegisterHealth([asset({ cost: -500 }), asset({ taxPeriod: undefined }), asset({ taxPeriod: undefined })], context);
    const html = renderToStaticMarkup(<HealthPanelView result={result} electionRecorded={false} onClose={() => {}} />);
    for (const t of [
      'Register Health',
      'Attention Required',
      '1 must fix · 2 to review',
      'Ledvik Checks review the asset register for data-quality issues',
      'Most issues shown here arise from importing legacy asset registers.',
      'Assets created directly in Ledvik usually have fewer possible issues',
      'Carrying amounts shown in this panel are calculated at 28 February 2025.',
      'Imported data',
      'Negative cost amounts — 1 asset',
      'S11(e) write-off period defaulted, not confirmed — 2 assets',
      'Review Recommended',
      'What this means:',
      'How to fix',
      'Show 2 affected assets',
      'Show 1 affected asset',
      'Importing legacy assets without their wear-and-tear history is normal',
      'Clean checks',
      '✓',
      'Ledvik Checks are designed to highlight data-quality and import-review matters.',
      'Close',
    ]) {
      expect(html).toContain(t);
    }
    const imported = html.indexOf('Imported data');
    const tax = html.indexOf('<h3>Tax');
    expect(imported).toBeGreaterThan(0);
    expect(tax).toBeGreaterThan(imported);
    const elected = renderToStaticMarkup(<HealthPanelView result={result} electionRecorded onClose={() => {}} />);
    expect(elected).not.toContain('Importing legacy assets without their wear-and-tear history is normal');
  });

  it('says so when nothing was found and has no date without a label', () => {
    const result = runRegisterHealth([], { ...context, fyEndMonth: null, reportFyYear: null });
    const html = renderToStaticMarkup(<HealthPanelView result={result} electionRecorded={false} onClose={() => {}} />);
    expect(html).toContain('No data-quality or calculation-readiness issues were detected by Ledvik Checks.');
    expect(html).toContain('Carrying amounts shown in this panel are calculated at the automatic current financial year-end.');
    expect(html).toContain('Ledvik Checks Passed');
  });

  it('lists at most 100 affected assets, a dash for a missing carrying amount, and the rest counted', () => {
    const assets = [asset({ taxPeriod: undefined, purchaseDate: '03/04/2024' }), ...Array.from({ length: 149 }, () => asset({ taxPeriod: undefined }))];
    const result = runRegisterHealth(assets, context);
    const issue = result.reviewIssues.find((i) => i.id === 's11e-period-defaulted')!;
    const open = renderToStaticMarkup(<AffectedAssets issue={issue} dateLabel={result.carryingAmountDateLabel} open onToggle={() => {}} />);
    expect(open.match(/<tr>/g)).toHaveLength(101);
    expect(open).toContain('Hide 150 affected assets');
    expect(open).toContain('<th><span class="heading-piece">Carrying amount</span> <span class="heading-piece">at 28 February 2025</span></th><th>Issue reason</th>');
    expect(open).toContain('<td class="amount">—</td>');
    expect(open).toContain('<td class="amount">R8 000.00</td>');
    expect(open).toContain('… and 50 more assets with this issue.');
    const closed = renderToStaticMarkup(<AffectedAssets issue={issue} dateLabel={null} open={false} onToggle={() => {}} />);
    expect(closed).toContain('Show 150 affected assets');
    expect(closed).not.toContain('<table>');
    const unlabelled = renderToStaticMarkup(<AffectedAssets issue={issue} dateLabel={null} open onToggle={() => {}} />);
    expect(unlabelled).toContain('<th>FY-end carrying amount</th>');
  });
});

describe('the health result of a register', () => {
  it('is the result of the checks over its assets', () => {
    const assets = [asset({ cost: -1 }), asset({ taxPeriod: undefined })];
    function Probe() {
      const result = useRegisterHealth(assets, context);
      return <HealthBadge result={result} onOpen={() => {}} />;
    }
    expect(renderToStaticMarkup(<Probe />)).toBe(renderToStaticMarkup(<HealthBadge result={runRegisterHealth(assets, context)} onOpen={() => {}} />));
    expect(renderToStaticMarkup(<Probe />)).toContain('Attention Required · 1 critical · 1 review');
  });
});
