// A working page before its own screen is in place: its title and, on a
// page that selects a record, the record chosen from the document's list.

import { SelectList } from '../pieces/controls/SelectList';
import type { SelectOption } from '../pieces/controls/selectList';
import type { DieselDocument, StoredRecord } from '../document/claimDocument';
import { sheetName } from '../rules/sheets/weeklySheet';
import { pageEntry, pageSelection, type PageId, type SelectionKey } from '../pieces/navigation/pages';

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
  if (typeof (record.identity as { sheetId?: unknown } | undefined)?.sheetId === 'string') return sheetName(record as Parameters<typeof sheetName>[0]);
  for (const member of ['name', 'label', 'title']) {
    const text = record[member];
    if (typeof text === 'string' && text.trim() !== '') return text.trim();
  }
  return String(record.id);
}

/** The records as options, grouped by their status where they have one, a divider between groups. */
export function recordOptions(records: readonly StoredRecord[]): SelectOption[] {
  return records.map((r, i) => {
    const group = typeof r.status === 'string' && r.status.trim() !== '' ? r.status.trim() : undefined;
    const before = i > 0 && typeof records[i - 1]!.status === 'string' ? (records[i - 1]!.status as string).trim() : undefined;
    return { value: r.id as string, label: recordLabel(r), groupLabel: group, dividerAbove: i > 0 && group !== undefined && group !== before };
  });
}

export interface PagePlaceholderProps {
  page: PageId;
  doc: DieselDocument;
  selection: string | null;
  onSelect: (key: SelectionKey, id: string) => void;
}

/** The page's record chooser and the current selection; nothing on a page that selects no record. */
export function RecordChooser({ page, doc, selection, onSelect }: PagePlaceholderProps) {
  const key = pageSelection[page];
  if (!key) return null;
  const records = listOf[key](doc).filter((r) => typeof r?.id === 'string');
  const chosen = records.find((r) => r.id === selection);
  return (
    <div className="page-placeholder-selection">
      <SelectList label={chooserLabel[key]} value={selection} options={recordOptions(records)} onChange={(id) => onSelect(key, id)} />
      <p data-selection={selection ?? ''}>{selection ? `Selected: ${chosen ? recordLabel(chosen) : selection}` : 'Nothing selected'}</p>
    </div>
  );
}

export function PagePlaceholder(props: PagePlaceholderProps) {
  return (
    <section className="page-placeholder" aria-labelledby="page-placeholder-title">
      <h2 id="page-placeholder-title">{pageEntry(props.page).title}</h2>
      <RecordChooser {...props} />
    </section>
  );
}
