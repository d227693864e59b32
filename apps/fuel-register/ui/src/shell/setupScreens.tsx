// The set-up screens the frame shows for their pages: the company, the
// machines, the activities with their operators, the purchases, the audit
// register and the exports.

import type { ReactNode } from 'react';
import { ActivitiesPage } from '../pages/activities/ActivitiesPage';
import { AssetsPage } from '../pages/assets/AssetsPage';
import { ClosePage } from '../pages/close/ClosePage';
import { saveDocumentWorkbookBytesNative } from '../commands';
import { CompanyPage } from '../pages/company/CompanyPage';
import { ExportsPage } from '../pages/exports/ExportsPage';
import { PurchasesPage } from '../pages/purchases/PurchasesPage';
import { AuditPage } from '../pages/audit/AuditPage';
import type { LdgLink } from '../rules/registers/ldgImport';
import { EligibleLitresPage } from '../pages/eligible-litres/EligibleLitresPage';
import type { DocumentContextValue } from '../services/store/DocumentProvider';
import { Vat201Page } from '../pages/vat201/Vat201Page';
import { RecordChooser } from './PagePlaceholder';
import type { NavigateOptions, PageId, Selections, SelectionKey } from '../pieces/navigation/pages';
import '../pieces/styles/setupScreens.css';

export type SetupStore = Pick<
  DocumentContextValue,
  | 'doc'
  | 'updateDoc'
  | 'entities'
  | 'activeEntityId'
  | 'maxEntities'
  | 'canAddCompany'
  | 'isNative'
  | 'isSampleDemo'
  | 'switchCompany'
  | 'createCompany'
  | 'openSampleDemo'
  | 'resetSampleDemo'
  | 'returnToClientData'
  | 'deleteCompany'
>;

export interface SetupScreenContext {
  page: PageId;
  store: SetupStore;
  selections: Selections;
  ldg: LdgLink;
  onNavigate: (page: PageId, options?: NavigateOptions) => void;
  onSelect: (key: SelectionKey, id: string | null) => void;
}

/** The page's set-up screen, or null for a page that is not one. */
export function setupScreen({ page, store, selections, ldg, onNavigate, onSelect }: SetupScreenContext): ReactNode | null {
  const { doc, updateDoc } = store;
  switch (page) {
    case 'company':
      return <CompanyPage store={store} onReturned={() => onNavigate('dashboard')} />;
    case 'setup':
      return <PurchasesPage key={store.activeEntityId} doc={doc} updateDoc={updateDoc} demo={store} draftKey={store.activeEntityId} />;
    case 'assets':
      return <AssetsPage doc={doc} updateDoc={updateDoc} ldg={ldg} selectedAssetId={selections.assetId} onSelect={(id) => onSelect('assetId', id)} onOpenActivity={(activityId) => onNavigate('activities', { activityId })} />;
    case 'activities':
      return (
        <ActivitiesPage
          doc={doc}
          updateDoc={updateDoc}
          selectedActivityId={selections.activityId}
          onSelect={(id) => onSelect('activityId', id)}
          onOpenAsset={(assetId) => onNavigate('assets', { assetId })}
        />
      );
    case 'audit':
      return <AuditPage doc={doc} updateDoc={updateDoc} onNavigate={(target, options) => onNavigate(target, options)} />;
    case 'exceptions':
      return (
        <>
          <RecordChooser page={page} doc={doc} selection={selections.exceptionId} onSelect={(key, id) => onSelect(key, id)} />
          <ClosePage doc={doc} updateDoc={updateDoc} exceptionId={selections.exceptionId} />
        </>
      );
    case 'eligible':
      return <EligibleLitresPage doc={doc} onNavigate={(target, options) => onNavigate(target, options)} />;
    case 'vat201':
      return <Vat201Page doc={doc} updateDoc={updateDoc} onNavigate={(target) => onNavigate(target)} />;
    case 'exports':
      return <ExportsPage doc={doc} updateDoc={updateDoc} saveWorkbook={store.isNative ? (bytes, name) => saveDocumentWorkbookBytesNative(bytes, name) : null} onNavigate={(target) => onNavigate(target)} />;
    default:
      return null;
  }
}
