// The chart draws on a canvas, which cannot read CSS variables itself: its
// colours are read from custom properties on the chart's own element, which
// the style sheets map to the theme (or, in the printed summary, to ink).

export interface ChartColours {
  lines: [string, string];
  normal: string;
  elevated: string;
  high: string;
  axis: string;
  grid: string;
  flag: string;
  limit: string;
  /** The canvas's own background; empty leaves it transparent (on screen). */
  background: string;
}

export function readChartColours(element: Element): ChartColours {
  const style = getComputedStyle(element);
  const read = (name: string) => style.getPropertyValue(name).trim();
  return {
    lines: [read("--chart-line-1"), read("--chart-line-2")],
    normal: read("--chart-normal"),
    elevated: read("--chart-elevated"),
    high: read("--chart-high"),
    axis: read("--chart-axis"),
    grid: read("--chart-grid"),
    flag: read("--chart-flag"),
    limit: read("--chart-limit"),
    background: read("--chart-background"),
  };
}

/** Calls `onChange` whenever the system switches between light and dark; returns the unsubscriber. */
export function watchColourScheme(onChange: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia("(prefers-color-scheme: dark)");
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
