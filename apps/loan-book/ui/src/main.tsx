import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import './styles/loanBook.css';
import { LoanBookRoot } from './shell/LoanBookRoot';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Loan Book">
      <LoanBookRoot />
    </CrashGuard>
  </StrictMode>,
);
