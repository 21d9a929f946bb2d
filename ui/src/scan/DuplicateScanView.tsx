import type { DiskInfo } from "../ipc";
import { ActionLayer } from "./ActionLayer";
import { FilePropertiesDialog } from "./FilePropertiesDialog";
import { ResultsArea } from "./ResultsArea";
import { ScanModeDialog } from "./ScanModeDialog";
import { AnalyzingScreen, EmptyScanState } from "./ScanPlaceholders";
import { ScanSidebar } from "./ScanSidebar";
import { useDuplicateActions } from "./useDuplicateActions";
import { closedProgress, useScanSession } from "./useScanSession";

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
  const { removeSelected, confirmDelete } = useDuplicateActions(session);

  if (!isOpen) return null;

  const { hasResults, isScanning } = session;
  let mainArea;
  if (hasResults) mainArea = <ResultsArea session={session} onRemove={removeSelected} />;
  else if (isScanning) mainArea = <AnalyzingScreen scanMode={session.scanMode} progress={session.scanProgress} />;
  else mainArea = <EmptyScanState />;

  return (
    <div className="absolute inset-0 z-50 flex overflow-hidden rounded-b-xl bg-white">
      <ScanSidebar
        onBack={onClose}
        disks={disks}
        targetPath={session.targetPath}
        onTargetChange={session.setTargetPath}
        targetMenuOpen={session.targetMenuOpen}
        onTargetMenuOpenChange={session.setTargetMenuOpen}
        typeFilter={session.typeFilter}
        onTypeFilterChange={(next) => void session.changeFilter(next)}
        scanMode={session.scanMode}
        isScanning={isScanning}
        hasSummary={hasResults}
        onStart={() => session.setModeDialogOpen(true)}
        onStop={() => void session.stopScan()}
      />
      <main className="relative flex min-w-0 flex-1 flex-col bg-white">{mainArea}</main>

      {session.modeDialogOpen && (
        <ScanModeDialog
          scanMode={session.scanMode}
          onModeChange={session.setScanMode}
          onClose={() => session.setModeDialogOpen(false)}
          onStart={(mode) => void session.startScan(mode)}
        />
      )}
      <ActionLayer
        confirming={session.deleteConfirmOpen ? session.selectedCount : null}
        progress={session.actionProgress}
        onCancel={() => session.setDeleteConfirmOpen(false)}
        onConfirm={confirmDelete}
        onDone={() => session.setActionProgress(closedProgress)}
      />
      {session.propertiesPath !== null && (
        <FilePropertiesDialog
          isOpen
          filePath={session.propertiesPath}
          onClose={() => session.setPropertiesPath(null)}
        />
      )}
    </div>
  );
}
