import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import './styles/app.css';
import { RecordsReviewWindow } from './shell/RecordsReviewWindow';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik Records Review WP">
      <RecordsReviewWindow />
    </CrashGuard>
  </StrictMode>,
);
