// Home: the entity's two registers with the register date bar, and the
// register pages (a direction, its related parties and a group's list).

import { formatDateLong, restoreLoan, type Direction, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { DateField } from '@ledvik/ui-shared/dates/field';
import {
  emptyGroupText, emptyRegisterText, groupLabels, classificationsOfGroup, registerGroups, registerRows, registerTotal, relatedPartyGroups,
  type GroupId, type RegisterProjection,
} from '../registers/registers';
import { registerName, type Route } from '../navigation/routes';
import { PayableIllustration, ReceivableIllustration } from './Illustrations';
import { eventContext } from '../book/commit';
import type { Book } from '../book/book';

export interface DateBarProps {
  date: string;
  onDate: (date: string) => void;
  onExport: () => void;
}

export function RegisterDateBar({ date, onDate, onExport }: DateBarProps) {
  return (
    <div className="register-date-bar">
      <DateField label="As-at / year-end date" value={date} onChange={onDate} />
      <p className="hint">Every loan on this register is shown as at this date. A loan that cannot be projected stays visible with the reason — never a silent R0.</p>
      <button type="button" className="secondary" onClick={onExport}>Export Excel</button>
    </div>
  );
}

export interface PageProps {
  book: Book;
  entityId: string;
  projection: RegisterProjection | null;
  dateBar: DateBarProps;
  open: (route: Route) => void;
  addLoan: (direction: Direction) => void;
}

const addText = (d: Direction) => (d === 'receivable' ? 'Add receivable' : 'Add payable');

export function HomePage({ book, entityId, projection, dateBar, open, addLoan }: PageProps) {
  const entity = book.store.entities.find((e) => e.id === entityId)!;
  const card = (direction: Direction) => {
    const total = registerTotal(book.store, entityId, direction, projection);
    return (
      <section className="register-card" aria-label={registerName(direction)}>
        {direction === 'receivable' ? <ReceivableIllustration /> : <PayableIllustration />}
        <p className="eyebrow">{direction === 'receivable' ? 'Amounts owed to the entity' : 'Amounts the entity owes'}</p>
        <h2>{registerName(direction)}</h2>
        <p className="register-total" data-direction={direction}>{total.totalLabel}</p>
        <p className="hint">{total.basisNote}</p>
        <p>{total.count === 1 ? '1 loan' : `${total.count} loans`}</p>
        <div className="register-card__actions">
          <button type="button" className="link" onClick={() => open({ kind: 'direction', direction })}>View loans →</button>
          <button type="button" className="secondary" disabled={book.saving} onClick={() => addLoan(direction)}>{addText(direction)}</button>
        </div>
      </section>
    );
  };
  return (
    <div className="home-page">
      <p className="eyebrow">{entity.name}</p>
      <h1>Loans, clearly accounted for</h1>
      <p>Track balances from a verified starting point, then keep every movement and term change reviewable.</p>
      <RegisterDateBar {...dateBar} />
      <p>SARS and prime history is shared across every loan. <button type="button" className="link" onClick={() => open({ kind: 'rates' })}>Review rates</button></p>
      <div className="register-cards">
        {card('receivable')}
        {card('payable')}
      </div>
      <p className="hint">This private workspace stays separate from every other Ledvik tool.</p>
    </div>
  );
}

export function DirectionPage({ book, entityId, projection, dateBar, open, addLoan, direction, related }: PageProps & { direction: Direction; related: boolean }) {
  const total = registerTotal(book.store, entityId, direction, projection);
  const groups = related ? relatedPartyGroups(book.store, entityId, direction, projection) : registerGroups(book.store, entityId, direction, projection);
  const openGroup = (id: GroupId) =>
    id === 'related' && !related ? open({ kind: 'related', direction }) : open({ kind: 'list', direction, group: id, title: groupLabels[id] });
  return (
    <div className="register-page">
      <p className="breadcrumb">Loans / {registerName(direction)}{related ? ' / Related parties' : ''}</p>
      {related ? (
        <>
          <h1>Related parties</h1>
          <p>Choose the relationship before opening the underlying loan list.</p>
        </>
      ) : (
        <>
          <p className="eyebrow">{total.totalLabel}</p>
          <h1>{registerName(direction)}</h1>
          <p>{total.count === 1 ? '1 loan' : `${total.count} loans`} in this entity. {total.basisNote}</p>
          <button type="button" className="primary" disabled={book.saving} onClick={() => addLoan(direction)}>Add loan</button>
          <RegisterDateBar {...dateBar} />
        </>
      )}
      {groups.length === 0 ? (
        <div className="empty-state">
          <p>{emptyRegisterText(registerName(direction))}</p>
          <button type="button" className="primary" disabled={book.saving} onClick={() => addLoan(direction)}>Add the first loan</button>
        </div>
      ) : (
        <ul className="register-groups">
          {groups.map((g) => (
            <li key={g.id}>
              <button type="button" className="group-row" onClick={() => openGroup(g.id)}>
                <span>{g.label}</span> <span>{g.count === 1 ? '1 loan' : `${g.count} loans`}</span> <span>{g.totalLabel}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ListPage({ book, entityId, projection, open, addLoan, direction, group, title }: PageProps & { direction: Direction; group: GroupId; title: string }) {
  const members = classificationsOfGroup(group);
  const rows = registerRows(book.store, entityId, direction, members, projection);
  const store: LoanStore = book.store;
  const parties = new Map(store.counterparties.map((c) => [c.id, c]));
  const archived = store.loans.filter((l) => l.entityId === entityId && l.direction === direction && l.archived !== null
    && members.includes(parties.get(l.counterpartyId)?.classification ?? 'bank') && parties.has(l.counterpartyId));
  const openLoan = (loanId: string) => open({ kind: 'loan', loanId });
  return (
    <div className="register-page">
      <h1>{title}</h1>
      {rows.length === 0 ? (
        <div className="empty-state">
          <p>{group === 'all' ? emptyRegisterText(registerName(direction)) : emptyGroupText(title)}</p>
          <button type="button" className="primary" disabled={book.saving} onClick={() => addLoan(direction)}>{group === 'all' ? 'Add the first loan' : 'Add loan'}</button>
        </div>
      ) : (
        <table className="register-table">
          <thead><tr><th>Loan</th><th>Status</th><th>Last verified</th><th>Outstanding balance</th></tr></thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.loan.id} tabIndex={0} className="loan-row" onClick={() => openLoan(row.loan.id)}
                onKeyDown={(e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); openLoan(row.loan.id); } }}>
                <td><strong>{row.loan.name}</strong><br />{row.counterparty.name}</td>
                <td data-tone={row.statusTone}>{row.statusLabel}</td>
                <td>{row.verifiedDateLabel}</td>
                <td>{row.balanceLabel}<br /><span className="hint">{row.balanceBasisLabel}</span></td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {archived.length > 0 && (
        <details className="archived-loans">
          <summary>{archived.length} archived loan(s)</summary>
          <ul>
            {archived.map((loan) => (
              <li key={loan.id}>
                {loan.name} — Archived {formatDateLong(loan.archived!.archivedAt.slice(0, 10))} · {loan.archived!.reason ?? ''}
                <button type="button" className="secondary" disabled={book.saving}
                  onClick={() => void book.commitChange((current) => restoreLoan(current, loan.id, eventContext(current, 'event-correction')))}>Restore</button>
              </li>
            ))}
          </ul>
        </details>
      )}
    </div>
  );
}
