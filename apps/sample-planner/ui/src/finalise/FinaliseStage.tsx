// Stage 04: finalise both sides of the paired run, or reopen a finalised project.

export function FinaliseStage() {
  return null;
}
