import type { FileFailure } from "../ipc";

/** How many of the files an action left behind the report names; the rest are counted. */
export const namedFailures = 3;

/** The first few files an action left where they were, each with its path and its reason. */
export function UnhandledFiles({ failures }: { failures: readonly FileFailure[] }) {
  const more = failures.length - namedFailures;
  return (
    <div className="mb-6 w-full text-left">
      <ul aria-label="Files left in place" className="rounded border border-mac-gray-border bg-[#fafafa]">
        {failures.slice(0, namedFailures).map((failure, index) => (
          <li key={index} className="border-b border-gray-100 px-2 py-1.5 last:border-b-0">
            <div className="font-mono text-[10px] leading-tight break-all text-gray-700">{failure.path}</div>
            {failure.reason && <div className="mt-0.5 text-[10px] text-red-600">{failure.reason}</div>}
          </li>
        ))}
      </ul>
      {more > 0 && (
        <p className="mt-1.5 text-[10px] text-gray-500">
          {more === 1 ? "and 1 more file" : `and ${more} more files`}
        </p>
      )}
    </div>
  );
}
