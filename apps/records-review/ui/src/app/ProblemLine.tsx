// The window's alert: under the heading "Please check", in the danger colour.

export function ProblemLine({ text }: { text: string }) {
  return (
    <div className="message problem rr-problem" role="alert">
      <h2>Please check</h2>
      <p>{text}</p>
    </div>
  );
}
