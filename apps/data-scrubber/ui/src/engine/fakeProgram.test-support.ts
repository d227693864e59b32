// The stand-in program for the engine's tests; it stands with the window,
// the one place beside the command client that builds clients.
export * from '../shell/fakeProgram.test-support';
