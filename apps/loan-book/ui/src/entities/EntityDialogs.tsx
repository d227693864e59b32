// Entity set-up (the first-run page and "Add entity"), "Correct entity
// details" and the entity manager with its withdrawal confirmation.

import { useState } from 'react';
import {
  SetupValidationError, correctEntity, entityWithdrawalOutcome, makeEntityRecord, makeId, newEntityForm, putEntity,
  restoreEntity, selectEntity, withdrawEntity, formatDateLong, type Entity, type EntityForm,
} from '@ledvik/ui-shared/loan-model';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { Dialog } from '../dialogs/ModalLayer';
import { WithdrawalDialog, entityHoldsText, withdrawalTexts } from '../dialogs/WithdrawalDialog';
import { changedStore, eventContext } from '../book/commit';
import { messageOf, type Book } from '../book/book';
import { EntityFormFields, type FieldError } from './EntityFormFields';
import {
  atEntityLimit, correctedEntity, entitySaveFallback, fiveInUseRestore, formOfEntity, inUse, lastEntityInUse, loanCountText, typeText, yearEndText,
} from './entityForms';

export const setupTitle = 'Set up the entity';
export const setupText = 'These details identify the loan register and its future confirmations. You can track up to five entities.';

function fieldError(error: unknown): FieldError {
  if (error instanceof SetupValidationError) return { field: error.field ?? null, message: error.message };
  return { field: null, message: messageOf(error) || entitySaveFallback };
}

/** The new entity saved and selected in one commit; the form's refusal otherwise. */
async function saveNewEntity(book: Book, form: EntityForm): Promise<FieldError | null> {
  let next;
  try {
    const entity = makeEntityRecord(form, makeId('entity'));
    const now = new Date().toISOString();
    next = changedStore(selectEntity(changedStore(putEntity(book.store, entity, now)), entity.id, now));
  } catch (error) {
    return fieldError(error);
  }
  return (await book.commitStore(next)) ? null : { field: null, message: book.message ?? entitySaveFallback };
}

function useEntityForm(initial: EntityForm) {
  const [form, setForm] = useState(initial);
  const [error, setError] = useState<FieldError | null>(null);
  return { form, setForm, error, setError };
}

/** The first-run page: only the set-up form, under the brand. */
export function FirstRunPage({ book, onDone }: { book: Book; onDone: () => void }) {
  const { form, setForm, error, setError } = useEntityForm(newEntityForm());
  const save = async () => {
    const refused = await saveNewEntity(book, form);
    setError(refused);
    if (refused === null) onDone();
  };
  return (
    <main className="loan-book-page first-run">
      <div className="brand"><BrandMark /> <span className="product-name">Loan Book</span></div>
      <h1>{setupTitle}</h1>
      <p>{setupText}</p>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <EntityFormFields form={form} onChange={setForm} error={error ?? (book.message ? { field: null, message: book.message } : null)} />
        <div className="actions">
          <button type="submit" className="primary" disabled={book.saving}>Save entity</button>
        </div>
      </form>
    </main>
  );
}

export function AddEntityDialog({ book, onClose, onSaved }: { book: Book; onClose: () => void; onSaved: () => void }) {
  const { form, setForm, error, setError } = useEntityForm(newEntityForm());
  const save = async () => {
    const refused = await saveNewEntity(book, form);
    setError(refused);
    if (refused === null) onSaved();
  };
  return (
    <Dialog title={setupTitle} intro={setupText} onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <EntityFormFields form={form} onChange={setForm} error={error} />
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Cancel</button>
          <button type="submit" className="primary" disabled={book.saving}>Save entity</button>
        </div>
      </form>
    </Dialog>
  );
}

function CorrectEntityDialog({ book, entity, onClose }: { book: Book; entity: Entity; onClose: () => void }) {
  const { form, setForm, error, setError } = useEntityForm(formOfEntity(entity));
  const save = async () => {
    let next;
    try {
      next = correctEntity(book.store, correctedEntity(entity, form), eventContext(book.store, 'event-correction'));
    } catch (e) {
      setError(fieldError(e));
      return;
    }
    if (await book.commitStore(next)) onClose();
    else setError({ field: null, message: book.message ?? entitySaveFallback });
  };
  return (
    <Dialog title="Correct entity details" intro="These details identify the register and print on every confirmation it produces." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <EntityFormFields form={form} onChange={setForm} error={error} />
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Cancel</button>
          <button type="submit" className="primary" disabled={book.saving}>Save correction</button>
        </div>
      </form>
    </Dialog>
  );
}

/** The manager's line actions as its state allows them. */
export function managerRules(book: Pick<Book, 'store'>) {
  const live = inUse(book.store);
  return {
    canWithdraw: live.length > 1,
    canRestore: !atEntityLimit(book.store),
    loansOf: (entityId: string) => book.store.loans.filter((l) => l.entityId === entityId).length,
  };
}

export function EntityManager({ book, onClose }: { book: Book; onClose: () => void }) {
  const [correcting, setCorrecting] = useState<Entity | null>(null);
  const [withdrawing, setWithdrawing] = useState<Entity | null>(null);
  const [error, setError] = useState<string | null>(null);
  const rules = managerRules(book);
  const store = book.store;
  const live = inUse(store);
  const archived = store.entities.filter((e) => e.archived !== null);
  const run = async (build: () => ReturnType<typeof withdrawEntity>) => {
    setError(null);
    let next;
    try {
      next = build();
    } catch (e) {
      setError(messageOf(e));
      return false;
    }
    const ok = await book.commitStore(next);
    if (!ok) setError(book.message);
    return ok;
  };
  return (
    <>
      <Dialog title="Manage entities" intro="Loan Book tracks up to five entities at a time. An archived entity keeps its loans and stops holding a slot." onCancel={onClose}>
        <ul className="entity-list">
          {live.map((entity) => {
            const loans = rules.loansOf(entity.id);
            const outcome = entityWithdrawalOutcome(store, entity.id);
            return (
              <li key={entity.id}>
                <strong>{entity.name}</strong>
                <span>{typeText(entity)} · {yearEndText(entity)} · {loanCountText(loans)}{entity.id === store.activeEntityId ? ' · open now' : ''}</span>
                <button type="button" className="secondary" disabled={book.saving} onClick={() => setCorrecting(entity)}>Correct</button>
                <button type="button" className="secondary" disabled={book.saving || !rules.canWithdraw}
                  title={rules.canWithdraw ? undefined : lastEntityInUse} onClick={() => setWithdrawing(entity)}>
                  {outcome === 'delete' ? 'Delete' : 'Archive'}
                </button>
              </li>
            );
          })}
        </ul>
        {!rules.canWithdraw && <p className="hint">{lastEntityInUse}</p>}
        {archived.length > 0 && (
          <ul className="entity-list archived">
            {archived.map((entity) => (
              <li key={entity.id}>
                <strong>{entity.name}</strong>
                <span>Archived {formatDateLong(entity.archived!.archivedAt.slice(0, 10))}{entity.archived!.reason ? ` · ${entity.archived!.reason}` : ''}</span>
                <button type="button" className="secondary" disabled={book.saving || !rules.canRestore}
                  title={rules.canRestore ? undefined : fiveInUseRestore}
                  onClick={() => void run(() => restoreEntity(store, entity.id, eventContext(store, 'event-correction')))}>
                  Restore
                </button>
              </li>
            ))}
          </ul>
        )}
        {!rules.canRestore && archived.length > 0 && <p className="hint">{fiveInUseRestore}</p>}
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        <div className="actions">
          <button type="button" className="secondary" data-initial-focus onClick={onClose}>Close</button>
        </div>
      </Dialog>
      {correcting !== null && <CorrectEntityDialog book={book} entity={correcting} onClose={() => setCorrecting(null)} />}
      {withdrawing !== null && (
        <WithdrawalDialog
          texts={withdrawalTexts('entity', entityWithdrawalOutcome(store, withdrawing.id), false, entityHoldsText(rules.loansOf(withdrawing.id)))}
          saving={book.saving}
          message={error}
          onCancel={() => setWithdrawing(null)}
          onConfirm={(reason) => void run(() => {
            if (!rules.canWithdraw) throw new Error(lastEntityInUse);
            return withdrawEntity(store, withdrawing.id, reason, eventContext(store, 'event-correction'));
          }).then((ok) => ok && setWithdrawing(null))}
        />
      )}
    </>
  );
}
