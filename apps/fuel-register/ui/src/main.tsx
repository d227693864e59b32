import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// The page's root. The workspace store, the first-run set-up and the working
// screens mount here; until then the window shows the program's name.
function FuelRegisterRoot() {
  return (
    <main>
      <h1>Ledvik Fuel Register</h1>
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <FuelRegisterRoot />
    </StrictMode>,
  );
}
