import { isFlagged } from "./bands";
import { lineStats, rounded, type ChartData, type ChartDescription } from "./series";

/** The names of a kind's lines as drawn, BMI included when weight has it. */
export function lineLabels(chartKind: ChartDescription, data: ChartData): string[] {
  return data.lines.map((_, i) => chartKind.lines[i]?.label ?? "BMI");
}

/** How many of the period's readings are out of range. */
export function outOfRangeCount(data: ChartData): number {
  return data.flags.filter(isFlagged).length;
}

/**
 * The chart's text alternative: per line the latest, lowest, highest and
 * mean value over the period, and how many readings were out of range
 * ("血压，近30天 12 次：收缩压 最新 128，最低 110，最高 150，平均 125.3 mmHg；…").
 */
export function chartSummary(chartKind: ChartDescription, data: ChartData, periodLabel: string): string {
  const head = `${chartKind.label}，${periodLabel}`;
  if (data.xs.length === 0) return `${head}：没有记录`;
  const labels = lineLabels(chartKind, data);
  const parts = data.lines.flatMap((values, i) => {
    const stats = lineStats(values);
    if (!stats) return [];
    const unit = labels[i] === "BMI" ? "" : ` ${chartKind.unit}`;
    return [
      `${labels[i]} 最新 ${rounded(stats.latest)}，最低 ${rounded(stats.min)}，最高 ${rounded(stats.max)}，平均 ${rounded(stats.mean)}${unit}`,
    ];
  });
  const flagged = outOfRangeCount(data);
  const tail = chartKind.shade ? `；超出范围 ${flagged} 次` : "";
  return `${head} ${data.xs.length} 次：${parts.join("；")}${tail}`;
}
