import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { windowLabel } from './api/window';
import { AppRoot } from './app/AppRoot';
import { RegionFrameView } from './recording/RegionFrameView';
import { loadTheme } from './store/storage';
import { applyTheme } from './theme/themes';
import './styles/index.css';

// The theme is applied before the first draw so the page never flashes in another one.
try {
  applyTheme(loadTheme());
} catch {
  // The stylesheet's default theme applies.
}

const label = windowLabel();
createRoot(document.getElementById('root')!).render(
  <StrictMode>{label === 'regionframe' ? <RegionFrameView /> : <AppRoot />}</StrictMode>,
);
