// The workbook's tabs in the order the workbook screen shows them.

export const workbookTabs = [
  { key: 'current', label: 'Current Tax' },
  { key: 'deferred', label: 'Deferred Tax' },
  { key: 'reconciliation', label: 'Reconciliation / Review' },
  { key: 'journals', label: 'Journals' },
  { key: 'disclosure', label: 'Disclosures' },
] as const;

export type WorkbookTab = (typeof workbookTabs)[number]['key'];
