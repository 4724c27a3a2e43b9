// The recording flows and the shutter sound, as the rest of the page calls them.
export {
  beginRecording,
  cancelFlow,
  startAfterRegion,
  startFlow,
  startRunning,
  stopFlow,
  togglePause,
} from './recordingFlows';
export { regionValid } from './regionGeometry';
export { playShutter } from './shutter';
export { sleep } from './sleep';
