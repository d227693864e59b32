// The shapes of the services the window shell builds and hands to its
// screens: a screen names them by type and never reaches the commands.
export type { OpeningWorkbookService, WorkbookScreenArgs } from '../commands';
