// A working page before its own screen is in place: its title and, on a
// page that selects a record, the record chosen from the document's list.

import { SelectList } from '../controls/SelectList';
import type { DieselDocument, StoredRecord } from '../document/claimDocument';
import { ClaimPeriodHelp } from './ClaimPeriodHelp';
import { pageEntry, pageSelection, type PageId, type SelectionKey } from './pages';

const listOf: Record<SelectionKey, (doc: DieselDocument) => StoredRecord[]> = {
  sheetId: (d) => d.sheets,
  exceptionId: (d) => d.exceptions,
  movementId: (d) => d.movements,
  assetId: (d) => d.assets,
  activityId: (d) => d.activities,
};

const chooserLabel: Record<SelectionKey, string> = {
  sheetId: 'Weekly sheet',
  exceptionId: 'Exception',
  movementId: 'Movement',
  assetId: 'Asset',
  activityId: 'Activity',
};

function recordLabel(record: StoredRecord): string {
  for (const member of ['name', 'label', 'title']) {
    const text = record[member];
    if (typeof text === 'string' && text.trim() !== '') return text.trim();
  }
  return String(record.id);
}

export interface PagePlaceholderProps {
  page: PageId;
  doc: DieselDocument;
  selection: string | null;
  onSelect: (key: SelectionKey, id: string) => void;
}

export function PagePlaceholder({ page, doc, selection, onSelect }: PagePlaceholderProps) {
  const key = pageSelection[page];
  const records = key ? listOf[key](doc).filter((r) => typeof r?.id === 'string') : [];
  return (
    <section className="page-placeholder" aria-labelledby="page-placeholder-title">
      <h2 id="page-placeholder-title">{pageEntry(page).title}</h2>
      {page === 'client' && <ClaimPeriodHelp />}
      {key && (
        <div className="page-placeholder-selection">
          <SelectList
            label={chooserLabel[key]}
            value={selection}
            options={records.map((r) => ({ value: r.id as string, label: recordLabel(r) }))}
            onChange={(id) => onSelect(key, id)}
          />
          <p data-selection={selection ?? ''}>{selection ? `Selected: ${selection}` : 'Nothing selected'}</p>
        </div>
      )}
    </section>
  );
}
