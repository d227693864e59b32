// The VAT desk's window until its application shell lands: the product's
// name and what this build holds.

export function VatDeskRoot() {
  return (
    <main className="vat-desk" aria-labelledby="vat-desk-title">
      <h1 id="vat-desk-title">Ledvik VAT Desk</h1>
      <p>Manual VAT201 vs books reconciliation. The VAT desk&apos;s screens are still to come.</p>
    </main>
  );
}
