// Stands in for the screen until it is built; the frame around it is complete.
export function HomeScreen() {
  return (
    <div className="screen-placeholder" data-screen="HomeScreen">
      HomeScreen
    </div>
  );
}
