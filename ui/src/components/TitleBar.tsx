import { House, LibraryBig, Maximize2, Minimize2, Minus, Settings, X, type LucideIcon } from 'lucide-react';
import { isMaximized, minimizeWindow, closeWindow, toggleMaximize } from '../api/window';
import { dragRegion } from '../bridge';
import { useTranslate } from '../i18n/translate';
import type { TextKey } from '../i18n/texts';
import { cx } from '../lib/cx';
import { shortVersionText } from '../lib/version';
import { appStore, type View } from '../store/appStore';
import { Logo } from './Logo';

const navigation: ReadonlyArray<{ view: View; icon: LucideIcon; label: TextKey }> = [
  { view: 'home', icon: House, label: 'nav.home' },
  { view: 'library', icon: LibraryBig, label: 'library.title' },
  { view: 'settings', icon: Settings, label: 'nav.settings' },
];

async function toggleMaximized(setMaximized: (flag: boolean) => void) {
  try {
    await toggleMaximize();
    setMaximized(await isMaximized());
  } catch {
    // The window keeps whatever state it reached; the next resize event asks again.
  }
}

export function TitleBar() {
  const t = useTranslate();
  const view = appStore((state) => state.view);
  const maximized = appStore((state) => state.maximized);
  const setView = appStore((state) => state.setView);
  const setMaximized = appStore((state) => state.setMaximized);

  const barButton = (label: string, Icon: LucideIcon, onClick: () => void, extra?: string, active = false) => (
    <button
      type="button"
      key={label}
      className={cx('titlebar-btn', extra, { 'titlebar-btn-active': active })}
      aria-label={label}
      aria-pressed={extra === 'titlebar-nav' ? active : undefined}
      title={label}
      onClick={onClick}
    >
      <Icon size={16} />
    </button>
  );

  return (
    <header className="titlebar" {...dragRegion}>
      <div className="titlebar-left" {...dragRegion}>
        <Logo size={26} showName />
        <span className="chip titlebar-version">{shortVersionText}</span>
      </div>
      <div className="titlebar-right">
        {navigation.map((item) =>
          barButton(t(item.label), item.icon, () => setView(item.view), 'titlebar-nav', view === item.view),
        )}
        <span className="titlebar-divider" />
        {barButton(t('win.minimize'), Minus, () => void minimizeWindow().catch(() => {}))}
        {maximized
          ? barButton(t('win.restore'), Minimize2, () => void toggleMaximized(setMaximized))
          : barButton(t('win.maximize'), Maximize2, () => void toggleMaximized(setMaximized))}
        {barButton(t('win.close'), X, () => void closeWindow().catch(() => {}), 'titlebar-close')}
      </div>
    </header>
  );
}
