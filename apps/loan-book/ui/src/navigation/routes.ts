// The navigation stack: opening a page pushes its route, "Back to {label}"
// pops one (never the last), the brand and "Loans" reset it to home.

import type { Direction } from '@ledvik/ui-shared/loan-model';
import type { GroupId } from '../registers/registers';

export type Route =
  | { kind: 'home' }
  | { kind: 'direction'; direction: Direction }
  | { kind: 'related'; direction: Direction }
  | { kind: 'list'; direction: Direction; group: GroupId; title: string }
  | { kind: 'loan'; loanId: string }
  | { kind: 'rates' };

export const homeStack: readonly Route[] = [{ kind: 'home' }];

export const registerName = (direction: Direction): string => (direction === 'receivable' ? 'Loans receivable' : 'Loans payable');

export function routeLabel(route: Route): string {
  switch (route.kind) {
    case 'home': return 'Loan overview';
    case 'direction': return registerName(route.direction);
    case 'related': return 'Related parties';
    case 'list': return route.title;
    case 'loan': return 'Loan workspace';
    case 'rates': return 'Rates';
  }
}

export const push = (stack: readonly Route[], route: Route): Route[] => [...stack, route];
export const pop = (stack: readonly Route[]): Route[] => (stack.length > 1 ? stack.slice(0, -1) : [...stack]);
export const top = (stack: readonly Route[]): Route => stack[stack.length - 1]!;
/** The back link's text, or null on the first page. */
export const backLabel = (stack: readonly Route[]): string | null =>
  stack.length > 1 ? `Back to ${routeLabel(stack[stack.length - 2]!)}` : null;
