import { Box, FileQuestionMark, FileText, Film, Folder, Image } from "lucide-react";
import type { DiskAnalysis } from "../ipc";

function iconForLabel(label: string) {
  if (label.startsWith("Videos")) return Film;
  if (label.startsWith("Images")) return Image;
  if (label.startsWith("Archives")) return Box;
  if (label.startsWith("Documents")) return FileText;
  return FileQuestionMark;
}

function SectionHeading({ children }: { children: string }) {
  return <h3 className="mb-2 text-[10px] font-semibold tracking-wider text-gray-800 uppercase">{children}</h3>;
}

function EmptyText({ children }: { children: string }) {
  return <p className="text-xs text-gray-400">{children}</p>;
}

interface UsageListsProps {
  analysis: DiskAnalysis | null;
  /** Empty texts are kept back while a request is outstanding. */
  busy: boolean;
}

/** "Largest Folders" with their share bars, then "File Types Breakdown". */
export function UsageLists({ analysis, busy }: UsageListsProps) {
  const showEmptyTexts = analysis !== null && !busy;
  return (
    <>
      <section className="mb-4">
        <SectionHeading>Largest Folders</SectionHeading>
        <ul className="space-y-1.5">
          {analysis?.folders.map((folder) => (
            <li key={folder.path}>
              <div className="flex items-center justify-between gap-3 text-[10px]">
                <span className="flex min-w-0 items-center">
                  <Folder size={12} className="mr-1.5 shrink-0 text-gray-400" />
                  <span className="truncate text-gray-700" title={folder.path}>
                    {folder.path}
                  </span>
                </span>
                <span className="shrink-0 font-medium text-mac-text">{folder.sizeStr}</span>
              </div>
              <div className="mt-1 h-1 w-full overflow-hidden rounded-full bg-gray-100">
                <div
                  role="meter"
                  aria-label={`Share of ${folder.path}`}
                  aria-valuenow={folder.percentage}
                  aria-valuemin={0}
                  aria-valuemax={100}
                  className="h-full rounded-full bg-mac-gray-border"
                  style={{ width: `${folder.percentage}%` }}
                />
              </div>
            </li>
          ))}
        </ul>
        {showEmptyTexts && analysis.folders.length === 0 && (
          <EmptyText>No folders found or permission denied.</EmptyText>
        )}
      </section>
      <section>
        <SectionHeading>File Types Breakdown</SectionHeading>
        <ul className="space-y-1.5">
          {analysis?.extensions.map((extension) => {
            const Icon = iconForLabel(extension.label);
            return (
              <li key={extension.label} className="flex items-center justify-between gap-3 text-[10px]">
                <span className="flex min-w-0 items-center">
                  <Icon size={12} className="shrink-0 text-gray-500" />
                  <span className="ml-1.5 truncate text-gray-600">{extension.label}</span>
                </span>
                <span className="shrink-0 font-medium text-mac-text">{extension.sizeStr}</span>
              </li>
            );
          })}
        </ul>
        {showEmptyTexts && analysis.extensions.length === 0 && <EmptyText>No files found.</EmptyText>}
      </section>
    </>
  );
}
