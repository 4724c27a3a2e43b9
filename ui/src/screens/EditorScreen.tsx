// Stands in for the screen until it is built; the frame around it is complete.
export function EditorScreen() {
  return (
    <div className="screen-placeholder" data-screen="EditorScreen">
      EditorScreen
    </div>
  );
}
