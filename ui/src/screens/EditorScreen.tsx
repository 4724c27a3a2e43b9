// The editor: preview with the studio effects drawn roughly over it, trim, speed,
// resolution and the export with its progress.
import { ArrowLeft, Check, Film, FolderOpen, Gauge, Image, Pause, Play, Scissors, Sparkles } from 'lucide-react';
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { api, isHost, type KeyPress, type CursorSample } from '../api';
import { subscribeExportProgress } from '../api/events';
import { assetUrl } from '../api/window';
import { useTranslate } from '../i18n/translate';
import { errorText } from '../lib/errorText';
import { formatBytes, formatDuration } from '../lib/format';
import { appStore } from '../store/appStore';
import { SegmentedControl } from './home/SegmentedControl';
import { StudioEffectsPanel } from './home/StudioEffectsPanel';
import { ExportButton } from './editor/ExportButton';
import { ExportProgress } from './editor/ExportProgress';
import { TrimHandle } from './editor/TrimHandle';
import { usePreviewVideos } from './editor/previewPlayback';
import {
  activeClicks,
  activeKeys,
  buildExportOptions,
  clickRingPlacement,
  dragTrimEnd,
  dragTrimStart,
  exportOutPath,
  previewBackground,
  previewPadding,
  resolutionAvailable,
  type ExportFormat,
  type Resolution,
  type Trim,
} from './editor/editorMath';
import './editor/editor.css';

const speeds = [0.5, 1, 2] as const;
const ticks = Array.from({ length: 24 }, (_, i) => i);

interface Result {
  message: string;
  path: string;
}

export function EditorScreen() {
  const t = useTranslate();
  const lastResult = appStore((s) => s.lastResult);
  const settings = appStore((s) => s.settings);
  const editorReturn = appStore((s) => s.editorReturn);
  const setView = appStore((s) => s.setView);

  const videoRef = useRef<HTMLVideoElement>(null);
  const videos = usePreviewVideos(videoRef);
  const areaRef = useRef<HTMLDivElement>(null);
  const timelineRef = useRef<HTMLDivElement>(null);
  const [playing, setPlaying] = useState(false);
  const [trim, setTrim] = useState<Trim>({ start: 0, end: 100 });
  const [speed, setSpeed] = useState(1);
  const [duration, setDuration] = useState((lastResult?.durationMs ?? 0) / 1000);
  const [time, setTime] = useState(0);
  const [exporting, setExporting] = useState<ExportFormat | null>(null);
  const [progress, setProgress] = useState(0);
  const [resolution, setResolution] = useState<Resolution>('original');
  const [result, setResult] = useState<Result | null>(null);
  const [clicks, setClicks] = useState<CursorSample[]>([]);
  const [keys, setKeys] = useState<KeyPress[]>([]);
  const [capture, setCapture] = useState({ w: 0, h: 0 });
  // Each click gets its own flash: a new key restarts the animation, and only the last
  // click's timer takes it away.
  const [flash, setFlash] = useState<{ kind: 'play' | 'pause'; id: number } | null>(null);
  const flashTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(flashTimer.current), []);
  const [hover, setHover] = useState<{ percent: number; seconds: number } | null>(null);
  const [videoSize, setVideoSize] = useState({ w: lastResult?.width ?? 0, h: lastResult?.height ?? 0 });

  // The preview's padding is a share of each side, so the size is followed as it changes.
  const [areaSize, setAreaSize] = useState({ w: 0, h: 0 });
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const measure = () => setAreaSize({ w: area.clientWidth, h: area.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(area);
    return () => observer.disconnect();
  }, []);

  const path = lastResult?.path ?? '';
  const host = isHost();

  useEffect(() => subscribeExportProgress((percent) => setProgress(percent)), []);

  useEffect(() => {
    if (!host || !path) return;
    let live = true;
    api
      .cursorData(path)
      .then((data) => {
        if (!live || !data || typeof data !== 'object') return;
        setClicks(data.clicks ?? []);
        setKeys(data.keys ?? []);
        setCapture({ w: data.w ?? 0, h: data.h ?? 0 });
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [host, path]);

  // The trim is read inside event handlers that outlive a render.
  const trimRef = useRef(trim);
  trimRef.current = trim;
  const durationRef = useRef(duration);
  durationRef.current = duration;

  const { reset: resetPlayback } = videos;
  useEffect(() => resetPlayback(), [path, resetPlayback]);

  const seekTo = (seconds: number) => {
    const video = videoRef.current;
    if (!video) return;
    video.currentTime = seconds;
    setTime(seconds);
  };

  const togglePlayback = () => {
    const video = videoRef.current;
    if (!video || duration === 0) return;
    if (video.paused) {
      const start = (trim.start / 100) * duration;
      const end = (trim.end / 100) * duration;
      if (video.currentTime < start || video.currentTime >= end) seekTo(start);
      videos.play();
    } else {
      video.pause();
    }
  };

  const clickVideo = () => {
    const video = videoRef.current;
    if (!video) return;
    const kind = video.paused ? 'play' : 'pause';
    setFlash((last) => ({ kind, id: (last?.id ?? 0) + 1 }));
    window.clearTimeout(flashTimer.current);
    flashTimer.current = window.setTimeout(() => setFlash(null), 480);
    togglePlayback();
  };

  const { play } = videos;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const video = videoRef.current;
      const total = durationRef.current;
      if (!video || !(total > 0)) return;
      const target = event.target as HTMLElement | null;
      const tag = target?.tagName;
      if (tag === 'INPUT' || tag === 'TEXTAREA') return;
      const now = video.currentTime;
      if (event.code === 'Space') {
        if (tag === 'BUTTON') return;
        event.preventDefault();
        if (video.paused) play();
        else video.pause();
        return;
      }
      const seconds: Record<string, number> = {
        ArrowLeft: Math.max(0, now - 5),
        ArrowRight: Math.min(total, now + 5),
        Home: (trimRef.current.start / 100) * total,
        End: (trimRef.current.end / 100) * total,
      };
      if (!(event.key in seconds)) return;
      event.preventDefault();
      video.currentTime = seconds[event.key];
      setTime(seconds[event.key]);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [play]);

  const onLoadedMetadata = () => {
    const video = videoRef.current;
    if (!video) return;
    if (Number.isFinite(video.duration) && video.duration > 0) setDuration(video.duration);
    video.playbackRate = speed;
    if (video.videoWidth > 0 && video.videoHeight > 0) setVideoSize({ w: video.videoWidth, h: video.videoHeight });
  };

  const onTimeUpdate = () => {
    const video = videoRef.current;
    if (!video) return;
    setTime(video.currentTime);
    const end = (trimRef.current.end / 100) * durationRef.current;
    if (durationRef.current > 0 && video.currentTime >= end) {
      video.pause();
      video.currentTime = (trimRef.current.start / 100) * durationRef.current;
    }
  };

  const chooseSpeed = (value: number) => {
    setSpeed(value);
    if (videoRef.current) videoRef.current.playbackRate = value;
  };

  const timelineFraction = (clientX: number) => {
    const box = timelineRef.current?.getBoundingClientRect();
    if (!box || box.width <= 0) return 0;
    return Math.min(1, Math.max(0, (clientX - box.left) / box.width));
  };

  const pressTimeline = (event: ReactPointerEvent<HTMLDivElement>) => {
    const video = videoRef.current;
    if (!video || duration === 0) return;
    event.preventDefault();
    video.pause();
    const seek = (clientX: number) => seekTo(timelineFraction(clientX) * duration);
    seek(event.clientX);
    const move = (e: PointerEvent) => seek(e.clientX);
    const release = (e: PointerEvent) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', release);
      seek(e.clientX);
      videos.play();
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', release);
  };

  const hoverTimeline = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!(duration > 0)) return;
    const f = timelineFraction(event.clientX);
    setHover({ percent: f * 100, seconds: f * duration });
  };

  const height = videoSize.h || lastResult?.height || 0;
  const videoStyle = {
    borderRadius: `${settings.cornerRadius}px`,
    boxShadow: settings.shadow ? '0 30px 60px -15px rgba(0,0,0,0.6)' : 'none',
  };

  const exportAs = async (format: ExportFormat) => {
    if (!lastResult) return;
    setProgress(0);
    setExporting(format);
    setResult(null);
    const options = buildExportOptions(
      { format, trim, durationSeconds: duration, speed, resolution, height },
      appStore.getState().settings,
    );
    try {
      const info = await api.exportRecording(lastResult.path, options, exportOutPath(lastResult.path, format));
      setResult({
        message: t('editor.saved', { fmt: format.toUpperCase(), size: formatBytes(info.sizeBytes) }),
        path: info.path,
      });
      if (appStore.getState().prefs.openFolderAfterExport && isHost() && info.path) {
        api.revealInFolder(info.path).catch(() => {});
      }
    } catch (error) {
      setResult({ message: t('editor.exportFailed', { e: errorText(error) }), path: '' });
    } finally {
      setExporting(null);
    }
  };

  const rings = settings.showClicks
    ? activeClicks(clicks, time).map((click) => {
        const video = videoRef.current?.getBoundingClientRect() ?? null;
        const area = areaRef.current?.getBoundingClientRect() ?? null;
        return { click, place: clickRingPlacement(click.x, click.y, video, area, capture) };
      })
    : [];
  const captions = settings.showKeys ? activeKeys(keys, time) : [];

  const exportButtons: { format: ExportFormat; label: string; icon: ReactNode }[] = [
    { format: 'mp4', label: 'MP4 (H.264)', icon: <Film size={16} /> },
    { format: 'gif', label: `GIF (${t('editor.hq')})`, icon: <Image size={16} /> },
    { format: 'webm', label: 'WebM (VP9)', icon: <Film size={16} /> },
  ];
  const resolutionItems: { id: Resolution; label: string }[] = [
    { id: 'original', label: t('editor.resOriginal') },
    { id: '1080', label: '1080p' },
    { id: '720', label: '720p' },
  ];

  return (
    <div className="editor" data-screen="EditorScreen">
      <div className="editor-top">
        <button type="button" className="btn-ghost editor-back" onClick={() => setView(editorReturn)}>
          <ArrowLeft size={16} />
          {editorReturn === 'library' ? t('library.title') : t('editor.newRecording')}
        </button>
        <span className="editor-meta">
          {formatDuration(duration * 1000)} · {videoSize.w}×{videoSize.h}
        </span>
      </div>
      <div className="editor-body">
        <div className="editor-left">
          <div
            ref={areaRef}
            className="editor-preview"
            style={{ background: previewBackground(settings.background), padding: previewPadding(settings.padding, areaSize.w, areaSize.h) }}
          >
            {host && path ? (
              videos.keys.map((key, index) =>
                index === 0 ? (
                  <video
                    key={key}
                    ref={videoRef}
                    className="editor-video"
                    src={assetUrl(path)}
                    style={videoStyle}
                    onClick={clickVideo}
                    onPlay={() => setPlaying(true)}
                    onPause={() => setPlaying(false)}
                    onLoadedMetadata={onLoadedMetadata}
                    onTimeUpdate={onTimeUpdate}
                    onSeeked={() => setTime(videoRef.current?.currentTime ?? 0)}
                  />
                ) : (
                  // The element shown before the first play, kept over the fresh one until that shows a frame.
                  <video
                    key={key}
                    ref={videos.releaseLeaving}
                    className="editor-video editor-video-leaving"
                    src={assetUrl(path)}
                    style={{ ...videoStyle, ...videos.leavingBox }}
                  />
                ),
              )
            ) : (
              <div
                className="editor-video editor-video-empty"
                style={{
                  borderRadius: `${settings.cornerRadius}px`,
                  boxShadow: settings.shadow ? '0 30px 60px -15px rgba(0,0,0,0.6)' : 'none',
                }}
              >
                <Film size={64} strokeWidth={1.2} />
              </div>
            )}
            {rings.map(({ click, place }) =>
              place ? (
                <span
                  key={`${click.t}-${click.x}-${click.y}`}
                  className="editor-ring click-ring"
                  style={{ left: place.left, top: place.top, width: place.size, height: place.size }}
                />
              ) : null,
            )}
            {captions.length > 0 && (
              <div className="editor-captions">
                {captions.map((key) => (
                  // Keyed by its place among all presses, so that a badge keeps its element (and
                  // its running animation) when an older one leaves the row.
                  <span key={keys.indexOf(key)} className="key-pop">
                    {key.label}
                  </span>
                ))}
              </div>
            )}
            {flash && (
              <span key={flash.id} className="editor-flash play-flash" data-kind={flash.kind}>
                {flash.kind === 'play' ? <Play size={28} /> : <Pause size={28} />}
              </span>
            )}
          </div>
          <div className="card editor-controls">
            <div className="editor-controls-line">
              <button type="button" className="editor-play" aria-label="play" onClick={togglePlayback}>
                {playing ? <Pause size={18} /> : <Play size={18} />}
              </button>
              <span className="editor-time">
                {formatDuration(time * 1000)} / {formatDuration(duration * 1000)}
              </span>
              <span className="editor-speed">
                <Gauge size={14} />
                <SegmentedControl
                  className="seg-small"
                  segments={speeds.map((s) => ({ id: s, label: `${s}×` }))}
                  active={speed}
                  onChange={chooseSpeed}
                />
              </span>
            </div>
            <div
              ref={timelineRef}
              className="editor-timeline"
              onPointerDown={pressTimeline}
              onPointerMove={hoverTimeline}
              onPointerLeave={() => setHover(null)}
            >
              <div className="editor-timeline-lines" />
              {ticks.map((i) => (
                <span key={i} className="editor-tick" style={{ left: `${((i + 0.5) / ticks.length) * 100}%` }} />
              ))}
              <div className="editor-kept" style={{ left: `${trim.start}%`, width: `${trim.end - trim.start}%` }} />
              {duration > 0 &&
                clicks.map((c, i) => (
                  <span key={`c${i}`} className="editor-mark editor-mark-click" style={{ left: `${Math.min(100, (c.t / duration) * 100)}%` }} />
                ))}
              {duration > 0 &&
                keys.map((k, i) => (
                  <span key={`k${i}`} className="editor-mark editor-mark-key" style={{ left: `${Math.min(100, (k.t / duration) * 100)}%` }} />
                ))}
              {duration > 0 && <span className="editor-playhead" style={{ left: `${(time / duration) * 100}%` }} />}
              <TrimHandle label="start" position={trim.start} onDrag={(p) => setTrim((cur) => dragTrimStart(cur, p))} />
              <TrimHandle label="end" position={trim.end} onDrag={(p) => setTrim((cur) => dragTrimEnd(cur, p))} />
              {hover && (
                <span className="editor-hover" style={{ left: `${hover.percent}%` }}>
                  {formatDuration(hover.seconds * 1000)}
                </span>
              )}
            </div>
            <div className="editor-hint">
              <Scissors size={12} />
              {t('editor.trimHint')}
            </div>
          </div>
        </div>
        <div className="editor-right">
          <section className="card editor-card">
            <h2 className="editor-card-title">{t('editor.export')}</h2>
            <div className="label">{t('editor.resolution')}</div>
            <div className="seg editor-resolution" role="radiogroup">
              {resolutionItems.map((item) => {
                const available = resolutionAvailable(item.id, height);
                return (
                  <button
                    key={item.id}
                    type="button"
                    role="radio"
                    className="seg-item"
                    aria-checked={resolution === item.id}
                    data-active={resolution === item.id ? 'true' : 'false'}
                    disabled={!available}
                    onClick={() => available && setResolution(item.id)}
                  >
                    {item.label}
                  </button>
                );
              })}
            </div>
            <div className="editor-export-buttons">
              {exportButtons.map((button) => (
                <ExportButton
                  key={button.format}
                  icon={button.icon}
                  label={button.label}
                  loading={exporting === button.format}
                  percent={progress}
                  disabled={exporting !== null}
                  onClick={() => void exportAs(button.format)}
                />
              ))}
            </div>
            {exporting && <ExportProgress label={t('editor.exporting', { fmt: exporting.toUpperCase() })} percent={progress} />}
            {result && (
              <div className="editor-result">
                <span className="chip editor-result-chip" data-ok={result.path ? 'true' : 'false'}>
                  <Check size={14} />
                  {result.message}
                </span>
                {result.path && host && (
                  <button type="button" className="btn-ghost" onClick={() => api.revealInFolder(result.path).catch(() => {})}>
                    <FolderOpen size={14} />
                    {t('common.revealInFolder')}
                  </button>
                )}
              </div>
            )}
          </section>
          <section className="card editor-card">
            <h2 className="editor-card-title">
              <Sparkles size={16} />
              {t('editor.studioEffects')}
            </h2>
            <StudioEffectsPanel />
            <div className="editor-hint">{t('editor.effectsHint')}</div>
          </section>
        </div>
      </div>
    </div>
  );
}
