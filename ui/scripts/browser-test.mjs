// Opens the built page (dist/) in headless Chromium, outside the host, in every theme and
// language, checks the frame it draws and saves a screenshot of each under test-artifacts/.
// Then opens it once more with a stand-in for the shell's bridge to show the notice banner.
import { mkdtempSync, mkdirSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ui = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(ui, 'dist');
const artifacts = resolve(ui, '..', 'test-artifacts', 'page');
const themes = ['indigo', 'night', 'slate', 'ocean', 'ember', 'plum', 'light'];
const homeLabel = { ko: '홈', en: 'Home', ja: 'ホーム' };
const homeText = { ko: '캡처 모드', en: 'Capture mode', ja: 'キャプチャモード' };
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

const failures = [];
const check = (condition, message) => {
  if (!condition) failures.push(message);
};

const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname;
  const file = normalize(join(dist, path === '/' ? 'index.html' : path));
  if (!file.startsWith(dist) || !existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  response.end(readFileSync(file));
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), 'vimlo-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
  viewport: { width: 880, height: 600 },
});

try {
  mkdirSync(artifacts, { recursive: true });
  const page = context.pages()[0] ?? (await context.newPage());
  const foreign = [];
  const errors = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(origin)) foreign.push(request.url());
  });
  page.on('pageerror', (error) => errors.push(String(error)));

  await page.goto(`${origin}/`);
  const document = await page.evaluate(async () => {
    const html = await (await fetch('/index.html')).text();
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const scripts = [...doc.querySelectorAll('script')];
    const styles = [...doc.querySelectorAll('link[rel="stylesheet"]')];
    return {
      lang: doc.documentElement.lang,
      charset: doc.querySelector('meta[charset]')?.getAttribute('charset'),
      viewport: doc.querySelector('meta[name="viewport"]')?.getAttribute('content'),
      title: doc.title,
      scripts: scripts.map((e) => [e.type, e.crossOrigin, e.getAttribute('src')]),
      styles: styles.map((e) => [e.crossOrigin, e.getAttribute('href')]),
      body: doc.body.innerHTML.trim(),
    };
  });
  check(document.lang === 'ko' && document.title === 'Vimlo', `index.html is ${document.lang} "${document.title}"`);
  check(document.charset?.toUpperCase() === 'UTF-8', `index.html charset ${document.charset}`);
  check(/^width=device-width, initial-scale=1(\.0)?$/.test(document.viewport ?? ''), `viewport ${document.viewport}`);
  check(
    document.scripts.length === 1 && document.scripts[0][0] === 'module' && document.scripts[0][1] === 'anonymous' &&
      /^\/assets\/index-[\w-]+\.js$/.test(document.scripts[0][2]),
    `scripts ${JSON.stringify(document.scripts)}`,
  );
  check(
    document.styles.length === 1 && document.styles[0][0] === 'anonymous' && /^\/assets\/index-[\w-]+\.css$/.test(document.styles[0][1]),
    `stylesheets ${JSON.stringify(document.styles)}`,
  );
  check(document.body === '<div id="root"></div>', `body ${document.body}`);
  for (const lang of ['ko', 'en', 'ja']) {
    for (const theme of themes) {
      await page.evaluate(([t, l]) => {
        localStorage.setItem('vimlo.theme', t);
        localStorage.setItem('vimlo.lang', l);
      }, [theme, lang]);
      await page.reload();
      await page.waitForSelector('.titlebar');
      const seen = await page.evaluate(() => ({
        theme: document.documentElement.getAttribute('data-theme'),
        lang: document.documentElement.lang,
        title: document.title,
        home: document.querySelector('.app-shell [data-screen="HomeScreen"] .home-card-title')?.textContent,
        homeButton: document.querySelector('.titlebar-nav')?.getAttribute('aria-label'),
        base: getComputedStyle(document.documentElement).getPropertyValue('--bg-base').trim(),
      }));
      const where = `${theme}/${lang}`;
      check(seen.theme === theme, `${where}: document theme is ${seen.theme}`);
      check(seen.lang === 'ko' && seen.title === 'Vimlo', `${where}: document is ${seen.lang} "${seen.title}"`);
      check(seen.home === homeText[lang], `${where}: home screen inside the frame says ${seen.home}`);
      check(seen.homeButton === homeLabel[lang], `${where}: home button says ${seen.homeButton}`);
      check(/^\d+ \d+ \d+$/.test(seen.base), `${where}: --bg-base is "${seen.base}"`);
      await page.screenshot({ path: join(artifacts, `frame-${theme}-${lang}.png`) });
    }
  }

  for (const [button, screenName] of [['라이브러리', 'LibraryScreen'], ['설정', 'SettingsScreen']]) {
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.getByRole('button', { name: button }).click();
    check(await page.locator(`[data-screen="${screenName}"]`).count() === 1, `${button} does not show ${screenName}`);
    await page.screenshot({ path: join(artifacts, `view-${screenName}.png`) });
  }
  check(foreign.length === 0, `requests outside the page's origin: ${foreign.join(', ')}`);

  // In the host: the screenshot hotkey leaves a notice naming the file, with its folder button.
  const hostPage = await context.newPage();
  hostPage.on('pageerror', (error) => errors.push(String(error)));
  await hostPage.addInitScript(() => {
    const listeners = new Map();
    let next = 1;
    const ok = async () => undefined;
    window.vimlo = {
      label: 'main',
      invoke: async (cmd) =>
        cmd === 'take_screenshot'
          ? '/home/me/Pictures/Vimlo/vimlo-shot-20260101-120000.png'
          : cmd.startsWith('list_')
            ? []
            : null,
      listen: (event, handler) => (listeners.set(next, { event, handler }), next++),
      unlisten: (id) => listeners.delete(id),
      window: { isMaximized: async () => false, toggleMaximize: ok, minimize: ok, close: ok, startDragging: ok, onResized: () => 0 },
      assetUrl: (path) => path,
      pickFolder: async () => null,
      __dispatch: (event, payload) => listeners.forEach((l) => l.event === event && l.handler(payload)),
    };
  });
  await hostPage.goto(`${origin}/`);
  await hostPage.waitForSelector('.titlebar');
  await hostPage.evaluate(() => window.vimlo.__dispatch('vimlo://hotkey', 'screenshot'));
  await hostPage.waitForSelector('.banner-notice');
  check((await hostPage.textContent('.banner-notice')).includes('스크린샷이 저장되었습니다'), 'notice banner text');
  check(await hostPage.locator('.banner-notice').getByRole('button', { name: '폴더 열기', exact: true }).count() === 1, 'notice banner has no open-folder button');
  await hostPage.screenshot({ path: join(artifacts, 'host-notice.png') });
  check(errors.length === 0, `page errors: ${errors.join('; ')}`);
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}

if (failures.length) {
  console.error(`browser test failed:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log(`browser test passed; screenshots in ${artifacts}`);
