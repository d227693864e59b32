import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import './styles/ledger.css';
import { AssetLedgerShell } from './shell/AssetLedgerShell';

// The page's root: the shell makes the command caller and the save target.
const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <AssetLedgerShell />
  </StrictMode>,
);
