// The page of each workbook tab.

import type { WorkbookTab } from '../screens/WorkbookScreen';
import { CurrentTaxPage } from './CurrentTaxPage';
import { DeferredTaxPage } from './DeferredTaxPage';
import { DisclosuresPage } from './DisclosuresPage';
import { JournalsPage } from './JournalsPage';
import { ReconciliationPage } from './ReconciliationPage';

export function TabPage({ tab }: { tab: WorkbookTab }) {
  switch (tab) {
    case 'current':
      return <CurrentTaxPage />;
    case 'deferred':
      return <DeferredTaxPage />;
    case 'reconciliation':
      return <ReconciliationPage />;
    case 'journals':
      return <JournalsPage />;
    case 'disclosure':
      return <DisclosuresPage />;
  }
}
