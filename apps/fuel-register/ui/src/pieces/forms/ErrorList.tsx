// The failed rules of a form, every one at once, announced as an alert.

export function ErrorList({ errors, className = 'fuel-errors' }: { errors: readonly string[]; className?: string }) {
  if (errors.length === 0) return null;
  return (
    <ul className={className} role="alert">
      {errors.map((e) => (
        <li key={e}>{e}</li>
      ))}
    </ul>
  );
}
