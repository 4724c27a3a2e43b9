import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { windowLabel } from './api/window';
import { AppRoot } from './app/AppRoot';
import { RegionFrameView } from './recording/RegionFrameView';
import { loadTheme } from './store/storage';
import { applyTheme } from './theme/themes';

// Runs once per window: the theme first, so the page never flashes in another one, then the
// root that the window's label calls for ("main" when the label cannot be read).
export function boot(container: HTMLElement) {
  try {
    applyTheme(loadTheme());
  } catch {
    // The stylesheet's default theme applies.
  }
  const root = createRoot(container);
  root.render(<StrictMode>{windowLabel() === 'regionframe' ? <RegionFrameView /> : <AppRoot />}</StrictMode>);
  return root;
}
