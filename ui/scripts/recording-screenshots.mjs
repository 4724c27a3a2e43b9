// Opens the built page in headless Chromium with a stand-in for the shell's bridge and saves
// pictures of the home screen (two themes, two languages), the countdown, the control bar and
// the region overlay under test-artifacts/page/, to be looked at by a person.
//   node scripts/recording-screenshots.mjs   (after `npm run build`)
import { createServer } from 'node:http';
import { mkdir, readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ui = fileURLToPath(new URL('..', import.meta.url));
const dist = join(ui, 'dist');
const out = join(ui, '..', 'test-artifacts', 'page');
const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

let still = null; // PNG bytes served as the region-selection still
const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  if (path.startsWith('/asset/')) {
    response.writeHead(still ? 200 : 404, { 'content-type': 'image/png' });
    response.end(still ?? undefined);
    return;
  }
  const file = normalize(join(dist, path === '/' ? 'index.html' : path));
  if (!file.startsWith(dist)) return response.writeHead(403).end();
  try {
    const body = await readFile(file);
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// Runs in the page before its scripts: answers like the back end on a one-monitor desktop.
function fakeShell({ label, origin }) {
  const listeners = new Map();
  let next = 1;
  let recording = false;
  const answers = {
    list_monitors: () => [
      { id: '0', name: 'DP-1 (1920×1080)', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true },
      { id: '1', name: 'HDMI-1 (2560×1440)', width: 2560, height: 1440, x: 1920, y: 0, isPrimary: false },
    ],
    list_windows: () => [
      { id: '4194311', title: 'Terminal — ~/projects/vimlo', processName: 'xterm' },
      { id: '6291462', title: 'Release notes.odt — LibreOffice Writer', processName: 'soffice.bin' },
    ],
    list_audio_devices: () => [
      { id: 'out', name: 'Built-in Audio Analog Stereo', kind: 'output', isDefault: true },
      { id: 'in', name: 'USB Microphone', kind: 'input', isDefault: true },
    ],
    begin_region_select: () => ({ img: '/tmp/vimlo-region.png', ox: 0, oy: 0, width: 1920, height: 1080 }),
    start_recording: () => {
      recording = true;
      return null;
    },
    stop_recording: () => ({
      path: '/home/me/Videos/Vimlo/rec.mp4',
      durationMs: 4000,
      width: 1920,
      height: 1080,
      sizeBytes: 1e6,
    }),
    take_screenshot: () => '/home/me/Pictures/Vimlo/shot.png',
    output_directory: () => '/home/me/Videos/Vimlo',
  };
  window.vimlo = {
    label,
    invoke: async (cmd, args) => (answers[cmd] ? answers[cmd](args) : null),
    listen(event, handler) {
      const id = next++;
      listeners.set(id, { event, handler });
      return id;
    },
    unlisten: (id) => listeners.delete(id),
    __emit(event, payload) {
      for (const l of listeners.values()) if (l.event === event) l.handler(payload);
    },
    window: {
      isMaximized: async () => false,
      toggleMaximize: async () => {},
      minimize: async () => {},
      close: async () => {},
      startDragging: async () => {},
      onResized: () => 0,
    },
    assetUrl: (path) => `${origin}/asset${path}`,
    pickFolder: async () => null,
  };
  void recording;
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox'],
});
await mkdir(out, { recursive: true });

async function open({
  theme = 'indigo',
  lang = 'ko',
  width = 880,
  height = 600,
  scale = 1,
  label = 'main',
  settings,
}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
  await context.addInitScript(
    ({ theme, lang }) => {
      localStorage.setItem('vimlo.theme', theme);
      localStorage.setItem('vimlo.lang', lang);
    },
    { theme, lang },
  );
  await context.addInitScript(fakeShell, { label, origin });
  if (settings) {
    await context.addInitScript((settings) => {
      const invoke = window.vimlo.invoke;
      window.vimlo.invoke = (cmd, args) =>
        cmd === 'load_settings' ? Promise.resolve(settings) : invoke(cmd, args);
    }, settings);
  }
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(origin + '/');
  await page.waitForTimeout(300);
  return { page, context };
}

const shot = async (page, name) => {
  await page.screenshot({ path: join(out, `${name}.png`) });
  console.log('saved', join(out, `${name}.png`));
};

{
  const { page, context } = await open({ theme: 'indigo', lang: 'ko' });
  await shot(page, 'home-indigo-ko');
  still = await page.screenshot({ fullPage: false });
  await page.evaluate(() => document.querySelector('.home-scroll').scrollTo(0, 10_000));
  await shot(page, 'home-indigo-ko-scrolled');
  await context.close();
}
{
  const { page, context } = await open({
    theme: 'light',
    lang: 'en',
    settings: { mode: 'window', background: { kind: 'gradient', value: 'sunset' }, padding: 8 },
  });
  await shot(page, 'home-light-en-window');
  await context.close();
}
{
  const { page, context } = await open({
    theme: 'ember',
    lang: 'ja',
    settings: { mode: 'region', region: { x: 0, y: 0, width: 14, height: 400 } },
  });
  await shot(page, 'home-ember-ja-region');
  await context.close();
}
{
  const { page, context } = await open({ theme: 'indigo', lang: 'en', settings: { countdown: 3 } });
  await page.click('.record-button');
  await page.waitForTimeout(1300);
  console.log('countdown shows', await page.textContent('.countdown-circle'));
  await shot(page, 'countdown');
  await context.close();
}
{
  const { page, context } = await open({ theme: 'indigo', lang: 'ko', settings: { countdown: 0 } });
  await page.click('.record-button');
  await page.setViewportSize({ width: 300, height: 60 });
  await page.waitForTimeout(2300);
  await shot(page, 'hud-recording');
  await page.click('.hud-icon-button');
  await page.waitForTimeout(300);
  await shot(page, 'hud-paused');
  await context.close();
}
{
  // A 1920 by 1080 monitor at a device pixel ratio of 1.5: the window is 1280 by 720 CSS pixels.
  const { page, context } = await open({
    theme: 'indigo',
    lang: 'en',
    width: 1280,
    height: 720,
    scale: 1.5,
    settings: { mode: 'region', countdown: 3 },
  });
  await page.click('.record-button');
  await page.waitForTimeout(300);
  await page.mouse.move(640, 360);
  await shot(page, 'region-overlay-empty');
  await page.mouse.move(100, 100);
  await page.mouse.down();
  await page.mouse.move(250, 200, { steps: 4 });
  await page.mouse.move(400, 300, { steps: 4 });
  await page.mouse.up();
  await page.waitForTimeout(100);
  await shot(page, 'region-overlay-confirm');
  await page.click('.region-tool.btn-rec');
  await page.waitForTimeout(250);
  await shot(page, 'region-overlay-countdown');
  await context.close();
}
{
  const { page, context } = await open({ label: 'regionframe', width: 960, height: 540, scale: 2 });
  await page.evaluate(() =>
    window.vimlo.__emit('regionframe://show', { h: 600, monX: 1920, monY: 0, w: 800, x: 2100, y: 100 }),
  );
  await page.waitForTimeout(100);
  await shot(page, 'region-frame');
  await context.close();
}

await browser.close();
server.close();
