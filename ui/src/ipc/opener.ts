import { invoke } from "./channel";

/** Shows the item selected in the system's file manager. */
export function revealItemInDir(path: string): Promise<void> {
  return invoke<void>("opener.revealItemInDir", { path });
}

/** Opens a web or mail address with the system's default handler. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>("opener.openUrl", { url });
}
