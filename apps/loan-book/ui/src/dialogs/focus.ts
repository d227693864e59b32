// The modal layer's keyboard rules are the suite's, shared by every page.
export { cycleIndex, focusableIn, initialFocusIn } from '@ledvik/ui-shared/modal/focus';
