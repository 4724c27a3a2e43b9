// Opens the built page in headless Chromium with a stand-in for the shell's bridge and saves
// pictures of the library, the editor (with an export running) and the settings screen in two
// themes and the three languages under test-artifacts/screens/, to be looked at by a person.
//   node scripts/screen-screenshots.mjs   (after `npm run build`; needs ffmpeg for the clip)
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ui = fileURLToPath(new URL('..', import.meta.url));
const dist = join(ui, 'dist');
const out = join(ui, '..', 'test-artifacts', 'screens');
mkdirSync(out, { recursive: true });
const clip = join(out, 'clip.webm');
const thumb = join(out, 'thumb.png');
const lavfi = (args) => execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', ...args]);
lavfi(['-i', 'testsrc2=size=1280x720:rate=30', '-t', '6', '-c:v', 'libvpx-vp9', '-b:v', '1M', '-deadline', 'realtime', clip]);
lavfi(['-i', 'testsrc2=size=320x180', '-frames:v', '1', thumb]);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  if (path.startsWith('/asset/')) {
    const picture = path.endsWith('.png');
    response.writeHead(200, { 'content-type': picture ? 'image/png' : 'video/webm' });
    response.end(readFileSync(picture ? thumb : clip));
    return;
  }
  const file = normalize(join(dist, path === '/' ? 'index.html' : path));
  if (!file.startsWith(dist)) return response.writeHead(403).end();
  try {
    const body = readFileSync(file);
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const errors = [];

// The stand-in answers like a back end with five recordings; the export answers only when
// the script says so, so the running bar can be pictured.
function standIn() {
  const listeners = new Map();
  let next = 1;
  let finishExport = null;
  const recordings = [1, 2, 3, 4, 5].map((n) => ({
    path: `/home/me/Videos/Vimlo/vimlo-2026-12-1${n}_10-0${n}-00.mp4`,
    name: `vimlo-2026-12-1${n}_10-0${n}-00.mp4`,
    sizeBytes: n * 3_400_000,
    modifiedMs: Date.UTC(2026, 11, 10 + n, 10, n),
  }));
  const answers = {
    list_recordings: recordings,
    list_monitors: [{ id: '0', name: 'Screen 0', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true }],
    recording_thumb: (args) => (args.path.includes('12-12') ? null : '/tmp/thumb.png'),
    output_directory: '/home/me/Videos/Vimlo',
    get_hotkeys: { 'toggle-record': 'Ctrl+Alt+R', 'toggle-pause': 'Ctrl+Alt+P', screenshot: 'Ctrl+Shift+5', region: 'Alt+PgDn' },
    cursor_data: {
      w: 1280,
      h: 720,
      points: [],
      clicks: [0.5, 1.6, 2.1, 3.5].map((t, i) => ({ t, x: 300 + i * 200, y: 200 + i * 90 })),
      keys: [1.4, 1.5, 1.6, 1.7, 1.8].map((t, i) => ({ t, label: ['Ctrl+C', 'Ctrl+V', 'Enter', 'Tab', 'Ctrl+S'][i] })),
    },
    export_recording: () => new Promise((resolve) => (finishExport = resolve)),
  };
  window.vimlo = {
    label: 'main',
    invoke: async (cmd, args) => {
      const answer = answers[cmd];
      return typeof answer === 'function' ? answer(args) : (answer ?? (cmd.startsWith('list_') ? [] : null));
    },
    listen: (event, handler) => (listeners.set(next, { event, handler }), next++),
    unlisten: (id) => listeners.delete(id),
    window: { isMaximized: async () => false, toggleMaximize: async () => {}, minimize: async () => {}, close: async () => {}, startDragging: async () => {}, onResized: () => 0 },
    assetUrl: (path) => `/asset${path}`,
    pickFolder: async () => null,
    __emit: (event, payload) => listeners.forEach((l) => l.event === event && l.handler(payload)),
    __finishExport: (info) => finishExport?.(info),
  };
}

const navLabel = { library: { ko: '라이브러리', en: 'Library', ja: 'ライブラリ' }, settings: { ko: '설정', en: 'Settings', ja: '設定' } };

for (const theme of ['indigo', 'light']) {
  for (const lang of ['ko', 'en', 'ja']) {
    const page = await browser.newPage({ viewport: { width: 1120, height: 760 } });
    page.on('pageerror', (error) => errors.push(`${theme}/${lang}: ${error}`));
    await page.addInitScript(([t, l]) => {
      localStorage.setItem('vimlo.theme', t);
      localStorage.setItem('vimlo.lang', l);
    }, [theme, lang]);
    await page.addInitScript(standIn);
    await page.goto(`${origin}/`);
    await page.waitForSelector('.titlebar');
    const name = (what) => join(out, `${what}-${theme}-${lang}.png`);

    await page.getByRole('button', { name: navLabel.library[lang], exact: true }).click();
    await page.waitForSelector('.grid-card img');
    await page.waitForTimeout(600);
    await page.screenshot({ path: name('library-grid') });
    await page.locator('.grid-card').first().hover();
    await page.locator('.grid-card .icon-button').first().click();
    await page.screenshot({ path: name('library-confirm') });
    await page.getByTitle('list', { exact: true }).click();
    await page.locator('.library-header button').first().click();
    await page.locator('.list-row').nth(1).click();
    await page.locator('.list-row').nth(3).click();
    await page.screenshot({ path: name('library-select') });
    await page.locator('.library-header button').last().click();
    await page.getByTitle('grid', { exact: true }).click();

    await page.locator('.grid-card').first().click();
    await page.waitForSelector('.editor-video');
    await page.waitForFunction(() => document.querySelector('video')?.readyState >= 1);
    await page.evaluate(() => (document.querySelector('video').currentTime = 1.62));
    await page.waitForTimeout(400);
    await page.screenshot({ path: name('editor') });
    await page.locator('.export-button').nth(1).click();
    await page.evaluate(() => window.vimlo.__emit('export://progress', 18));
    await page.waitForTimeout(300);
    await page.screenshot({ path: name('editor-export-18') });
    await page.evaluate(() => window.vimlo.__emit('export://progress', 64));
    await page.waitForTimeout(300);
    await page.screenshot({ path: name('editor-export-64') });
    await page.evaluate(() => window.vimlo.__finishExport({ path: '/home/me/Videos/Vimlo/out-export.gif', durationMs: 6000, width: 1280, height: 720, sizeBytes: 5_600_000 }));
    await page.waitForSelector('.editor-result');
    await page.screenshot({ path: name('editor-result') });

    await page.getByRole('button', { name: navLabel.settings[lang], exact: true }).click();
    await page.waitForSelector('.hotkey-row');
    await page.waitForTimeout(300);
    await page.screenshot({ path: name('settings'), fullPage: false });
    await page.locator('.settings-scroll').evaluate((el) => el.scrollTo(0, 520));
    await page.locator('.hotkey-button').nth(2).click();
    await page.screenshot({ path: name('settings-hotkeys') });
    await page.keyboard.press('Escape');
    await page.locator('.settings-scroll').evaluate((el) => el.scrollTo(0, 10_000));
    await page.screenshot({ path: name('settings-bottom') });
    await page.close();
  }
}
await browser.close();
server.close();
if (errors.length) {
  console.error(errors.join('\n'));
  process.exit(1);
}
console.log(`screenshots in ${out}`);
