// The records-review window's frame. The stages and the command client that
// reaches the twenty commands are still to come.

export function RecordsReviewWindow() {
  return (
    <div className="window">
      <header className="window-header">
        <h1>Ledvik Records Review WP</h1>
      </header>
    </div>
  );
}
