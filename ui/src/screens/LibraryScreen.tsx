import { ScreenPlaceholder } from './ScreenPlaceholder';

export function LibraryScreen() {
  return <ScreenPlaceholder name="LibraryScreen" title="library.title" />;
}
