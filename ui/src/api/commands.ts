// Every command the back end offers, by its wire name. The back end keeps the same list in
// its dispatcher's table; a test holds the two together.
export const commandNames = [
  'list_monitors',
  'list_windows',
  'list_audio_devices',
  'start_recording',
  'pause_recording',
  'resume_recording',
  'stop_recording',
  'cancel_recording',
  'export_recording',
  'select_region',
  'begin_region_select',
  'finish_region_select',
  'show_region_frame',
  'hide_region_frame',
  'enter_recording_mode',
  'exit_recording_mode',
  'resize_main',
  'take_screenshot',
  'reveal_in_folder',
  'open_url',
  'output_directory',
  'list_recordings',
  'recording_thumb',
  'delete_recording',
  'cursor_data',
  'set_output_dir',
  'save_settings',
  'load_settings',
  'get_hotkeys',
  'set_hotkeys',
  'win_minimize',
  'win_close',
] as const;

export type CommandName = (typeof commandNames)[number];

// The events the back end pushes to every page.
export const events = {
  exportProgress: 'export://progress',
  hotkey: 'vimlo://hotkey',
  // The path of a recording that the start's recovery has just placed in the output folder.
  recovered: 'vimlo://recovered',
  regionFrameShow: 'regionframe://show',
  regionFrameHide: 'regionframe://hide',
} as const;
