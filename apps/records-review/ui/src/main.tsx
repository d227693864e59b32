import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import './styles/app.css';
import { App } from './shell/App';

const crashTexts = {
  heading: 'This paper stopped unexpectedly.',
  text: 'Nothing you have already saved has been affected. Close the window and open it again to carry on. Anything typed since the last save will need to be entered again.',
  consoleLabel: 'Records Review stopped unexpectedly.',
};

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik Records Review WP" texts={crashTexts}>
      <App />
    </CrashGuard>
  </StrictMode>,
);
