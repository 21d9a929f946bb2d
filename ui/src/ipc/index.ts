export { invoke, listen } from "./channel";
export type { CommandArgs, EventHandler, HostChannel, IpcEvent, UnlistenFn } from "./channel";
export {
  DRAG_REGION_ATTRIBUTE,
  closeWindow,
  installDragRegions,
  internalToggleMaximize,
  minimizeWindow,
  startDragging,
  toggleMaximizeWindow,
} from "./window";
export { pickFolder } from "./dialog";
export { onActionProgress, onScanProgress } from "./events";
export { openUrl, revealItemInDir } from "./opener";
export * from "./commands";
export type * from "./types";
