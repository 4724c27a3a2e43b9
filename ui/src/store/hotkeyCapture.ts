// Set by the settings screen while it waits for a new key combination; global hotkeys are
// ignored meanwhile so the combination being typed does not also fire its old action.
export const hotkeyCapture = { active: false };
