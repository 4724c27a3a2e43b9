// The page of the "regionframe" window: the outline of the region being recorded. It stands
// in until the outline is built and draws nothing, so the transparent window stays clear.
export function RegionFrameView() {
  return <div data-screen="RegionFrameView" />;
}
