import { useState } from "react";
import { AboutDialog } from "../info/AboutDialog";
import { HelpDialog } from "../info/HelpDialog";
import { DiskAnalysisPanel } from "../disks/DiskAnalysisPanel";
import { JunkCleanerDialog } from "../junk/JunkCleanerDialog";
import { PreferencesDialog } from "../preferences/PreferencesDialog";
import { DuplicateScanView } from "../scan/DuplicateScanView";
import { DeviceList } from "./DeviceList";
import { TitleBar } from "./TitleBar";
import { Toolbar } from "./Toolbar";
import { useDisks } from "./useDisks";

type DialogName = "preferences" | "junk" | "help" | "about";

/** The page: a white rounded card with the bars, the device column and the disk panel. */
export function AppRoot() {
  const [launchFolder, setLaunchFolder] = useState<string | null>(null);
  const [scanTarget, setScanTarget] = useState<string | null>(null);
  const [scanOpen, setScanOpen] = useState(false);
  const [openDialog, setOpenDialog] = useState<DialogName | null>(null);

  const { disks, selectedDiskId, loading, selectDisk, eject } = useDisks((folder) => {
    setLaunchFolder(folder);
    setScanTarget(folder);
    setScanOpen(true);
  });

  // A selection that matches no disk falls back to the first one.
  const currentDisk = disks.find((disk) => disk.id === selectedDiskId) ?? disks[0];

  const closeScanView = () => {
    setScanOpen(false);
    setLaunchFolder(null);
    setScanTarget(null);
  };

  const dialog = (name: DialogName) => ({
    isOpen: openDialog === name,
    onClose: () => setOpenDialog((open) => (open === name ? null : open)),
  });

  let body;
  if (loading) {
    body = <Centred>Loading disks...</Centred>;
  } else if (!currentDisk) {
    body = <Centred>No disks found.</Centred>;
  } else {
    body = (
      <>
        <DeviceList disks={disks} selectedDiskId={selectedDiskId} onSelect={selectDisk} onEject={eject} />
        <div className="flex flex-1 flex-col overflow-hidden">
          <DiskAnalysisPanel
            disk={currentDisk}
            onScanDuplicates={() => {
              setScanTarget(currentDisk.id);
              setScanOpen(true);
            }}
          />
        </div>
      </>
    );
  }

  return (
    <div className="h-screen w-screen bg-transparent">
      <div className="flex h-full w-full flex-col overflow-hidden rounded-lg border border-black/10 bg-white">
        <TitleBar />
        <Toolbar
          onOpenSettings={() => setOpenDialog("preferences")}
          onOpenJunkCleaner={() => setOpenDialog("junk")}
          onOpenHelp={() => setOpenDialog("help")}
          onOpenAbout={() => setOpenDialog("about")}
        />
        <div className="relative flex flex-1 overflow-hidden">
          {/* Covered by the open scan view: out of the keyboard's reach too. */}
          <div className="contents" inert={scanOpen}>
            {body}
          </div>
          <DuplicateScanView
            isOpen={scanOpen}
            disks={disks}
            initialPath={scanTarget ?? launchFolder ?? undefined}
            onClose={closeScanView}
          />
        </div>
      </div>
      <PreferencesDialog {...dialog("preferences")} />
      <JunkCleanerDialog {...dialog("junk")} />
      <HelpDialog {...dialog("help")} />
      <AboutDialog {...dialog("about")} />
    </div>
  );
}

function Centred({ children }: { children: string }) {
  return <div className="flex flex-1 items-center justify-center text-base text-gray-500">{children}</div>;
}
