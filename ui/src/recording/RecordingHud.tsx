// Stands in for the recording view until it is built.
export function RecordingHud() {
  return (
    <div className="screen-placeholder" data-screen="RecordingHud">
      RecordingHud
    </div>
  );
}
