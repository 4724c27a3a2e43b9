// Stands in for the screen until it is built; the frame around it is complete.
export function LibraryScreen() {
  return (
    <div className="screen-placeholder" data-screen="LibraryScreen">
      LibraryScreen
    </div>
  );
}
