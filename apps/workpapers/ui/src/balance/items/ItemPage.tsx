// One item's page: its background, its book roll-forward with the ledger
// suggestion and the opening help, the dated external support, the service
// pattern and allocation of a prepayment (or the loan panel), the
// confirmation life cycle, the answer to each procedure, the conclusion and
// sign-off, and the ways on.

import { useState, type ReactNode } from 'react';

import { newResponse, type BalanceItem, type BalancePaper, type BalanceProcedureResponse, type ReconcilingItem } from '../rules/document';
import { rollForwardFigures, shownRollForward, storedRollForward, type RollForwardField } from '../rules/items';
import { itemRemovedText, removeItem, removeQuestion } from '../rules/selection';
import { balanceProcedures, itemSignoffText, recordItemSignoff } from '../rules/working';
import { ProcedureText, ResponseFields } from '../procedures/ResponseFields';
import {
  backgroundFields,
  backgroundHeading,
  backgroundLabel,
  confirmedNotice,
  confirmedText,
  confirmSuggestion,
  editItem,
  figureOrUnknown,
  fillFromLedger,
  itemName,
  nextItemToTest,
  openingHelp,
  rollForwardFields,
  rollForwardLabel,
  suggestionLineText,
  suggestionText,
  type PaperChange,
} from './itemPage';
import { heldAsTyped } from '../../paper/amounts';
import { TextArea, TextField } from '../../paper/controls';
import { AmountField, SidedAmountField } from './fields';
import { ServiceAllocationSection } from './ServiceAllocationSection';

interface Props {
  paper: BalancePaper;
  item: BalanceItem;
  index: number;
  onChange(change: PaperChange): void;
  onNotice(text: string): void;
  onRemoved(): void;
  onOpen(id: string): void;
  onStage(stage: 'Reconcile & select' | 'Review & export'): void;
  loanPanel?: (itemIndex: number) => ReactNode;
  confirmationLetter?: (itemIndex: number) => ReactNode;
  ledgerLines?: (itemIndex: number, focusedId: string | null) => ReactNode;
}


export function ItemPage(props: Props) {
  const { paper, item, index, onChange, onNotice } = props;
  const [confirmer, setConfirmer] = useState('');
  const [removing, setRemoving] = useState(false);
  const kind = paper.kind;
  const edit = (change: (i: BalanceItem) => BalanceItem) => onChange(editItem(paper, item.id, change));
  const set = (field: keyof BalanceItem, value: string) => edit((i) => ({ ...i, [field]: value }));
  const figures = rollForwardFigures(item);
  const suggestion = item.movementSuggestion;
  const help = openingHelp(paper, item);
  const next = nextItemToTest(paper, item.id);
  const name = itemName(item);

  const typeLine = (field: RollForwardField, typed: string) => edit((i) => ({ ...i, [field]: storedRollForward(kind, field, typed, i[field]) }));

  const fill = () => {
    const filled = fillFromLedger(paper, item);
    if (filled.item !== null) {
      const applied = filled.item;
      onChange(editItem(paper, item.id, () => applied, false));
    }
    onNotice(filled.notice);
  };

  const confirm = () => {
    if (confirmer.trim() === '') return;
    edit((i) => confirmSuggestion(i, confirmer, new Date().toISOString()));
    onNotice(confirmedNotice(confirmer.trim()));
    setConfirmer('');
  };

  const setReconciling = (at: number, change: Partial<ReconcilingItem>) =>
    edit((i) => ({ ...i, reconcilingItems: i.reconcilingItems.map((r, n) => (n === at ? { ...r, ...change } : r)) }));

  const setResponse = (id: string, next: BalanceProcedureResponse) => edit((i) => ({ ...i, responses: { ...i.responses, [id]: next } }));

  const remove = () => {
    const after = removeItem(paper, item.id);
    onChange({ items: after.items, history: after.history });
    onNotice(itemRemovedText);
    props.onRemoved();
  };

  return (
    <article className="bp-item-page" aria-label={`Item ${index + 1}`}>
      <section className="tp-card" aria-label="Item background">
        <h3>{backgroundHeading(item)}</h3>
        {backgroundFields.map((f) => (
          <TextArea key={f} label={backgroundLabel(kind, f)} value={item[f]} onChange={(v) => set(f, v)} />
        ))}
      </section>

      <section className="tp-card" aria-label="Book roll-forward">
        <h3>Book roll-forward</h3>
        <p className="wp-note bp-opening-help">{help.text}</p>
        {help.state === 'offer' && (
          <button type="button" onClick={() => set('opening', help.opening)}>
            Use it as the book opening
          </button>
        )}
        {rollForwardFields.map((field) => {
          const suggested = field === 'advances' || field === 'repayments' || field === 'interest' ? suggestion?.fields[field] : undefined;
          return (
            <SidedAmountField key={field} label={rollForwardLabel(kind, field)} shown={shownRollForward(kind, field, item[field])} held={heldAsTyped(item[field])} onType={(t) => typeLine(field, t)}>
              {suggested !== undefined && (
                <>
                  {' '}
                  <a className="bp-read-tag" href={`#bp-read-${item.id}-${field}`}>
                    Read from the GL
                  </a>
                </>
              )}
            </SidedAmountField>
          );
        })}
        {paper.ledger && (
          <button type="button" onClick={fill}>
            Fill from the GL
          </button>
        )}
        <p className="bp-figures">
          {`Movement-derived closing: ${figureOrUnknown(kind, figures.movementClosing, true)} · Book difference: ${figureOrUnknown(kind, figures.bookDifference, false)}`}
        </p>
        {suggestion && (
          <div className="bp-suggestion" aria-label="Movement suggestion" role="group">
            {suggestion.confirmedBy === '' ? (
              <>
                <p>{suggestionText}</p>
                {suggestion.questions.map((q) => (
                  <p key={q} className="bp-question">
                    {q}
                  </p>
                ))}
                <TextField label="Confirmed by" value={confirmer} onChange={setConfirmer} />
                <button type="button" disabled={confirmer.trim() === ''} onClick={confirm}>
                  Confirm these movements
                </button>
              </>
            ) : (
              <p className="bp-confirmed">{confirmedText(suggestion)}</p>
            )}
            {(['advances', 'repayments', 'interest'] as const).map((field) => {
              const f = suggestion.fields[field];
              if (f === undefined) return null;
              const heading = `${rollForwardLabel(kind, field)} read from the general ledger`;
              return (
                <section key={field} id={`bp-read-${item.id}-${field}`} aria-label={heading}>
                  <h4>{heading}</h4>
                  <ul>
                    {f.lines.map((l, n) => (
                      <li key={n}>{suggestionLineText(l)}</li>
                    ))}
                  </ul>
                </section>
              );
            })}
          </div>
        )}
      </section>

      <section className="tp-card" aria-label="Dated external support">
        <h3>Dated external support</h3>
        <TextField label="Support date" type="date" value={item.externalDate} onChange={(v) => set('externalDate', v)} />
        <AmountField label="External balance" value={item.externalBalance} onChange={(t) => set('externalBalance', t)} />
        <TextField label="External evidence reference" value={item.externalEvidence} onChange={(v) => set('externalEvidence', v)} />
        {item.reconcilingItems.map((r, n) => (
          <div key={r.id} className="bp-reconciling" role="group" aria-label={`Reconciling item ${n + 1}`}>
            <AmountField label={`Reconciling item ${n + 1} amount`} value={r.amount} onChange={(t) => setReconciling(n, { amount: t })} />
            <TextField label={`Reconciling item ${n + 1} explanation`} value={r.explanation} onChange={(v) => setReconciling(n, { explanation: v })} />
            <TextField label={`Reconciling item ${n + 1} evidence`} value={r.evidence} onChange={(v) => setReconciling(n, { evidence: v })} />
            <button type="button" onClick={() => edit((i) => ({ ...i, reconcilingItems: i.reconcilingItems.filter((_, k) => k !== n) }))}>
              {`Remove reconciling item ${n + 1}`}
            </button>
          </div>
        ))}
        <button
          type="button"
          onClick={() => edit((i) => ({ ...i, reconcilingItems: [...i.reconcilingItems, { id: crypto.randomUUID(), amount: '', explanation: '', evidence: '' }] }))}
        >
          Add explicit reconciling item
        </button>
        <p className="bp-external-difference">{`External difference after recorded items: ${figureOrUnknown(kind, figures.externalDifference, false)}`}</p>
      </section>

      {kind === 'prepayments' ? (
        <>
          <section className="tp-card" aria-label="Actual service pattern">
            <h3>Actual service pattern</h3>
            <TextField label="First service day (included)" type="date" value={item.serviceStart} onChange={(v) => set('serviceStart', v)} />
            <TextField label="Last service day (included)" type="date" value={item.serviceEnd} onChange={(v) => set('serviceEnd', v)} />
            <TextArea label="Actual service delivery pattern" value={item.servicePattern} onChange={(v) => set('servicePattern', v)} />
            <TextArea label="Contract amendments and supporting evidence" value={item.amendments} onChange={(v) => set('amendments', v)} />
          </section>
          <ServiceAllocationSection paper={paper} item={item} onEdit={edit} ledgerLines={props.ledgerLines ? (focused) => props.ledgerLines?.(index, focused) : undefined} />
        </>
      ) : (
        // The loan recalculation of this item mounts here.
        (props.loanPanel?.(index) ?? null)
      )}

      <section className="tp-card" aria-label="Confirmation lifecycle and support">
        <h3>Confirmation lifecycle and support</h3>
        <p className="wp-note">Record actual events separately. This application sends no confirmation. Returned support does not establish recoverability.</p>
        <TextField label="Book confirmation addressee" value={item.confirmation.addressee} onChange={(v) => edit((i) => ({ ...i, confirmation: { ...i.confirmation, addressee: v } }))} />
        <TextArea
          label="Book confirmation independent reply instructions"
          value={item.confirmation.replyTo}
          onChange={(v) => edit((i) => ({ ...i, confirmation: { ...i.confirmation, replyTo: v } }))}
        />
        {/* "Prepare confirmation from books" mounts here. */}
        {props.confirmationLetter?.(index) ?? null}
        {(
          [
            ['sent', 'Sent: date and independent delivery reference'],
            ['returned', 'Returned: date and source reference'],
            ['reviewed', 'Reviewed: date, reviewer and evidence'],
            ['differencesResolved', 'External differences: explanation, resolution or exception disposition'],
          ] as const
        ).map(([key, label]) => (
          <TextArea key={key} label={label} value={item.confirmation[key]} onChange={(v) => edit((i) => ({ ...i, confirmation: { ...i.confirmation, [key]: v } }))} />
        ))}
      </section>

      <section className="tp-card" aria-label="Work and results">
        <h3>Work and results</h3>
        {balanceProcedures(paper).map((proc) => {
          const r = item.responses[proc.id] ?? newResponse();
          return (
            <section key={proc.id} className="bp-procedure" aria-label={proc.title}>
              <ProcedureText proc={proc} />
              <ResponseFields paper={paper} response={r} onChange={(next) => setResponse(proc.id, next)} />
            </section>
          );
        })}
      </section>

      <section className="tp-card" aria-label="Item conclusion and sign-off">
        <TextArea label="Item conclusion" value={item.conclusion} onChange={(v) => set('conclusion', v)} />
        <TextField label="Prepared / reviewed by" value={item.signoff} onChange={(v) => edit((i) => ({ ...i, signoff: v, signoffBasis: '' }))} />
        <button type="button" onClick={() => {
            const signed = recordItemSignoff(paper, item.id);
            onChange({ items: signed.items, history: signed.history });
          }}>
          Record item sign-off
        </button>
        <p className="bp-signoff">{itemSignoffText(paper, item)}</p>
      </section>

      <div className="tp-actions">
        <button type="button" onClick={() => setRemoving(true)}>
          Remove this item
        </button>
        <button type="button" onClick={() => props.onStage('Reconcile & select')}>
          Back to reconciliation and selection
        </button>
        <button type="button" disabled={next === null} onClick={() => next !== null && props.onOpen(next)}>
          Next selected item
        </button>
        <button type="button" onClick={() => props.onStage('Review & export')}>
          Continue to review
        </button>
      </div>
      {removing && (
        <div className="tp-card" role="alertdialog" aria-label="Remove this item">
          <p>{removeQuestion(name)}</p>
          <div className="tp-actions">
            <button type="button" onClick={remove}>
              Yes, remove this item
            </button>
            <button type="button" onClick={() => setRemoving(false)}>
              Keep it
            </button>
          </div>
        </div>
      )}
    </article>
  );
}
