import { ScreenPlaceholder } from './ScreenPlaceholder';

export function SettingsScreen() {
  return <ScreenPlaceholder name="SettingsScreen" title="nav.settings" />;
}
