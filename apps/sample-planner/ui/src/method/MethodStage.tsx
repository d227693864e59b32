// Stage 02: the method, its transparent rules, strata, manual additions and seed.

export function MethodStage() {
  return null;
}
