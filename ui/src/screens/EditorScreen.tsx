import { ScreenPlaceholder } from './ScreenPlaceholder';

export function EditorScreen() {
  return <ScreenPlaceholder name="EditorScreen" title="editor.export" />;
}
