// Stage 03: both sides built in one pass, previewed, with the population
// dashboard, each side's panel and the section movement table. The paired
// result is kept in the window (the preview on show and the review the
// finalise stage needs); it is never adopted into the section.

import { useEffect, useRef, useState } from 'react';
import { groupedDecimalText } from '@ledvik/ui-shared/decimal';
import { countText } from '@ledvik/ui-shared/display';
import { preparerOf, projectResult } from '../model/judgement/commandResults';
import { accountOf, expenseGroupOf } from '../model/judgement/grid';
import type { Engagement, JsonObject } from '../records';
import { ppeReadiness } from '../model/sections/sectionScope';
import { usePlanner } from '../planner/plannerContext';
import { canonicalJson } from '../model/workflow/currency';
import { pairedDefinitions } from '../model/workflow/sides';
import { buildMethod } from '../model/population/buildInputs';
import { codeMovements, movementTable, type MovementTable } from '../model/population/movement';
import {
  bridgeLines,
  builtNotice,
  dashboard,
  hasAccountSummaries,
  issueLine,
  keptPairResult,
  ownIssues,
  pairedResultOf,
  scopeSummary,
  selectedItems,
  severalAccountsNote,
  sharedIssues,
  sideFigures,
  type PairedSide,
} from '../model/population/preview';
import './population.css';
import { accountLabel } from '../model/accountLabel';
import { failureText } from '@ledvik/ui-shared/failure';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const money = (amount: string) => groupedDecimalText(amount);

/** The stage's own heading, above the trial-balance block. */
export function PopulationIntro() {
  return (
    <header className="population-intro">
      <p className="planner-eyebrow">Stage 03 · both sides, one pass</p>
      <h3>Build the populations and see the selections</h3>
      <p className="planner-lede">
        First agree the selected accounts to the trial balance and save the reconciliation. Then draw the debit and credit
        samples using the grid’s interval. The saved evidence follows the sample to its working paper.
      </p>
    </header>
  );
}

export function PopulationPreview() {
  const planner = usePlanner();
  const { api, desktop, busy, engagement, engagementPath, accountId, project, purpose, tickedCodes, samplingCodes, ppePlan, drafts, methodRefusal, preview, samplingGate, ledgerView } =
    planner;
  const hasLedger = isObject(engagement?.ledger);
  const group = expenseGroupOf(engagement, accountId);
  const groupedParent =
    Array.isArray(engagement?.expensePlans) &&
    engagement!.expensePlans.some((p) => isObject(p) && p.parentAccountId === accountId && Array.isArray(p.groups) && p.groups.length > 0);

  // What a running build checks after each command: the same section, scope and method.
  const scopeNow = canonicalJson([
    engagementPath,
    engagement?.engagementId ?? null,
    accountId,
    project?.projectId ?? null,
    tickedCodes,
    samplingCodes,
    ppePlan,
    purpose,
    isObject(engagement?.ledger) ? (engagement!.ledger as JsonObject).ledgerFingerprint ?? null : null,
  ]);
  const live = useRef({ scope: scopeNow, drafts, methodRefusal });
  live.current = { scope: scopeNow, drafts, methodRefusal };

  const build = () =>
    planner.run('Building both sides…', async () => {
      const opened = planner.currentProject();
      const current = planner.currentEngagement();
      if (!opened || !current || !engagementPath || !accountId) return;
      planner.setPreview(null);
      planner.setHeldReview(null);
      const ppe = ppeReadiness(purpose, ppePlan, tickedCodes);
      if (ppe) throw new Error(ppe);
      if (samplingGate) throw new Error(samplingGate);
      const started = live.current;
      // The method inputs compare by content: the window rebuilds them from
      // the method form whenever the project changes, so the same inputs may
      // come back as another object.
      let expected = [canonicalJson(started.drafts)];
      const unchanged = () =>
        live.current.scope === started.scope && expected.includes(canonicalJson(live.current.drafts));
      const actor = preparerOf(current);
      let method = buildMethod(started.drafts, opened, purpose, started.methodRefusal);
      if (method.samplingPlan.seed === '') {
        const seed = String(await api.generateSeed());
        if (!unchanged()) return;
        method = { ...method, samplingPlan: { ...method.samplingPlan, seed } };
        const { riskConfig, samplingPlan } = started.drafts;
        const seeded =
          riskConfig && samplingPlan
            ? { riskConfig, samplingPlan: { ...samplingPlan, seed } }
            : { riskConfig: method.riskConfig, samplingPlan: method.samplingPlan };
        planner.setDrafts(seeded);
        expected = [canonicalJson(started.drafts), canonicalJson(seeded)];
      }
      let next = opened;
      let engagementNow = current;
      const ledgerCodes = Array.isArray(ledgerView?.accounts)
        ? ledgerView!.accounts.filter(isObject).map((a) => String(a.accountCode ?? '')).filter((c) => c !== '')
        : [];
      if (!group) {
        const codes = purpose === 'ppe' && tickedCodes.length === 0 ? ledgerCodes : [...tickedCodes];
        const sliced = projectResult(await api.sliceEngagementLedgerToSection(current, engagementPath, opened, codes, actor));
        if (!unchanged()) return;
        next = sliced.project;
        planner.setProject(next);
        planner.setValidationIssues(sliced.validationIssues);
        planner.setNotice(sliced.notice || 'Section scoped to its accounts.');
      } else {
        planner.setNotice('Expense group retains its reconciled source.');
      }
      const stored = accountOf(engagementNow, accountId);
      const storedCodes = stored && Array.isArray(stored.glAccountCodes) ? stored.glAccountCodes.map(String) : [];
      if (stored && canonicalJson(storedCodes) !== canonicalJson(tickedCodes)) {
        engagementNow = (await api.upsertEngagementAccount(engagementNow, { ...stored, glAccountCodes: [...tickedCodes] })) as Engagement;
        planner.setEngagement(engagementNow);
        if (!unchanged()) return;
      }
      if (!group) {
        await planner.storeProject(accountId, next);
        if (!unchanged()) return;
      }
      const definitions = pairedDefinitions(
        samplingCodes,
        group && isObject(next.populationDefinition) ? next.populationDefinition : null,
      );
      const pair = await api.previewSelectionPair(next, definitions.debit, definitions.credit, method.riskConfig, method.samplingPlan, actor);
      if (!unchanged()) return;
      const result = isObject(pair) ? pair : {};
      planner.setPreview(result);
      planner.setHeldReview(keptPairResult(result));
      planner.setNotice(builtNotice(pairedResultOf(result)));
    });

  // The section's movements per account code, read again whenever its accepted import changes.
  const [movement, setMovement] = useState<{ key: string; table: MovementTable | null } | null>(null);
  const accepted = isObject(project?.acceptedImport) ? project!.acceptedImport : null;
  const importKey = accepted ? canonicalJson([project?.projectId ?? null, accepted.fullImportFingerprint ?? null, accepted.acceptedAt ?? null]) : null;
  const groupCodes = group ? tickedCodes : null;
  const recon = isObject(project?.trialBalanceReconciliation) ? project!.trialBalanceReconciliation : null;
  const report = recon && isObject(recon.report) ? recon.report : null;
  useEffect(() => {
    if (!desktop || !importKey || !project) {
      setMovement(null);
      return;
    }
    let live = true;
    api.importMovements(project).then(
      (answer) => {
        if (!live) return;
        let table: MovementTable | null = null;
        try {
          table = movementTable(codeMovements(answer), groupCodes, report);
        } catch {
          table = null;
        }
        setMovement({ key: importKey, table });
      },
      () => live && setMovement({ key: importKey, table: null }),
    );
    return () => {
      live = false;
    };
    // The key stands for the accepted import.
  }, [importKey, desktop, canonicalJson(groupCodes)]);

  if (!project || !accountId) return null;

  const paired = preview ? pairedResultOf(preview) : null;
  const buildDisabled = !desktop || busy || !hasLedger || !engagementPath || samplingGate !== null;
  const scope = scopeSummary(tickedCodes, Array.isArray(ledgerView?.accounts) ? ledgerView!.accounts.filter(isObject) : []);
  const table = movement && movement.key === importKey ? movement.table : null;

  return (
    <section className="population-draw" aria-labelledby="population-draw-title">
      {!hasLedger && <p className="population-notice" role="note">No GL imported yet — import it once on the engagement screen.</p>}
      {!groupedParent && (
        <div className="population-block">
          <h3 id="population-draw-title">2. Draw the sample</h3>
          <button type="button" className="planner-button planner-button--primary" disabled={buildDisabled} onClick={() => void build()}>
            {paired ? 'Rebuild both sides' : 'Build both sides'}
          </button>
          {!desktop && <p className="population-note">Building both sides needs the Ledvik Sample Planner desktop program.</p>}
        </div>
      )}
      {hasLedger && !groupedParent && (
        <div className="population-scope">
          <p className="population-scope__headline">{scope.headline}</p>
          {scope.accounts.length > 0 && (
            <ul aria-label="Accounts sampled">
              {scope.accounts.map((a) => (
                <li key={a}>{a}</li>
              ))}
            </ul>
          )}
        </div>
      )}
      {paired && (
        <>
          {paired.skippedSides.map((s) => (
            <p key={s.side} className="population-notice" role="note">
              {s.reason}
            </p>
          ))}
          {sharedIssues(paired).map((issue) => {
            const line = issueLine(issue, purpose);
            return (
              <p key={issue.code} className={`population-${line.kind}`} role="note" data-testid="shared-issue">
                {line.text}
              </p>
            );
          })}
          {hasAccountSummaries(paired) && <PopulationDashboard paired={paired} purpose={purpose} />}
          <div className="population-sides">
            {paired.debit && <SidePanel title="Debits" side={paired.debit} purpose={purpose} />}
            {paired.credit && <SidePanel title="Credits" side={paired.credit} purpose={purpose} />}
          </div>
        </>
      )}
      {table && table.rows.length > 0 && <MovementTableView table={table} />}
    </section>
  );
}

function PopulationDashboard({ paired, purpose }: { paired: ReturnType<typeof pairedResultOf>; purpose: string }) {
  let board;
  try {
    board = dashboard(paired, purpose, money, navigator.language);
  } catch (failure) {
    return (
      <div className="population-warning" role="alert">
        {failureText(failure)}
      </div>
    );
  }
  return (
    <section className="population-dashboard" aria-labelledby="population-dashboard-title">
      <h4 id="population-dashboard-title">This population</h4>
      <p>{board.intro}</p>
      <dl className="population-metrics">
        {board.metrics.map((m) => (
          <div key={m.label}>
            <dt>{m.label}</dt>
            <dd>{money(m.amount)}</dd>
          </div>
        ))}
      </dl>
      <div className="population-table-wrap">
        <table aria-label="Debits and credits for each account sampled">
          <caption>Debits and credits for each account sampled</caption>
          <thead>
            <tr>
              <th scope="col">Account</th>
              <th scope="col">Debits</th>
              <th scope="col">Credits</th>
              <th scope="col">Material debits</th>
              <th scope="col">Material credits</th>
              <th scope="col">Entries</th>
            </tr>
          </thead>
          <tbody>
            {board.rows.map((r) => (
              <tr key={r.account}>
                <th scope="row">
                  {r.account}
                  {r.several && <span className="population-small">{severalAccountsNote}</span>}
                </th>
                <td>{money(r.debits)}</td>
                <td>{money(r.credits)}</td>
                <td>{money(r.materialDebits)}</td>
                <td>{money(r.materialCredits)}</td>
                <td>{countText(r.entries)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th scope="row">{board.total.account}</th>
              <td>{money(board.total.debits)}</td>
              <td>{money(board.total.credits)}</td>
              <td>{money(board.total.materialDebits)}</td>
              <td>{money(board.total.materialCredits)}</td>
              <td>{countText(board.total.entries)}</td>
            </tr>
          </tfoot>
        </table>
      </div>
    </section>
  );
}

function SidePanel({ title, side, purpose }: { title: string; side: PairedSide; purpose: string }) {
  const figures = sideFigures(side);
  const bridge = bridgeLines(side.population);
  const { items, more } = selectedItems(side.preview);
  return (
    <section className="population-side" aria-label={title}>
      <h4>{title}</h4>
      <dl className="population-metrics">
        <div>
          <dt>Rows in play</dt>
          <dd>{countText(figures.rowsInPlay)}</dd>
        </div>
        <div>
          <dt>Selected</dt>
          <dd>{countText(figures.selected)}</dd>
        </div>
        <div>
          <dt>Key items</dt>
          <dd>{countText(figures.keyItems)}</dd>
        </div>
        <div>
          <dt>Random/representative</dt>
          <dd>{countText(figures.representative)}</dd>
        </div>
      </dl>
      {ownIssues(side.preview).map((issue, i) => {
        const line = issueLine(issue, purpose);
        return (
          <p key={i} className={`population-${line.kind}`} role="note">
            {line.text}
          </p>
        );
      })}
      <details className="population-bridge">
        <summary>How this population was built, and every item drawn</summary>
        <table aria-label={`${title} bridge`}>
          <tbody>
            {bridge.map((b) => (
              <tr key={b.label}>
                <th scope="row">{b.label}</th>
                <td>{countText(b.rows)} rows</td>
                <td>Net {money(b.net)}</td>
                <td>Absolute {money(b.absolute)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <table aria-label={`${title} selected items`}>
          <thead>
            <tr>
              <th scope="col">Item</th>
              <th scope="col">Why selected</th>
              <th scope="col">Amount</th>
              <th scope="col">Source rows</th>
            </tr>
          </thead>
          <tbody>
            {items.map((item) => (
              <tr key={item.unitId}>
                <td className="population-mono">{item.unitId}</td>
                <td>{item.why}</td>
                <td>{money(item.amount)}</td>
                <td>{item.sourceRows}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {more && <p>{more}</p>}
      </details>
    </section>
  );
}

function MovementTableView({ table }: { table: MovementTable }) {
  const cells = (r: MovementTable['total']) => (
    <>
      <td>{countText(r.debitRows)}</td>
      <td>{money(r.debits)}</td>
      <td>{countText(r.creditRows)}</td>
      <td>{money(r.credits)}</td>
      <td>{money(r.net)}</td>
    </>
  );
  return (
    <section className="population-movement" aria-labelledby="population-movement-title">
      <h4 id="population-movement-title">What the section’s ledger moved</h4>
      <p>
        Every row of the accounts being tested, exactly as imported — including any later excluded from the population,
        because the trial balance contains them too. The net at the foot is the figure to compare to the leadsheet.
      </p>
      <div className="population-table-wrap">
        <table aria-label="What the section’s ledger moved">
          <thead>
            <tr>
              <th scope="col">Account</th>
              <th scope="col">Debit rows</th>
              <th scope="col">Debits</th>
              <th scope="col">Credit rows</th>
              <th scope="col">Credits</th>
              <th scope="col">Net movement</th>
            </tr>
          </thead>
          <tbody>
            {table.rows.map((r) => (
              <tr key={r.code}>
                <th scope="row">{accountLabel(r.code, r.name)}</th>
                {cells(r)}
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th scope="row">{table.total.code}</th>
              {cells(table.total)}
            </tr>
          </tfoot>
        </table>
      </div>
      {table.notes.map((n) => (
        <p key={n} className="population-note">
          {n}
        </p>
      ))}
    </section>
  );
}
