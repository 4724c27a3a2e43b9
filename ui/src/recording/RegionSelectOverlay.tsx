// Stands in for the recording view until it is built.
export function RegionSelectOverlay() {
  return (
    <div className="screen-placeholder" data-screen="RegionSelectOverlay">
      RegionSelectOverlay
    </div>
  );
}
