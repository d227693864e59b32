import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import type { TradePaper } from '../rules/document';
import { drawRequest } from '../rules/sampleSelection';
import { reconcilingBlankNote } from '../rules/tieOut';
import { paper, partyRow, report, source } from '../rules/tradeFixture.test-support';
import type { WindowOperations } from '../window/windowParts';
import { AgeingStage } from './AgeingStage';

const certain = { age_analysis: { threshold_met: false, uncertain_bucket_count: 0 } };

/** A debtors paper ready for a draw: two certain ages, two uncertain, one zero and one material balance. */
const mixed = (change: (p: TradePaper) => void = () => {}): TradePaper =>
  paper('debtors', (p) => {
    p.source = source(
      report(
        [
          partyRow({ current: '100' }, '100', { account_id: 'A', ...certain }),
          partyRow({ current: '200' }, '200', { account_id: 'B', ...certain }),
          partyRow({ current: '300' }, '300', { account_id: 'C' }),
          partyRow({ current: '400' }, '400', { account_id: 'D', age_analysis: { threshold_met: false, uncertain_bucket_count: 1 } }),
          partyRow({ current: '0' }, '0', { account_id: 'E', ...certain }),
          partyRow({ current: '5000' }, '5000', { account_id: 'F', ...certain }),
        ],
        { side: 'receivables', as_of: '2025-02-28', currency: 'ZAR', net_total: '6000', analysis_threshold: { days: 90 } },
      ),
    );
    p.scope = { ...p.scope, description: 'Debtors ledger', evidence: 'TB 2025', confirmed: true, control: '6000', reconciling: '0', ageingSign: '1', currency: 'ZAR' };
    p.material = '1000';
    p.specificMateriality = '500';
    p.judgements = [{ assertion: 'existence_and_occurrence', rmm: 'medium', assuranceObtained: 'none' }];
    p.seed = 'ab'.repeat(32);
    change(p);
  });

const shown = (p: TradePaper): string =>
  renderToStaticMarkup(<AgeingStage paper={p} ops={{ paper: () => p, edit: () => {}, busy: false } as unknown as WindowOperations} />).replace(/<[^>]+>/g, '\n');

describe('this year\u2019s analysis', () => {
  it('counts for the random sample the balances the draw uses, uncertain ages among them', () => {
    const p = mixed();
    const request = drawRequest(p);
    expect(request.ok && request.value.units.map((u) => u.unitId)).toEqual(['account:A', 'account:B', 'account:C', 'account:D']);
    const text = shown(p);
    expect(text).toContain('4 remaining balances go through the random sample.');
    expect(text).toContain('1 material · 0 negative · 0 long outstanding · 0 related · 2 remaining');
  });

  it('says beside the reconciling items that a 0 finishes the tie', () => {
    const open = shown(mixed((p) => ((p.scope.reconciling = ''), (p.scope.control = '5999'))));
    expect(open).toContain('Difference —');
    expect(open).toContain(reconcilingBlankNote);
    expect(shown(mixed((p) => (p.scope.control = '5999')))).not.toContain(reconcilingBlankNote);
    expect(shown(mixed((p) => (p.scope.reconciling = '')))).not.toContain(reconcilingBlankNote);
  });
});
