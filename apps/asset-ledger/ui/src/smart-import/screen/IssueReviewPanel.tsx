// The full-screen review of one card: only the card's rows, the issue in
// the catalogue's words and the controls that fit its type. Possible
// disposals open the pair-by-pair review. The panel collects the choice and
// hands it to the screen's decision handlers; it never changes a row itself.

import { useMemo, useState } from 'react';
import { classDisplayOrder } from '../../model/assetClasses';
import { issueLifeEvidence, issueSubtitle } from '../cards';
import { issueDisplay } from '../catalogue';
import { columnCandidates } from '../columns';
import { columnLabel } from '../detection';
import type { ReviewAction, ReviewState } from '../decisions';
import { isZeroCents, shownCents, sumCents } from '../money';
import { shownAmount, shownDate } from './shownValues';
import { autoConfirmDecisions, contraRows, markUnreviewedUnresolved, statusLabel, type DisposalPairView } from '../disposals';
import type { GateRow } from '../gate';
import type { IssueGroup } from '../issues/model';
import { completionEvidenceText, keepValuesTitle, missingLifeWithBalance, monthsActionTitle, rateActionTitle, suspiciousLifeRows } from '../lives';
import type { ColumnCandidate } from '../columns';
import { smartRow } from '../issues/model';
import { disposalPairViews } from '../template/reviewTables';
import {
  applyButton,
  convertOutcome,
  sourceValueText,
  applyClassEnabled,
  candidateVerdict,
  chooseField,
  columnFields,
  completionLine,
  confirmAllEnabled,
  filterButtons,
  leaveAllUnresolvedEnabled,
  lifeEvidenceLines,
  sideColumn,
  whyFlagged,
  markCompleteEnabled,
  noPairsText,
  openPanel,
  residualTickRequired,
  shownRows,
  toggleCompletion,
  visiblePairs,
  withCandidateColumn,
  type PanelState,
} from './panelState';

interface Props {
  issue: IssueGroup;
  review: ReviewState;
  decide: (action: ReviewAction) => void;
  onClose: () => void;
}

const money = (n: number | undefined): string => shownAmount(n);
const dash = (n: number | undefined): string => shownAmount(n, '—');
const panelRowName = (r: GateRow): string => r.values.referenceCode || r.assetId || r.assetDescription || `row ${r.sourceRow}`;

export function IssueReviewPanel({ issue, review, decide, onClose }: Props) {
  const [state, setState] = useState<PanelState>(() => openPanel(issue, review.rows, review.rowClassChoices));
  // Another issue starts the panel afresh.
  const current = state.issueId === issue.id ? state : openPanel(issue, review.rows, review.rowClassChoices);
  if (current !== state) setState(current);
  return issue.issueType === 'possible_disposals' ? (
    <DisposalReview issue={issue} review={review} state={current} setState={setState} decide={decide} onClose={onClose} />
  ) : (
    <IssueReview issue={issue} review={review} state={current} setState={setState} decide={decide} onClose={onClose} />
  );
}

interface Inner extends Props {
  state: PanelState;
  setState: (s: PanelState) => void;
}

function DisposalReview({ issue, review, state, setState, decide, onClose }: Inner) {
  const pairs = disposalPairViews({ rows: review.rows, disposalPairs: review.disposalPairs, disposalOverrides: review.disposalOverrides });
  const visible = visiblePairs(pairs, state.disposalFilter);
  const sourceRowOf = new Map(review.rows.map((r) => [r.id, r.sourceRow]));
  const count = (s: DisposalPairView['status']) => pairs.filter((p) => p.status === s).length;
  const visibleNet = sumCents(visible.map((p) => p.netCostEffect));
  const allNet = sumCents(pairs.map((p) => p.netCostEffect));
  const autos = autoConfirmDecisions(pairs);
  const contras = contraRows(review.rows.filter((r) => issue.affectedRowIds.includes(r.id)) as never[]) as GateRow[];
  const setPairs = (list: readonly { pairId: string; status: DisposalPairView['status'] }[]) => decide({ type: 'set_pair_statuses', issue, pairs: list });
  return (
    <div className="modal issue-panel" role="dialog" aria-modal="true" aria-label="Possible Disposal Review">
      <p className="eyebrow">Smart Import disposal review</p>
      <h3>Possible Disposal Review</h3>
      <p>
        Ledvik found positive and negative rows that may cancel each other out. Confirmed disposal pairs will stay out of the normal asset class sheets and will be listed separately in the export. Rows with strong disposal evidence on their own (for example a negative reversal, disposal date, proceeds, or write-off wording) are also kept out of the class sheets automatically and appear in Smart Import Disposals.
      </p>
      <button type="button" onClick={onClose}>
        Close
      </button>
      <button type="button" onClick={() => decide({ type: 'acknowledge', issue, decision: 'Kept as disposal review (current treatment accepted; no pairs merged or deleted)', message: `${issue.title}: kept as disposal review. Current treatment is accepted. No pairs were merged or deleted.` })}>
        Keep as disposal review
      </button>
      <dl className="tiles">
        {(
          [
            ['All pairs', pairs.length],
            ['Confirmed disposals', count('confirmed_disposal')],
            ['Remaining to review', count('unreviewed')],
            ['Unresolved', count('unresolved')],
            ['High-confidence zero-net', autos.length],
            ['Visible pairs', visible.length],
            ['Visible net cost', shownCents(visibleNet)],
            ['All net cost', shownCents(allNet)],
          ] as const
        ).map(([label, value]) => (
          <div key={label} className="tile" role="group" aria-label={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {visible.length > 0 && isZeroCents(visibleNet) && <p>The visible net cost effect is close to zero, which suggests these rows may be disposal contra-entries.</p>}
      <div className="filters">
        {filterButtons(pairs).map((b) => (
          <button key={b.filter} type="button" aria-pressed={state.disposalFilter === b.filter} onClick={() => setState({ ...state, disposalFilter: b.filter })}>
            {b.text}
          </button>
        ))}
      </div>
      <button
        type="button"
        disabled={autos.length === 0}
        onClick={() => {
          setPairs(autos);
          setState({ ...state, disposalFilter: 'needs_review' });
        }}
      >
        Treat all high-confidence zero-net pairs as disposals
      </button>
      <button
        type="button"
        disabled={!leaveAllUnresolvedEnabled(pairs)}
        onClick={() => {
          setPairs(markUnreviewedUnresolved(pairs));
          setState({ ...state, disposalFilter: 'unresolved' });
        }}
      >
        Leave all unresolved
      </button>
      <button type="button" disabled={contras.length === 0} onClick={() => decide({ type: 'exclude_lone_contras', issue, rowIds: contras.map((r) => r.id) })}>
        Exclude {contras.length} lone contra {contras.length === 1 ? 'row' : 'rows'} as reconciling items
      </button>
      {visible.length === 0 ? (
        <p>{noPairsText}</p>
      ) : (
        <table aria-label="Disposal pairs">
          <thead>
            <tr>
              <th>Pair status</th>
              <th>Source sheet</th>
              <th>Rows</th>
              <th>Asset code</th>
              <th>Positive description</th>
              <th>Negative description</th>
              <th>Positive cost</th>
              <th>Negative cost</th>
              <th>Net cost</th>
              <th>Confidence</th>
              <th>Match reason</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {visible.map((p) => (
              <tr key={p.pairId}>
                <td>{p.status === 'unreviewed' ? 'Needs review' : statusLabel(p.status)}</td>
                <td>{p.sourceSheet}</td>
                <td>
                  +{sourceRowOf.get(p.positiveRow.id)} / {sourceRowOf.get(p.negativeRow.id)}
                </td>
                <td>{p.assetCode || '—'}</td>
                <td>{p.positiveDescription}</td>
                <td>{p.negativeDescription || '—'}</td>
                <td>{dash(p.positiveCost)}</td>
                <td>{dash(p.negativeCost)}</td>
                <td>{shownAmount(p.netCostEffect)}</td>
                <td>{p.confidence}</td>
                <td title={p.matchReasons.join('; ')}>{p.matchReasons.length === 0 ? '—' : p.matchReasons.length === 1 ? p.matchReasons[0] : `${p.matchReasons[0]} +${p.matchReasons.length - 1} more`}</td>
                <td>
                  <button type="button" onClick={() => decide({ type: 'set_pair_status', issue, pairId: p.pairId, status: 'confirmed_disposal' })}>
                    Confirm Disposal
                  </button>
                  <button type="button" onClick={() => decide({ type: 'set_pair_status', issue, pairId: p.pairId, status: 'not_disposal' })}>
                    Not a disposal
                  </button>
                  <button type="button" onClick={() => decide({ type: 'set_pair_status', issue, pairId: p.pairId, status: 'unresolved' })}>
                    Leave unresolved
                  </button>
                  <button type="button" onClick={() => decide({ type: 'mark_rows_reviewed', rowIds: [p.positiveRow.id, p.negativeRow.id], viewRows: true })}>
                    Mark reviewed and view rows
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

function IssueReview({ issue, review, state, setState, decide, onClose }: Inner) {
  const display = issueDisplay(issue);
  const rows = shownRows(issue, review.rows) as GateRow[];
  const sheetRows = issue.sheetName ? review.rows.filter((r) => r.sourceSheet === issue.sheetName) : rows;
  const mapping = review.sheetMappings.find((m) => m.sheetName === issue.sheetName);
  const fields = columnFields(issue.issueType);
  const candidates = useMemo(
    () =>
      fields.length === 0
        ? []
        : columnCandidates({ rows: sheetRows.length > 0 ? sheetRows : rows, selectedField: state.field, ...(mapping ? { sheetMapping: mapping.columns as Record<string, number> } : {}) }),
    [fields.length, sheetRows, rows, state.field, mapping],
  );
  const withColumn = state.mappingOpen ? withCandidateColumn(state, candidates) : state;
  const apply = applyButton(issue, withColumn, candidates);
  const completion = issue.issueType === 'depreciation_completion';
  const unclassified = issue.issueType === 'unclassified_rows';
  const rateFix = issue.suggestedFixes.find((f) => f.depreciationTreatment === 'convert_rate_to_life');
  const first = rows[0];
  const conflict = first && first.sourceSheetClass && first.suggestedClass ? { sheetClass: first.sourceSheetClass, suggested: first.suggestedClass } : undefined;
  const lifeMappings = review.sheetMappings.map((m) => ({
    sheetName: m.sheetName,
    headers: m.headerValues,
    ...(m.columns.usefulLifeYears !== undefined ? { usefulLifeColumn: m.columns.usefulLifeYears } : {}),
    ...(m.columns.depreciationRate !== undefined ? { depreciationRateColumn: m.columns.depreciationRate } : {}),
  }));
  const suspicious = issue.issueType === 'suspicious_useful_life' ? suspiciousLifeRows(rows.map(smartRow), { type: issue.issueType, affectedRowIds: issue.affectedRowIds }, lifeMappings) : [];
  const title = issue.issueType === 'missing_cost' && issue.sheetName ? `Fix cost mapping for ${issue.sheetName}` : issue.title;
  const side = sideColumn(issue, review.sheetReviews.find((r) => r.sheetName === issue.sheetName));
  const why = whyFlagged(issue);
  const evidence = lifeEvidenceLines(issueLifeEvidence(issue, review.rows, review.sheetMappings));
  const otherFixes = issue.suggestedFixes.filter((f) => f.action !== 'review_rows' && !(issue.issueType === 'description_quality' && f.action === 'accept_warning'));
  return (
    <div className="modal issue-panel" role="dialog" aria-modal="true" aria-label={title}>
      <p className="eyebrow">Smart Import issue review</p>
      <h3>{title}</h3>
      <p>{issueSubtitle(issue, review.rows, review.sheetMappings)}</p>
      <button type="button" onClick={onClose}>
        Close review
      </button>
      <aside>
        <dl>
          <dt>Issue</dt>
          <dd>{issue.title}</dd>
          <dt>Sheet</dt>
          <dd>{issue.sheetName ?? 'Multiple sheets'}</dd>
          <dt>Detected class</dt>
          <dd>{side.detectedClass}</dd>
          <dt>Affected rows</dt>
          <dd>{issue.affectedRowIds.length}</dd>
          <dt>Severity</dt>
          <dd>
            {issue.severity} ({display.severityLabel})
          </dd>
          {side.currentMapping && (
            <>
              <dt>Current mapping</dt>
              <dd>{side.currentMapping}</dd>
            </>
          )}
        </dl>
        <h4>About this issue</h4>
        <p>{display.description}</p>
        <p>What to do: {display.action}</p>
        {display.warning && <p>If left unchanged: {display.warning}</p>}
        {display.reviewOnly && <p>Review only — Ledvik will not merge, delete, or combine any rows automatically.</p>}
      </aside>

      {why && (
        <section aria-label="Why this group was flagged">
          <h4>Why this group was flagged</h4>
          {why.map((line) => (
            <p key={line}>{line}</p>
          ))}
        </section>
      )}

      {fields.length > 0 && !state.mappingOpen && (
        <p>
          The confirmed guided mapping remains unchanged unless you explicitly open the mapping editor.{' '}
          <button type="button" onClick={() => setState({ ...state, mappingOpen: true })}>
            Change mapping
          </button>
        </p>
      )}
      {fields.length > 0 && state.mappingOpen && (
        <section aria-label="Mapping editor">
          <label>
            Field to fix
            <select value={state.field} onChange={(e) => setState(chooseField(state, e.target.value as PanelState['field']))}>
              {fields.map((f) => (
                <option key={f.field} value={f.field}>
                  {f.label}
                </option>
              ))}
            </select>
          </label>
          <table aria-label="Candidate columns">
            <thead>
              <tr>
                <th>Select</th>
                <th>Column</th>
                <th>Header</th>
                <th>Sample values</th>
                <th>Data shape</th>
                <th>Ledvik thinks</th>
              </tr>
            </thead>
            <tbody>
              {candidates.map((c) => (
                <tr key={c.columnIndex}>
                  <td>
                    <input
                      type="radio"
                      aria-label={`Select ${columnLabel(c.columnIndex)}`}
                      checked={withColumn.column === c.columnIndex}
                      disabled={state.field === 'usefulLife' && c.hardRejectedForDepreciationTerms}
                      onChange={() => setState({ ...withColumn, column: c.columnIndex })}
                    />
                  </td>
                  <td>
                    {columnLabel(c.columnIndex)}
                    {c.isCurrentMapping ? ' current' : ''}
                  </td>
                  <td>{c.header}</td>
                  <td>{c.sampleValues.length === 0 ? '-' : c.sampleValues.join(', ')}</td>
                  <td>{c.dataShape.replace('_', ' ')}</td>
                  <td>{candidateVerdict(c)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <button
            type="button"
            disabled={!apply.enabled}
            onClick={() => issue.sheetName && decide({ type: 'set_column_override', sheetName: issue.sheetName, field: state.field === 'usefulLife' ? 'usefulLife' : (state.field as never), columnIndex: withColumn.column, issue })}
          >
            {apply.label}
          </button>
        </section>
      )}

      {issue.issueType === 'depreciation_terms' && rateFix && <RateConversion issue={issue} review={review} rows={rows} state={withColumn} candidates={candidates} decide={decide} />}

      {issue.issueType === 'class_conflict' && conflict && (
        <section aria-label="Class choice">
          <p>
            Ledvik suggests {conflict.suggested} from the description, but the source sheet is treated as {conflict.sheetClass}. Neither choice is applied automatically.
          </p>
          <button type="button" onClick={() => decide({ type: 'assign_class', issue, rowIds: issue.affectedRowIds, className: conflict.sheetClass, choice: 'keep_sheet_class' })}>
            Ignore and keep consistent with old register
          </button>
          <button type="button" onClick={() => decide({ type: 'assign_class', issue, rowIds: issue.affectedRowIds, className: conflict.suggested, choice: 'suggested' })}>
            Change to {conflict.suggested}
          </button>
          <label>
            Or assign a different class
            <select aria-label="Choose class" value={state.bulkClass} onChange={(e) => setState({ ...state, bulkClass: e.target.value })}>
              <option value="">Choose class</option>
              {classDisplayOrder.map((c) => (
                <option key={c}>{c}</option>
              ))}
            </select>
          </label>
          <button type="button" disabled={state.bulkClass === ''} onClick={() => decide({ type: 'assign_class', issue, rowIds: issue.affectedRowIds, className: state.bulkClass, choice: 'manual' })}>
            Apply class to affected rows
          </button>
          <button type="button" onClick={() => decide({ type: 'exclude_rows', rowIds: issue.affectedRowIds, issue })}>
            Exclude rows
          </button>
        </section>
      )}

      {issue.issueType === 'suspicious_useful_life' && suspicious.length > 0 && (
        <section aria-label="Useful life readings">
          {suspicious.some((r) => r.proposedLife !== undefined) && (
            <button type="button" onClick={() => decide({ type: 'convert_suspicious_lives', issue, reading: 'rate' })}>
              {rateActionTitle(suspicious)}
            </button>
          )}
          {suspicious.some((r) => r.proposedMonthsLife !== undefined) && (
            <button type="button" onClick={() => decide({ type: 'convert_suspicious_lives', issue, reading: 'months' })}>
              {monthsActionTitle(suspicious)}
            </button>
          )}
          <button
            type="button"
            onClick={() =>
              decide({
                type: 'acknowledge',
                issue,
                decision: `Kept ${suspicious[0]?.assetClass ?? 'useful life'} values as-is (confirmed not depreciation rates)`,
                message: `${issue.title}: values kept as-is. Nothing was converted.`,
              })
            }
          >
            {keepValuesTitle(suspicious)}
          </button>
        </section>
      )}

      {unclassified && (
        <section aria-label="Bulk assign class">
          <h4>Bulk assign class</h4>
          <select aria-label="Choose standard class" value={state.bulkClass} onChange={(e) => setState({ ...state, bulkClass: e.target.value, residualTick: false })}>
            <option value="">Choose standard class</option>
            {classDisplayOrder.map((c) => (
              <option key={c}>{c}</option>
            ))}
          </select>
          <p>Choose a supported Ledvik class. For source labels such as Other, use Other PPE when appropriate. Unrestricted custom classes are not available in this import workflow.</p>
          {residualTickRequired(state.bulkClass, rows) && (
            <label>
              <input type="checkbox" checked={state.residualTick} onChange={(e) => setState({ ...state, residualTick: e.target.checked })} /> Confirm blank residual values as R0 for these Other PPE rows. Book useful lives remain source/user-confirmed, and Ledvik will infer no tax allowance.
            </label>
          )}
          <button
            type="button"
            disabled={!applyClassEnabled(state, rows)}
            onClick={() => decide({ type: 'assign_class', issue, rowIds: issue.affectedRowIds, className: state.bulkClass, choice: 'standard', confirmBlankResiduals: state.residualTick })}
          >
            Apply standard class
          </button>
          <button type="button" onClick={() => decide({ type: 'exclude_rows', rowIds: issue.affectedRowIds, issue })}>
            Exclude rows
          </button>
          <button
            type="button"
            disabled={!confirmAllEnabled(state, rows)}
            onClick={() => decide({ type: 'confirm_row_classes', choices: rows.flatMap((r) => (state.rowClasses[r.id] ? [{ rowId: r.id, className: state.rowClasses[r.id]! }] : [])) })}
          >
            Confirm all selected
          </button>
        </section>
      )}

      <section aria-label="Affected rows">
        <h4>Affected rows</h4>
        <p>Only rows linked to this issue group are shown here.</p>
        {completion && (
          <p>
            {completionLine(state, issue)}{' '}
            <button type="button" disabled={!markCompleteEnabled(state)} onClick={() => decide({ type: 'mark_depreciation_complete', issue, rowIds: state.completionSelection })}>
              Mark as depreciation complete
            </button>
          </p>
        )}
        {issue.issueType === 'description_quality' && (
          <button type="button" onClick={() => decide({ type: 'mark_issue_reviewed', issue })}>
            Keep descriptions as shown
          </button>
        )}
        {issue.issueType === 'missing_purchase_dates' && (
          <p>
            These assets will import without purchase dates. You can add dates later in the register.{' '}
            <button
              type="button"
              onClick={() =>
                decide({ type: 'acknowledge', issue, decision: 'Kept without purchase dates (dates can be added later in the register)', message: 'Ledvik will import these assets without purchase dates. You can add dates later in the register.' })
              }
            >
              Keep without dates
            </button>
            <button type="button" onClick={() => decide({ type: 'move_to_anomalies', issue, reason: 'missing_purchase_date_moved' })}>
              Move missing-date assets to Anomaly List
            </button>
          </p>
        )}
        {(issue.issueType === 'duplicate_asset' || issue.issueType === 'split_asset_candidate') && (
          <button
            type="button"
            onClick={() =>
              decide({
                type: 'acknowledge',
                issue,
                decision: issue.duplicateType === 'duplicate_cost_line' ? 'Kept duplicate cost lines as separate assets (no rows merged, deleted, or excluded)' : 'Kept as separate assets after duplicate/split review',
                message: `${issue.title}: kept as separate assets. No rows were merged, deleted, or excluded.`,
              })
            }
          >
            Keep as separate assets
          </button>
        )}
        {!unclassified && otherFixes.length > 0 && (
          <div className="fixes">
            {otherFixes.map((fix) => (
              <button key={fix.id} type="button" onClick={() => decide({ type: 'apply_fix', issue, fix })}>
                {fix.label}
              </button>
            ))}
          </div>
        )}
        {evidence.length > 0 ? (
          <>
            <table aria-label="Life evidence">
              <thead>
                <tr>
                  <th>Source sheet / row</th>
                  <th>Asset</th>
                  <th>Source column heading</th>
                  <th>Original source value</th>
                  <th>Detected unit / interpretation</th>
                  <th>Calculated useful life</th>
                  <th>Source or inference</th>
                  <th>Fully depreciated</th>
                  <th>Why flagged</th>
                </tr>
              </thead>
              <tbody>
                {evidence.map((e) => (
                  <tr key={e.rowId}>
                    <td>{e.sourceSheetRow}</td>
                    <td>{e.asset}</td>
                    <td>{e.heading}</td>
                    <td>{e.value}</td>
                    <td>
                      {e.unit}
                      <br />
                      {e.interpretation}
                    </td>
                    <td>
                      {e.years}
                      <br />
                      {e.months}
                    </td>
                    <td>
                      {e.valueKind}
                      <br />
                      {e.unitSource}
                    </td>
                    <td>{e.fullyDepreciated}</td>
                    <td>{e.whyFlagged}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            <button type="button" onClick={onClose}>
              Return to mapping
            </button>
          </>
        ) : (
          <table aria-label="Rows of this issue">
            <thead>
              <tr>
                {completion && <th>Include</th>}
                <th>Source row</th>
                <th>Reference / code</th>
                <th>Current asset description</th>
                <th>Current class</th>
                <th>Current cost</th>
                <th>Acc dep</th>
                <th>Purchase date</th>
                <th>{completion ? 'Source evidence' : 'Review reason'}</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {(completion ? rows : rows.slice(0, 100)).map((r) => {
                const name = panelRowName(r);
                const choice = state.rowClasses[r.id] ?? '';
                return (
                  <tr key={r.id}>
                    {completion && (
                      <td>
                        <input type="checkbox" aria-label={`Include ${name} in depreciation-complete decision`} checked={state.completionSelection.includes(r.id)} onChange={() => setState(toggleCompletion(state, r.id))} />
                      </td>
                    )}
                    <td>{r.sourceRow}</td>
                    <td>{r.values.referenceCode || r.assetId || '-'}</td>
                    <td>{r.assetDescription || r.assetId || '-'}</td>
                    <td>
                      {unclassified ? (
                        <span>
                          <select aria-label={`Class for ${name}`} value={choice} onChange={(e) => setState({ ...state, rowClasses: { ...state.rowClasses, [r.id]: e.target.value } })}>
                            <option value="">Choose class</option>
                            {classDisplayOrder.map((c) => (
                              <option key={c}>{c}</option>
                            ))}
                          </select>
                          <button type="button" aria-label={`Confirm class for ${name}`} disabled={choice === ''} onClick={() => decide({ type: 'confirm_row_classes', choices: [{ rowId: r.id, className: choice }] })}>
                            Confirm
                          </button>
                        </span>
                      ) : (
                        r.suggestedClass || r.detectedClass || 'Unknown'
                      )}
                    </td>
                    <td>{money(r.values.cost)}</td>
                    <td>{money(r.values.accDepreciationAtTakeOn)}</td>
                    <td>{shownDate(r.values.purchaseDate)}</td>
                    <td>{completion ? completionEvidenceText(smartRow(r)) : r.reviewReason || r.mappingWarnings.join(' ') || '-'}</td>
                    <td>{r.status.replace('_', ' ')}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {fields.length === 0 && issue.issueType !== 'suspicious_useful_life' && (
          <p>
            No column mapping needed for this issue. It is review-only: its treatment is confirmed through the affected rows, as recommended under About this issue.
          </p>
        )}
      </section>
    </div>
  );
}

const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

/** The rate conversion of a depreciation-terms issue: what the source says and what each choice does. */
function RateConversion({ issue, review, rows, state, candidates, decide }: { issue: IssueGroup; review: ReviewState; rows: readonly GateRow[]; state: PanelState; candidates: readonly ColumnCandidate[]; decide: (a: ReviewAction) => void }) {
  const mapping = review.sheetMappings.find((m) => m.sheetName === issue.sheetName);
  const rateColumn = mapping?.columns.depreciationRate ?? issue.currentMapping?.columnIndex;
  const rawHeader = rateColumn === undefined ? '' : (mapping?.headerValues[rateColumn] ?? '').trim();
  const header = rawHeader === '' || /^__column_\d+$/.test(rawHeader) ? 'Dep rate' : rawHeader;
  const value = rows.map((r) => String(r.rawRow[rawHeader] ?? '').trim()).find((v) => v !== '');
  const lost = rows.filter((r) => missingLifeWithBalance(smartRow(r))).length;
  const chosen = state.column === null ? undefined : candidates.find((c) => c.columnIndex === state.column);
  const column = (treatment: 'convert_rate_to_life' | 'leave_blank'): number | null =>
    chosen?.inferredField === 'depreciationRate' ? chosen.columnIndex : (issue.suggestedFixes.find((f) => f.depreciationTreatment === treatment)?.columnIndex ?? null);
  const sheet = issue.sheetName ?? '';
  return (
    <section aria-label="Depreciation rate conversion">
      {lost > 0 && <p>Leaving useful life blank — these {plural(lost, 'asset')} will not be imported.</p>}
      <p>Source header: {header}</p>
      <p>{sourceValueText(value)}</p>
      <p>{convertOutcome(value)}</p>
      <p>Leave blank outcome: {lost > 0 ? `these ${plural(lost, 'asset')} will not be imported.` : 'useful life remains blank; set the lives in Ledvik later.'}</p>
      <button type="button" disabled={sheet === ''} onClick={() => decide({ type: 'set_depreciation_treatment', sheetName: sheet, treatment: 'convert_rate_to_life', columnIndex: column('convert_rate_to_life'), issue })}>
        Convert dep rate to useful life
      </button>
      <button type="button" disabled={sheet === ''} onClick={() => decide({ type: 'set_depreciation_treatment', sheetName: sheet, treatment: 'leave_blank', columnIndex: column('leave_blank'), issue })}>
        Leave useful life blank
      </button>
    </section>
  );
}
