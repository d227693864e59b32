// The "Item testing" stage: the item chooser, adding another item, the
// open item's summary, account and name, and its page.

import { useState, type ReactNode } from 'react';

import type { BalancePaper } from '../rules/document';
import { ItemPage } from './ItemPage';
import { addAnotherItem, chooserEntries, editItem, itemSummary, noItemText, type PaperChange } from './itemPage';

/** Panels other parts of the window mount inside the item page; each is given the open item's index. */
export interface ItemSlots {
  /** The loan recalculation of a loan item (the kinds other than prepayments). */
  loanPanel?: (itemIndex: number) => ReactNode;
  /** "Prepare confirmation from books" in the confirmation life cycle. */
  confirmationLetter?: (itemIndex: number) => ReactNode;
  /** The account's general ledger lines under the service allocation, landing on the focused line ("row-<n>", the row in the account's lines), or closed. */
  ledgerLines?: (itemIndex: number, focusedId: string | null) => ReactNode;
}

interface Props extends ItemSlots {
  paper: BalancePaper;
  onChange(change: PaperChange): void;
  openItem: string | null;
  setOpenItem(id: string | null): void;
  /** Leaves the stage: back to the reconciliation, or on to the review. */
  onStage(stage: 'Reconcile & select' | 'Review & export'): void;
}

export function ItemTestingStage(props: Props) {
  const { paper, onChange, openItem, setOpenItem } = props;
  const [notice, setNotice] = useState('');
  const index = paper.items.findIndex((i) => i.id === openItem);
  const item = index < 0 ? null : paper.items[index]!;

  const add = () => {
    const id = crypto.randomUUID();
    const added = addAnotherItem(paper, id);
    if (added === null) return;
    onChange(added.change);
    setOpenItem(id);
    setNotice(added.notice);
  };

  const summary = item === null ? null : itemSummary(paper, item);
  const accountName = (code: string) => paper.source?.lines.find((l) => l.accountCode === code)?.accountName ?? '';
  const accounts = item !== null && !paper.accounts.includes(item.accountCode) ? [item.accountCode, ...paper.accounts] : paper.accounts;

  return (
    <section aria-label="One item, one audit story" className="bp-items">
      <h2>One item, one audit story</h2>
      <div className="tp-actions">
        <label className="tp-field">
          <span>Item</span>
          <select
            aria-label="Item"
            value={item?.id ?? ''}
            onChange={(e) => {
              setOpenItem(e.target.value === '' ? null : e.target.value);
              setNotice('');
            }}
          >
            <option value="">Choose an item</option>
            {chooserEntries(paper).map((e) => (
              <option key={e.id} value={e.id}>
                {e.label}
              </option>
            ))}
          </select>
        </label>
        <button type="button" disabled={paper.accounts.length === 0} onClick={add}>
          Add another item
        </button>
      </div>
      {notice !== '' && (
        <p className="wp-note bp-item-notice" role="status">
          {notice}
        </p>
      )}
      {item === null || summary === null ? (
        <p className="wp-note bp-no-item">{noItemText}</p>
      ) : (
        <>
          <header className="tp-card bp-item-summary" aria-label="Open item">
            <p className="wp-eyebrow">{summary.eyebrow}</p>
            <p className="bp-item-line">{summary.line}</p>
          </header>
          <label className="tp-field">
            <span>Account</span>
            <select
              aria-label="Account"
              value={item.accountCode}
              onChange={(e) => onChange(editItem(paper, item.id, (i) => ({ ...i, accountCode: e.target.value })))}
            >
              {accounts.map((code) => (
                <option key={code} value={code}>
                  {[code, accountName(code)].filter((t) => t !== '').join(' ')}
                </option>
              ))}
            </select>
          </label>
          <label className="tp-field">
            <span>Counterparty / supplier</span>
            <input
              aria-label="Counterparty / supplier"
              value={item.counterparty}
              onChange={(e) => onChange(editItem(paper, item.id, (i) => ({ ...i, counterparty: e.target.value })))}
            />
          </label>
          <ItemPage
            key={item.id}
            paper={paper}
            item={item}
            index={index}
            onChange={onChange}
            onNotice={setNotice}
            onRemoved={() => setOpenItem(null)}
            onOpen={setOpenItem}
            onStage={props.onStage}
            loanPanel={props.loanPanel}
            confirmationLetter={props.confirmationLetter}
            ledgerLines={props.ledgerLines}
          />
        </>
      )}
    </section>
  );
}
