// Opens the built page (dist/) in headless Chromium with a stand-in for the shell's bridge and
// checks what only a real layout shows, from computed styles and measured boxes: labels that
// must stay on one line, sizes the stylesheet gives, contrast and colours, in every language and
// theme where they differ.
//   node scripts/layout-test.mjs   (after `npm run build`)
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ui = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(ui, 'dist');
const themes = ['indigo', 'night', 'slate', 'ocean', 'ember', 'plum', 'light'];
const langs = ['ko', 'en', 'ja'];
const texts = {
  library: { ko: '라이브러리', en: 'Library', ja: 'ライブラリ' },
  settings: { ko: '설정', en: 'Settings', ja: '設定' },
  cancel: { ko: '취소', en: 'Cancel', ja: 'キャンセル' },
  reset: { ko: '초기화', en: 'Reset', ja: 'リセット' },
};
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

// Runs in the page before its scripts: answers like a back end with five recordings, one
// monitor and no windows; `settings` is what load_settings answers.
function standIn(settings) {
  const listeners = new Map();
  let next = 1;
  const recordings = [1, 2, 3, 4, 5].map((n) => ({
    path: `/home/me/Videos/Vimlo/vimlo-2026-12-1${n}_10-0${n}-00.mp4`,
    name: `vimlo-2026-12-1${n}_10-0${n}-00.mp4`,
    sizeBytes: n * 3_400_000,
    modifiedMs: Date.UTC(2026, 11, 10 + n, 10, n),
  }));
  const answers = {
    load_settings: settings,
    list_recordings: recordings,
    list_monitors: [{ id: '0', name: 'DP-1', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true }],
    begin_region_select: { img: '/tmp/vimlo-region.png', ox: 0, oy: 0, width: 1920, height: 1080 },
    output_directory: '/home/me/Videos/Vimlo',
    get_hotkeys: { 'toggle-record': 'Ctrl+Alt+R', 'toggle-pause': 'Ctrl+Alt+P', screenshot: 'Ctrl+Alt+S', region: 'Ctrl+Alt+A' },
    set_hotkeys: (args) => args.map,
  };
  window.vimlo = {
    label: 'main',
    invoke: async (cmd, args) => {
      const answer = answers[cmd];
      return typeof answer === 'function' ? answer(args) : (answer ?? (cmd.startsWith('list_') ? [] : null));
    },
    listen: (event, handler) => (listeners.set(next, { event, handler }), next++),
    unlisten: (id) => listeners.delete(id),
    window: {
      isMaximized: async () => false,
      toggleMaximize: async () => {},
      minimize: async () => {},
      close: async () => {},
      startDragging: async () => {},
      onResized: () => 0,
    },
    assetUrl: (path) => `/asset${path}`,
    pickFolder: async () => null,
  };
}

// Helpers the checks evaluate inside the page.
function pageHelpers() {
  /** The number of line boxes the text of `element` is laid out in. */
  window.lineCount = (element) => {
    const tops = new Set();
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const rect of range.getClientRects()) if (rect.width > 0) tops.add(Math.round(rect.top / 3));
    }
    return tops.size;
  };
  /** True when every text of `element` lies inside the element's padding box. */
  window.textInside = (element) => {
    const box = element.getBoundingClientRect();
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      const rect = range.getBoundingClientRect();
      if (rect.width > 0 && (rect.left < box.left - 0.5 || rect.right > box.right + 0.5)) return false;
    }
    return true;
  };
  const rgba = (text) => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
    return { r, g, b, a };
  };
  const over = (top, bottom) => ({
    r: top.r * top.a + bottom.r * (1 - top.a),
    g: top.g * top.a + bottom.g * (1 - top.a),
    b: top.b * top.a + bottom.b * (1 - top.a),
    a: 1,
  });
  const luminance = ({ r, g, b }) => {
    const linear = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  /**
   * The lowest contrast ratio of the element's text against its background and every
   * translucent background above `stop`, laid over black and over white (what lies beneath,
   * a thumbnail for example, may be either).
   */
  window.worstContrast = (element, stop) => {
    const layers = [];
    for (let node = element; node && node !== stop.parentElement; node = node.parentElement) {
      layers.push(rgba(getComputedStyle(node).backgroundColor));
    }
    const ink = rgba(getComputedStyle(element).color);
    return Math.min(
      ...[{ r: 0, g: 0, b: 0, a: 1 }, { r: 255, g: 255, b: 255, a: 1 }].map((beneath) => {
        const background = layers.reverse().reduce((under, layer) => over(layer, under), beneath);
        layers.reverse();
        const [light, dark] = [luminance(over(ink, background)), luminance(background)].sort((a, b) => b - a);
        return (light + 0.05) / (dark + 0.05);
      }),
    );
  };
  window.rgb = (text) => rgba(text);
}

const profile = mkdtempSync(join(tmpdir(), 'vimlo-layout-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const errors = [];

async function open({ theme = 'indigo', lang = 'ko', width = 880, height = 600, settings = null }) {
  const page = await browser.newPage();
  await page.setViewportSize({ width, height });
  page.on('pageerror', (error) => errors.push(`${theme}/${lang}: ${error}`));
  await page.addInitScript(
    ([t, l]) => {
      localStorage.setItem('vimlo.theme', t);
      localStorage.setItem('vimlo.lang', l);
    },
    [theme, lang],
  );
  await page.addInitScript(standIn, settings);
  await page.addInitScript(pageHelpers);
  await page.goto(`${origin}/`);
  await page.waitForSelector('.titlebar');
  return page;
}

try {
  // At the window's minimum width every label of the capture-mode selector and of the record
  // button stays on one line inside its box, whatever the mode and the language.
  for (const lang of langs) {
    const page = await open({ lang, width: 720, height: 520, settings: { mode: 'fullscreen', region: null, windowId: null } });
    for (const mode of [0, 1, 2]) {
      // Fullscreen, then region and window with nothing chosen: the record button's longest labels.
      await page.locator('.home-card .seg-item').nth(mode).click();
      const seen = await page.evaluate(() => {
        const segments = [...document.querySelectorAll('.home-card .seg-item')];
        const button = document.querySelector('.record-button');
        const bar = document.querySelector('.record-bar');
        return {
          segments: segments.map((e) => [e.textContent, lineCount(e), textInside(e)]),
          button: [button.textContent, lineCount(button), textInside(button)],
          barFits: bar.scrollWidth <= bar.clientWidth,
        };
      });
      const where = `720 px, ${lang}, mode ${mode}`;
      for (const [text, lines, inside] of seen.segments) {
        check(lines === 1, `${where}: capture mode "${text}" takes ${lines} lines`);
        check(inside, `${where}: capture mode "${text}" runs out of its segment`);
      }
      check(seen.button[1] === 1, `${where}: record button "${seen.button[0]}" takes ${seen.button[1]} lines`);
      check(seen.button[2], `${where}: record button "${seen.button[0]}" runs out of the button`);
      check(seen.barFits, `${where}: the record bar overflows`);
    }
    await page.close();
  }

  // The region toolbar of a selection at the right edge stays inside the window, on one line.
  for (const lang of langs) {
    const page = await open({ lang, width: 1280, height: 720, settings: { mode: 'region', region: null, countdown: 0 } });
    await page.click('.record-button');
    await page.waitForSelector('.region-overlay');
    await page.mouse.move(1150, 300);
    await page.mouse.down();
    await page.mouse.move(1275, 500, { steps: 4 });
    await page.mouse.up();
    await page.waitForSelector('.region-toolbar');
    const seen = await page.evaluate(() => {
      const toolbar = document.querySelector('.region-toolbar');
      const box = toolbar.getBoundingClientRect();
      return {
        left: box.left,
        right: box.right,
        width: innerWidth,
        buttons: [...toolbar.querySelectorAll('button')].map((b) => [b.textContent, lineCount(b)]),
      };
    });
    check(seen.left >= 8 && seen.right <= seen.width - 8, `region toolbar (${lang}) spans ${seen.left}–${seen.right} of ${seen.width}`);
    for (const [text, lines] of seen.buttons) check(lines === 1, `region toolbar (${lang}): "${text}" takes ${lines} lines`);
    await page.close();
  }

  // The library and the settings in English; colours are measured in every theme by switching
  // the document's theme attribute, as the theme buttons do.
  {
    const lang = 'en';
    const page = await open({ lang, width: 1120, height: 760 });
    await page.getByRole('button', { name: texts.library[lang], exact: true }).click();
    await page.waitForSelector('.grid-card');

    // A card's delete confirmation is drawn on a fixed dark layer: its texts must read on it
    // (the red of the delete button is each theme's record red, hence the lower bar for it).
    await page.locator('.grid-card').first().hover();
    await page.locator('.grid-card .icon-button').first().click();
    const contrast = await page.evaluate((themes) => {
      const layer = document.querySelector('.delete-confirm');
      return themes.flatMap((theme) => {
        document.documentElement.setAttribute('data-theme', theme);
        return [...layer.querySelectorAll('button')].map((b) => [theme, b.textContent, worstContrast(b, layer)]);
      });
    }, themes);
    for (const [theme, text, ratio] of contrast) {
      const least = text === texts.cancel[lang] ? 4.5 : 3;
      check(ratio >= least, `${theme}: "${text}" of the delete confirmation has a contrast of ${ratio.toFixed(2)}`);
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'indigo'));
    await page.mouse.move(5, 400);

    // The small buttons are small: the bulk bar's buttons are as tall as its Delete button.
    await page.locator('.library-actions button', { hasText: 'Select' }).click();
    await page.locator('.grid-card').nth(1).click();
    const bulk = await page.evaluate(() =>
      [...document.querySelectorAll('.library-actions button')].map((b) => [
        b.textContent,
        b.getBoundingClientRect().height,
        getComputedStyle(b).fontSize,
      ]),
    );
    const [, deleteHeight] = bulk.find(([text]) => text.startsWith('Delete'));
    for (const [text, height, size] of bulk) {
      check(Math.abs(height - deleteHeight) <= 1, `bulk bar "${text}" is ${height} px tall beside Delete's ${deleteHeight}`);
      check(size === '12px', `bulk bar "${text}" has ${size} text`);
    }

    // The settings' small buttons and small segmented controls, and the reset's check mark in green.
    await page.getByRole('button', { name: texts.settings[lang], exact: true }).click();
    await page.waitForSelector('.hotkey-row');
    const small = await page.evaluate(() => [
      ...[...document.querySelectorAll('.settings .btn-small')].map((b) => [b.textContent, getComputedStyle(b).fontSize, b.getBoundingClientRect().height]),
      ...[...document.querySelectorAll('.settings .seg-small .seg-item')].map((b) => [b.textContent, getComputedStyle(b).fontSize, b.getBoundingClientRect().height]),
    ]);
    for (const [text, size, height] of small) {
      check(size === '12px' && height <= 30, `settings button "${text}" is ${height} px with ${size} text`);
    }
    // The current theme's check mark reads on its swatch, the light one included.
    for (const swatch of await page.locator('.theme-swatch').all()) {
      await swatch.click();
      const [name, ratio] = await page.evaluate(() => {
        const active = document.querySelector('.theme-choice[data-active="true"] .theme-swatch');
        return [active.title, worstContrast(active, active)];
      });
      check(ratio >= 3, `the check on the ${name} swatch has a contrast of ${ratio.toFixed(2)}`);
    }
    await page.locator('.theme-swatch').first().click();
    await page.getByRole('button', { name: texts.reset[lang], exact: true }).click();
    await page.locator('.settings-reset button', { hasText: texts.reset[lang] }).first().click();
    const done = await page.evaluate((themes) => {
      const mark = document.querySelector('.settings-done');
      return (
        mark &&
        themes.map((theme) => {
          document.documentElement.setAttribute('data-theme', theme);
          return [theme, rgb(getComputedStyle(mark).color), worstContrast(mark, mark.closest('.app-shell'))];
        })
      );
    }, themes);
    check(done !== null, 'no check after the reset');
    for (const [theme, { r, g, b }, ratio] of done ?? []) {
      check(g > r + 40 && g > b + 20, `${theme}: the reset's check is rgb(${r}, ${g}, ${b}), not green`);
      check(ratio >= 3, `${theme}: the reset's check has a contrast of ${ratio.toFixed(2)}`);
    }
    await page.close();
  }
  // The region outline's window: where nothing composites, every pixel of its ring is opaque
  // (a translucent one is laid over black there); where something does, the ring stays light.
  for (const composited of ['false', 'true']) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => errors.push(`regionframe: ${error}`));
    await page.addInitScript(standIn, null);
    await page.addInitScript(() => {
      const handlers = (window.__handlers = new Map());
      window.vimlo.label = 'regionframe';
      window.vimlo.listen = (event, handler) => (handlers.set(event, handler), handlers.size);
    });
    await page.goto(`${origin}/`);
    await page.waitForSelector('[data-screen="RegionFrameView"]', { state: 'attached' });
    await page.evaluate((flag) => document.documentElement.setAttribute('data-composited', flag), composited);
    await page.evaluate(() => window.__handlers.get('regionframe://show')({ x: 100, y: 100, w: 400, h: 300, monX: 0, monY: 0 }));
    await page.waitForSelector('.region-frame-box');
    const shadow = await page.evaluate(() => getComputedStyle(document.querySelector('.region-frame-box')).boxShadow);
    const alphas = [...shadow.matchAll(/rgba?\(([^)]*)\)/g)].map((match) => Number(match[1].split(',')[3] ?? 1));
    check(alphas.length > 0, `composited ${composited}: the outline has no ring (${shadow})`);
    if (composited === 'false') check(alphas.every((a) => a === 1), `nothing composites, yet the outline's ring is ${shadow}`);
    else check(alphas.some((a) => a < 1), `composited, the outline's ring is ${shadow}`);
    await page.close();
  }
  check(errors.length === 0, `page errors: ${errors.join('; ')}`);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}

if (failures.length) {
  console.error(`layout test failed:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log('layout test passed');
