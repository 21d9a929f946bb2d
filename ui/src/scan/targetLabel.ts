import type { DiskInfo } from "../ipc";

/** The text of the target button: a disk's name, or the last piece of the path. */
export function targetLabel(targetPath: string, disks: readonly Pick<DiskInfo, "id" | "name">[]): string {
  if (targetPath === "") return "Select a target...";
  const disk = disks.find((entry) => entry.id === targetPath);
  if (disk && disk.name !== "") return disk.name;
  const pieces = targetPath.split(/[/\\]/).filter((piece) => piece !== "");
  return pieces.at(-1) ?? targetPath;
}
