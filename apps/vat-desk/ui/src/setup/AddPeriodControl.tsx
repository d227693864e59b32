// "Add period" on a custom client's overview: a SARS period code typed by
// hand becomes a period, in code order. The shell keeps the typed text,
// applies the changed client and shows the messages in its import line.

import { useId, type KeyboardEvent } from 'react';
import type { VatClient } from '../document/document';
import { addPeriodByHand, type ResetAnnualPreparation } from './setupForm';
import './setup.css';

export interface AddPeriodControlProps {
  client: VatClient;
  text: string;
  onTextChange: (text: string) => void;
  /** The client with the new period (and its annual preparation reopened). */
  onAdded: (client: VatClient) => void;
  onMessage: (message: string) => void;
  resetAnnualPreparation: ResetAnnualPreparation;
}

export function AddPeriodControl({ client, text, onTextChange, onAdded, onMessage, resetAnnualPreparation }: AddPeriodControlProps) {
  const id = useId();
  if (client.periodType !== 'custom') return null;
  const blank = text.trim() === '';
  const add = () => {
    if (blank) return;
    const outcome = addPeriodByHand(client, text, resetAnnualPreparation);
    if (outcome.kind === 'added') {
      onAdded(outcome.client);
      onTextChange('');
    }
    onMessage(outcome.message);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') add();
  };
  return (
    <div className="vat-add-period">
      <label htmlFor={id}>Add period (CCYYMM)</label>
      <input id={id} type="text" inputMode="numeric" placeholder="e.g. 202506" value={text} onChange={(e) => onTextChange(e.target.value)} onKeyDown={onKeyDown} />
      <button type="button" disabled={blank} onClick={add}>
        Add period
      </button>
      <p className="hint">Custom VAT cycle — add each SARS period this client must file.</p>
    </div>
  );
}
