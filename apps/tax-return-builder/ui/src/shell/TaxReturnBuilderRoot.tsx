// The tax program's window until its screens land: the product's name and
// what this build holds.

export function TaxReturnBuilderRoot() {
  return (
    <main className="tax-return-builder" aria-labelledby="tax-return-builder-title">
      <h1 id="tax-return-builder-title">Ledvik Tax Return Builder</h1>
      <p>South African company tax workpaper. The tax program&apos;s screens are still to come.</p>
    </main>
  );
}
