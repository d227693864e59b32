import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import { TaxReturnBuilderRoot } from './shell/TaxReturnBuilderRoot';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik Tax Return Builder">
      <TaxReturnBuilderRoot />
    </CrashGuard>
  </StrictMode>,
);
