// The assertion grid and the project details of stage 01: the judgement and what the engine derives from it.

export function AssertionGrid() {
  return null;
}
