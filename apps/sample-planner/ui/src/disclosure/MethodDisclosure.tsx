// The printable method disclosure, opened from the export stage.

export function DisclosureOpener() {
  return null;
}
