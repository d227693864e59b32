// The classification review and profit checks under the comparison
// worksheet: each side's accounts with the class the closing-basis review
// gives them (the auditor may set one account's class, or that of a report
// section's unresolved accounts), and each side's profit check.

import { useState } from 'react';
import { ACCOUNT_CLASS_LABELS, classificationSummary, type AccountClass, type ProfitBridgeView } from '../bridge/bridge';
import { chipDate } from '../paper/paperParts';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { shownAmount } from '../worksheet/worksheet';

interface Props {
  prior: SourceSnapshot;
  client: SourceSnapshot;
  bridge: ProfitBridgeView;
  saving: boolean;
  /** Saves the class of the rows of one side; `section` when they are a report section's unresolved accounts. */
  save(side: 'prior' | 'client', rowIds: string[], cls: AccountClass | 'automatic', section: boolean): void;
}

export function ClassificationChecks({ prior, client, bridge, saving, save }: Props) {
  const [classesOpen, setClassesOpen] = useState(false);
  return (
    <section className="worksheet__checks" aria-label="Classification checks">
      <details open={classesOpen} onToggle={(e) => setClassesOpen((e.target as HTMLDetailsElement).open)}>
        <summary>Classification review and source evidence</summary>
        {classesOpen
          ? (['prior', 'client'] as const).map((side) => {
              const source = side === 'prior' ? prior : client;
              const inference = (side === 'prior' ? bridge.audited : bridge.client).inference;
              const label = side === 'prior' ? 'Audited' : 'Client';
              const rows = source.rows.filter((row) => row.disposition === 'accepted' && typeof row.amount === 'string');
              return (
                <div key={side}>
                  <h5>{label} file</h5>
                  {inference.sections.map((sec) => {
                    const unresolved = sec.rowIds.filter((id) => (inference.classes.get(id) ?? 'unknown') === 'unknown');
                    if (unresolved.length === 0) return null;
                    return (
                      <label key={sec.id}>
                        {`${sec.label}: ${unresolved.length} unresolved`}{' '}
                        <select
                          aria-label={`Class for the unresolved accounts of ${sec.label} (${label.toLowerCase()})`}
                          value=""
                          disabled={saving}
                          onChange={(e) =>
                            save(side, unresolved, e.target.value as AccountClass, true)
                          }
                        >
                          <option value="">Choose a class</option>
                          <ClassOptions />
                        </select>
                      </label>
                    );
                  })}
                  <table aria-label={`${label} classification`}>
                    <thead>
                      <tr>
                        <th scope="col">Account</th>
                        <th scope="col">Classification</th>
                        <th scope="col">Reason</th>
                      </tr>
                    </thead>
                    <tbody>
                      {rows.map((row) => {
                        const cls = inference.classes.get(row.id) ?? 'unknown';
                        const manual = inference.review.accountClasses?.[row.id] !== undefined;
                        return (
                          <tr key={row.id}>
                            <td>
                              {row.accountCode ?? 'No code'} {row.description}
                            </td>
                            <td>
                              <select
                                aria-label={`Class of ${row.accountCode ?? row.description} (${label.toLowerCase()})`}
                                value={manual ? cls : 'automatic'}
                                disabled={saving}
                                onChange={(e) =>
                                  save(side, [row.id], e.target.value as AccountClass | 'automatic', false)
                                }
                              >
                                <option value="automatic">Automatic: {ACCOUNT_CLASS_LABELS[cls]}</option>
                                <ClassOptions />
                              </select>
                            </td>
                            <td>{inference.reasons.get(row.id) ?? ''}</td>
                          </tr>
                        );
                      })}
                    </tbody>
                  </table>
                </div>
              );
            })
          : null}
      </details>
      <section aria-label="Profit and retained earnings">
        <h4>Profit and retained earnings</h4>
        {(['prior', 'client'] as const).map((side) => {
          const source = side === 'prior' ? prior : client;
          const sideView = side === 'prior' ? bridge.audited : bridge.client;
          const sum = classificationSummary(source, sideView.inference);
          return (
            <dl key={side}>
              <dt>{side === 'prior' ? 'Audited' : 'Client'} classification checks</dt>
              <dd>{chipDate(source.selection.balanceDate)}</dd>
              <dt>Balance sheet / income statement / unclassified</dt>
              <dd>{[sum.balanceSheet, sum.incomeStatement, sum.unknown].map((a) => shownAmount(a)).join(' / ')}</dd>
              <dt>All balances</dt>
              <dd>{shownAmount(sum.ledgerTotal)}</dd>
              <dt>Estimated profit / (loss)</dt>
              <dd>{shownAmount(sum.profit)}</dd>
              <dt>Retained earnings per TB</dt>
              <dd>{sum.retainedIncome === null ? 'Not identified' : shownAmount(sum.retainedIncome)}</dd>
              <dt>Printed profit / (loss)</dt>
              <dd>{shownAmount(sum.reportedProfit)}</dd>
              <dt>Profit check</dt>
              <dd>{sum.status}</dd>
            </dl>
          );
        })}
      </section>
    </section>
  );
}

function ClassOptions() {
  return (
    <>
      {(Object.keys(ACCOUNT_CLASS_LABELS) as AccountClass[]).map((c) => (
        <option key={c} value={c}>
          {ACCOUNT_CLASS_LABELS[c]}
        </option>
      ))}
    </>
  );
}
