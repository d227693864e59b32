// The shapes of the command client and the journal-picker hand-off the
// window shell builds and hands to its stages: a stage names them by type
// and never reaches the commands.
export type { CommandClient, PickerHandoff } from '../commands/commands';
