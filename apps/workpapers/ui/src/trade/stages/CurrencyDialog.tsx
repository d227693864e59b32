// The currency set-up dialog shown after an import that names no currency
// on a paper that has none.

import { currencyChoices } from '../../paper/currencies';
import type { TradePaper } from '../rules/document';
import { tradeParties } from '../rules/sampleSelection';
import { formatAmount, isCurrencyCode } from '../rules/tieOut';

interface Props {
  paper: TradePaper;
  onChoose(code: string): void;
  onCarryOn(): void;
}

export function CurrencyDialog({ paper, onChoose, onCarryOn }: Props) {
  const reported = paper.source?.report.currency;
  const chosen = isCurrencyCode(paper.scope.currency) ? paper.scope.currency : '';
  const quick = [...new Set([...(isCurrencyCode(reported) ? [reported] : []), 'ZAR', 'USD', 'EUR', 'GBP'])].slice(0, 4);
  const parties = tradeParties(paper);
  const first = parties.slice(0, 3);
  const more = parties.length - first.length;
  return (
    <div className="wp-close-veil">
      <section className="wp-close-prompt tp-currency" role="dialog" aria-modal="true" aria-labelledby="tp-currency-title">
        <p className="wp-eyebrow">This year's analysis is in</p>
        <h2 id="tp-currency-title">The list can wait a moment</h2>
        <p>{chosen === '' ? 'Still needed: a currency.' : 'The currency is in. Carry on when it looks right.'}</p>
        <h3>Which currency are these amounts?</h3>
        <p>{isCurrencyCode(reported) ? `The age analysis names ${reported}. Choose it, or choose another.` : 'The age analysis did not name a currency.'}</p>
        <div className="tp-actions">
          {quick.map((code) => (
            <button key={code} type="button" aria-pressed={chosen === code} onClick={() => onChoose(code)}>
              {code}
            </button>
          ))}
        </div>
        <label className="tp-field">
          <span>Another currency</span>
          <select aria-label="Another currency" value={quick.includes(chosen) ? '' : chosen} onChange={(e) => e.target.value !== '' && onChoose(e.target.value)}>
            <option value="">Choose another</option>
            {currencyChoices().map(([code, text]) => (
              <option key={code} value={code}>
                {text}
              </option>
            ))}
          </select>
        </label>
        <ul>
          {first.map((p) => (
            <li key={p.id}>{`${p.code} · ${p.name} ${p.total === '' ? '—' : formatAmount(p.total, 'display')}`}</li>
          ))}
        </ul>
        {more > 0 && <p>{`${more} more ${more === 1 ? 'balance' : 'balances'} under this window.`}</p>}
        <p>{chosen === '' ? 'Carry on stays here until the currency is chosen.' : 'Carry on when the currency looks right.'}</p>
        <button type="button" disabled={chosen === ''} onClick={onCarryOn}>
          Carry on
        </button>
      </section>
    </div>
  );
}
