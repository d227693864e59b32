// The page's entry: the router. It finds which paper this window serves,
// sets the document title once the page has loaded and shows the paper's
// screen in its crash boundary.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '@ledvik/ui-shared/theme.css';
import './styles/workpapers.css';
import { createPaperApi, createRoutingCalls } from './commands';
import { createDisclosureApi } from './commands/disclosure';
import { createFilePaperApis } from './commands/filePapers';
import { createGlAnalyserApi } from './commands/glAnalyser';
import { choosePaper, identityUnverifiedText } from './routing/paperRoute';
import { PaperWindow } from './shell/PaperWindow';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

/** Resolves once the page's load event has passed (the shell titles the window then). */
function loaded(): Promise<void> {
  if (document.readyState === 'complete') return Promise.resolve();
  return new Promise((resolve) => window.addEventListener('load', () => resolve(), { once: true }));
}

async function route(element: HTMLElement) {
  const calls = createRoutingCalls();
  let paper;
  try {
    paper = await choosePaper(calls, window.location.search);
  } catch {
    element.textContent = identityUnverifiedText;
    return;
  }
  await loaded();
  document.title = paper.title;
  const api = createPaperApi();
  createRoot(element).render(
    <StrictMode>
      <PaperWindow
        paper={paper}
        statementKind={paper.family === 'statement' ? paper.kind : 'revenue'}
        api={api}
        calls={calls}
        glApi={paper.family === 'tool' && paper.route === 'gl-analyser' ? createGlAnalyserApi() : undefined}
        disclosureApi={paper.family === 'tool' && paper.route === 'disclosure-checklist' ? createDisclosureApi() : undefined}
        filePaperApis={paper.family === 'tool' && paper.route === 'borrowings-and-loans' ? createFilePaperApis() : undefined}
      />
    </StrictMode>,
  );
}

void route(root);
