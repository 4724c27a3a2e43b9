import { ScreenPlaceholder } from '../screens/ScreenPlaceholder';

export function RegionSelectOverlay() {
  return <ScreenPlaceholder name="RegionSelectOverlay" />;
}
