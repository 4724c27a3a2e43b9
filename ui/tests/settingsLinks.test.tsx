import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SettingsScreen } from '../src/screens/SettingsScreen';
import { appStore } from '../src/store/appStore';
import { installFakeBridge } from './fakeBridge';

// The settings screen once the program and its maker have pages of their own.
vi.mock('../src/screens/settings/links', () => ({
  webAddresses: { productPage: 'https://vimlo.example/app', makerSite: 'https://dorrin.example/' },
  versionText: 'v0.3.0',
}));

const initialState = appStore.getState();

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
});

describe('web addresses', () => {
  it.each([
    ['the visit button opens the maker site', '블로그 방문', 'https://dorrin.example/'],
    ['the update button opens the product page', '업데이트 확인', 'https://vimlo.example/app'],
    ['the share button without a clipboard opens the product page', '추천하기', 'https://vimlo.example/app'],
  ])('%s', async (_name, label, address) => {
    const fake = installFakeBridge({ get_hotkeys: null, output_directory: '/root/Videos/Vimlo' });
    render(<SettingsScreen />);
    await act(async () => undefined);
    expect(screen.getByText('https://dorrin.example/')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: label })));
    expect(fake.calls('open_url')).toEqual([{ url: address }]);
  });
});
