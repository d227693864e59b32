// The company switcher: with one company or none the company's name as
// text; with more a selection list of the companies in workspace order.

import { SelectList } from '../controls/SelectList';
import type { WorkspaceEntityMeta } from '../../records';
import { switcherName } from './headerText';

export interface CompanySwitcherProps {
  entities: readonly WorkspaceEntityMeta[];
  activeEntityId: string;
  switchCompany: (entityId: string) => void;
}

export function CompanySwitcher({ entities, activeEntityId, switchCompany }: CompanySwitcherProps) {
  if (entities.length <= 1) {
    return <span className="company-name">{switcherName(entities[0]?.name)}</span>;
  }
  return (
    <SelectList
      label="Switch company"
      className="company-switcher"
      value={activeEntityId}
      options={entities.map((e) => ({ value: e.id, label: switcherName(e.name) }))}
      onChange={(id) => switchCompany(id)}
    />
  );
}
