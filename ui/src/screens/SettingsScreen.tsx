// Themes, language, preferences, defaults, the output folder, the hotkeys and the reset.
import { Check, FolderOpen, Gauge, Globe, Heart, Info, Languages, Palette, RefreshCw, RotateCcw, Share2, SlidersHorizontal, Timer, Volume2 } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { api, isHost } from '../api';
import { pickFolder } from '../api/window';
import { Logo } from '../components/Logo';
import { SettingRow } from '../components/SettingRow';
import { Toggle } from '../components/Toggle';
import { languages } from '../i18n/texts';
import { useTranslate } from '../i18n/translate';
import { appStore } from '../store/appStore';
import { swatchInk, themes } from '../theme/themes';
import { SegmentedControl } from './home/SegmentedControl';
import { HotkeysSection } from './settings/HotkeysSection';
import { defaultHotkeyMap } from './settings/accelerator';
import { versionText, webAddresses } from './settings/links';
import './buttons.css';
import './settings/settings.css';

function Card({ icon, title, children, className }: { icon: ReactNode; title: string; children?: ReactNode; className?: string }) {
  return (
    <section className={className ? `card settings-card ${className}` : 'card settings-card'}>
      <h2 className="settings-card-title">
        {icon}
        {title}
      </h2>
      {children}
    </section>
  );
}

const openInHost = (url: string) => {
  if (isHost()) api.openUrl(url).catch(() => {});
};

const { productPage, makerSite } = webAddresses;

export function SettingsScreen() {
  const t = useTranslate();
  const theme = appStore((s) => s.theme);
  const lang = appStore((s) => s.lang);
  const prefs = appStore((s) => s.prefs);
  const fps = appStore((s) => s.settings.fps);
  const countdown = appStore((s) => s.settings.countdown);
  const { setTheme, setLang, setPref, patch, resetAll } = appStore.getState();

  const [folder, setFolder] = useState('…');
  const [linkCopied, setLinkCopied] = useState(false);
  const [confirmingReset, setConfirmingReset] = useState(false);
  const [resetDone, setResetDone] = useState(false);
  const [hotkeysRenewal, setHotkeysRenewal] = useState(0);

  useEffect(() => {
    if (!isHost()) return;
    let live = true;
    api
      .outputDirectory()
      .then((dir) => live && setFolder(dir))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  const share = async (address: string) => {
    try {
      await navigator.clipboard.writeText(address);
      setLinkCopied(true);
      window.setTimeout(() => setLinkCopied(false), 1800);
    } catch {
      openInHost(address);
    }
  };

  const changeFolder = async () => {
    if (!isHost()) return;
    const picked = await pickFolder({ defaultPath: folder }).catch(() => null);
    if (!picked) return;
    try {
      await api.setOutputDir(picked);
      setFolder(picked);
    } catch {
      // Logged by the command wrapper; the shown folder stays what the back end uses.
    }
  };

  const reset = () => {
    resetAll();
    if (isHost()) api.setHotkeys({ ...defaultHotkeyMap }).catch(() => {});
    setHotkeysRenewal((n) => n + 1);
    setConfirmingReset(false);
    setResetDone(true);
    window.setTimeout(() => setResetDone(false), 2200);
  };

  return (
    <div className="settings-scroll" data-screen="SettingsScreen">
      <div className="settings">
        <section className="card settings-card settings-free">
          <h2 className="settings-card-title">
            <Heart size={16} />
            {t('settings.freeTitle')}
          </h2>
          <p className="settings-body">{t('settings.freeBody')}</p>
          <div className="settings-line">
            {productPage && (
              <>
                <button type="button" className="btn-ghost btn-small" onClick={() => void share(productPage)}>
                  <Share2 size={14} />
                  {linkCopied ? t('settings.linkCopied') : t('settings.recommend')}
                </button>
                <button type="button" className="btn-ghost btn-small" onClick={() => openInHost(productPage)}>
                  <RefreshCw size={14} />
                  {t('settings.checkUpdate')}
                </button>
              </>
            )}
            <span className="settings-version">{versionText}</span>
          </div>
        </section>

        <Card icon={<Palette size={16} />} title={t('settings.theme')}>
          <div className="theme-choices">
            {themes.map((choice) => (
              <div key={choice.id} className="theme-choice" data-active={choice.id === theme ? 'true' : 'false'}>
                <button
                  type="button"
                  className="theme-swatch"
                  title={t(choice.nameKey)}
                  aria-pressed={choice.id === theme}
                  style={{ background: choice.swatch, color: swatchInk(choice.swatch) }}
                  onClick={() => setTheme(choice.id)}
                >
                  {choice.id === theme && <Check size={18} strokeWidth={3} />}
                </button>
                <span className="theme-name">{t(choice.nameKey)}</span>
              </div>
            ))}
          </div>
        </Card>

        <Card icon={<Languages size={16} />} title={t('settings.language')}>
          <SegmentedControl segments={languages.map((l) => ({ id: l.code, label: l.label }))} active={lang} onChange={setLang} />
        </Card>

        <Card icon={<SlidersHorizontal size={16} />} title={t('settings.prefs')} className="settings-prefs">
          <SettingRow
            icon={<FolderOpen size={16} />}
            title={t('settings.openFolderAfterExport')}
            control={<Toggle checked={prefs.openFolderAfterExport} onChange={(v) => setPref({ openFolderAfterExport: v })} />}
          />
          <SettingRow
            icon={<Volume2 size={16} />}
            title={t('settings.sound')}
            control={<Toggle checked={prefs.soundEnabled} onChange={(v) => setPref({ soundEnabled: v })} />}
          />
          <SettingRow
            icon={<Gauge size={16} />}
            title={t('settings.defaultFps')}
            control={
              <SegmentedControl className="seg-small" segments={[30, 60, 120].map((v) => ({ id: v, label: String(v) }))} active={fps} onChange={(v) => patch({ fps: v })} />
            }
          />
          <SettingRow
            icon={<Timer size={16} />}
            title={t('settings.defaultCountdown')}
            control={
              <SegmentedControl
                className="seg-small"
                segments={[0, 3, 5].map((v) => ({ id: v, label: v === 0 ? t('recordbar.countdownOff') : t('recordbar.countdownSec', { n: v }) }))}
                active={countdown}
                onChange={(v) => patch({ countdown: v })}
              />
            }
          />
        </Card>

        <Card icon={<FolderOpen size={16} />} title={t('settings.output')}>
          <div className="settings-sunken settings-folder">
            <span className="settings-folder-text" title={folder}>
              {folder}
            </span>
            <button type="button" className="btn-ghost btn-small" onClick={() => isHost() && api.revealInFolder(folder).catch(() => {})}>
              {t('settings.open')}
            </button>
            <button type="button" className="btn-ghost btn-small" onClick={() => void changeFolder()}>
              {t('settings.change')}
            </button>
          </div>
        </Card>

        <HotkeysSection key={hotkeysRenewal} />

        <section className="card settings-card">
          <div className="settings-reset">
            <RotateCcw size={16} />
            <div className="settings-reset-text">
              <div className="settings-card-title">{t('settings.reset')}</div>
              <div className="settings-hint">{t('settings.resetDesc')}</div>
            </div>
            {resetDone && (
              <span className="settings-done">
                <Check size={14} />
                {t('settings.resetDone')}
              </span>
            )}
            {confirmingReset ? (
              <>
                <button type="button" className="btn-danger btn-small" onClick={reset}>
                  {t('settings.reset')}
                </button>
                <button type="button" className="btn-ghost btn-small" onClick={() => setConfirmingReset(false)}>
                  {t('settings.cancel')}
                </button>
              </>
            ) : (
              <button type="button" className="btn-outline-danger btn-small" onClick={() => setConfirmingReset(true)}>
                {t('settings.reset')}
              </button>
            )}
          </div>
          {confirmingReset && <div className="settings-error">{t('settings.resetConfirm')}</div>}
        </section>

        <section className="card settings-card settings-about">
          <Logo size={40} />
          <div className="settings-about-text">
            <div>
              <span className="settings-product">Vimlo</span> <span className="settings-version">{versionText}</span>
            </div>
            <div className="settings-hint">{t('settings.aboutDesc')}</div>
          </div>
          <Info size={16} className="settings-about-icon" />
        </section>

        <Card icon={<Globe size={16} />} title={t('settings.developer')}>
          <div className="settings-sunken settings-developer">
            <div>
              <div className="settings-dev-name">{t('settings.devName')}</div>
              {makerSite && <div className="settings-hint">{makerSite}</div>}
            </div>
            {makerSite && (
              <button type="button" className="btn-primary btn-small" onClick={() => openInHost(makerSite)}>
                {t('settings.visitBlog')}
              </button>
            )}
          </div>
          <div className="settings-hint">{t('settings.devBody')}</div>
        </Card>
      </div>
    </div>
  );
}
