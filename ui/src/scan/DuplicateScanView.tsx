import type { DiskInfo } from "../ipc";
import { ActionLayer } from "./ActionLayer";
import { FilePropertiesDialog } from "./FilePropertiesDialog";
import { ResultsArea } from "./ResultsArea";
import { ScanModeDialog } from "./ScanModeDialog";
import { AnalyzingScreen, EmptyScanState } from "./ScanPlaceholders";
import { ScanSidebar } from "./ScanSidebar";
import { useDuplicateActions } from "./useDuplicateActions";
import { closedProgress } from "./useScanDialogs";
import { useScanSession } from "./useScanSession";

export interface DuplicateScanViewProps {
  isOpen: boolean;
  onClose(): void;
  disks: readonly DiskInfo[];
  initialPath?: string | null;
}

/**
 * The duplicate scan: mounted once for the page's life so that a scan keeps
 * going, and its results stay, while the view is closed.
 */
export function DuplicateScanView({ isOpen, onClose, disks, initialPath }: DuplicateScanViewProps) {
  const session = useScanSession({ isOpen, disks, initialPath });
  const actions = useDuplicateActions(session);

  if (!isOpen) return null;

  const { scan, dialogs } = session;
  let mainArea;
  if (scan.hasResults) mainArea = <ResultsArea session={session} actions={actions} />;
  else if (scan.isScanning) mainArea = <AnalyzingScreen scanMode={scan.scanMode} progress={scan.scanProgress} />;
  else mainArea = <EmptyScanState />;

  return (
    <div className="absolute inset-0 z-50 flex overflow-hidden rounded-b-xl bg-white">
      <ScanSidebar
        onBack={onClose}
        disks={disks}
        targetPath={scan.targetPath}
        onTargetChange={scan.setTargetPath}
        targetMenuOpen={dialogs.targetMenuOpen}
        onTargetMenuOpenChange={dialogs.setTargetMenuOpen}
        typeFilter={session.filter.typeFilter}
        onTypeFilterChange={(next) => void scan.changeFilter(next)}
        scanMode={scan.scanMode}
        isScanning={scan.isScanning}
        hasSummary={scan.hasResults}
        onStart={() => dialogs.setModeDialogOpen(true)}
        onStop={() => void scan.stopScan()}
      />
      <main className="relative flex min-w-0 flex-1 flex-col bg-white">{mainArea}</main>

      {dialogs.modeDialogOpen && (
        <ScanModeDialog
          scanMode={scan.scanMode}
          onModeChange={scan.setScanMode}
          onClose={() => dialogs.setModeDialogOpen(false)}
          onStart={(mode) => void scan.startScan(mode)}
        />
      )}
      <ActionLayer
        confirming={dialogs.deleteConfirmOpen ? session.selection.count : null}
        progress={dialogs.actionProgress}
        onCancel={() => dialogs.setDeleteConfirmOpen(false)}
        onConfirm={actions.confirmDelete}
        onDone={() => dialogs.setActionProgress(closedProgress)}
      />
      {dialogs.propertiesPath !== null && (
        <FilePropertiesDialog isOpen filePath={dialogs.propertiesPath} onClose={() => dialogs.setPropertiesPath(null)} />
      )}
    </div>
  );
}
