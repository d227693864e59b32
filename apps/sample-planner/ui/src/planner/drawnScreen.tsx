// For the screens' tests: a screen drawn once as markup inside a window whose
// state the test gives, and how a button stands in that markup.

import type { ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { PlannerProvider, type PlannerContextValue } from './plannerContext';

/** The screen drawn once in a window holding `value` (only what the screen reads). */
export function drawInWindow(screen: ReactElement, value: Partial<PlannerContextValue>): string {
  return renderToStaticMarkup(<PlannerProvider value={value as PlannerContextValue}>{screen}</PlannerProvider>);
}

/** Whether the named button is drawn disabled; undefined when it is not drawn. */
export function buttonDisabled(html: string, name: string): boolean | undefined {
  const tag = new RegExp(`<button([^>]*)>${name}</button>`).exec(html);
  return tag ? tag[1]!.includes('disabled=""') : undefined;
}
