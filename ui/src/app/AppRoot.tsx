import { api, isHost } from '../api';
import { ErrorBanner, NoticeBanner } from '../components/Banners';
import { TitleBar } from '../components/TitleBar';
import { useTranslate } from '../i18n/translate';
import { CountdownOverlay } from '../recording/CountdownOverlay';
import { RecordingHud } from '../recording/RecordingHud';
import { RegionSelectOverlay } from '../recording/RegionSelectOverlay';
import { EditorScreen } from '../screens/EditorScreen';
import { HomeScreen } from '../screens/HomeScreen';
import { LibraryScreen } from '../screens/LibraryScreen';
import { SettingsScreen } from '../screens/SettingsScreen';
import { appStore, type View } from '../store/appStore';
import {
  useEscapeCancelsCountdown,
  useHotkeys,
  useNoticeTimeout,
  useSettingsSync,
  useWindowSizing,
  useWindowState,
} from './rootEffects';

const screens: Record<View, () => React.JSX.Element> = {
  home: HomeScreen,
  library: LibraryScreen,
  editor: EditorScreen,
  settings: SettingsScreen,
};

export function AppRoot() {
  const host = isHost();
  useWindowState(host);
  useNoticeTimeout();
  useHotkeys(host);
  useEscapeCancelsCountdown();
  useWindowSizing(host);
  useSettingsSync(host);

  const regionShot = appStore((state) => state.regionShot);
  const recorderState = appStore((state) => state.recorderState);

  if (regionShot !== null) return <RegionSelectOverlay />;
  if (recorderState === 'recording' || recorderState === 'paused') return <RecordingHud />;
  return <AppFrame host={host} />;
}

function AppFrame({ host }: { host: boolean }) {
  const t = useTranslate();
  const view = appStore((state) => state.view);
  const recorderState = appStore((state) => state.recorderState);
  const maximized = appStore((state) => state.maximized);
  const error = appStore((state) => state.error);
  const notice = appStore((state) => state.notice);
  const setError = appStore((state) => state.setError);
  const setNotice = appStore((state) => state.setNotice);
  const Screen = screens[view];
  const noticePath = notice?.path;

  return (
    <div className="app-shell" data-maximized={maximized ? 'true' : undefined}>
      <TitleBar />
      {(error !== null || notice !== null) && (
        <div className="banners">
          {error !== null && <ErrorBanner text={error} onClose={() => setError(null)} />}
          {notice !== null && (
            <NoticeBanner
              text={notice.text}
              openFolderLabel={t('common.openFolder')}
              onOpenFolder={
                host && noticePath ? () => void api.revealInFolder(noticePath).catch(() => {}) : undefined
              }
              onClose={() => setNotice(null)}
            />
          )}
        </div>
      )}
      <main className="app-content">
        <Screen />
        {recorderState === 'counting' && <CountdownOverlay />}
        {recorderState === 'processing' && (
          <div className="processing-layer">
            <div className="processing-ring" />
            <div className="processing-text">{t('editor.processing')}</div>
          </div>
        )}
      </main>
    </div>
  );
}
