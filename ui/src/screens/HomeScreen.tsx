// The home view: what to record, with which sound and overlays, and the studio effects.
import {
  AppWindow,
  Camera,
  Crop,
  FolderOpen,
  Keyboard,
  Mic,
  Monitor,
  MousePointerClick,
  Sparkles,
  SquareDashed,
  Video,
  Volume2,
} from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { api } from '../api';
import { SettingRow } from '../components/SettingRow';
import { Toggle } from '../components/Toggle';
import { playShutter } from '../flows/shutter';
import { errorText } from '../lib/errorText';
import { appStore } from '../store/appStore';
import { useTranslate } from '../i18n/translate';
import type { CaptureMode } from '../api';
import { captureModes } from './home/homeChoices';
import { ListPicker } from './home/ListPicker';
import { RecordBar } from './home/RecordBar';
import { highlightedMonitorId } from './home/recordBarState';
import { SegmentedControl } from './home/SegmentedControl';
import { StudioEffectsPanel } from './home/StudioEffectsPanel';
import './home/home.css';

const modeIcons: Record<CaptureMode, ReactNode> = {
  fullscreen: <Monitor size={16} />,
  region: <SquareDashed size={16} />,
  window: <AppWindow size={16} />,
};

/** Fetches the monitors and audio devices each time the screen is shown, and the windows in window mode. */
function useSources(mode: string): void {
  const [sourcesAnswered, setSourcesAnswered] = useState(false);
  useEffect(() => {
    Promise.all([api.listMonitors(), api.listAudioDevices()])
      .then(([monitors, devices]) => appStore.getState().setSources(monitors, [], devices))
      .catch((error) => {
        console.error('loading the capture sources failed', error);
        appStore.getState().markAnswered('sources');
      })
      .finally(() => setSourcesAnswered(true));
  }, []);
  // Asked only once the sources are in, so that storing them (which empties the window list)
  // cannot erase a window list that answered first.
  useEffect(() => {
    if (mode !== 'window' || !sourcesAnswered) return;
    api
      .listWindows()
      .then((windows) => appStore.getState().setWindows(windows))
      .catch((error) => {
        console.error('loading the window list failed', error);
        appStore.getState().markAnswered('windows');
      });
  }, [mode, sourcesAnswered]);
}

function Card({ title, icon, children }: { title?: string; icon?: ReactNode; children: ReactNode }) {
  return (
    <section className="card home-card">
      {title ? (
        <h2 className="home-card-title">
          {icon}
          {title}
        </h2>
      ) : null}
      {children}
    </section>
  );
}

function CaptureTarget({ mode }: { mode: string }) {
  const t = useTranslate();
  const monitors = appStore((s) => s.monitors);
  const windows = appStore((s) => s.windows);
  const sourcesAnswered = appStore((s) => s.sourcesAnswered);
  const windowsAnswered = appStore((s) => s.windowsAnswered);
  const monitorId = appStore((s) => s.settings.monitorId);
  const windowId = appStore((s) => s.settings.windowId);
  const region = appStore((s) => s.settings.region);
  const regionBorder = appStore((s) => s.settings.regionBorder);
  const patch = appStore((s) => s.patch);

  if (mode === 'window') {
    return (
      <ListPicker
        items={windows.map((w) => ({ id: w.id, label: w.title, secondary: w.processName }))}
        selectedId={windowId}
        onChange={(id) => patch({ windowId: id })}
        emptyText={t('home.windowEmpty')}
        loading={!windowsAnswered}
      />
    );
  }
  if (mode === 'region') {
    const openRegionSelect = () => {
      // A failure is only logged by the command wrapper; the button shows nothing.
      api.beginRegionSelect().then(
        (shot) => appStore.getState().setRegionShot(shot),
        () => undefined,
      );
    };
    return (
      <>
        <button type="button" className="btn-ghost region-button" onClick={openRegionSelect}>
          <Crop size={16} />
          {region ? t('home.regionSelected', { w: region.width, h: region.height }) : t('home.regionDrag')}
        </button>
        <SettingRow
          icon={<SquareDashed size={18} />}
          title={t('home.regionBorder')}
          control={<Toggle checked={regionBorder} onChange={(v) => patch({ regionBorder: v })} />}
        />
      </>
    );
  }
  const label =
    monitors.length > 1
      ? `${t('home.monitorLabel')} ${t('home.monitorCount', { n: monitors.length })}`
      : t('home.monitorLabel');
  return (
    <>
      <div className="label home-monitor-label">{label}</div>
      <ListPicker
        items={monitors.map((m) => ({
          id: m.id,
          label: m.name,
          secondary: m.isPrimary ? t('home.primaryMonitor') : `${m.width}×${m.height}`,
        }))}
        selectedId={highlightedMonitorId(monitors, monitorId)}
        onChange={(id) => patch({ monitorId: id })}
        loading={!sourcesAnswered}
      />
    </>
  );
}

function takeScreenshot(shotSavedText: string, shotFailedText: string): void {
  playShutter();
  const store = appStore.getState();
  api
    .takeScreenshot(store.settings.monitorId)
    .then((path) => appStore.getState().setNotice({ text: shotSavedText, path }))
    .catch((error) => appStore.getState().setError(`${shotFailedText}: ${errorText(error)}`));
}

function openRecordingsFolder(failedText: string): void {
  api
    .outputDirectory()
    .then((folder) => api.openUrl(folder))
    .catch((error) => appStore.getState().setError(`${failedText}: ${errorText(error)}`));
}

export function HomeScreen() {
  const t = useTranslate();
  const mode = appStore((s) => s.settings.mode);
  const systemAudio = appStore((s) => s.settings.systemAudio);
  const micEnabled = appStore((s) => s.settings.micEnabled);
  const webcamEnabled = appStore((s) => s.settings.webcamEnabled);
  const showClicks = appStore((s) => s.settings.showClicks);
  const showKeys = appStore((s) => s.settings.showKeys);
  const micName = appStore((s) => s.audioDevices.find((d) => d.kind === 'input')?.name);
  const devicesAnswered = appStore((s) => s.sourcesAnswered);
  const patch = appStore((s) => s.patch);
  useSources(mode);

  return (
    <div className="home" data-screen="HomeScreen">
      <div className="home-scroll">
        <div className="home-left">
          <Card title={t('home.captureMode')}>
            <SegmentedControl
              segments={captureModes.map((m) => ({
                id: m.id,
                label: (
                  <span className="home-mode">
                    {modeIcons[m.id]}
                    {t(m.textKey)}
                  </span>
                ),
              }))}
              active={mode as CaptureMode}
              onChange={(id) => patch({ mode: id })}
            />
            <div className="home-target">
              <CaptureTarget mode={mode} />
            </div>
          </Card>
          <Card>
            <SettingRow
              icon={<Volume2 size={18} />}
              title={t('home.systemAudio')}
              description={t('home.systemAudioDesc')}
              control={<Toggle checked={systemAudio} onChange={(v) => patch({ systemAudio: v })} />}
            />
            <SettingRow
              icon={<Mic size={18} />}
              title={t('home.mic')}
              description={micName ?? (devicesAnswered ? t('home.micDefault') : '\u00a0')}
              control={<Toggle checked={micEnabled} onChange={(v) => patch({ micEnabled: v })} />}
            />
            <SettingRow
              icon={<Video size={18} />}
              title={t('home.webcam')}
              description={t('home.webcamDesc')}
              control={<Toggle checked={webcamEnabled} onChange={(v) => patch({ webcamEnabled: v })} />}
            />
          </Card>
          <Card>
            <SettingRow
              icon={<MousePointerClick size={18} />}
              title={t('home.clicks')}
              description={t('home.clicksDesc')}
              control={<Toggle checked={showClicks} onChange={(v) => patch({ showClicks: v })} />}
            />
            <SettingRow
              icon={<Keyboard size={18} />}
              title={t('home.keys')}
              description={t('home.keysDesc')}
              control={<Toggle checked={showKeys} onChange={(v) => patch({ showKeys: v })} />}
            />
          </Card>
        </div>
        <div className="home-right">
          <Card title={t('home.studioEffects')} icon={<Sparkles size={16} className="home-sparkle" />}>
            <StudioEffectsPanel />
          </Card>
          <button
            type="button"
            className="btn-ghost home-action"
            onClick={() => takeScreenshot(t('home.shotSaved'), t('home.shotFailed'))}
          >
            <Camera size={16} />
            {t('home.screenshot')}
          </button>
          <button
            type="button"
            className="btn-ghost home-action"
            onClick={() => openRecordingsFolder(t('home.openFolderFailed'))}
          >
            <FolderOpen size={16} />
            {t('home.openRecordingsFolder')}
          </button>
        </div>
      </div>
      <RecordBar />
    </div>
  );
}
