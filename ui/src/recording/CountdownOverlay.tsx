import { ScreenPlaceholder } from '../screens/ScreenPlaceholder';

export function CountdownOverlay() {
  return <ScreenPlaceholder name="CountdownOverlay" />;
}
