// The page of each workbook tab, with what the shell hands to the pages it
// opens for the guide: the worksheet or workspace to show and whether the
// first compile is skipped.

import type { WorkbookTab } from './workbookTabs';
import type { WorksheetName } from './worksheets';
import { CurrentTaxPage, type GuideTopic } from './CurrentTaxPage';
import { DeferredTaxPage } from './DeferredTaxPage';
import { DisclosuresPage } from './DisclosuresPage';
import { JournalsPage } from './JournalsPage';
import { ReconciliationPage } from './ReconciliationPage';

export interface TabPageProps {
  tab: WorkbookTab;
  initialWorksheet?: WorksheetName;
  initialWorkspaceOpen?: boolean;
  onWorkspaceChange?: (open: boolean) => void;
  suppressFirstCompile?: boolean;
  onDeferredGuide?: (opener: HTMLElement, rowId?: string) => void;
  onCurrentGuide?: (opener: HTMLElement, topic: GuideTopic) => void;
  onWorksheetsChange?: (open: ReadonlySet<WorksheetName>) => void;
}

export function TabPage({ tab, initialWorksheet, initialWorkspaceOpen, onWorkspaceChange, suppressFirstCompile, onDeferredGuide, onCurrentGuide, onWorksheetsChange }: TabPageProps) {
  switch (tab) {
    case 'current':
      return <CurrentTaxPage initialWorksheet={initialWorksheet} suppressFirstCompile={suppressFirstCompile} onGuide={onCurrentGuide} onWorksheetsChange={onWorksheetsChange} />;
    case 'deferred':
      return <DeferredTaxPage initialWorkspaceOpen={initialWorkspaceOpen} onWorkspaceChange={onWorkspaceChange} onGuide={onDeferredGuide} suppressFirstCompile={suppressFirstCompile} />;
    case 'reconciliation':
      return <ReconciliationPage />;
    case 'journals':
      return <JournalsPage />;
    case 'disclosure':
      return <DisclosuresPage />;
  }
}
