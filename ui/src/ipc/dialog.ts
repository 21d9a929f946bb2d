import { invoke } from "./channel";

/**
 * Asks the user for one folder, showing `startIn` first (the home folder without it);
 * resolves with its path, or null when cancelled.
 */
export function pickFolder(title?: string, startIn?: string): Promise<string | null> {
  const args: Record<string, unknown> = { directory: true, multiple: false };
  if (title !== undefined) args.title = title;
  if (startIn !== undefined && startIn !== "") args.defaultPath = startIn;
  return invoke<string | null>("dialog.open", args);
}
