// Stands in for the recording view until it is built.
export function CountdownOverlay() {
  return (
    <div className="screen-placeholder" data-screen="CountdownOverlay">
      CountdownOverlay
    </div>
  );
}
