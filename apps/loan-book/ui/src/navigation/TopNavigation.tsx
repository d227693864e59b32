// The top navigation: the brand, "Loans" and "Interest rates", the entity
// switcher, "Add entity" and "Manage".

import { BrandMark } from '@ledvik/ui-shared/brand';
import { maximumEntitiesInUse, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { fiveInUseTooltip, inUse } from '../entities/entityForms';

export interface TopNavigationProps {
  store: LoanStore;
  saving: boolean;
  active: 'loans' | 'rates';
  onHome: () => void;
  onRates: () => void;
  onSwitch: (entityId: string) => void;
  onAddEntity: () => void;
  onManage: () => void;
}

export function TopNavigation({ store, saving, active, onHome, onRates, onSwitch, onAddEntity, onManage }: TopNavigationProps) {
  const live = inUse(store);
  const full = live.length >= maximumEntitiesInUse;
  return (
    <header className="loan-book-window__header top-navigation">
      <button type="button" className="brand-button" aria-label="Loan Book home" onClick={onHome}>
        <BrandMark /> <span className="product-name">Loan Book</span>
      </button>
      <nav aria-label="Primary">
        <button type="button" className="link" aria-current={active === 'loans' ? 'page' : undefined} onClick={onHome}>Loans</button>
        <button type="button" className="link" aria-current={active === 'rates' ? 'page' : undefined} onClick={onRates}>Interest rates</button>
      </nav>
      <div className="entity-switcher">
        <label htmlFor="entity-switcher">Entity</label>
        <select id="entity-switcher" disabled={saving} value={store.activeEntityId ?? ''} onChange={(e) => onSwitch(e.target.value)}>
          {store.activeEntityId === null && <option value="">Choose…</option>}
          {live.map((e) => <option key={e.id} value={e.id}>{e.name}</option>)}
        </select>
        <button type="button" className="secondary" disabled={saving || full} title={full ? fiveInUseTooltip : undefined} onClick={onAddEntity}>
          Add entity
        </button>
        <button type="button" className="secondary" onClick={onManage}>Manage</button>
      </div>
    </header>
  );
}
