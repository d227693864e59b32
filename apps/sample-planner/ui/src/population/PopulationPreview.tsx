// Stage 03: both sides built in one pass, previewed, with the population dashboard.

export function PopulationPreview() {
  return null;
}
