import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SettingsScreen } from '../src/screens/SettingsScreen';
import { accelFromKeyEvent, defaultHotkeyMap, splitAccel } from '../src/screens/settings/accelerator';
import { appStore } from '../src/store/appStore';
import { hotkeyCapture } from '../src/store/hotkeyCapture';
import { installFakeBridge } from './fakeBridge';

const initialState = appStore.getState();
const none = { ctrlKey: false, altKey: false, shiftKey: false, metaKey: false };
const ctrl = { ...none, ctrlKey: true };

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
  localStorage.clear();
});

describe('accelFromKeyEvent', () => {
  it.each([
    ['Ctrl alone', 'Control', ctrl, null],
    ['Ctrl+Shift alone', 'Shift', { ...ctrl, shiftKey: true }, null],
    ['Ctrl+Shift+K', 'K', { ...ctrl, shiftKey: true }, 'Ctrl+Shift+K'],
    ['a letter in capitals', 'k', { ...none, altKey: true }, 'Alt+K'],
    ['K alone', 'k', none, null],
    ['F5 alone', 'F5', none, 'F5'],
    ['F24 alone', 'F24', none, 'F24'],
    ['F25 is no key', 'F25', ctrl, null],
    ['the Windows key with S', 's', { ...none, metaKey: true }, 'Super+S'],
    ['all four modifiers in order', 'x', { ctrlKey: true, altKey: true, shiftKey: true, metaKey: true }, 'Ctrl+Alt+Shift+Super+X'],
    ['a digit', '5', ctrl, 'Ctrl+5'],
    ['a shifted digit gives its character', '%', { ...ctrl, shiftKey: true }, null],
    ['page down by its name', 'PageDown', { ...none, altKey: true }, 'Alt+PgDn'],
    ['space by its name', ' ', ctrl, 'Ctrl+Space'],
    ['an arrow', 'ArrowLeft', ctrl, 'Ctrl+Left'],
    ['punctuation', ';', ctrl, null],
    ['Meta alone', 'Meta', { ...none, metaKey: true }, null],
  ])('%s', (_name, key, modifiers, expected) => {
    expect(accelFromKeyEvent({ key, ...modifiers })).toBe(expected);
  });

  it.each([
    ['Ctrl+Alt+R', ['Ctrl', 'Alt', 'R']],
    [' Ctrl + + F9 ', ['Ctrl', 'F9']],
  ])('splits %j into keycaps', (accel, parts) => expect(splitAccel(accel)).toEqual(parts));
});

async function renderSettings(answers: Record<string, unknown> = {}) {
  const fake = installFakeBridge({
    output_directory: '/root/Videos/Vimlo',
    get_hotkeys: { ...defaultHotkeyMap },
    set_hotkeys: (args: Record<string, unknown>) => args.map,
    ...answers,
  });
  render(<SettingsScreen />);
  await act(async () => undefined);
  return fake;
}

const screenshotRow = () => screen.getByText('스크린샷').parentElement!.querySelector('button')!;

describe('hotkey capture', () => {
  it('waits through modifiers, applies the combination and stops capturing', async () => {
    const fake = await renderSettings();
    fireEvent.click(screenshotRow());
    expect(hotkeyCapture.active).toBe(true);
    expect(screenshotRow().textContent).toBe('새 단축키를 누르세요…');
    fireEvent.keyDown(window, { key: 'Control', ctrlKey: true });
    fireEvent.keyDown(window, { key: 'Shift', ctrlKey: true, shiftKey: true });
    await act(async () => fireEvent.keyDown(window, { key: 'K', ctrlKey: true, shiftKey: true }));
    expect(fake.calls('set_hotkeys')).toEqual([{ map: { ...defaultHotkeyMap, screenshot: 'Ctrl+Shift+K' } }]);
    expect(hotkeyCapture.active).toBe(false);
    expect(screenshotRow().textContent).toBe('CtrlShiftK');
  });

  it('cancels on Escape without a change', async () => {
    const fake = await renderSettings();
    fireEvent.click(screenshotRow());
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(hotkeyCapture.active).toBe(false);
    expect(screenshotRow().textContent).toBe('CtrlAltS');
    expect(fake.calls('set_hotkeys')).toEqual([]);
  });

  it('shows a refusal and the map read back afterwards', async () => {
    const registered = { ...defaultHotkeyMap, screenshot: 'Ctrl+Alt+Q' };
    let reads = 0;
    await renderSettings({
      get_hotkeys: () => (reads++ === 0 ? { ...defaultHotkeyMap } : registered),
      set_hotkeys: () => {
        throw '사용할 수 없는 단축키입니다: Ctrl+Tab';
      },
    });
    fireEvent.click(screenshotRow());
    await act(async () => fireEvent.keyDown(window, { key: 'Tab', ctrlKey: true }));
    await act(async () => undefined);
    expect(screen.getByText('사용할 수 없는 단축키입니다: Ctrl+Tab')).toBeTruthy();
    expect(screenshotRow().textContent).toBe('CtrlAltQ');
  });
});

describe('reset', () => {
  it('returns the page to Korean and indigo and the hotkeys to their defaults', async () => {
    appStore.getState().setLang('en');
    appStore.getState().setTheme('ember');
    appStore.getState().patch({ fps: 120 });
    let registered = { ...defaultHotkeyMap, region: 'F9' };
    const fake = await renderSettings({
      get_hotkeys: () => registered,
      set_hotkeys: (args: Record<string, unknown>) => (registered = args.map as typeof registered),
    });
    expect(screen.getByText('F9')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    expect(screen.getByText('Reset everything?')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Reset' })[0]));
    await act(async () => undefined);
    expect(appStore.getState()).toMatchObject({ lang: 'ko', theme: 'indigo', settings: { fps: 30 } });
    expect(fake.calls('set_hotkeys')).toEqual([{ map: defaultHotkeyMap }]);
    expect(screen.queryByText('F9')).toBeNull();
    expect(screen.getByText('기본값으로 초기화되었습니다')).toBeTruthy();
  });

  it('puts one row back with the section button', async () => {
    const fake = await renderSettings({ get_hotkeys: { ...defaultHotkeyMap, region: 'F9' } });
    await act(async () => fireEvent.click(screen.getByText('기본값')));
    expect(fake.calls('set_hotkeys')).toEqual([{ map: defaultHotkeyMap }]);
  });
});

describe('output folder', () => {
  it.each([
    ['a picked folder is set and shown', '/mnt/clips', true, '/mnt/clips'],
    ['a cancelled picker changes nothing', null, true, '/root/Videos/Vimlo'],
    ['a refused folder is not shown', '/proc/x', false, '/root/Videos/Vimlo'],
  ])('%s', async (_name, picked, accepted, shown) => {
    const fake = await renderSettings({
      set_output_dir: () => {
        if (!accepted) throw '폴더를 만들 수 없습니다';
        return null;
      },
    });
    vi.mocked(fake.bridge.pickFolder).mockResolvedValue(picked);
    await act(async () => fireEvent.click(screen.getByText('변경', { selector: 'button' })));
    expect(fake.bridge.pickFolder).toHaveBeenCalledWith({ defaultPath: '/root/Videos/Vimlo' });
    expect(fake.calls('set_output_dir')).toEqual(picked ? [{ path: picked }] : []);
    expect(screen.getByTitle(shown)).toBeTruthy();
  });
});

describe('web addresses', () => {
  it('shows no address and no button leading to a page that does not exist', async () => {
    const fake = await renderSettings({});
    const page = document.body.textContent ?? '';
    expect(page).not.toMatch(/https?:|example\.com|www\./);
    for (const label of ['추천하기', '업데이트 확인', '블로그 방문']) {
      expect(screen.queryByRole('button', { name: label })).toBeNull();
    }
    expect(screen.getByText('Dorrin')).toBeTruthy();
    expect(fake.calls('open_url')).toEqual([]);
  });
});
