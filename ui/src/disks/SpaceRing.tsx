import { Cell, Pie, PieChart, ResponsiveContainer, Tooltip } from "recharts";
import type { DiskInfo } from "../ipc";

interface SpaceSlice {
  name: string;
  value: number;
}

const FREE_COLOR = "#e5e5e5";
const USED_COLOR = "#333333";
const sliceColors = [FREE_COLOR, USED_COLOR];

const tooltipBox = { borderRadius: "6px", border: "1px solid #d1d1d1", boxShadow: "none" };

/** The ring of free and used space with the disk's total in its centre, and its legend. */
export function SpaceRing({ disk }: { disk: DiskInfo }) {
  const slices: SpaceSlice[] = [
    { name: "Free Space", value: disk.freeSpace },
    { name: "Used Space", value: disk.totalSpace - disk.freeSpace },
  ];

  return (
    <>
      <div className="relative h-48 w-48">
        <ResponsiveContainer width="100%" height="100%">
          <PieChart>
            <Pie
              data={slices}
              dataKey="value"
              cx="50%"
              cy="50%"
              innerRadius={60}
              outerRadius={90}
              paddingAngle={2}
              stroke="none"
              isAnimationActive={false}
            >
              {slices.map((slice, index) => (
                <Cell key={slice.name} fill={sliceColors[index]} />
              ))}
            </Pie>
            <Tooltip
              formatter={(value) => [`${String(value)} GB`, ""]}
              separator=""
              contentStyle={tooltipBox}
              // The slice colour of free space is too pale to read on white; the tooltip covers the centre label.
              itemStyle={{ color: "#333" }}
              wrapperStyle={{ zIndex: 10 }}
            />
          </PieChart>
        </ResponsiveContainer>
        <div className="pointer-events-none absolute inset-0 flex flex-col items-center justify-center">
          <span className="text-2xl font-light">{disk.totalSpace}</span>
          <span className="text-[10px] text-gray-500">GB Total</span>
        </div>
      </div>
      <div className="mt-4 flex gap-3 text-[10px] text-gray-600">
        <span className="flex items-center">
          <span className="mr-1 h-2.5 w-2.5 rounded-full" style={{ backgroundColor: FREE_COLOR }} /> Free
        </span>
        <span className="flex items-center">
          <span className="mr-1 h-2.5 w-2.5 rounded-full" style={{ backgroundColor: USED_COLOR }} /> Used
        </span>
      </div>
    </>
  );
}
