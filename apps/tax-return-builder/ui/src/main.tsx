import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '@ledvik/ui-shared/theme.css';
import { createTaxCall } from './commands/taxCommands';
import { TaxReturnBuilderRoot } from './shell/TaxReturnBuilderRoot';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <TaxReturnBuilderRoot call={createTaxCall()} />
  </StrictMode>,
);
