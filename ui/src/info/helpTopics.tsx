import type { ReactNode } from "react";

export type HelpTopic = "intro" | "duplicates" | "junk" | "preferences" | "analysis";

export interface HelpTopicEntry {
  id: HelpTopic;
  button: string;
  body: ReactNode;
}

function Heading({ children }: { children: ReactNode }) {
  return <h3 className="mb-2 text-lg font-bold text-black">{children}</h3>;
}

function SubHeading({ children }: { children: ReactNode }) {
  return <h4 className="mt-4 mb-1 font-semibold text-black">{children}</h4>;
}

function Bullets({ className = "", children }: { className?: string; children: ReactNode }) {
  return <ul className={`list-disc pl-5 ${className}`}>{children}</ul>;
}

function Term({ children }: { children: ReactNode }) {
  return <strong>{children}</strong>;
}

export const helpTopics: readonly HelpTopicEntry[] = [
  {
    id: "intro",
    button: "Introduction",
    body: (
      <>
        <Heading>Welcome to QV Loomscope</Heading>
        <p>Here is a step-by-step guide to all the features.</p>
        <p className="mt-4">
          Please select a topic from the left menu to learn more about how to use the application effectively.
        </p>
      </>
    ),
  },
  {
    id: "duplicates",
    button: "Remove Duplicates",
    body: (
      <>
        <Heading>Remove Duplicates</Heading>
        <p className="mb-4">Find and remove duplicate files safely.</p>
        <SubHeading>Scan Modes:</SubHeading>
        <Bullets className="mb-4">
          <li className="mb-1">
            <Term>Fast Scan:</Term> Compares exact file names and sizes. Very quick but may miss renamed files.
          </li>
          <li>
            <Term>Deep Scan:</Term> Looks inside the files to guarantee exact content matches. 100% accurate even
            if file names differ.
          </li>
        </Bullets>
        <SubHeading>Keep Only First:</SubHeading>
        <p className="mb-4">
          A handy button in the results to quickly select all duplicates for deletion while keeping the first copy
          safe.
        </p>
        <SubHeading>Deletion Options:</SubHeading>
        <Bullets>
          <li className="mb-1">
            <Term>Move to Bin:</Term> Safest option. Moves files to macOS Trash / Windows Recycle Bin.
          </li>
          <li className="mb-1">
            <Term>Move to Folder:</Term> Moves duplicates to a specific folder for manual review.
          </li>
          <li>
            <Term>Permanent Delete:</Term> Irreversibly deletes files. Use with caution.
          </li>
        </Bullets>
      </>
    ),
  },
  {
    id: "junk",
    button: "Clean Junk Files",
    body: (
      <>
        <Heading>Clean Junk Files</Heading>
        <p className="mb-4">Free up space by removing unnecessary system clutter.</p>
        <Bullets>
          <li className="mb-2">
            <Term>System Caches:</Term> Scans the Caches folder for temporary application data that is safe to
            remove.
          </li>
          <li className="mb-2">
            <Term>Temporary Files:</Term> Scans the system Temp directory for leftover installation and process
            files.
          </li>
          <li>
            <Term>Empty Folders:</Term> Automatically finds and safely deletes empty folder structures within Cache
            and Temp directories.
          </li>
        </Bullets>
      </>
    ),
  },
  {
    id: "preferences",
    button: "Preferences",
    body: (
      <>
        <Heading>Preferences (Folder Exclusions)</Heading>
        <p className="mb-4">Protect critical data and speed up your scans.</p>
        <SubHeading>Why exclude folders?</SubHeading>
        <p className="mb-4">
          System directories (like <code>/System</code> or <code>C:\Windows</code>) or large development folders
          (like <code>node_modules</code>) can slow down scanning and contain files that shouldn't be touched.
        </p>
        <SubHeading>How it works:</SubHeading>
        <p>
          The analyzer will completely ignore these folders. Add them via the <Term>Preferences</Term> button in the
          top toolbar.
        </p>
      </>
    ),
  },
  {
    id: "analysis",
    button: "Disk Analysis",
    body: (
      <>
        <Heading>Disk Analysis</Heading>
        <p className="mb-4">The main screen provides an overview of your selected drive.</p>
        <Bullets>
          <li className="mb-2">View real-time Free vs Used space charts.</li>
          <li>See the top largest folders and what file types (Extensions) are consuming the most space.</li>
        </Bullets>
      </>
    ),
  },
];
