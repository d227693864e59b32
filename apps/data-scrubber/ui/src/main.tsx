import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { isDesktop, scrubberClient } from './commands/client';
import { bound_engine } from './shell/engineBinding';
import { ScrubberApp } from './shell/ScrubberApp';
import './styles.css';

const client = scrubberClient();

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <ScrubberApp client={client} engine={bound_engine(client)} desktop={isDesktop()} />
    </StrictMode>,
  );
}
