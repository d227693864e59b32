// The Context stage: the period, framework and SME edition, materiality,
// currency and population scope of the paper, what is still needed before a
// selection can be recorded, and the map of the procedures the items will be
// tested by.

import type { BalancePaper } from '../rules/document';
import { balanceProcedures, smeEditions, type BalanceProcedure } from '../rules/working';
import { currencyChoices } from '../../trade/stages/CurrencyDialog';

/** The line under a procedure's instruction: where its work is recorded. */
export const procedureReferenceLine = (proc: Pick<BalanceProcedure, 'reference'>): string =>
  `${proc.reference} · Performed in individual item testing; population reconciliation and completeness are recorded separately.`;

/** What the Context stage still needs before a selection can be recorded; empty when it is set. */
function contextStillNeeded(paper: Pick<BalancePaper, 'currency' | 'scope' | 'framework' | 'edition'>): string[] {
  return [
    paper.currency.trim() === '' ? 'a currency' : null,
    paper.scope.trim() === '' ? 'the population scope' : null,
    paper.framework === 'ifrsForSmes' && paper.edition === '' ? 'the SME edition' : null,
  ].filter((x): x is string => x !== null);
}

/** The key of an offered SME edition in its chooser: the edition and whether it is applied early. */
const editionKey = (edition: string, early: boolean): string => `${edition}|${early ? 'early' : 'required'}`;

export function ContextStage({ paper, onChange }: { paper: BalancePaper; onChange: (change: Partial<BalancePaper>) => void }) {
  const missing = contextStillNeeded(paper);
  const editions = smeEditions(paper.periodStart);
  const chosen = editions.find((e) => e.edition === paper.edition && e.earlyAdoption === paper.earlyAdoption);
  return (
    <section aria-label="Build the context once">
      <h2>Build the context once</h2>
      <p>Client identity is fixed for this paper. Confirm the period, framework and population before choosing items.</p>
      <label className="tp-field">
        <span>Period start</span>
        <input aria-label="Period start" value={paper.periodStart} onChange={(e) => onChange({ periodStart: e.target.value, edition: '', earlyAdoption: false })} />
      </label>
      <label className="tp-field">
        <span>Framework</span>
        <select
          aria-label="Framework"
          value={paper.framework}
          onChange={(e) => onChange({ framework: e.target.value === 'ifrs' ? 'ifrs' : 'ifrsForSmes', edition: '', earlyAdoption: false })}
        >
          <option value="ifrsForSmes">IFRS for SMEs</option>
          <option value="ifrs">Full IFRS</option>
        </select>
      </label>
      {paper.framework === 'ifrsForSmes' && (
        <label className="tp-field">
          <span>SME edition</span>
          <select
            aria-label="SME edition"
            value={chosen === undefined ? '' : editionKey(chosen.edition, chosen.earlyAdoption)}
            onChange={(e) => {
              const picked = editions.find((x) => editionKey(x.edition, x.earlyAdoption) === e.target.value);
              onChange(picked === undefined ? { edition: '', earlyAdoption: false } : { edition: picked.edition, earlyAdoption: picked.earlyAdoption });
            }}
          >
            <option value="">Confirm edition</option>
            {editions.map((x) => (
              <option key={editionKey(x.edition, x.earlyAdoption)} value={editionKey(x.edition, x.earlyAdoption)}>
                {x.label}
              </option>
            ))}
          </select>
        </label>
      )}
      <label className="tp-field">
        <span>Overall materiality</span>
        <input aria-label="Overall materiality" value={paper.overallMateriality} onChange={(e) => onChange({ overallMateriality: e.target.value })} />
      </label>
      <label className="tp-field">
        <span>Performance materiality</span>
        <input aria-label="Performance materiality" value={paper.performanceMateriality} onChange={(e) => onChange({ performanceMateriality: e.target.value })} />
      </label>
      <label className="tp-field">
        <span>Currency</span>
        <select aria-label="Currency" value={paper.currency} onChange={(e) => onChange({ currency: e.target.value })}>
          <option value="">Choose</option>
          {currencyChoices(paper.currency).map(([code, label]) => (
            <option key={code} value={code}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="tp-field">
        <span>Population scope and boundaries</span>
        <textarea aria-label="Population scope and boundaries" value={paper.scope} onChange={(e) => onChange({ scope: e.target.value })} />
      </label>
      <p className="wp-note bp-context-status">
        {missing.length > 0
          ? `Still needed on this page: ${missing.join(', ')}. Recording a selection needs them.`
          : 'The currency, population scope and framework are set.'}
      </p>
      {/* The stages, this one included, are shown only once the sources are in place. */}
      <section className="tp-card" aria-label="Your procedure map">
        <h3>Your procedure map</h3>
        {balanceProcedures(paper).map((proc) => (
          <section key={proc.id} className="bp-procedure" aria-label={proc.title}>
            <h4>{proc.title}</h4>
            <p>{proc.instruction}</p>
            <p className="wp-note">{procedureReferenceLine(proc)}</p>
          </section>
        ))}
      </section>
    </section>
  );
}
