// The Context stage: the period, framework and SME edition, materiality,
// currency and population scope of the paper, what is still needed before a
// selection can be recorded, and the map of the procedures the items will be
// tested by.

import type { BalancePaper } from '../rules/document';
import { balanceProcedures, smeEditions } from '../rules/working';
import { currencyChoices } from '../../paper/currencies';
import { AmountText, Choice, TextArea, TextField } from '../../paper/controls';
import { ProcedureText } from '../procedures/ResponseFields';

/** What the Context stage still needs before a selection can be recorded; empty when it is set. */
function contextStillNeeded(paper: Pick<BalancePaper, 'currency' | 'scope' | 'framework' | 'edition'>): string[] {
  return [
    paper.currency.trim() === '' ? 'a currency' : null,
    paper.scope.trim() === '' ? 'the population scope' : null,
    paper.framework === 'ifrsForSmes' && paper.edition === '' ? 'the SME edition' : null,
  ].filter((x): x is string => x !== null);
}

const frameworks = [
  ['ifrsForSmes', 'IFRS for SMEs'],
  ['ifrs', 'Full IFRS'],
] as const;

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
      <TextField label="Period start" value={paper.periodStart} onChange={(v) => onChange({ periodStart: v, edition: '', earlyAdoption: false })} />
      <Choice
        label="Framework"
        value={paper.framework}
        options={frameworks}
        onChange={(v) => onChange({ framework: v === 'ifrs' ? 'ifrs' : 'ifrsForSmes', edition: '', earlyAdoption: false })}
      />
      {paper.framework === 'ifrsForSmes' && (
        <Choice
          label="SME edition"
          value={chosen === undefined ? '' : editionKey(chosen.edition, chosen.earlyAdoption)}
          options={[['', 'Confirm edition'], ...editions.map((x) => [editionKey(x.edition, x.earlyAdoption), x.label] as const)]}
          onChange={(v) => {
            const picked = editions.find((x) => editionKey(x.edition, x.earlyAdoption) === v);
            onChange(picked === undefined ? { edition: '', earlyAdoption: false } : { edition: picked.edition, earlyAdoption: picked.earlyAdoption });
          }}
        />
      )}
      <AmountText label="Overall materiality" value={paper.overallMateriality} onChange={(v) => onChange({ overallMateriality: v })} />
      <AmountText label="Performance materiality" value={paper.performanceMateriality} onChange={(v) => onChange({ performanceMateriality: v })} />
      <Choice label="Currency" value={paper.currency} options={[['', 'Choose'], ...currencyChoices(paper.currency)]} onChange={(v) => onChange({ currency: v })} />
      <TextArea label="Population scope and boundaries" value={paper.scope} onChange={(v) => onChange({ scope: v })} />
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
            <ProcedureText proc={proc} />
          </section>
        ))}
      </section>
    </section>
  );
}
