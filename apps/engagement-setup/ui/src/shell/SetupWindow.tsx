// The set-up program's window: the suite's brand and the program's name.
// The home screen with the client and the tool tiles takes its main area.

import { BrandMark } from '@ledvik/ui-shared/brand';

export function SetupWindow() {
  return (
    <div className="setup-window">
      <header className="setup-window__header">
        <BrandMark />
        <h1 className="setup-window__title">Ledvik Audit</h1>
      </header>
      <main className="setup-window__main" aria-label="Ledvik Audit" />
    </div>
  );
}
