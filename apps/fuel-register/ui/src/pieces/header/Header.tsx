// The header over every working page: the menu toggle, the page title and
// the company and claim-period context on the left; the sample demo's way
// back, the period selector, the busy indicator, "Manage periods", "Guide"
// and the claim-readiness badge on the right.

import { useState } from 'react';
import { BusyIndicator } from '../controls/BusyIndicator';
import { SelectList } from '../controls/SelectList';
import { ReadinessBadge } from '../controls/StatusBadge';
import type { ReadinessStatus } from '../../rules/status/badges';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import type { ActionResult } from '../../services/store/documentSession';
import type { WorkspaceEntityMeta } from '../../records';
import { CompanySwitcher } from './CompanySwitcher';
import { headerCompanyName, menuToggleTitle, periodLine, periodOptionLabel, SAMPLE_DEMO_BADGE, sampleDemoLine } from './headerText';

export interface HeaderProps {
  title: string;
  doc: DieselDocument;
  entities: readonly WorkspaceEntityMeta[];
  activeEntityId: string;
  isSampleDemo: boolean;
  menuHidden: boolean;
  readiness: ReadinessStatus | null;
  onToggleMenu: () => void;
  onSelectPeriod: (periodId: string) => void;
  switchCompany: (entityId: string) => void;
  returnToClientData: () => Promise<ActionResult>;
  onReturned: () => void;
  onManagePeriods: () => void;
  onGuide: () => void;
}

export function Header(props: HeaderProps) {
  const { doc, isSampleDemo } = props;
  const [returning, setReturning] = useState(false);
  const [returnError, setReturnError] = useState<string | null>(null);
  const period = selectedPeriod(doc);

  const returnToClient = async () => {
    setReturning(true);
    setReturnError(null);
    const outcome = await props.returnToClientData();
    setReturning(false);
    if (outcome.ok) props.onReturned();
    else setReturnError(outcome.error);
  };

  let companyLine;
  if (isSampleDemo) companyLine = <span className="company-name">{sampleDemoLine(doc.business?.name)}</span>;
  else if (props.entities.length > 1)
    companyLine = <CompanySwitcher entities={props.entities} activeEntityId={props.activeEntityId} switchCompany={props.switchCompany} />;
  else companyLine = <span className="company-name">{headerCompanyName(doc.business?.name)}</span>;

  return (
    <header className="fuel-header">
      <div className="fuel-header-row">
        <div className="fuel-header-left">
          <div className="fuel-header-title-row">
            <button type="button" className="menu-toggle" title={menuToggleTitle(props.menuHidden)} aria-pressed={!props.menuHidden} onClick={props.onToggleMenu}>
              Menu
            </button>
            <h1 className="fuel-page-title">{props.title}</h1>
            {isSampleDemo && (
              <span className="sample-demo-badge" data-guide-target="sample-demo-indicator">
                {SAMPLE_DEMO_BADGE}
              </span>
            )}
          </div>
          <div className="fuel-header-company">{companyLine}</div>
          <div className="fuel-header-period">{periodLine(period)}</div>
        </div>
        <div className="fuel-header-right">
          {isSampleDemo && (
            <button type="button" disabled={returning} data-guide-target="sample-demo-return" onClick={() => void returnToClient()}>
              Return to client data
            </button>
          )}
          {doc.periods.length > 0 && (
            <SelectList
              label="Select claim period"
              guideTarget="period-selector"
              value={period?.id ?? null}
              options={doc.periods.map((p) => ({ value: p.id, label: periodOptionLabel(p) }))}
              onChange={props.onSelectPeriod}
            />
          )}
          <BusyIndicator />
          <button type="button" onClick={props.onManagePeriods}>
            Manage periods
          </button>
          <button type="button" data-guide-target="header-guide" data-guide-button="header" onClick={props.onGuide}>
            Guide
          </button>
          <span className="readiness">
            <span className="readiness-label">Claim readiness</span>
            {props.readiness && <ReadinessBadge status={props.readiness} />}
          </span>
        </div>
      </div>
      {returnError && (
        <p className="fuel-header-error" role="alert">
          {returnError}
        </p>
      )}
    </header>
  );
}
