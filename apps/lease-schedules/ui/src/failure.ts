// The text form of a failure, as the pages show it: a command's refusal
// arrives as a record whose message is the command's own sentence.

export { failureText } from '@ledvik/ui-shared/failure';
