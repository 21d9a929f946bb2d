import { invoke } from "./channel";

/** Asks the user for one folder; resolves with its path, or null when cancelled. */
export function pickFolder(title?: string): Promise<string | null> {
  const args: Record<string, unknown> = { directory: true, multiple: false };
  if (title !== undefined) args.title = title;
  return invoke<string | null>("dialog.open", args);
}
