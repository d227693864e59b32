// The lease register screen: the entity switcher, the tabs "Portfolio
// overview" (the register table with its actions and the portfolio totals)
// and "Consolidated Disclosures".

import { useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import { ArchiveDeleteModal } from '../deletion/ArchiveDeleteModal';
import { registerLeaseDetail, removalFailureText } from '../deletion/deletion';
import type { CompanyProfile, ReadinessCode } from '../records';
import { readinessLabels } from '../exports/caseExport';
import { displayDate } from '../results/readiness';
import './register.css';
import { frameworkLabel } from '../entities/picker';
import { legacyRateBasisLabel, rateSourceLabels } from '../model/form';
import { DisclosuresTab } from './DisclosuresTab';
import type { LeaseDates } from './disclosure';
import { PortfolioOverview } from './PortfolioOverview';
import { WindowedList } from '@ledvik/ui-shared/windowed';
import { useYearEndChoice } from './useSnapshot';

export interface RegisterLease extends LeaseDates {
  id: string;
  input?: {
    contract?: { leaseNumber?: string; provider?: string; startDate?: string; contractEndDate?: string };
    framework?: CompanyProfile['accountingFramework'];
    financial?: { rateSource?: keyof typeof rateSourceLabels | null };
  };
  resultReadiness?: { code?: string; explanation?: string };
}

/** A saved result's state in words, as the lease screen names it. */
export function resultStateText(readiness: RegisterLease['resultReadiness']): string {
  const code = readiness?.code;
  if (code && code in readinessLabels) return readinessLabels[code as ReadinessCode].label;
  return readinessLabels.missingResult.label;
}

/** An entity of the switcher: its slot, name and framework ("02 Acme · IFRS 16"). */
export function entityOptionText(company: CompanyProfile, index: number): string {
  return `${String(index + 1).padStart(2, '0')} ${company.name} · ${frameworkLabel(company.accountingFramework)}`;
}

export type RegisterTabName = 'overview' | 'disclosures';

/** The rate-basis badge of a register row. */
function rowRateBasis(lease: RegisterLease): string {
  const source = lease.input?.financial?.rateSource;
  return source ? rateSourceLabels[source] : legacyRateBasisLabel;
}

type Removal = { kind: 'lease'; lease: RegisterLease } | { kind: 'entity'; company: CompanyProfile };

export interface RegisterScreenProps {
  commands: LeaseCommands;
  companies: readonly CompanyProfile[];
  activeCompany: CompanyProfile | null;
  isDesktop: boolean;
  leases: readonly RegisterLease[];
  today: () => Date;
  onSelectCompany: (id: string) => Promise<void>;
  onDeleteEntity: (id: string) => Promise<void>;
  /** Archives and deletes a lease of the active entity (the register store's deletion). */
  onDeleteLease: (leaseId: string) => Promise<void>;
  onOpenLease: (id: string) => void;
  onAddLease: () => void;
  /** The tab shown, when the page above keeps it; else the screen keeps its own. */
  tab?: RegisterTabName;
  onTab?: (tab: RegisterTabName) => void;
  /** The active entity's line and its prime button, at the head of the page. */
  entityBar?: ReactNode;
  /** Why the register file could not be read (then no tab is shown), and the file's path. */
  registerError?: string | null;
  registerPath?: string | null;
  /** More actions on a lease's row, after Open and Delete. */
  rowActions?: (lease: RegisterLease) => ReactNode;
}

const columnNames = ['Lease', 'Framework and rate basis', 'Lessor / provider', 'Start', 'End', 'Result', 'Actions'];
// Up to this many leases the register is one table; beyond, only the rows in view are drawn.
const drawnWhole = 200;

/** A register row's cells, as table cells or as the grid's cells of a long register. */
function RegisterCells({ lease, cell, actions }: { lease: RegisterLease; cell: 'td' | 'span'; actions: ReactNode }) {
  const Cell = cell;
  const role = cell === 'span' ? 'cell' : undefined;
  const contract = lease.input?.contract ?? {};
  return (
    <>
      <Cell role={role}>{contract.leaseNumber || lease.id}</Cell>
      <Cell role={role}>
        {lease.input?.framework ? (
          <span className="lease-badge" data-guide-target="register-row-framework">
            {frameworkLabel(lease.input.framework)}
          </span>
        ) : null}
        <span className="lease-badge" data-guide-target="register-row-rate">
          {rowRateBasis(lease)}
        </span>
      </Cell>
      <Cell role={role}>{contract.provider ?? ''}</Cell>
      <Cell role={role}>{displayDate(contract.startDate)}</Cell>
      <Cell role={role}>{displayDate(contract.contractEndDate)}</Cell>
      <Cell role={role} title={lease.resultReadiness?.explanation}>
        <span className={`lease-result-state lease-result-state--${lease.resultReadiness?.code === 'verifiedCurrent' ? 'ok' : 'attention'}`}>
          {resultStateText(lease.resultReadiness)}
        </span>
      </Cell>
      <Cell role={role} className="lease-register__actions">
        {actions}
      </Cell>
    </>
  );
}

export function RegisterScreen(props: RegisterScreenProps) {
  const { commands, activeCompany, leases } = props;
  const [ownTab, setOwnTab] = useState<RegisterTabName>('overview');
  const tab = props.tab ?? ownTab;
  const setTab = (next: RegisterTabName) => {
    setOwnTab(next);
    props.onTab?.(next);
  };
  const [removal, setRemoval] = useState<Removal | null>(null);
  const [removing, setRemoving] = useState(false);
  const [removalError, setRemovalError] = useState<string | null>(null);
  const company = activeCompany ? { id: activeCompany.id, financialYearEndMonth: activeCompany.financialYearEndMonth } : null;
  // One reporting date for both tabs, kept while the user moves between them.
  const yearEnd = useYearEndChoice(leases, company?.financialYearEndMonth ?? 12, props.today);

  const confirmRemoval = async () => {
    if (!removal) return;
    setRemoving(true);
    setRemovalError(null);
    try {
      if (removal.kind === 'lease') {
        await props.onDeleteLease(removal.lease.id);
      } else {
        await props.onDeleteEntity(removal.company.id);
      }
      setRemoval(null);
    } catch (failure) {
      setRemovalError(removalFailureText(failureText(failure)));
    } finally {
      setRemoving(false);
    }
  };

  const rowActions = (lease: RegisterLease) => (
    <>
      <button type="button" onClick={() => props.onOpenLease(lease.id)}>
        Open
      </button>
      <button type="button" onClick={() => setRemoval({ kind: 'lease', lease })}>
        Delete
      </button>
      {props.rowActions?.(lease)}
    </>
  );

  return (
    <section className="lease-page lease-register" aria-labelledby="lease-register-title">
      <header className="lease-register__head">
        <h1 id="lease-register-title">Lease Register</h1>
        {props.entityBar ? <div className="lease-register__bar">{props.entityBar}</div> : null}
      </header>
      <div className="lease-register__entity">
        <label data-guide-target="company-switcher">
          Reporting entity
          <select
            value={activeCompany?.id ?? ''}
            disabled={props.companies.length === 0}
            onChange={(event) => void props.onSelectCompany(event.target.value)}
          >
            {props.companies.map((c, index) => (
              <option key={c.id} value={c.id}>
                {entityOptionText(c, index)}
              </option>
            ))}
          </select>
        </label>
        {activeCompany ? (
          <span className="lease-badge" data-guide-target="company-framework-badge">
            {frameworkLabel(activeCompany.accountingFramework)}
          </span>
        ) : null}
        <button
          type="button"
          disabled={!activeCompany}
          onClick={() => activeCompany && setRemoval({ kind: 'entity', company: activeCompany })}
        >
          Delete entity
        </button>
      </div>
      {props.registerError ? (
        <section role="alert" className="lease-register__unreadable" aria-labelledby="lease-register-unreadable">
          <h2 id="lease-register-unreadable">The lease register could not be read</h2>
          <p>{props.registerError}</p>
          <p>
            {props.registerPath
              ? `The file ${props.registerPath} is kept exactly as it is: its leases are not shown as an empty register, and nothing is saved over it.`
              : 'The file is kept exactly as it is: its leases are not shown as an empty register, and nothing is saved over it.'}
          </p>
        </section>
      ) : null}
      <div role="tablist" className="lease-register__tabs" hidden={props.registerError ? true : undefined}>
        <button type="button" role="tab" aria-selected={tab === 'overview'} onClick={() => setTab('overview')}>
          Portfolio overview
        </button>
        <button
          type="button"
          role="tab"
          aria-selected={tab === 'disclosures'}
          data-guide-target="register-tab-disclosures"
          onClick={() => setTab('disclosures')}
        >
          Consolidated Disclosures
        </button>
      </div>
      {props.registerError ? null : tab === 'overview' ? (
        <div role="tabpanel" className="lease-register__panel">
          <PortfolioOverview commands={commands} company={company} isDesktop={props.isDesktop} leases={leases} yearEnd={yearEnd} />
          {leases.length <= drawnWhole ? (
            <div className="lease-table-scroll lease-register__frame">
              <table className="lease-table lease-register__table" data-guide-target="register-table">
                <thead>
                  <tr>
                    {columnNames.map((name) => (
                      <th key={name}>{name}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {leases.map((lease) => (
                    <tr key={lease.id}>
                      <RegisterCells lease={lease} cell="td" actions={rowActions(lease)} />
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          ) : (
            // A long register draws only the rows in view, in a grid of the same columns.
            <div className="lease-register__frame lease-register__grid" role="table" aria-label="Lease register" aria-rowcount={leases.length + 1} data-guide-target="register-table">
              <div role="row" className="lease-register__grid-row lease-register__grid-head">
                {columnNames.map((name) => (
                  <span key={name} role="columnheader">
                    {name}
                  </span>
                ))}
              </div>
              <WindowedList
                count={leases.length}
                itemKey={(i) => leases[i]!.id}
                estimate={() => 58}
                renderItem={(i) => (
                  <div role="row" className="lease-register__grid-row" aria-rowindex={i + 2}>
                    <RegisterCells lease={leases[i]!} cell="span" actions={rowActions(leases[i]!)} />
                  </div>
                )}
              />
            </div>
          )}
          <button type="button" className="lease-button--primary" data-guide-target="register-add-lease" onClick={props.onAddLease}>
            Add lease
          </button>
        </div>
      ) : (
        <div role="tabpanel" className="lease-register__panel">
          <DisclosuresTab commands={commands} company={company} isDesktop={props.isDesktop} leases={leases} yearEnd={yearEnd} />
        </div>
      )}
      {removal ? (
        <ArchiveDeleteModal
          detail={
            removal.kind === 'lease'
              ? registerLeaseDetail(removal.lease.input?.contract?.leaseNumber ?? '', removal.lease.input?.contract?.provider ?? '')
              : removal.company.name
          }
          error={removalError}
          running={removing}
          onCancel={() => {
            setRemoval(null);
            setRemovalError(null);
          }}
          onConfirm={() => void confirmRemoval()}
        />
      ) : null}
    </section>
  );
}
