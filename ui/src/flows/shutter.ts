// The click of a screenshot: two short band-passed bursts of white noise through Web Audio.

type AudioContextConstructor = new () => AudioContext;

/** One context for the life of the page; browsers limit how many may exist. */
let sharedContext: AudioContext | null = null;

function soundSwitchedOff(): boolean {
  try {
    return typeof localStorage !== 'undefined' && localStorage.getItem('vimlo.sound') === 'off';
  } catch {
    return false;
  }
}

function audioContext(): AudioContext | null {
  if (!sharedContext) {
    const scope = globalThis as unknown as {
      AudioContext?: AudioContextConstructor;
      webkitAudioContext?: AudioContextConstructor;
    };
    const Constructor = scope.AudioContext ?? scope.webkitAudioContext;
    if (!Constructor) return null;
    try {
      sharedContext = new Constructor();
    } catch {
      return null;
    }
  }
  if (sharedContext.state === 'suspended') {
    // A context made before any user gesture starts suspended; resuming may be refused, and the
    // click is then silent.
    sharedContext.resume().catch(() => undefined);
  }
  return sharedContext;
}

function burst(
  context: AudioContext,
  noise: AudioBuffer,
  startS: number,
  frequencyHz: number,
  peakGain: number,
  lengthS: number,
): void {
  const source = context.createBufferSource();
  source.buffer = noise;
  const filter = context.createBiquadFilter();
  filter.type = 'bandpass';
  filter.frequency.value = frequencyHz;
  filter.Q.value = 0.9;
  const gain = context.createGain();
  // Exponential ramps cannot start or end at 0, hence the tiny floor.
  gain.gain.setValueAtTime(0.0001, startS);
  gain.gain.exponentialRampToValueAtTime(peakGain, startS + 0.002);
  gain.gain.exponentialRampToValueAtTime(0.0001, startS + lengthS);
  source.connect(filter);
  filter.connect(gain);
  gain.connect(context.destination);
  source.start(startS);
  source.stop(startS + lengthS + 0.02);
}

/** Plays the shutter click unless "vimlo.sound" is "off"; never fails. */
export function playShutter(): void {
  if (soundSwitchedOff()) return;
  try {
    const context = audioContext();
    if (!context) return;
    const noise = context.createBuffer(1, Math.floor(context.sampleRate * 0.12), context.sampleRate);
    const samples = noise.getChannelData(0);
    for (let i = 0; i < samples.length; i++) samples[i] = Math.random() * 2 - 1;
    const now = context.currentTime;
    burst(context, noise, now, 2400, 0.5, 0.05);
    burst(context, noise, now + 0.07, 1500, 0.35, 0.07);
  } catch {
    // A web view without working audio simply stays silent.
  }
}
