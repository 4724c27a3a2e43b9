import { act } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { boot } from '../src/boot';
import { installFakeBridge } from './fakeBridge';

let unmount = () => {};
afterEach(() => {
  act(() => unmount());
  document.body.innerHTML = '';
});

function bootInto() {
  const container = document.body.appendChild(document.createElement('div'));
  act(() => {
    const root = boot(container);
    unmount = () => root.unmount();
  });
  return container;
}

describe('boot', () => {
  it.each([
    ['outside the host', () => {}, 'AppRoot'],
    ['in main', () => installFakeBridge({}, 'main'), 'AppRoot'],
    ['in regionframe', () => installFakeBridge({}, 'regionframe'), 'RegionFrameView'],
    [
      'when the label cannot be read',
      () => Object.defineProperty(installFakeBridge().bridge, 'label', { get: () => { throw new Error('gone'); } }),
      'AppRoot',
    ],
  ])('%s renders %s', (_name, setUp, root) => {
    setUp();
    const container = bootInto();
    const isFrame = container.querySelector('[data-screen="RegionFrameView"]') !== null;
    expect(isFrame ? 'RegionFrameView' : container.querySelector('.app-shell') && 'AppRoot').toBe(root);
  });

  it.each([
    ['plum', 'plum'],
    ['dark', 'indigo'],
  ])('applies the stored theme %s as %s before drawing', (stored, theme) => {
    localStorage.setItem('vimlo.theme', stored);
    bootInto();
    expect(document.documentElement.getAttribute('data-theme')).toBe(theme);
  });
});
