import { ScreenPlaceholder } from '../screens/ScreenPlaceholder';

export function RecordingHud() {
  return <ScreenPlaceholder name="RecordingHud" />;
}
