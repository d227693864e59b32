import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import { VatDeskRoot } from './shell/VatDeskRoot';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik VAT Desk">
      <VatDeskRoot />
    </CrashGuard>
  </StrictMode>,
);
