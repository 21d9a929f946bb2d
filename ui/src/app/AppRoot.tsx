/** The page's root: the white rounded card that fills the frameless window. */
export function AppRoot() {
  return (
    <div className="h-screen w-screen bg-transparent">
      <div className="flex h-full w-full flex-col overflow-hidden rounded-lg border border-black/10 bg-white" />
    </div>
  );
}
