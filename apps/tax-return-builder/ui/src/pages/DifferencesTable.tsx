// A table of permanent or temporary differences: each row's item, act
// reference, treatment and amount, its warning line, the suggested rows
// behind their toggle, the search, and the worksheet-owned lines after the
// rows, read only.

import { useState } from 'react';
import { WindowedList } from '@ledvik/ui-shared/windowed';
import { expectedSignWarning, matchCatalogueItem, type AdjustmentCatalogueItem, type PickerOption } from '../computation/catalogue';
import { manualChoice } from '../computation/catalogueItems';
import { AmountField } from '../controls/AmountField';
import { ItemPicker } from '../controls/ItemPicker';
import { QuietDeleteButton } from '../controls/QuietDeleteButton';
import { wholeRandBracketed } from '../controls/amountRules';
import type { AdjustmentLine } from '../document/document';
import { emptyTableText, linkPanelText, suggestedToggleText, visibleRows, type LinkClaim } from './differences';
import { noLinkGroup } from '../computation/catalogue';

export interface OwnedLine {
  description: string;
  actReference: string;
  direction?: string;
  amount: number;
  note: string;
  opener: { label: string; open: () => void };
}

export interface DifferencesTableProps {
  guideAnchor: string;
  title: string;
  subtext: string;
  rows: readonly AdjustmentLine[];
  items: readonly AdjustmentCatalogueItem[];
  options: readonly PickerOption[];
  total: number;
  totalLabel: string;
  addLabel: string;
  onAdd: () => void;
  onUpdate: (id: string, fields: Partial<AdjustmentLine>) => void;
  onPick: (id: string, choice: string) => void;
  onDelete: (id: string) => void;
  warnings?: ReadonlyMap<string, string>;
  ownedLines?: readonly OwnedLine[];
  /** The schedule row each linked row feeds. */
  links?: ReadonlyMap<string, LinkClaim>;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function DifferencesTable(props: DifferencesTableProps) {
  const { guideAnchor, title, subtext, rows, items, options, total, totalLabel, addLabel, onAdd, onUpdate, onPick, onDelete, warnings, ownedLines = [], links } = props;
  const [linkOpen, setLinkOpen] = useState<string | null>(null);
  const [showSuggested, setShowSuggested] = useState(false);
  const [search, setSearch] = useState('');
  const shown = visibleRows(rows, showSuggested, search);
  const owned = ownedLines.filter((line) => search.trim() === '' || line.description.toLowerCase().includes(search.trim().toLowerCase()));
  const empty = emptyTableText(rows, shown.length + owned.length, search);

  const renderRow = (row: AdjustmentLine) => {
    const match = matchCatalogueItem(row, items);
    const pickerValue = match.isManual ? manualChoice.value : (match.item?.label ?? '');
    const warning =
      warnings?.get(row.id) ??
      expectedSignWarning({ description: row.description, optionLabel: row.optionLabel || match.item?.label, direction: match.item?.direction ?? row.direction, amount: row.amount });
    return (
      <div>
        <div role="row" className="tax-differences__row" data-row-id={row.id}>
          <span role="cell">
            <ItemPicker value={pickerValue} options={options} label="Item" onChange={(choice) => onPick(row.id, choice)} />
            {match.isManual && (
              <input
                type="text"
                className="tax-differences__manual"
                aria-label="Manual item description"
                placeholder="Describe the item…"
                value={text(row.description)}
                onChange={(event) => onUpdate(row.id, { description: event.target.value })}
              />
            )}
            {match.item && text(row.description) !== match.item.label && <strong className="tax-differences__side">{text(row.description)}</strong>}
            {links?.get(row.id) && (
              <>
                {' '}
                <button type="button" className="tax-link tax-link--after" aria-label={`Linked into ${links.get(row.id)!.into}`} onClick={() => setLinkOpen(linkOpen === row.id ? null : row.id)}>
                  Linked
                </button>
              </>
            )}
            {linkOpen === row.id && links?.get(row.id) && (
              <div
                className="tax-notice"
                role="group"
                aria-label="Linked difference"
                onKeyDown={(event) => {
                  if (event.key === 'Escape') setLinkOpen(null);
                }}
              >
                <strong>Linked difference</strong>
                <p>{linkPanelText(links.get(row.id)!)}</p>
                <button
                  type="button"
                  onClick={() => {
                    setLinkOpen(null);
                    onUpdate(row.id, { deferredLinkKey: noLinkGroup });
                  }}
                >
                  Break out
                </button>
                <p className="tax-meta">Breaking out reviews this line on its own. No tax figure changes.</p>
              </div>
            )}
            {match.item && (
              <p className="tax-meta">
                {match.item.notes}
                {match.item.examples && match.item.examples.length > 0 && ` e.g. ${match.item.examples.join('; ')}`}
              </p>
            )}
          </span>
          <span role="cell">
            <input type="text" aria-label="Act reference" placeholder="e.g. s11(a)" value={text(row.actReference)} onChange={(event) => onUpdate(row.id, { actReference: event.target.value })} />
          </span>
          <span role="cell">
            <input type="text" aria-label="Treatment" placeholder="e.g. Add back" value={text(row.treatment)} onChange={(event) => onUpdate(row.id, { treatment: event.target.value })} />
          </span>
          <span role="cell">
            <AmountField label="Amount" placeholder="0" value={typeof row.amount === 'number' ? row.amount : Number(row.amount)} onCommit={(amount) => onUpdate(row.id, { amount })} />
          </span>
          <span role="cell">
            <QuietDeleteButton name="Remove row" label="Remove" onClick={() => onDelete(row.id)} />
          </span>
        </div>
        {warning && (
          <p className="tax-differences__warning" role="note">
            {warning}
          </p>
        )}
      </div>
    );
  };

  return (
    <section className="tax-panel tax-differences" data-guide-target={guideAnchor} aria-label={title}>
      <h3>{title}</h3>
      <p className="tax-meta">
        {subtext} Deductions are negative.
      </p>
      <div className="tax-differences__tools">
        <label>
          Find an item{' '}
          <input type="search" value={search} placeholder="Description, reference, treatment" onChange={(event) => setSearch(event.target.value)} />
        </label>
        <button type="button" data-guide-target={`${guideAnchor}-suggested-toggle`} onClick={() => setShowSuggested((s) => !s)}>
          {suggestedToggleText(rows, showSuggested)}
        </button>
      </div>
      {/* The rows are drawn windowed: a workbook of thousands of lines opens without drawing them all. */}
      <div className="tax-differences__grid" role="table" aria-label={`${title} rows`}>
        <div role="rowgroup">
          <div role="row" className="tax-differences__row tax-differences__head">
            <span role="columnheader">Item</span>
            <span role="columnheader">Act reference</span>
            <span role="columnheader">Treatment</span>
            <span role="columnheader">Amount (R)</span>
            <span role="columnheader" aria-label="Remove" />
          </div>
        </div>
        <div role="rowgroup">
          <WindowedList className="tax-differences__rows" count={shown.length} itemKey={(i) => shown[i]!.id} estimate={() => 96} renderItem={(i) => renderRow(shown[i]!)} />
          {owned.map((line, index) => (
            <div role="row" key={`owned-${line.description}-${index}`} className="tax-differences__row tax-differences__owned" data-guide-target={index === 0 ? `${guideAnchor}-owned-generated` : undefined}>
              <span role="cell">
                {line.description}
                <p className="tax-meta">
                  {line.note}{' '}
                  <button type="button" className="tax-link" onClick={line.opener.open}>
                    {line.opener.label}
                  </button>
                </p>
              </span>
              <span role="cell">{line.actReference || '—'}</span>
              <span role="cell">{line.direction || 'Deduction'}</span>
              <span role="cell" className="tax-amount">
                {wholeRandBracketed(line.amount)}
              </span>
              <span role="cell" />
            </div>
          ))}
          {empty && (
            <div role="row" className="tax-differences__row">
              <span role="cell" className="tax-differences__empty">
                {empty}
              </span>
            </div>
          )}
        </div>
      </div>
      <div className="tax-differences__footer">
        <button type="button" onClick={onAdd}>
          {addLabel}
        </button>
        <span>
          {totalLabel}: <strong>{wholeRandBracketed(total)}</strong>
        </span>
      </div>
    </section>
  );
}

