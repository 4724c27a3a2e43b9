// The recording flows and the shutter sound, as the rest of the page calls them. The flows
// themselves (countdown, start, stop, region pick) live beside this module; until they are
// written these entries do nothing.

// Starts a recording from the current settings (countdown first).
export async function startFlow(): Promise<void> {}

// Stops the running recording and opens the editor on it.
export async function stopFlow(): Promise<void> {}

// The camera-shutter sound of a screenshot; silent when "vimlo.sound" is "off".
export function playShutter(): void {}
