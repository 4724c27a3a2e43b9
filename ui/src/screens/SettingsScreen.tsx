// Stands in for the screen until it is built; the frame around it is complete.
export function SettingsScreen() {
  return (
    <div className="screen-placeholder" data-screen="SettingsScreen">
      SettingsScreen
    </div>
  );
}
