// Stage 05: the sample saved to the Ledvik folder, the workbook exported, the working paper opened.

export function ExportStage() {
  return null;
}
