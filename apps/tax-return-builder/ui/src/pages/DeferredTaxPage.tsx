// The Deferred Tax tab: the schedule with each row's measurement, the
// generated rows, the totals, the OCI warnings, the prior-year review
// prompt, the tax rate reconciliation and the consistency check.

import { useCallback, useMemo, useState } from 'react';
import { WindowedTable } from '@ledvik/ui-shared/windowed';
import { AmountField, amountHints } from '../controls/AmountField';
import { ChoiceSelect } from '../controls/ChoiceSelect';
import { QuietDeleteButton } from '../controls/QuietDeleteButton';
import { wholeRand } from '../controls/amountRules';
import { rebuildPriorYearReview } from '../deferred/priorYearReview';
import { isPresent, readAmount } from '../document/amounts';
import type { ScheduleRow } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { useAutoCompile } from './autoCompile';
import {
  assessedLossRowNote,
  balanceEntry,
  consistencyChip,
  consistencyRows,
  emptySchedule,
  isBalanceOnly,
  scheduleRowAnchors,
  linkChoices,
  missingInputsLine,
  netSuffix,
  newBalanceOnlyRow,
  newMeasuredRow,
  plEffect,
  positionText,
  screenMeasurement,
  shownClosing,
  sideText,
  updatedRow,
  withSchedule,
} from './deferredPage';
import { PriorYearReviewDialog } from './PriorYearReviewDialog';
import { ScheduleWorkspace } from './ScheduleWorkspace';
import { reconciliationAgrees } from '../disclosure/reconciliation';
import { assessedLossRowId } from '../deferred/deferredTax';
import './pages.css';

const measuredFields = [
  ['openingCarryingAmount', 'Opening carrying amount'],
  ['openingTaxBase', 'Opening tax base'],
  ['closingCarryingAmount', 'Closing carrying amount'],
  ['closingTaxBase', 'Closing tax base'],
] as const;

/** The height a schedule row is taken to have until it is drawn. */
const scheduleRowEstimate = () => 64;
const reconRowEstimate = () => 34;

function Side({ amount, side }: { amount: number; side: ScheduleRow['position'] }) {
  const shown = sideText(amount, side);
  return <td className={shown.tint ? `tax-amount tax-side--${shown.tint}` : 'tax-amount'}>{shown.text}</td>;
}

export interface DeferredTaxPageProps {
  suppressFirstCompile?: boolean;
  /** Whether the schedule opens in its focused workspace. */
  initialWorkspaceOpen?: boolean;
  /** Told when the workspace opens or closes. */
  onWorkspaceChange?: (open: boolean) => void;
  /** The page's guide button: the workspace's, with the schedule row it names, if any. */
  onGuide?: (opener: HTMLElement, rowId?: string) => void;
}

export function DeferredTaxPage({ suppressFirstCompile = false, initialWorkspaceOpen = false, onWorkspaceChange, onGuide }: DeferredTaxPageProps) {
  const { currentWorkbook: document, compiledOutput, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const schedule = document.deferredTax.schedule;
  const rowAnchors = useMemo(() => scheduleRowAnchors(schedule), [schedule]);
  const rate = compiledOutput.currentTax.rate;
  const deferred = compiledOutput.deferredTax;
  const recon = compiledOutput.reconciliation;
  const [reviewOpen, setReviewOpen] = useState(false);
  const [workspaceOpen, setWorkspaceState] = useState(initialWorkspaceOpen);
  const setWorkspaceOpen = (open: boolean) => {
    setWorkspaceState(open);
    onWorkspaceChange?.(open);
  };
  const [expandedLinks, setExpandedLinks] = useState<Record<string, boolean>>({});
  useAutoCompile([schedule, document.taxRate], compileWorkbook, suppressFirstCompile);

  const setRows = (change: (rows: ScheduleRow[]) => ScheduleRow[]) => updateWorkbook((current) => withSchedule(current, change([...current.deferredTax.schedule])));
  const update = (id: string, fields: Partial<ScheduleRow>) => setRows((rows) => rows.map((row) => (row.id === id ? updatedRow(row, fields) : row)));
  const choices = linkChoices(document);
  const linkGroups = [
    { label: 'Groups (all lines net together)', choices: choices.groups },
    { label: 'Single lines', choices: choices.lines },
  ];
  const generated = deferred.items.filter((item) => item.isGenerated);
  const tailRows = generated.length > 0 ? generated.length : schedule.length === 0 ? 1 : 0;
  const consistency = consistencyRows(document, rate);
  const reconItems = useMemo(() => recon.reconItems.filter((item) => Math.abs(item.amount) > 0.005), [recon.reconItems]);
  const reconKey = useCallback((index: number) => `${index}`, []);

  // Each row's measurement and the line shown under it, once per change of the schedule or the rate.
  const derived = useMemo(
    () =>
      schedule.map((row) => {
        const measured = screenMeasurement(row, rate);
        return { measured, line: isBalanceOnly(row) ? null : (missingInputsLine(row) ?? (measured.explanation || null)) };
      }),
    [schedule, rate],
  );
  // The table row number of each schedule row's first row (the header is row 1).
  const rowStarts = useMemo(() => {
    const starts: number[] = [];
    let next = 2;
    for (const { line } of derived) {
      starts.push(next);
      next += line ? 2 : 1;
    }
    return { starts, total: next - 1 };
  }, [derived]);
  const rowKey = useCallback((index: number) => schedule[index]!.id, [schedule]);

  const renderScheduleRow = (index: number) => {
    const row = schedule[index]!;
    const { measured, line } = derived[index]!;
    const manual = isBalanceOnly(row);
    const anchor = rowAnchors.get(index);
    const closing = manual ? shownClosing(row, measured) : measured.closingBalance;
    const shownSide = manual ? (row.position ?? measured.position) : measured.position;
    const shown = { ...measured, closingBalance: closing };
    return (
      <>
        <tr aria-rowindex={rowStarts.starts[index]} data-guide-deferred-row-id={row.id} data-row-id={row.id} data-guide-target={anchor}>
          <td>
            <input
              type="text"
              aria-label="Description"
              placeholder="e.g. Wear and tear timing difference"
              value={row.description ?? ''}
              onChange={(event) => update(row.id, { description: event.target.value })}
            />
          </td>
          <td>
            <select aria-label="Mode" value={manual ? 'manual' : 'measured'} onChange={(event) => update(row.id, { inputMode: event.target.value as 'measured' | 'manual' })}>
              <option value="measured">Carrying amount and tax base (recommended)</option>
              <option value="manual">I only have the deferred tax balance</option>
            </select>
          </td>
          <td>
            {manual ? (
              '—'
            ) : (
              <select
                aria-label="Item kind"
                className={measured.needsClassification ? 'tax-status--review' : undefined}
                value={row.itemKind ?? ''}
                onChange={(event) => update(row.id, { itemKind: event.target.value === '' ? undefined : (event.target.value as 'asset' | 'liability') })}
              >
                <option value="">— choose kind —</option>
                <option value="asset">Asset item</option>
                <option value="liability">Liability item</option>
              </select>
            )}
          </td>
          <td>
            {manual ? (
              <select
                aria-label="Position"
                value={shownSide === 'liability' ? 'liability' : 'asset'}
                onChange={(event) => update(row.id, { position: event.target.value as 'asset' | 'liability', closingBalance: closing })}
              >
                <option value="asset">DTA (asset)</option>
                <option value="liability">DTL (liability)</option>
              </select>
            ) : (
              <strong className={measured.incompleteInputs || measured.needsClassification ? 'tax-status--review' : undefined}>{positionText(measured)}</strong>
            )}
          </td>
          <td>
            <ChoiceSelect
              label="Linked difference"
              guideTarget={index === 0 ? 'tax-linked-difference' : undefined}
              value={row.deferredLinkKey ?? ''}
              empty="— unlinked —"
              groups={linkGroups}
              onChange={(value) => update(row.id, { deferredLinkKey: value })}
            />
          </td>
          {measuredFields.map(([field, label]) => (
            <td key={field}>
              <AmountField
                label={label}
                kind="plain"
                placeholder="Not entered"
                hint={amountHints.itemTypeSide}
                value={isPresent(row[field]) ? readAmount(row[field]) : undefined}
                onCommit={(value) => update(row.id, { [field]: value })}
              />
              {!isPresent(row[field]) && (
                <button type="button" className="tax-link" aria-label={`Set ${label} to nil`} onClick={() => update(row.id, { [field]: 0 })}>
                  click if zero
                </button>
              )}
            </td>
          ))}
          {manual ? (
            (['openingBalance', 'closingBalance'] as const).map((field) => (
              <td key={field}>
                <AmountField
                  label={field === 'openingBalance' ? 'Opening balance' : 'Closing balance'}
                  kind="plain"
                  hint={amountHints.deferredSide}
                  value={field === 'openingBalance' ? measured.openingBalance : closing}
                  validate={(value) => {
                    const entry = balanceEntry(field, value, shownSide);
                    return entry.kind === 'refused' ? entry.message : null;
                  }}
                  onCommit={(value) => {
                    const entry = balanceEntry(field, value, shownSide);
                    if (entry.kind === 'store') update(row.id, entry.fields);
                  }}
                />
              </td>
            ))
          ) : (
            <>
              <Side amount={measured.openingBalance} side={measured.openingPosition ?? measured.position} />
              <Side amount={measured.closingBalance} side={measured.position} />
            </>
          )}
          <td className="tax-amount">{wholeRand(closing - measured.openingBalance)}</td>
          <td className="tax-amount">{wholeRand(plEffect(shown))}</td>
          <td>
            <QuietDeleteButton name="Remove deferred tax row" label="Remove" onClick={() => setRows((rows) => rows.filter((r) => r.id !== row.id))} />
          </td>
        </tr>
        {line ? (
          <tr aria-rowindex={rowStarts.starts[index]! + 1} data-guide-target={anchor === 'tax-incomplete-row' ? 'tax-incomplete-warning' : undefined}>
            <td colSpan={14} className={measured.needsClassification ? 'tax-warning-text' : 'tax-meta'}>
              {line}
            </td>
          </tr>
        ) : null}
      </>
    );
  };

  // In the focused workspace the schedule scrolls with the workspace's body.
  const scheduleTable = (inWorkspace: boolean) => (
    <WindowedTable
      withAncestor={inWorkspace}
      className="tax-table-scroll"
      tableClassName="tax-table"
      label="Deferred tax rows"
      columns={14}
      count={schedule.length}
      rowCount={rowStarts.total + tailRows}
      itemKey={rowKey}
      estimate={scheduleRowEstimate}
      renderItem={renderScheduleRow}
      head={
        <thead>
          <tr>
            <th>Description</th>
            <th>Mode</th>
            <th>Item kind</th>
            <th>Position</th>
            <th>Linked difference</th>
            <th>Open CA</th>
            <th>Open TB</th>
            <th>Close CA</th>
            <th>Close TB</th>
            <th>Opening (R)</th>
            <th>Closing (R)</th>
            <th>Balance move (R)</th>
            <th>P&amp;L effect (R)</th>
            <th aria-label="Remove">×</th>
          </tr>
        </thead>
      }
      tail={
        <tbody>
          {schedule.length === 0 && generated.length === 0 && (
            <tr>
              <td colSpan={14} className="tax-differences__empty">
                {emptySchedule}
              </td>
            </tr>
          )}
          {generated.map((item, generatedIndex) => (
            <tr key={item.id} className="tax-row--generated" aria-rowindex={rowStarts.total + 1 + generatedIndex}>
              <td>
                {item.description}
                {item.id === assessedLossRowId && <p className="tax-meta">{assessedLossRowNote}</p>}
              </td>
              <td>Generated</td>
              <td>—</td>
              <td>{item.position === 'liability' ? 'DTL (liability)' : 'DTA (asset)'}</td>
              <td>—</td>
              <td>—</td>
              <td>—</td>
              <td>—</td>
              <td>—</td>
              <Side amount={item.openingBalance} side={item.openingPosition ?? item.position} />
              <Side amount={item.closingBalance} side={item.position} />
              <td className="tax-amount">{wholeRand(item.balanceMovement)}</td>
              <td className="tax-amount">{wholeRand(item.movement)}</td>
              <td />
            </tr>
          ))}
        </tbody>
      }
    />
  );
  const actionsBar = (
    <>
        <div className="tax-differences__footer">
          <span>
            <button type="button" onClick={() => setRows((rows) => [...rows, newMeasuredRow()])}>
              + Add IAS 12 measured row
            </button>{' '}
            <button type="button" onClick={() => setRows((rows) => [...rows, newBalanceOnlyRow()])}>
              + Add row: I only have the deferred tax balance
            </button>
          </span>
          <span>
            Total DTA: {wholeRand(deferred.totals.totalAsset)} · Total DTL: {wholeRand(deferred.totals.totalLiability)} · Net deferred tax balance:{' '}
            {wholeRand(deferred.totals.netBalance)} {netSuffix(deferred.totals)}
          </span>
        </div>
    </>
  );

  return (
    <div className="tax-results">
      <section className="tax-panel" aria-label="Deferred tax schedule" data-guide-target="tax-deferred-schedule">
        <div className="tax-panel__heading">
          <h3>Deferred tax schedule</h3>
          {onGuide && (
            <button type="button" data-guide-target="tax-guide-entry-deferred" onClick={(event) => onGuide(event.currentTarget)}>
              Guide
            </button>
          )}
          <button type="button" title="Expand schedule to use the full work area" data-guide-target="tax-deferred-expand" onClick={() => setWorkspaceOpen(true)}>
            Expand schedule
          </button>
        </div>
        <p className="tax-meta" data-guide-target="tax-deferred-overview">
          Carrying amount and tax base is the recommended path. Use &quot;I only have the deferred tax balance&quot; only when those figures are not available. Measured rows
          need an item kind. See each row&apos;s explanation below, or open the Guide.
        </p>
        {workspaceOpen ? <p>Schedule is open in the focused workspace. Close that view to edit it here again.</p> : scheduleTable(false)}
        {!workspaceOpen && actionsBar}
      </section>
      {deferred.ociWarnings.length > 0 && (
        <section className="tax-panel tax-review-panel--open" role="alert" aria-label="Other comprehensive income — handled outside Ledvik in this version">
          <h3>Other comprehensive income — handled outside Ledvik in this version</h3>
          <ul>
            {deferred.ociWarnings.map((warning) => (
              <li key={warning}>{warning}</li>
            ))}
          </ul>
        </section>
      )}
      <section className="tax-panel" aria-label="Prior-year deferred tax balance review">
        <h3>Perform prior-year deferred tax balance review?</h3>
        <p>Compare deferred tax opening balances with your signed prior-year AFS in a separate, optional review page.</p>
        <button
          type="button"
          onClick={() => {
            updateWorkbook((current) => ({
              ...current,
              deferredTax: { ...current.deferredTax, priorYearReview: rebuildPriorYearReview(current.deferredTax.schedule, current.deferredTax.priorYearReview, rate) },
            }));
            setReviewOpen(true);
          }}
        >
          Yes — open review
        </button>
      </section>
      <section className="tax-panel" aria-label="Tax rate reconciliation">
        <h3>Tax rate reconciliation</h3>
        <p className="tax-meta">
          Reconciles accounting profit/(loss) at the statutory rate ({String(document.taxRate)}%) to the total tax expense per the workbook (current tax plus the
          profit-or-loss deferred tax movement).
        </p>
        <WindowedTable
          className="tax-table-scroll"
          tableClassName="tax-table"
          label="Tax rate reconciliation"
          columns={3}
          count={reconItems.length}
          rowCount={reconItems.length + 4}
          itemKey={reconKey}
          estimate={reconRowEstimate}
          renderItem={(index) => {
            const item = reconItems[index]!;
            return (
              <tr aria-rowindex={index + 3}>
                <td>{item.label}</td>
                <td className="tax-amount">{item.preparerEntered ? '—' : wholeRand(recon.rate === 0 ? 0 : item.amount / (recon.rate / 100))}</td>
                <td className="tax-amount">{wholeRand(item.amount)}</td>
              </tr>
            );
          }}
          head={
            <>
              <thead>
                <tr aria-rowindex={1}>
                  <th>Description</th>
                  <th>Full amount (R)</th>
                  <th>Tax effect (R)</th>
                </tr>
              </thead>
              <tbody>
                <tr aria-rowindex={2}>
                  <td>Accounting profit/(loss) before tax</td>
                  <td className="tax-amount">{wholeRand(recon.accountingProfit)}</td>
                  <td className="tax-amount">{wholeRand(recon.expectedTax)}</td>
                </tr>
              </tbody>
            </>
          }
          tail={
            <tbody>
              <tr aria-rowindex={reconItems.length + 3}>
                <td>Total tax expense per workbook</td>
                <td className="tax-amount">—</td>
                <td className="tax-amount">{wholeRand(recon.actualTaxExpense)}</td>
              </tr>
              <tr aria-rowindex={reconItems.length + 4}>
                <td>Difference</td>
                <td className="tax-amount">—</td>
                <td className={reconciliationAgrees(recon.reconDifference) ? 'tax-amount tax-muted' : 'tax-amount tax-status--review'}>{wholeRand(recon.reconDifference)}</td>
              </tr>
            </tbody>
          }
        />
        <p>Effective tax rate: {recon.accountingProfit === 0 ? 'n/a' : `${recon.effectiveTaxRate.toFixed(2)}%`}</p>
        {!reconciliationAgrees(recon.reconDifference) && (
          <p className="tax-alert">
            {compiledOutput.currentTax.assessedLossDeferredTax.undetermined
              ? 'The reconciliation cannot be completed until the assessed loss recognition questions are answered. Open “Let\'s talk about that assessed loss” on the Current Tax page.'
              : 'The reconciliation does not currently balance — review the recon items above.'}
          </p>
        )}
      </section>
      <section className="tax-panel" aria-label="Consistency check" data-guide-target="tax-deferred-consistency">
        <h3>Consistency check</h3>
        {consistency.length === 0 ? (
          <p>No linked rows — link deferred tax rows to temporary differences above to enable consistency checking.</p>
        ) : (
          <table className="tax-table">
            <thead>
              <tr>
                <th>Deferred tax row</th>
                <th>Linked temporary difference</th>
                <th>Temp diff amount (R)</th>
                <th>DT movement (R)</th>
                <th>Match?</th>
              </tr>
            </thead>
            <tbody>
              {consistency.map((row) => [
                <tr key={row.id}>
                  <td>{row.description}</td>
                  <td>
                    {row.linkedText}
                    {row.members.length > 1 && (
                      <button type="button" className="tax-link" onClick={() => setExpandedLinks((e) => ({ ...e, [row.id]: !e[row.id] }))}>
                        Net of {row.members.length} linked lines
                      </button>
                    )}
                  </td>
                  <td className="tax-amount">{wholeRand(row.tempTotal)}</td>
                  <td className="tax-amount">{wholeRand(row.movement)}</td>
                  <td>
                    <span className={row.agrees ? 'tax-chip tax-chip--good' : 'tax-chip tax-chip--review'}>{row.agrees ? 'Agrees' : 'Review'}</span>
                    {row.note && <p className="tax-meta">{row.note}</p>}
                  </td>
                </tr>,
                ...(expandedLinks[row.id]
                  ? row.members.map((m, i) => (
                      <tr key={`${row.id}-${i}`} className="tax-muted">
                        <td />
                        <td>{m.description}</td>
                        <td className="tax-amount">{wholeRand(m.amount)}</td>
                        <td colSpan={2} />
                      </tr>
                    ))
                  : []),
              ])}
            </tbody>
          </table>
        )}
      </section>
      {reviewOpen && <PriorYearReviewDialog onClose={() => setReviewOpen(false)} />}
      {workspaceOpen && (
        <ScheduleWorkspace
          chip={consistencyChip(deferred.linkReview)}
          actions={actionsBar}
          onClose={() => setWorkspaceOpen(false)}
          onGuide={onGuide}
        >
          {scheduleTable(true)}
        </ScheduleWorkspace>
      )}
    </div>
  );
}
