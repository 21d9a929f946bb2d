/** A count as the page writes counts, whatever the system's language: "123,456". */
export function countText(count: number): string {
  return count.toLocaleString("en-US");
}
