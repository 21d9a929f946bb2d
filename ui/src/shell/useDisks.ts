import { useCallback, useEffect, useEffectEvent, useRef, useState } from "react";
import { ejectDisk, getDisks, getLaunchDir, setupContextMenu, type DiskInfo } from "../ipc";

export interface DiskState {
  disks: DiskInfo[];
  selectedDiskId: string;
  loading: boolean;
  selectDisk: (diskId: string) => void;
  eject: (diskId: string) => Promise<void>;
}

/**
 * The disk list, the selection and the start-up sequence: register the folder
 * menu entry in the background, ask for the launch folder, then list the disks.
 * `onLaunchDir` runs when the program was started on a folder.
 */
export function useDisks(onLaunchDir: (folder: string) => void): DiskState {
  const [disks, setDisks] = useState<DiskInfo[]>([]);
  const [selectedDiskId, setSelectedDiskId] = useState("");
  const [loading, setLoading] = useState(true);
  const started = useRef(false);
  const selected = useRef("");
  const launched = useEffectEvent(onLaunchDir);

  const select = useCallback((diskId: string) => {
    selected.current = diskId;
    setSelectedDiskId(diskId);
  }, []);

  useEffect(() => {
    // Strict mode runs effects twice in development; the sequence runs once for the page's life.
    if (started.current) return;
    started.current = true;

    setupContextMenu().catch((error: unknown) => console.info("Context menu setup skipped/failed:", error));
    (async () => {
      try {
        const folder = await getLaunchDir();
        if (typeof folder === "string" && folder !== "") launched(folder);
        const list = await getDisks();
        setDisks(list);
        if (list.length > 0) select(list[0].id);
      } catch (error) {
        console.error("Failed to load disks:", error);
      } finally {
        setLoading(false);
      }
    })();
  }, [select]);

  const eject = useCallback(
    async (diskId: string) => {
      try {
        await ejectDisk(diskId);
        const list = await getDisks();
        setDisks(list);
        if (list.length === 0) select("");
        else if (selected.current === diskId) select(list[0].id);
      } catch (error) {
        console.error("Failed to eject disk:", error);
        window.alert(`Failed to eject disk: ${String(error)}`);
      }
    },
    [select],
  );

  return { disks, selectedDiskId, loading, selectDisk: select, eject };
}
