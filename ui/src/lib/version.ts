// The program's version comes from the back end's build (CMakeLists.txt's project version);
// vite.config.ts reads it there and puts it in place of this name.
declare const __VIMLO_VERSION__: string;

export const appVersion: string = __VIMLO_VERSION__;

// "v0.3.0" in the settings, "v0.3" in the title bar's chip.
export const versionText = `v${appVersion}`;
export const shortVersionText = `v${appVersion.split('.').slice(0, 2).join('.')}`;
